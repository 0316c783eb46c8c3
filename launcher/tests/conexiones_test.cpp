// vox9-conexiones against a live registry, as an administrator uses it: a
// workstation registers, the tool lists it, sends it a message that the
// workstation's keep-alive shows, makes it leave, and reads its error rows.

#include "pruebaConexion.h"

#include <comun/fMensajeSystem.h>
#include <plataforma/interaccion.h>

#include <QProcess>
#include <QProcessEnvironment>

using plataforma::Variant;

namespace {

// Result of one run of the tool; codigo stays -1 when the process did not exit normally, so a
// crash never passes for a real exit code.
struct Salida {
    int codigo = -1;
    QString salida;
    QString errores;
};

// Runs CONEXIONES_EXE with the connection line as its first argument and the order's words after
// it, waits up to 60 seconds, and returns the exit code with stdout and stderr decoded as local
// 8-bit text.
Salida herramienta(const QString& linea, const QStringList& argumentos)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the tool start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CONEXIONES_EXE), QStringList{linea} + argumentos);
    // EXPECT rather than ASSERT, so on a timeout the caller still gets whatever output was read
    // and its own checks report the details.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The keep-alive's work is done on every fifth call.
void cincoHits(aConexion& c)
{
    for (int i = 0; i < 5; ++i)
        c.hit(nullptr);
}

// Drives one administrator session: puesto is the workstation's own connection, and linea points
// the tool at the same database, so both processes read and write the same three tables.
void escenario(aConexion& puesto, const QString& linea)
{
    // Dropping and recreating the tables keeps rows from an earlier run from changing the counts
    // checked below, such as exactly one listed row.
    for (const char* t : {"tConexiones", "tErrores", "tSucesos"})
        puesto.eliminaTabla(QString::fromUtf8(t));
    puesto.executeNR(QStringLiteral(
        "CREATE TABLE tConexiones (codConexion int primary key, appName varchar(50), conexion datetime, "
        "delegacion varchar(50), perfil varchar(50), codAgente int, pc varchar(50), usuario varchar(50), "
        "nSerie varchar(50), hit datetime, version varchar(20), appPath varchar(255), desconexion datetime, "
        "mensaje varchar(255), echar smallint, ip varchar(20))"));
    puesto.executeNR(QStringLiteral(
        "CREATE TABLE tErrores (fecha datetime, codConexion int, error varchar(250), query text, historial text)"));
    puesto.executeNR(QStringLiteral(
        "CREATE TABLE tSucesos (codSuceso int primary key, fecha datetime, suceso varchar(250), codConexion int)"));

    qputenv("VOX9_SERVIDOR_CENTRAL", "127.0.0.1:1");
    // These values come back in the list: "Gestión" as the name, 2, 1, 37 as "2.1.37" and "Norte"
    // as the delegation.
    ASSERT_TRUE(puesto.añadeNuevaConexion({QStringLiteral("Gestión"), 2, 1, 37, QStringLiteral("/opt/vox9")},
                                          Variant(QStringLiteral("Norte")), Variant(), 3));
    // The registered code is the argument of every later order and the first column of the listed
    // row.
    const QString cod = QString::number(puesto.codConexionRemota());
    // This error and the event below are the rows the errores and sucesos orders must later print.
    puesto.marcaError(QStringLiteral("No se pudo guardar el albarán"), QStringLiteral("UPDATE tAlbaranes SET x=1"),
                      QString());
    puesto.suceso(QStringLiteral("Cierre de caja"));

    // The scripted interaction collects what the workstation would show, so seam->mensajes() can
    // be compared instead of opening boxes.
    plataforma::InteraccionGuionadaTemporal seam;
    int salidas = 0;
    // A counter replaces the program's end, so being made to leave increments salidas instead of
    // ending the test; the previous handler is put back at the end of the scenario.
    auto finAnterior = comun::estableceFinPrograma([&] { ++salidas; });

    Salida s = herramienta(linea, {QStringLiteral("lista")});
    EXPECT_EQ(s.codigo, 0) << s.errores.toStdString();
    EXPECT_TRUE(s.salida.startsWith(QStringLiteral("COD"))) << s.salida.toStdString();
    const QStringList filas = s.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header line plus one row, since the recreated table holds only this workstation.
    ASSERT_EQ(filas.size(), 2) << s.salida.toStdString();
    EXPECT_TRUE(filas[1].startsWith(cod + QLatin1Char(' ')));
    for (const char* esperado : {"Gestión", "2.1.37", "Norte", " sí"})
        EXPECT_TRUE(filas[1].contains(QString::fromUtf8(esperado))) << esperado << " | " << filas[1].toStdString();

    // A message reaches the workstation at its next keep-alive.
    s = herramienta(linea, {QStringLiteral("mensaje"), cod, QStringLiteral("Reinicie a las 14:00, 'por favor'")});
    EXPECT_EQ(s.codigo, 0) << s.errores.toStdString();
    // The tool reports how many connections received the message; here one.
    EXPECT_EQ(s.salida.trimmed(), QStringLiteral("Mensaje enviado a 1 conexión(es)."));
    cincoHits(puesto);
    // The text arrives unchanged, quotes and colon included.
    EXPECT_EQ(seam->mensajes(), (std::vector<QString>{QStringLiteral("Reinicie a las 14:00, 'por favor'")}));

    // The last error and event rows of that workstation.
    s = herramienta(linea, {QStringLiteral("errores"), cod});
    EXPECT_EQ(s.codigo, 0) << s.errores.toStdString();
    EXPECT_TRUE(s.salida.contains(QStringLiteral("No se pudo guardar el albarán"))) << s.salida.toStdString();
    s = herramienta(linea, {QStringLiteral("sucesos"), cod, QStringLiteral("5")});
    EXPECT_EQ(s.codigo, 0) << s.errores.toStdString();
    EXPECT_TRUE(s.salida.contains(QStringLiteral("Cierre de caja"))) << s.salida.toStdString();

    // Made to leave.
    s = herramienta(linea, {QStringLiteral("echa"), cod, QStringLiteral("Mantenimiento")});
    EXPECT_EQ(s.codigo, 0) << s.errores.toStdString();
    // olvida drops the earlier message so only the leave notice is compared.
    seam->olvida();
    cincoHits(puesto);
    // The notice is a fixed text and the reason joined by a carriage return.
    EXPECT_EQ(seam->mensajes(),
              (std::vector<QString>{QStringLiteral("Cuando acepte, saldrá de la aplicación automáticamente.\rMantenimiento")}));
    // The exit handler ran exactly once.
    EXPECT_EQ(salidas, 1);

    // Mistakes: clear text, the right exit code, nothing written.
    struct Error {
        QStringList argumentos;
        int codigo;
        const char* texto;
    } errores[] = {
        {{QStringLiteral("mensaje"), QStringLiteral("999"), QStringLiteral("hola")}, 1, "No existe la conexión 999."},
        {{QStringLiteral("mensaje"), QStringLiteral("x1"), QStringLiteral("hola")}, 2, "El código de conexión no es válido"},
        {{QStringLiteral("mensaje"), cod, QStringLiteral("SYS:BORRA")}, 2, "no puede empezar por \"SYS:\""},
        {{QStringLiteral("echa"), QStringLiteral("todas")}, 2, "una conexión cada vez"},
        {{QStringLiteral("borra")}, 2, "Orden desconocida: borra"},
        {{QStringLiteral("lista"), QStringLiteral("de_mas")}, 2, "Número de argumentos incorrecto"},
    };
    for (const Error& e : errores) {
        SCOPED_TRACE(e.texto);
        s = herramienta(linea, e.argumentos);
        EXPECT_EQ(s.codigo, e.codigo);
        EXPECT_TRUE(s.errores.contains(QString::fromUtf8(e.texto))) << s.errores.toStdString();
    }
    // After all the refused orders, the only row still holds "Mantenimiento" from echa, which
    // shows none of them wrote.
    EXPECT_EQ(puesto.valorCampo(QStringLiteral("m"), QStringLiteral("SELECT mensaje AS m FROM tConexiones")).aTextoONulo(),
              QStringLiteral("Mantenimiento"));

    // Closed connections show only with --todas.
    puesto.desconecta();
    // Once disconnected, the plain list reports no open connections, while --todas still shows the
    // row marked "cerrada".
    s = herramienta(linea, {QStringLiteral("lista")});
    EXPECT_EQ(s.salida.trimmed(), QStringLiteral("No hay conexiones abiertas."));
    s = herramienta(linea, {QStringLiteral("lista"), QStringLiteral("--todas")});
    EXPECT_TRUE(s.salida.contains(QStringLiteral("cerrada"))) << s.salida.toStdString();
    comun::estableceFinPrograma(std::move(finAnterior));
}

}  // namespace

// SQLite form of the line: type 4, empty provider and SID, then directory, file prueba.db, user,
// password and port 0, which the test expects to be the file c opened.
TEST(Conexiones, HerramientaSqlite)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    escenario(c, QStringLiteral("4,,|") + dir.path() + QStringLiteral(",prueba.db,u,p,0"));
}

TEST(Conexiones, HerramientaMariaDB)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    // Type 2 line built from c's own server, database, login, password and port; the port goes in
    // a separate arg call because it is a number.
    escenario(c, QStringLiteral("2,,|%1,%2,%3,%4,%5")
                     .arg(c.servidor(), c.baseDatos(), c.login(), c.Password())
                     .arg(c.puertoTcp()));
}

// Help exits 0; a line naming a missing directory exits 2 with no order; two parameters are
// refused for needing five; an empty database exits 1 and names the missing tConexiones.
TEST(Conexiones, AyudaYLineaIncorrecta)
{
    Salida s = herramienta(QStringLiteral("--ayuda"), {});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_TRUE(s.salida.startsWith(QStringLiteral("Uso: vox9-conexiones"))) << s.salida.toStdString();
    s = herramienta(QStringLiteral("4,,|/no/existe,x.db,u,p,0"), {});
    EXPECT_EQ(s.codigo, 2);
    s = herramienta(QStringLiteral("4,,|a,b"), {QStringLiteral("lista")});
    EXPECT_EQ(s.codigo, 2);
    EXPECT_TRUE(s.errores.contains(QStringLiteral("al menos cinco parámetros"))) << s.errores.toStdString();
    QTemporaryDir dir;
    s = herramienta(QStringLiteral("4,,|") + dir.path() + QStringLiteral(",vacia.db,u,p,0"), {QStringLiteral("lista")});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.errores.contains(QStringLiteral("tConexiones"))) << s.errores.toStdString();
}
