// The programs at a terminal: help and version requests, and the fetch's
// progress on one updating line when a person watches stderr.

#include "cDervanto.h"
#include "fBajandoFichero.h"

#include "pruebaConexion.h"

#include <comun/modTorvask1.h>
#include <plataforma/texto1252.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

struct Ejecucion {
    int codigo = -1;
    QString salida;
    QString errores;
};

// A machine without a display, as a server is: the programs choose the
// offscreen platform themselves and keep its notices off the terminal.
QProcessEnvironment sinPantalla()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(v));
    return env;
}

Ejecucion ejecuta(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.setProcessEnvironment(sinPantalla());
    p.start(programa, argumentos);
    Ejecucion e;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return e;
    }
    e.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.salida = QString::fromLocal8Bit(p.readAllStandardOutput());
    e.errores = QString::fromLocal8Bit(p.readAllStandardError());
    return e;
}

TEST(Terminal, AyudaYVersion)
{
    const QString version = QStringLiteral(VOX9_VERSION_PRUEBA);
    struct Caso {
        const char* programa;
        QStringList argumentos;
        int codigo;
        QString salidaEmpieza;  // empty: nothing on stdout
        QString erroresContiene;  // empty: nothing on stderr
    };
    const std::vector<Caso> casos = {
        {ALMACEN_EXE, {QStringLiteral("--ayuda")}, 0, QStringLiteral("Uso: dervanto-almacen CONEXION ORDEN"), {}},
        {ALMACEN_EXE, {QStringLiteral("-h")}, 0, QStringLiteral("Uso: dervanto-almacen CONEXION ORDEN"), {}},
        {ALMACEN_EXE, {QStringLiteral("--help")}, 0, QStringLiteral("Uso: dervanto-almacen CONEXION ORDEN"), {}},
        // Asked for among other arguments, help still wins.
        {ALMACEN_EXE, {QStringLiteral("4,,|/x,a.db,u,p,0"), QStringLiteral("lista"), QStringLiteral("--ayuda")}, 0,
         QStringLiteral("Uso: dervanto-almacen"), {}},
        {ALMACEN_EXE, {QStringLiteral("--version")}, 0, QStringLiteral("dervanto-almacen ") + version + QLatin1Char('\n'), {}},
        // Usage errors: the usage or the reason on stderr, exit 2.
        {ALMACEN_EXE, {}, 2, {}, QStringLiteral("Uso: dervanto-almacen")},
        {ALMACEN_EXE, {QStringLiteral("4,,|/x,a.db,u,p,0")}, 2, {}, QStringLiteral("Uso: dervanto-almacen")},
        {ALMACEN_EXE, {QStringLiteral("--nada"), QStringLiteral("4,,|/x,a.db,u,p,0"), QStringLiteral("lista")}, 2, {},
         QStringLiteral("Opción desconocida: --nada")},
        {ALMACEN_EXE, {QStringLiteral("lista"), QStringLiteral("--ini")}, 2, {}, QStringLiteral("--ini=RUTA")},
        {ALMACEN_EXE, {QStringLiteral("--ini=/no/existe/dervanto.ini"), QStringLiteral("lista"), QStringLiteral("x")}, 1,
         {}, QStringLiteral("No se puede leer /no/existe/dervanto.ini")},
        {DERVANTO_EXE, {QStringLiteral("--version")}, 0, QStringLiteral("dervanto ") + version + QLatin1Char('\n'), {}},
        {DERVANTO_EXE, {QStringLiteral("--ayuda")}, 0, QStringLiteral("Uso: dervanto \"tipo,"), {}},
        {REGSVR32_EXE, {QStringLiteral("--version")}, 0, QStringLiteral("regsvr32 ") + version + QLatin1Char('\n'), {}},
        {ROLVEX_EJEMPLO_EXE, {QStringLiteral("--version")}, 0,
         QStringLiteral("rolvex-ejemplo ") + version + QLatin1Char('\n'), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.programa) + " " + c.argumentos.join(QLatin1Char(' ')).toStdString());
        const Ejecucion e = ejecuta(QString::fromLocal8Bit(c.programa), c.argumentos);
        EXPECT_EQ(e.codigo, c.codigo) << e.errores.toStdString();
        if (c.salidaEmpieza.isEmpty())
            EXPECT_EQ(e.salida, QString());
        else
            EXPECT_TRUE(e.salida.startsWith(c.salidaEmpieza)) << e.salida.toStdString();
        if (c.erroresContiene.isEmpty())
            EXPECT_EQ(e.errores, QString());
        else
            EXPECT_TRUE(e.errores.contains(c.erroresContiene)) << e.errores.toStdString();
    }
    // The password's hidden form is in the help.
    EXPECT_TRUE(ejecuta(QStringLiteral(ALMACEN_EXE), {QStringLiteral("--ayuda")}).salida.contains(QStringLiteral("--ini=RUTA")));
}

TEST(Terminal, LineaDeProgreso)
{
    EXPECT_EQ(lineaProgreso(0.5f, 3000, 1536), QStringLiteral(" 50 %  ") + textoVelocidad(1536) + QLatin1Char(' ') +
                                                   textoTiempoQueda(3000));
    EXPECT_TRUE(lineaProgreso(1.0f, 0, 0).startsWith(QStringLiteral("100 %  ")));
    // Rounding never shows more than there is, nor a number out of range.
    EXPECT_TRUE(lineaProgreso(0.999f, 0, 0).startsWith(QStringLiteral(" 99 %")));
    EXPECT_TRUE(lineaProgreso(1.5f, 0, 0).startsWith(QStringLiteral("100 %")));
    EXPECT_TRUE(lineaProgreso(-1.0f, 0, 0).startsWith(QStringLiteral("  0 %")));
}

// A SQLite store holding vox9.exe (300 blocks and a bit) in its root
// folder, a workstation folder with its own dervanto, and the five-parameter
// line that fetches the file there.
class PuestoSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString origen = dir.filePath(QStringLiteral("origen"));
        {
            QFile f(origen);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(300 * cDervanto::kTamañoBloque + 7, 'x'));
        }
        aConexion c;
        ajustaSqlite(c, dir, QStringLiteral("almacen.db"));
        c.conecta(true);
        ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
        cDervanto s;
        s.conexion_ac(&c);
        s.creaTablas();
        ASSERT_TRUE(s.subeFichero(1, origen, QStringLiteral("vox9.exe"), false, false));
        c.desconecta();

        puesto = dir.filePath(QStringLiteral("puesto"));
        ASSERT_TRUE(QDir().mkpath(puesto));
        // dervanto writes its dervanto.ini beside itself: a copy of its own.
        ASSERT_TRUE(QFile::copy(QStringLiteral(DERVANTO_EXE), puesto + QStringLiteral("/dervanto")));
        QFile::setPermissions(puesto + QStringLiteral("/dervanto"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        linea = QStringLiteral("4,,|%1,almacen.db,u,p,0").arg(dir.path());
    }

    QTemporaryDir dir;
    QString puesto;
    QString linea;
};

QString entreComillasSimples(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

TEST_F(PuestoSqlite, UnaLineaQueSeActualizaYTerminaConSaltoDeLinea)
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "sin la orden script (util-linux) para dar un terminal al programa";

    // `script` gives the program a pseudo-terminal for its output; what the
    // program writes comes back with the terminal's CR LF line ends.
    QProcess p;
    p.setProcessEnvironment(sinPantalla());
    p.start(script, {QStringLiteral("-qefc"),
                     entreComillasSimples(puesto + QStringLiteral("/dervanto")) + QLatin1Char(' ') +
                         entreComillasSimples(linea),
                     QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString pantalla = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << pantalla.toStdString();
    EXPECT_EQ(QFileInfo(puesto + QStringLiteral("/vox9.exe")).size(), 300 * cDervanto::kTamañoBloque + 7);

    // Every update of the progress is on one line: it starts with CR and no
    // line end comes until the fetch is over.
    const QStringList lineas = pantalla.split(QStringLiteral("\r\n"));
    QStringList conProgreso;
    for (const QString& l : lineas)
        if (l.contains(QStringLiteral(" %  ")))
            conProgreso << l;
    ASSERT_EQ(conProgreso.size(), 1) << pantalla.toStdString();
    const QStringList actualizaciones = conProgreso.first().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    ASSERT_GE(actualizaciones.size(), 2) << pantalla.toStdString();
    static const QRegularExpression forma(QStringLiteral("^( {0,2}\\d{1,3}) %  \\d+[.,]\\d\\d Kb\\./s .*$"));
    int anterior = -1;
    for (const QString& a : actualizaciones) {
        const QRegularExpressionMatch m = forma.match(a);
        ASSERT_TRUE(m.hasMatch()) << a.toStdString();
        const int porcentaje = m.captured(1).trimmed().toInt();
        EXPECT_GE(porcentaje, anterior) << pantalla.toStdString();
        anterior = porcentaje;
    }
    EXPECT_EQ(anterior, 100);
    // The next line of the terminal is the program's own message.
    const qsizetype i = lineas.indexOf(conProgreso.first());
    ASSERT_LT(i + 1, lineas.size());
    EXPECT_TRUE(lineas[i + 1].startsWith(QStringLiteral("Fichero descargado: "))) << pantalla.toStdString();
}

TEST_F(PuestoSqlite, SinTerminalNoHayLineaDeProgreso)
{
    const Ejecucion e = ejecuta(puesto + QStringLiteral("/dervanto"), {linea});
    EXPECT_EQ(e.codigo, 0) << e.errores.toStdString();
    EXPECT_TRUE(e.errores.contains(QStringLiteral("Fichero descargado: "))) << e.errores.toStdString();
    EXPECT_FALSE(e.errores.contains(QLatin1Char('\r'))) << e.errores.toStdString();
    EXPECT_FALSE(e.errores.contains(QStringLiteral(" %  "))) << e.errores.toStdString();
}

// The password kept out of the process list: the tool reads the line of a
// dervanto.ini, its password scrambled as the launcher stores it.
TEST_F(PuestoSqlite, LaHerramientaTomaLaConexionDeUnIni)
{
    const QString ini = puesto + QStringLiteral("/dervanto.ini");
    const QString guardada = modTorvask1::cadenaAHex(modTorvask1::encriptaPassword(QStringLiteral("p")));
    ASSERT_TRUE(plataforma::escribeLineas1252(ini, {QStringLiteral("4,,|%1,almacen.db,u,%2,0").arg(dir.path(), guardada)}));
    const Ejecucion e =
        ejecuta(QStringLiteral(ALMACEN_EXE), {QStringLiteral("--ini=") + ini, QStringLiteral("lista"), QStringLiteral("/")});
    EXPECT_EQ(e.codigo, 0) << e.errores.toStdString();
    EXPECT_TRUE(e.salida.startsWith(QStringLiteral("vox9.exe "))) << e.salida.toStdString();
    // The option's other spelling, after the order.
    EXPECT_EQ(ejecuta(QStringLiteral(ALMACEN_EXE), {QStringLiteral("lista"), QStringLiteral("/"), QStringLiteral("--ini"), ini})
                  .salida,
              e.salida);
}

// The launcher's traces, switched on as an administrator would.
TEST_F(PuestoSqlite, TrazasDelLanzadorYDelAlmacen)
{
    QProcess p;
    QProcessEnvironment env = sinPantalla();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vox9.lanzador.debug=true;vox9.almacen.debug=true"));
    p.setProcessEnvironment(env);
    p.start(puesto + QStringLiteral("/dervanto"), {linea});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString errores = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << errores.toStdString();
    for (const QString& traza : {QStringLiteral("vox9.lanzador: Línea de parámetros tomada de la línea de órdenes"),
                                 QStringLiteral("vox9.lanzador: Tipo 4 servidor"),
                                 QStringLiteral("vox9.almacen: Baja el fichero"),
                                 QStringLiteral("vox9.almacen: Bajado ") + puesto + QStringLiteral("/vox9.exe : 3072007 bytes"),
                                 QStringLiteral("vox9.lanzador: Termina con el código 0")})
        EXPECT_TRUE(errores.contains(traza)) << traza.toStdString() << "\n" << errores.toStdString();
    // The user's own lines are still there, and the data layer stays quiet.
    EXPECT_TRUE(errores.contains(QStringLiteral("Fichero descargado: "))) << errores.toStdString();
    EXPECT_FALSE(errores.contains(QStringLiteral("vox9.ado"))) << errores.toStdString();
}

}  // namespace
