// The download window's texts and its closing, on the offscreen platform.

#include "fBajandoFichero.h"

#include <plataforma/compresor.h>
#include <plataforma/error.h>
#include <plataforma/interaccion.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QLocale>
#include <QTest>

// Worked cases: 3723000 ms is 3723 s, that is 1 hour, 2 minutes and 3 seconds; 90000000 ms is 25
// hours, shown as 1 day and 1 hour; one second or less shows nothing at all.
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

// The decimal separator follows the default locale; 1536 bytes per second divided by 1024 is 1.5,
// printed with two decimals, and 5 MiB gives 5120.00.
TEST(fBajandoFichero, VelocidadConElSeparadorDelUsuario)
{
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(textoVelocidad(1536), QStringLiteral("1,50 Kb./s"));
    EXPECT_EQ(textoVelocidad(5 * 1024 * 1024), QStringLiteral("5120,00 Kb./s"));  // no grouping
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(textoVelocidad(1536), QStringLiteral("1.50 Kb./s"));
    EXPECT_EQ(textoVelocidad(0), QStringLiteral("0.00 Kb./s"));
    // The saved default is restored so later tests keep the original locale.
    QLocale::setDefault(antes);
}

// Type codes map 0 to 4 onto engine names and any other code onto an empty name; the SID is
// appended only when it is not empty.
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

// Looks the controls up by object name, then checks the one-second start timer and that the
// version label shows only in standalone mode.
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

    // The second argument true paints the status red, false paints it black.
    emit f.sat().estado(QStringLiteral("No se encontró el fichero:x/y"), true);
    EXPECT_EQ(f.eEstado->text(), QStringLiteral("No se encontró el fichero:x/y"));
    EXPECT_EQ(f.eEstado->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    emit f.sat().estado(QStringLiteral("Obteniendo fichero: vox9.exe"), false);
    EXPECT_EQ(f.eEstado->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    // A fraction of 0.5 makes the bar half as wide as its frame, and 90000 ms remaining reads as 1
    // minute 30 seconds.
    emit f.sat().progreso(0.5f, 90000, 1536);
    EXPECT_EQ(f.eProgreso->width(), f.cuadro->width() / 2);
    EXPECT_EQ(f.eTiempoQueda->text(), QStringLiteral(" 1 m.  30 s. "));
    EXPECT_TRUE(f.eVelocidad->text().endsWith(QStringLiteral(" Kb./s")));
    // A fraction above 1 still fills only the frame's width, and 0 ms left clears the
    // remaining-time text.
    emit f.sat().progreso(1.2f, 0, 1536);
    EXPECT_EQ(f.eProgreso->width(), f.cuadro->width());
    EXPECT_EQ(f.eTiempoQueda->text(), QString());
}

// With the end handler replaced, closing a dependent window hides it and stops its timer without
// ending the program; closing a standalone one ends it.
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

namespace {

// Turns a plataforma::Error from the compressor into false, so callers can ASSERT on the result.
bool comprime(const QString& origen, const QString& destino)
{
    try {
        plataforma::CompresorFichero c;
        c.origen(origen);
        c.destino(destino);
        c.comprime();
        return true;
    } catch (const plataforma::Error&) {
        return false;
    }
}

}  // namespace

// A zero pause keeps the failure paths below from waiting.
TEST(fBajandoFichero, ExpansionDelFicheroComprimido)
{
    QTemporaryDir dir;
    plataforma::InteraccionGuionadaTemporal guion;
    fBajandoFichero f;
    f.segundosPausaFallo = 0;
    f.show();
    const QString plano = dir.filePath(QStringLiteral("datos.mdb"));
    {
        QFile p(dir.filePath(QStringLiteral("original")));
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        // 100 copies of the 18-byte text, 1800 bytes, are what the expanded file must contain.
        p.write(QByteArray("tabla de clientes ").repeated(100));
    }
    // The compressed copy sits next to the target under its name plus ".jzp", where the handler
    // looks for it.
    ASSERT_TRUE(comprime(dir.filePath(QStringLiteral("original")), plano + QStringLiteral(".jzp")));

    // Expanded in place of the target, and the .jzp removed.
    emit f.sat().ficheroBajado(plano, true);
    QFile e(plano);
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    EXPECT_EQ(e.readAll(), QByteArray("tabla de clientes ").repeated(100));
    EXPECT_FALSE(QFile::exists(plano + QStringLiteral(".jzp")));

    // Damaged content: the error text with the description, in red.
    QFile danado(plano + QStringLiteral(".jzp"));
    ASSERT_TRUE(danado.open(QIODevice::WriteOnly));
    danado.write("no es un fichero comprimido");
    danado.close();
    emit f.sat().ficheroBajado(plano, true);
    EXPECT_TRUE(f.eEstado->text().startsWith(QStringLiteral("Error al bajar el fichero.El fichero comprimido está dañado")))
        << f.eEstado->text().toStdString();
    EXPECT_EQ(f.eEstado->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // A damaged file is reported only in the status line; no box is recorded.
    EXPECT_TRUE(guion->registros().empty());

    // A target that cannot be replaced is "in use"; for a program, the box too.
    const QString programa = dir.filePath(QStringLiteral("vox9.exe"));
    // A directory at the target path makes replacing it fail.
    ASSERT_TRUE(QDir().mkpath(programa));  // something that is not a file stands there
    ASSERT_TRUE(comprime(dir.filePath(QStringLiteral("original")), programa + QStringLiteral(".jzp")));
    emit f.sat().ficheroBajado(programa, true);
    EXPECT_EQ(f.eEstado->text(), QStringLiteral("No es posible actualizar el fichero por estar en uso."));
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_EQ(guion->mensajes()[0], QStringLiteral("El fichero ") + programa +
                                        QStringLiteral(" se encuentra actualmente en uso.\rAbandone la aplicación y "
                                                       "vuelva a ejecutar el dervanto."));
    // Not a program: no box.
    const QString datos = dir.filePath(QStringLiteral("otro.mdb"));
    ASSERT_TRUE(QDir().mkpath(datos));
    ASSERT_TRUE(comprime(dir.filePath(QStringLiteral("original")), datos + QStringLiteral(".jzp")));
    emit f.sat().ficheroBajado(datos, true);
    EXPECT_EQ(f.eEstado->text(), QStringLiteral("No es posible actualizar el fichero por estar en uso."));
    // The data file gets the same status text, but the message count stays at the one box shown
    // for vox9.exe.
    EXPECT_EQ(guion->mensajes().size(), 1u);
}

// Stores a 400 * 10240 = 4096000 byte file in an SQLite store, leaves an older copy at the
// destination, then closes the window twice during the download.
TEST(fBajandoFichero, CerrarDuranteUnaDescargaPregunta)
{
    QTemporaryDir dir;
    aConexion c;
    c.tipoConexion(4);
    c.directorioBD(dir.path());
    c.baseDatos(QStringLiteral("almacen.db"));
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    {
        cDervanto s;
        s.conexion_ac(&c);
        s.creaTablas();
        QFile f(dir.filePath(QStringLiteral("grande")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(400 * 10240, 'x'));
        f.close();
        ASSERT_TRUE(s.subeFichero(1, f.fileName(), QStringLiteral("vox9.exe"), false, false));
    }
    QDir().mkpath(dir.filePath(QStringLiteral("puesto")));
    const QString destino = dir.filePath(QStringLiteral("puesto/vox9.exe"));
    QFile anterior(destino);
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
    anterior.write("version anterior");
    anterior.close();

    plataforma::InteraccionGuionadaTemporal guion;
    // Answers are used in order: the first close is told No, the second Sí.
    guion->respondeNo();
    guion->respondeSi();
    fBajandoFichero ventana;
    ventana.show();
    ventana.sat().conexion_ac(&c);
    int bloques = 0;
    QObject::connect(&ventana.sat(), &cDervanto::progreso, &ventana, [&] {
        // bloques goes up once per progress signal; the window is closed at the 10th and the 20th.
        if (++bloques == 10 || bloques == 20)
            ventana.close();
    });
    // The cancelled download returns false.
    EXPECT_FALSE(ventana.sat().descarga(QStringLiteral("vox9.exe"), QString(), dir.filePath(QStringLiteral("puesto"))));
    // The first close was refused, the second cancelled the fetch.
    ASSERT_EQ(guion->registros().size(), 2u);
    EXPECT_EQ(guion->registros()[0].texto, QStringLiteral("Existe una descarga en curso. ¿Desea cancelarla?"));
    EXPECT_EQ(bloques, 20);
    EXPECT_FALSE(ventana.isVisible());
    QFile despues(destino);
    ASSERT_TRUE(despues.open(QIODevice::ReadOnly));
    // The earlier copy is left untouched.
    EXPECT_EQ(despues.readAll(), QByteArray("version anterior"));
}
