// The program as the launcher starts it: a process with the dervanto.ini it
// reads, its output and exit code, without a display.
#include "pruebaConexion.h"

#include "datosMuestra.h"

#include <comun/modTorvask1.h>
#include <plataforma/texto1252.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QProcessEnvironment>

namespace {

// Outcome of one run; `codigo` is -1 whenever the process did not exit normally (it crashed, or
// was killed after the timeout), so comparing it with 0, 1 or 2 fails rather than passing on a
// leftover code.
struct Ejecucion {
    int codigo = -1;
    QString salida;
    QString errores;
};

// Starts the program, waits for it and returns its exit code with stdout and stderr decoded as
// UTF-8. The child gets the test's own environment with these changes: the Qt platform is forced
// to offscreen, both display variables are removed, and the registry's server points at a port
// that refuses. The working directory is set only when `carpeta` is not empty.
Ejecucion ejecuta(const QString& programa, const QStringList& args, const QString& carpeta = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The registry's public-IP request fails at once instead of waiting.
    env.insert(QStringLiteral("VOX9_SERVIDOR_CENTRAL"), QStringLiteral("127.0.0.1:9"));
    // Removing both variables hides any display, even on a desktop machine, so every run takes the
    // same no-display path as on a server.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    if (!carpeta.isEmpty())
        p.setWorkingDirectory(carpeta);
    p.start(programa, args);
    // After two minutes the child is killed. Its exit status is then not NormalExit, so `codigo`
    // becomes -1, and whatever it wrote up to that moment is still read below.
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The file as the launcher leaves it: one line, password scrambled.
void escribeIni(const QString& ruta, const QString& antesDeClave, const QString& clave, const QString& despues)
{
    // This ASSERT_TRUE ends only this helper, not the calling test. The failure is still recorded,
    // but the test carries on with a missing file. The password goes in as the hex of its
    // scrambled form, between the two fixed parts, on a single Windows-1252 line.
    ASSERT_TRUE(plataforma::escribeLineas1252(
        ruta, {antesDeClave + modTorvask1::cadenaAHex(modTorvask1::encriptaPassword(clave)) + despues}));
}

// Each test gets its own temporary folder, removed with the fixture, so no database, ini file or
// copied program is left for the next test.
class Programa : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString ruta(const QString& nombre) const { return dir.filePath(nombre); }
    // A dervanto.ini for a SQLite file of the folder (long form, as after a
    // fetch with positions 5 to 7).
    QString iniSqlite(const QString& db)
    {
        const QString ini = ruta(QStringLiteral("dervanto.ini"));
        // For folder /tmp/x and "empresa.db" the line is
        // "4,,|/tmp/x,empresa.db,admin,<hex>,0,,/tmp/x,vox9.exe". The scrambled "secreto" sits
        // between the user and the fields after it.
        escribeIni(ini, QStringLiteral("4,,|") + dir.path() + QLatin1Char(',') + db + QStringLiteral(",admin,"),
                   QStringLiteral("secreto"), QStringLiteral(",0,,") + dir.path() + QStringLiteral(",vox9.exe"));
        return ini;
    }
    QTemporaryDir dir;
};

TEST_F(Programa, SinVentanasEscribeSusVentanasYTermina)
{
    // The same argument is used for every run below, so each run opens the same empresa.db and
    // sees what the previous one left.
    const QString ini = QStringLiteral("--ini=") + iniSqlite(QStringLiteral("empresa.db"));

    // An empty database: no sample tables yet.
    Ejecucion e = ejecuta(QStringLiteral(MUESTRA_EXE), {ini, QStringLiteral("--sin-ventanas")});
    // On a database without the sample tables, the program exits with 1 and names the command that
    // prepares them on stderr.
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.errores.contains(QStringLiteral("vox9-muestra --prepara-datos"))) << e.errores.toStdString();

    e = ejecuta(QStringLiteral(MUESTRA_EXE), {ini, QStringLiteral("--prepara-datos")});
    ASSERT_EQ(e.codigo, 0) << e.errores.toStdString();
    // 8 provinces and 48 customers are the counts the window tests also check directly after
    // preparaDatos.
    EXPECT_TRUE(e.salida.contains(QStringLiteral("8 provincias y 48 clientes añadidos"))) << e.salida.toStdString();

    e = ejecuta(QStringLiteral(MUESTRA_EXE), {ini, QStringLiteral("--sin-ventanas")});
    ASSERT_EQ(e.codigo, 0) << e.errores.toStdString();
    // SkipEmptyParts drops the trailing newline, so a size of 1 means the program printed one
    // summary line and nothing else.
    const QStringList lineas = e.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 1) << e.salida.toStdString();
    EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("Ventana \"Clientes"))) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("8 provincias; Asturias con 6 clientes en la rejilla")))
        << lineas[0].toStdString();

    // It signed itself into the registry, and out again when it ended.
    aConexion c;
    // A connection of the test's own, on the same file, so the registry rows the program wrote can
    // be read.
    ajustaSqlite(c, dir, QStringLiteral("empresa.db"));
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    // Across the three runs so far there is exactly one row for this program, and no row of any
    // program is left without a disconnection time.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tConexiones"), QStringLiteral(" WHERE appName='vox9-muestra'")), 1);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tConexiones"), QStringLiteral(" WHERE desconexion IS NULL")), 0);

    // A database without the registry: the application works all the same.
    c.eliminaTabla(QStringLiteral("tConexiones"));
    // Checked before the run; otherwise the next run would not exercise the missing-registry case.
    ASSERT_FALSE(c.existeTabla(QStringLiteral("tConexiones")));
    // Closed before the child starts, so only the child has the file open while it runs.
    c.desconecta();
    e = ejecuta(QStringLiteral(MUESTRA_EXE), {ini, QStringLiteral("--sin-ventanas")});
    EXPECT_EQ(e.codigo, 0) << e.errores.toStdString();
    EXPECT_TRUE(e.salida.startsWith(QStringLiteral("Ventana \"Clientes"))) << e.salida.toStdString();
}

TEST_F(Programa, LoQueImpideArrancarSeDiceEnCastellano)
{
    const QString bueno = iniSqlite(QStringLiteral("empresa.db"));
    const QString corto = ruta(QStringLiteral("corto.ini"));
    // Stops after the user, with no password or later fields, which the case below expects to be
    // reported as an incomplete line.
    ASSERT_TRUE(plataforma::escribeLineas1252(corto, {QStringLiteral("4,,|") + dir.path() + QStringLiteral(",empresa.db,admin")}));
    const QString puerto = ruta(QStringLiteral("puerto.ini"));
    // A type 2 line whose last field, the port in the MariaDB test below, is written "1.433".
    ASSERT_TRUE(plataforma::escribeLineas1252(puerto, {QStringLiteral("2,,|127.0.0.1,b,u,00,1.433")}));
    struct Caso { QStringList args; int codigo; const char* texto; };
    // Every case fails before any window exists. Connection problems exit with 1 and an unknown
    // argument with 2, each with its text on stderr.
    const Caso casos[] = {
        {{QStringLiteral("--ini=") + ruta(QStringLiteral("no-hay.ini")), QStringLiteral("--sin-ventanas")}, 1,
         "No se encuentra el fichero de conexión"},
        {{QStringLiteral("--ini=") + corto, QStringLiteral("--sin-ventanas")}, 1, "no tiene una línea de conexión completa"},
        {{QStringLiteral("--ini=") + puerto, QStringLiteral("--sin-ventanas")}, 1, "no es válido"},
        {{QStringLiteral("--ini=") + bueno, QStringLiteral("--otra")}, 2, "argumento desconocido: --otra"},
    };
    for (const Caso& k : casos) {
        const Ejecucion e = ejecuta(QStringLiteral(MUESTRA_EXE), k.args);
        EXPECT_EQ(e.codigo, k.codigo) << k.texto;
        EXPECT_TRUE(e.errores.contains(QString::fromUtf8(k.texto))) << e.errores.toStdString();
        // On every failure stdout stays empty; the messages go to stderr alone.
        EXPECT_TRUE(e.salida.isEmpty()) << e.salida.toStdString();
    }
}

// What the main job does: the program stored as vox9.exe, fetched by the
// launcher and started with action "E", without arguments; with no display
// it ends by itself and leaves its lines in the log beside it.
TEST_F(Programa, DervantoLaTraeYLaArrancaConLaAccionE)
{
    // With ",," + puesto + ",vox9.exe,E" appended below, this becomes the launcher's whole
    // argument: type 4, folder, almacen.db, admin, secreto, 0, an empty field, the workstation
    // folder, the program name and the action.
    const QString linea = QStringLiteral("4,,|") + dir.path() + QStringLiteral(",almacen.db,admin,secreto,0");
    // "aplicacion" holds the program that is uploaded; "puesto" is the workstation folder where
    // the launcher puts it and runs it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("aplicacion/")) && QDir(dir.path()).mkpath(QStringLiteral("puesto")));
    const QString programa = ruta(QStringLiteral("aplicacion/vox9.exe"));
    // The sample is copied under the name the launcher will ask for, vox9.exe.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MUESTRA_EXE), programa));
    // The tables are created first, because the upload of the next line stores the program in
    // them.
    ASSERT_EQ(ejecuta(QStringLiteral(ALMACEN_EXE), {linea, QStringLiteral("crea-tablas")}).codigo, 0);
    ASSERT_EQ(ejecuta(QStringLiteral(ALMACEN_EXE), {linea, QStringLiteral("sube"), programa, QString()}).codigo, 0);
    {
        // This scope destroys the connection before the launcher and the program touch almacen.db.
        aConexion c;
        ajustaSqlite(c, dir, QStringLiteral("almacen.db"));
        c.conecta(true);
        ASSERT_TRUE(c.conexionAbierta());
        preparaDatos(c);
    }
    const QString puesto = ruta(QStringLiteral("puesto"));
    const QString dervanto = ruta(QStringLiteral("puesto/dervanto"));
    // The launcher runs from the workstation folder it is copied into.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DERVANTO_EXE), dervanto));

    // A code of 0 only says the launcher finished; the program it started may still be running.
    const Ejecucion e = ejecuta(dervanto, {linea + QStringLiteral(",,") + puesto + QStringLiteral(",vox9.exe,E")});
    ASSERT_EQ(e.codigo, 0) << e.errores.toStdString();
    // The launcher does not wait for the program it starts.
    QFile registro(ruta(QStringLiteral("puesto/vox9-muestra.log")));
    QString texto;
    QElapsedTimer reloj;
    reloj.start();
    // The log is polled every 100 ms for up to 60 s, until the final line appears. A log that is
    // missing or only partly written just means another try.
    while (!texto.contains(QStringLiteral("terminó con el código")) && reloj.elapsed() < 60000) {
        QThread::msleep(100);
        if (registro.open(QIODevice::ReadOnly)) {
            texto = QString::fromUtf8(registro.readAll());
            registro.close();
        }
    }
    const QStringList lineas = texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two lines: the window summary, then the exit line that ended the wait.
    ASSERT_EQ(lineas.size(), 2) << texto.toStdString();
    EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("Ventana \"Clientes"))) << lineas[0].toStdString();
    // The customer in the form, with the photo read from its blob field.
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("ficha del cliente 42, \"Almacenes Gómez Muñoz\", con foto de 96x96")))
        << lineas[0].toStdString();
    EXPECT_EQ(lineas[1], QStringLiteral("vox9-muestra terminó con el código 0."));

    aConexion c;
    ajustaSqlite(c, dir, QStringLiteral("almacen.db"));
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    // The registry records the workstation folder in native separators, so the comparison holds on
    // Windows and elsewhere.
    EXPECT_EQ(c.contenido(QStringLiteral("appPath"), QStringLiteral("SELECT appPath FROM tConexiones")).aTexto(),
              QDir::toNativeSeparators(puesto));
}

// Type 2 through the settings line: the scrambled password of the file is
// what opens the server.
TEST_F(Programa, MariaDBConLaClaveDelFichero)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    // The sample data are prepared on the server through the test's connection before the child
    // runs.
    preparaDatos(c);
    const QString ini = ruta(QStringLiteral("dervanto.ini"));
    // Type 2 fields: server, database, user, then the scrambled password, then the port, e.g.
    // "2,,|host,base,usuario,<hex>,<puerto>".
    escribeIni(ini,
               QStringLiteral("2,,|%1,%2,%3,").arg(variable("VOX9_MARIADB_SERVIDOR"), c.baseDatos(),
                                                   variable("VOX9_MARIADB_USUARIO")),
               variable("VOX9_MARIADB_CLAVE"), QLatin1Char(',') + variable("VOX9_MARIADB_PUERTO"));
    const Ejecucion e = ejecuta(QStringLiteral(MUESTRA_EXE), {QStringLiteral("--ini=") + ini, QStringLiteral("--sin-ventanas")});
    ASSERT_EQ(e.codigo, 0) << e.errores.toStdString();
    EXPECT_TRUE(e.salida.contains(QStringLiteral("8 provincias; Asturias con 6 clientes"))) << e.salida.toStdString();
    // Counted through the test's connection, which stayed open while the child ran.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tConexiones"), QStringLiteral(" WHERE appName='vox9-muestra'")), 1);
}

}  // namespace
