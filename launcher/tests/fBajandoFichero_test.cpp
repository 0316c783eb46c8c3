// The download window's texts and its closing, on the offscreen platform.

#include "fBajandoFichero.h"

#include <plataforma/interaccion.h>

#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>

TEST(fBajandoFichero, TiempoQueQueda)
{
    struct Caso {
        int32_t ms;
        const char* texto;
    };
    const Caso casos[] = {
        {3723000, " 1 H.  2 m.  3 s. "},
        {90000, " 1 m.  30 s. "},
        {60000, " 60 s. "},          // strictly more than 60 seconds makes a minute
        {1000, ""},
        {999, ""},
        {1001, " 1 s. "},
        {3600000, " 60 m. "},        // and 60 minutes stay minutes
        {86400000, " 24 H. "},       // 24 hours stay hours
        {90000000, "1 Días  1 H. "},
        {3661500, " 1 H.  1 m.  2 s. "},  // 3661.5 s rounds to even
    };
    for (const Caso& c : casos)
        EXPECT_EQ(textoTiempoQueda(c.ms), QString::fromUtf8(c.texto)) << c.ms;
}

TEST(fBajandoFichero, VelocidadConElSeparadorDelUsuario)
{
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(textoVelocidad(1536), QStringLiteral("1,50 Kb./s"));
    EXPECT_EQ(textoVelocidad(5 * 1024 * 1024), QStringLiteral("5120,00 Kb./s"));  // no grouping
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(textoVelocidad(1536), QStringLiteral("1.50 Kb./s"));
    EXPECT_EQ(textoVelocidad(0), QStringLiteral("0.00 Kb./s"));
    QLocale::setDefault(antes);
}

TEST(fBajandoFichero, LineaDeEstadoDeLaConexion)
{
    EXPECT_EQ(textoEstadoConexion(2, QStringLiteral("srv"), 3306, QStringLiteral("gestion"), QString()),
              QStringLiteral("Conexion: MySQL Servidor: srv, 3306. BDD: gestion"));
    EXPECT_EQ(textoEstadoConexion(3, QStringLiteral("ora"), 1521, QStringLiteral("db"), QStringLiteral("ORCL")),
              QStringLiteral("Conexion: ORACLE Servidor: ora, 1521. BDD: db SID:ORCL"));
    const char* nombres[] = {"MS Access", "SQL Server", "MySQL", "ORACLE", "SQLite", ""};
    const int32_t tipos[] = {0, 1, 2, 3, 4, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(textoEstadoConexion(tipos[i], QStringLiteral("s"), 1, QStringLiteral("b"), QString()),
                  QStringLiteral("Conexion: ") + QString::fromLatin1(nombres[i]) + QStringLiteral(" Servidor: s, 1. BDD: b"));
}

TEST(fBajandoFichero, ControlesYEventosDelAlmacen)
{
    fBajandoFichero f;
    for (const char* nombre : {"eVersion", "eEstado", "cuadro", "eProgreso", "eTiempoQueda", "eVelocidad"})
        EXPECT_NE(f.findChild<QWidget*>(QString::fromLatin1(nombre)), nullptr) << nombre;
    EXPECT_NE(f.findChild<QTimer*>(QStringLiteral("timEmpezar")), nullptr);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Espere..."));
    EXPECT_EQ(f.timEmpezar->interval(), 1000);
    EXPECT_FALSE(f.ficheroDescargado());
    f.show();
    EXPECT_FALSE(f.eVersion->isVisible());
    f.modoIndependiente(true);
    EXPECT_TRUE(f.eVersion->isVisible());
    EXPECT_EQ(f.eVersion->text(), QStringLiteral("v9.1.0"));

    emit f.sat().estado(QStringLiteral("No se encontró el fichero:x/y"), true);
    EXPECT_EQ(f.eEstado->text(), QStringLiteral("No se encontró el fichero:x/y"));
    EXPECT_EQ(f.eEstado->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    emit f.sat().estado(QStringLiteral("Obteniendo fichero: vox9.exe"), false);
    EXPECT_EQ(f.eEstado->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    emit f.sat().progreso(0.5f, 90000, 1536);
    EXPECT_EQ(f.eProgreso->width(), f.cuadro->width() / 2);
    EXPECT_EQ(f.eTiempoQueda->text(), QStringLiteral(" 1 m.  30 s. "));
    EXPECT_TRUE(f.eVelocidad->text().endsWith(QStringLiteral(" Kb./s")));
    emit f.sat().progreso(1.2f, 0, 1536);
    EXPECT_EQ(f.eProgreso->width(), f.cuadro->width());
    EXPECT_EQ(f.eTiempoQueda->text(), QString());
}

TEST(fBajandoFichero, CerrarSinDescargaTerminaEnModoIndependiente)
{
    bool terminado = false;
    fBajandoFichero::estableceFinPrograma([&](bool) { terminado = true; });
    {
        fBajandoFichero dependiente;
        dependiente.show();
        dependiente.timEmpezar->start();
        dependiente.close();
        EXPECT_FALSE(dependiente.isVisible());
        EXPECT_FALSE(dependiente.timEmpezar->isActive());
        EXPECT_FALSE(terminado);
    }
    fBajandoFichero independiente;
    independiente.modoIndependiente(true);
    independiente.show();
    independiente.close();
    EXPECT_TRUE(terminado);
}
