/*
 * Tests the system helpers: environment lookup that ignores the case of the name, separator and
 * link-resolving path helpers, and the volume identifier. It also covers starting a program
 * without waiting for it, and the reason a name is refused as a single path element. Each test
 * works in its own temporary directory, which is removed when the test ends.
 */
#include <plataforma/eventos.h>
#include <plataforma/sistema.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

using namespace plataforma;

TEST(Sistema, VariableDeEntornoSinDistinguirMayusculas)
{
    ::setenv("VOX9_PRUEBA_VAR", "valor", 1);
    // The variable was set in upper case; lookups in lower and mixed case must still find it.
    EXPECT_EQ(variableEntorno(QStringLiteral("vox9_prueba_var")), QStringLiteral("valor"));
    EXPECT_TRUE(existeVariableEntorno(QStringLiteral("Vox9_Prueba_Var")));
    ::unsetenv("VOX9_PRUEBA_VAR");
    EXPECT_FALSE(existeVariableEntorno(QStringLiteral("VOX9_PRUEBA_VAR")));
    EXPECT_EQ(variableEntorno(QStringLiteral("VOX9_PRUEBA_VAR")), QString());
}

TEST(Sistema, SeparadorYRutaLarga)
{
    // conSeparador appends the platform separator only when it is missing. It leaves an empty path
    // empty and takes a trailing backslash as a separator already there.
    EXPECT_EQ(conSeparador(QString()), QString());
    EXPECT_EQ(conSeparador(QStringLiteral("/a/b")), QStringLiteral("/a/b") + QDir::separator());
    EXPECT_EQ(conSeparador(QStringLiteral("c:\\x\\")), QStringLiteral("c:\\x\\"));

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("real"));
    QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("enlace")));
    const QString real = QFileInfo(dir.filePath(QStringLiteral("real"))).canonicalFilePath();
    // rutaLarga resolves a symlink to the canonical path of its target; a path that does not exist
    // comes back unchanged.
    EXPECT_EQ(rutaLarga(dir.filePath(QStringLiteral("enlace"))), real);
    EXPECT_EQ(rutaLarga(QStringLiteral("/no/existe")), QStringLiteral("/no/existe"));
}

TEST(Sistema, IdentificadorDeVolumenEstableYHexadecimal)
{
    QTemporaryDir dir;
    const QString a = identificadorVolumen(dir.path());
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(a, identificadorVolumen(dir.path()));
    // The identifier must repeat between calls, be upper-case hexadecimal that parses in base 16,
    // and have no leading zero. A missing path gives empty.
    EXPECT_EQ(a, a.toUpper());
    bool ok = false;
    a.toULongLong(&ok, 16);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(a.startsWith(QLatin1Char('0')));
    EXPECT_TRUE(identificadorVolumen(QStringLiteral("/no/existe")).isEmpty());
}

TEST(Sistema, ArrancaUnProgramaSinEsperarlo)
{
    QTemporaryDir dir;
    const QString guion = dir.filePath(QStringLiteral("hola.sh"));
    const QString marca = dir.filePath(QStringLiteral("marca"));
    QFile f(guion);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho \"$1\" > \"$2\"\n");
    f.close();
    ASSERT_TRUE(hazEjecutable(guion));
    EXPECT_TRUE(QFileInfo(guion).isExecutable());
    ASSERT_TRUE(arrancaPrograma(guion, {QStringLiteral("arrancado"), marca}, true));
    // The started program is not waited for, so the test polls up to 10 s on the monotonic clock,
    // handling events every 20 ms. The extra 50 ms gives the script time to finish writing after
    // the file first appears.
    const int64_t limite = milisegundosMonotonicos() + 10000;
    while (!QFileInfo::exists(marca) && milisegundosMonotonicos() < limite)
        esperaConMensajes(20);
    duerme(50);
    QFile m(marca);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll().trimmed(), QByteArray("arrancado"));
    EXPECT_FALSE(arrancaPrograma(dir.filePath(QStringLiteral("no-existe"))));
}

TEST(Sistema, NombresQueNoSonUnElementoDeRuta)
{
    struct Caso {
        QString nombre;
        const char* motivo;  // part of the reason; nullptr: a good name
    };
    const Caso casos[] = {
        {QStringLiteral("vox9.exe"), nullptr},
        {QStringLiteral("D'Ana"), nullptr},
        {QStringLiteral("..x"), nullptr},  // dots inside a name are fine
        {QStringLiteral(".oculto"), nullptr},
        {QStringLiteral("Año 2024 ñ€"), nullptr},
        {QStringLiteral("console.txt"), nullptr},
        {QStringLiteral("COM10"), nullptr},
        {QString(), "vacío"},
        {QStringLiteral("."), "«.» o «..»"},
        {QStringLiteral(".."), "«.» o «..»"},
        {QStringLiteral("../fuera1"), "barra"},
        {QStringLiteral("a/b"), "barra"},
        {QStringLiteral("a\\b"), "barra"},
        {QStringLiteral("/abs"), "barra"},
        {QStringLiteral("\\\\srv\\c"), "barra"},
        {QStringLiteral("C:x"), "«:»"},
        {QStringLiteral("datos.mdb:flujo"), "«:»"},
        {QStringLiteral("x\n"), "control"},
        {QStringLiteral("a\tb"), "control"},
        {QString(QChar(0x85)), "control"},
        {QStringLiteral("a*b"), "«*»"},
        {QStringLiteral("que?"), "«?»"},
        {QStringLiteral("vox9.exe."), "termina"},
        {QStringLiteral("vox9.exe "), "termina"},
        {QStringLiteral("NUL"), "dispositivo"},
        {QStringLiteral("con.txt"), "dispositivo"},
        {QStringLiteral("Lpt1.log"), "dispositivo"},
        {QStringLiteral("AUX .ini"), "dispositivo"},
    };
    // A good name must give an empty reason, a bad one a reason containing the expected fragment.
    // console.txt and COM10 pass, while NUL, con.txt, Lpt1.log and AUX .ini count as device names
    // whatever the case, extension or space before the dot.
    for (const Caso& c : casos) {
        SCOPED_TRACE(nombreLegible(c.nombre).toStdString());
        const QString motivo = motivoNombreNoValido(c.nombre);
        if (!c.motivo)
            EXPECT_TRUE(motivo.isEmpty()) << motivo.toStdString();
        else
            EXPECT_TRUE(motivo.contains(QString::fromUtf8(c.motivo))) << motivo.toStdString();
    }
    // nombreLegible writes control characters as \n, \r, \t or \xHH, which keeps the trace on one
    // line, and leaves printable text such as ñ unchanged.
    EXPECT_EQ(nombreLegible(QStringLiteral("x\n\r\t") + QChar(0x1b) + QStringLiteral("[2Jñ")),
              QStringLiteral("x\\n\\r\\t\\x1b[2Jñ"));
}
