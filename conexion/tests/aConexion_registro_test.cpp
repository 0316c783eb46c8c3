// The connection registry, live on SQLite and MariaDB: the row written by
// añadeNuevaConexion (its public address from a small HTTP server of the
// test's own), and the keep-alive `hit` with each of its cases through the
// interaction seam.

#include "pruebaConexion.h"

#include <comun/fMensajeSystem.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

using plataforma::Variant;

namespace {

// Serves "/vox9/getIpPublica.php" the way it is told to.
class ServidorIp {
public:
    enum class Modo { Ip, Html, Mudo };
    explicit ServidorIp(Modo modo, QByteArray cuerpo = " 203.0.113.7\n") : modo_(modo), cuerpo_(std::move(cuerpo))
    {
        // Listening without a port lets the system choose a free one; serverPort() below reads
        // which one it chose, and the environment variable is pointed at it.
        EXPECT_TRUE(servidor_.listen(QHostAddress::LocalHost));
        QObject::connect(&servidor_, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting sockets, so every pending one
            // is taken in a loop.
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // peticion_ keeps growing across readyRead calls and across connections; a
                    // reply is written only once the blank line that ends the headers has arrived.
                    peticion_ += s->readAll();
                    // Mudo reads the whole request but never answers, so the client under test has
                    // to give up through its own time-out.
                    if (!peticion_.contains("\r\n\r\n") || modo_ == Modo::Mudo)
                        return;
                    // Html ignores cuerpo_ and always sends the same page, so any body passed with
                    // that mode has no effect.
                    const QByteArray cuerpo = modo_ == Modo::Html ? QByteArray("<html><body>Error</body></html>") : cuerpo_;
                    // Content-Length and "Connection: close" tell the client where the body ends;
                    // the socket is then closed once its pending data has been written.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(cuerpo.size()) + "\r\n\r\n" + cuerpo);
                    s->disconnectFromHost();
                });
            }
        });
        anterior_ = qgetenv("VOX9_SERVIDOR_CENTRAL");
        qputenv("VOX9_SERVIDOR_CENTRAL", "127.0.0.1:" + QByteArray::number(servidor_.serverPort()));
    }
    ~ServidorIp() { qputenv("VOX9_SERVIDOR_CENTRAL", anterior_); }
    const QByteArray& peticion() const { return peticion_; }

private:
    Modo modo_;
    QByteArray cuerpo_;
    QTcpServer servidor_;
    QByteArray peticion_;
    QByteArray anterior_;
};

// Nobody listens on the central server's port: the lookup fails at once.
class SinServidorIp {
public:
    // A listener is opened only to obtain a free port and is then closed at once, so a connection
    // to that port is refused instead of waiting.
    SinServidorIp() : anterior_(qgetenv("VOX9_SERVIDOR_CENTRAL"))
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        const quint16 puerto = s.serverPort();
        s.close();
        qputenv("VOX9_SERVIDOR_CENTRAL", "127.0.0.1:" + QByteArray::number(puerto));
    }
    ~SinServidorIp() { qputenv("VOX9_SERVIDOR_CENTRAL", anterior_); }

private:
    QByteArray anterior_;
};

// Each call drops the five tables and recreates the registry, error, journal and tDoce tables.
// Every test therefore starts from empty tables, with codConexion numbering starting again at 1.
void creaTablas(aConexion& c)
{
    for (const char* t : {"tConexiones", "tErrores", "tRegistroSQl", "tSecuencias", "tDoce"})
        c.eliminaTabla(QString::fromUtf8(t));
    // An older registry: no ip column yet.
    c.executeNR(QStringLiteral(
        "CREATE TABLE tConexiones (codConexion int primary key, appName varchar(50), conexion datetime, "
        "delegacion varchar(50), perfil varchar(50), codAgente int, pc varchar(50), usuario varchar(50), "
        "nSerie varchar(50), hit datetime, version varchar(20), appPath varchar(255), desconexion datetime, "
        "mensaje varchar(255), echar smallint)"));
    c.executeNR(QStringLiteral(
        "CREATE TABLE tErrores (fecha datetime, codConexion int, error varchar(250), query text, historial text)"));
    c.executeNR(QStringLiteral("CREATE TABLE tRegistroSQl (codConexion int, query text)"));
    c.executeNR(QStringLiteral("CREATE TABLE tDoce (n int)"));
}

aConexion::DescripcionAplicacion aplicacion()
{
    // The name and path carry an accent and apostrophes, so the INSERT has to quote them. The
    // numbers 2, 1, 37 come back joined as "2.1.37" in the version column.
    return {QStringLiteral("Gestión 'O'"), 2, 1, 37, QStringLiteral("/opt/vox9/l'app")};
}

// columna(c, 1, "pc") runs "SELECT pc FROM tConexiones WHERE codConexion=1" and returns the value
// of field pc.
Variant columna(aConexion& c, int32_t cod, const QString& nombre)
{
    return c.valorCampo(nombre, QStringLiteral("SELECT ") + nombre + QStringLiteral(" FROM tConexiones WHERE codConexion=") +
                                    QString::number(cod));
}

// compruebaAlta is shared by the SQLite and MariaDB tests. Its steps depend on one another:
// registration codes 1 and 2 assume the fresh tables made by creaTablas.
void compruebaAlta(aConexion& c)
{
    creaTablas(c);
    {
        // The inner scope destroys the server, which restores the environment variable, before the
        // row is read back.
        ServidorIp servidor(ServidorIp::Modo::Ip);
        ASSERT_TRUE(c.añadeNuevaConexion(aplicacion(), Variant(QStringLiteral("Norte")), Variant(QStringLiteral("ad'min")), 12));
        EXPECT_TRUE(servidor.peticion().startsWith("GET /vox9/getIpPublica.php HTTP/1.1\r\n"))
            << servidor.peticion().toStdString();
    }
    // A first registration on an empty table gets code 1, and the next one at the second
    // registration gets 2.
    const int32_t cod = c.codConexionRemota();
    EXPECT_EQ(cod, 1);
    EXPECT_EQ(columna(c, cod, QStringLiteral("codConexion")).aEntero32(), 1);
    EXPECT_EQ(columna(c, cod, QStringLiteral("appName")).aTexto(), QStringLiteral("Gestión 'O'"));
    EXPECT_FALSE(columna(c, cod, QStringLiteral("conexion")).esNull());
    EXPECT_EQ(columna(c, cod, QStringLiteral("delegacion")).aTexto(), QStringLiteral("Norte"));
    EXPECT_EQ(columna(c, cod, QStringLiteral("perfil")).aTexto(), QStringLiteral("ad'min"));
    EXPECT_EQ(columna(c, cod, QStringLiteral("codAgente")).aEntero32(), 12);
    EXPECT_EQ(columna(c, cod, QStringLiteral("pc")).aTexto(), plataforma::nombreEquipo());
    // tConexiones was created without an ip column, so this line expects the registration itself
    // to have added the column and filled it with the trimmed address.
    EXPECT_EQ(columna(c, cod, QStringLiteral("ip")).aTextoONulo(), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(columna(c, cod, QStringLiteral("usuario")).aTexto(), plataforma::nombreUsuario());
    // Only checked as non-empty, since the serial number comes from the machine running the test.
    EXPECT_FALSE(columna(c, cod, QStringLiteral("nSerie")).aTextoONulo().isEmpty());
    EXPECT_FALSE(columna(c, cod, QStringLiteral("hit")).esNull());
    EXPECT_EQ(columna(c, cod, QStringLiteral("version")).aTexto(), QStringLiteral("2.1.37"));
    EXPECT_EQ(columna(c, cod, QStringLiteral("appPath")).aTexto(), QStringLiteral("/opt/vox9/l'app"));
    // desconexion stays null until desconecta stamps it.
    EXPECT_TRUE(columna(c, cod, QStringLiteral("desconexion")).esNull());

    // A page instead of an address: the row is written, with a null ip.
    {
        ServidorIp servidor(ServidorIp::Modo::Html);
        // Null delegation and profile are stored as nulls, and the HTML reply leaves ip null.
        ASSERT_TRUE(c.añadeNuevaConexion(aplicacion(), Variant::nulo(), Variant::nulo(), 0));
    }
    EXPECT_EQ(c.codConexionRemota(), 2);
    EXPECT_TRUE(columna(c, 2, QStringLiteral("ip")).esNull());
    EXPECT_TRUE(columna(c, 2, QStringLiteral("delegacion")).esNull());

    // Closing stamps the disconnection.
    c.desconecta();
    // The connection is reopened only to read back the row that desconecta stamped.
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    EXPECT_FALSE(columna(c, 2, QStringLiteral("desconexion")).esNull());

    // No registry table: false and -1, nothing raised.
    c.eliminaTabla(QStringLiteral("tConexiones"));
    // SinServidorIp keeps the address lookup from waiting, so the only failure left is the missing
    // table.
    SinServidorIp sin;
    EXPECT_FALSE(c.añadeNuevaConexion(aplicacion(), Variant(), Variant(), 0));
    EXPECT_EQ(c.codConexionRemota(), -1);
}

}  // namespace

TEST(Registro, AltaSqlite)
{
    // dir is declared before c, so the database file's directory is destroyed after the
    // connection.
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    compruebaAlta(c);
}

TEST(Registro, AltaMariaDB)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    compruebaAlta(c);
}

// Only an IP address is taken from the service; anything else, a server
// that is down or one that does not answer within the time-out gives empty.
TEST(Registro, IpPublica)
{
    // esperada is the address ipPublica must return; an empty QString means the reply was
    // rejected.
    struct Caso {
        const char* nombre;
        ServidorIp::Modo modo;
        QByteArray cuerpo;
        QString esperada;
    } casos[] = {
        {"ipv4 con blancos", ServidorIp::Modo::Ip, " 203.0.113.7\r\n", QStringLiteral("203.0.113.7")},
        {"ipv6", ServidorIp::Modo::Ip, "2001:db8::1", QStringLiteral("2001:db8::1")},
        {"html", ServidorIp::Modo::Html, {}, QString()},
        {"ipv4 abreviada", ServidorIp::Modo::Ip, "127.1", QString()},
        {"texto con comilla", ServidorIp::Modo::Ip, "1.2.3.4'; DROP", QString()},
        {"ipv6 demasiado larga", ServidorIp::Modo::Ip, "2001:0db8:0000:0000:0000:ff00:0042:8329", QString()},
        {"vacio", ServidorIp::Modo::Ip, "", QString()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case gets its own server and environment value, and both are restored when the
        // iteration ends.
        ServidorIp servidor(caso.modo, caso.cuerpo);
        EXPECT_EQ(aConexion::ipPublica(), caso.esperada);
    }
    {
        SinServidorIp sin;
        EXPECT_EQ(aConexion::ipPublica(), QString());
    }
    // The silent server gets the request but never answers. Returning empty in under 6000 ms shows
    // that a time-out bounds the lookup.
    ServidorIp mudo(ServidorIp::Modo::Mudo);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(aConexion::ipPublica(), QString());
    EXPECT_LT(t.elapsed(), 6000);
    EXPECT_TRUE(mudo.peticion().startsWith("GET /vox9/getIpPublica.php"));
}

namespace {

// The scripted seam, plus a hook run when a message is shown (while `hit`
// sits between reading the row and clearing it).
class InteraccionConGancho : public plataforma::InteraccionGuionada {
public:
    // alMostrar runs after the base class has recorded the message, while hit is still holding the
    // row it read.
    std::function<void()> alMostrar;
    void mensaje(const QString& titulo, const QString& texto, plataforma::Icono icono, int segundos) override
    {
        InteraccionGuionada::mensaje(titulo, texto, icono, segundos);
        if (alMostrar)
            alMostrar();
    }
};

class Seam {
public:
    // Ownership of the new interaction moves into estableceInteraccion; guion is a non-owning
    // pointer that stays valid while that interaction is installed.
    Seam()
    {
        auto i = std::make_unique<InteraccionConGancho>();
        guion = i.get();
        anterior_ = plataforma::estableceInteraccion(std::move(i));
        // The end of the program is replaced by a counter, so the "leave" cases count an exit
        // instead of ending the test process.
        finAnterior_ = comun::estableceFinPrograma([this] { ++salidas; });
    }
    ~Seam()
    {
        // Both previous hooks are put back in the destructor, so later tests see the original
        // interaction and program end.
        plataforma::estableceInteraccion(std::move(anterior_));
        comun::estableceFinPrograma(std::move(finAnterior_));
    }
    InteraccionConGancho* guion;
    int salidas = 0;

private:
    std::unique_ptr<plataforma::Interaccion> anterior_;
    std::function<void()> finAnterior_;
};

// Five calls, so that by the comment at the start of HitSqlite the working fifth call is reached
// once per batch.
void cincoHits(aConexion& c)
{
    for (int i = 0; i < 5; ++i)
        c.hit(nullptr);
}

}  // namespace

TEST(Registro, HitSqlite)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    creaTablas(c);
    // The sequences are loaded before the SECUENCIAS cases, which check whether a hit reads them
    // again.
    c.cargaTablasSecuencia();
    SinServidorIp sinIp;
    ASSERT_TRUE(c.añadeNuevaConexion(aplicacion(), Variant(), Variant(), 1));
    const int32_t cod = c.codConexionRemota();
    const QString fila = QStringLiteral(" WHERE codConexion=") + QString::number(cod);
    // The seam is installed after registration, so nothing registration shows is recorded.
    Seam seam;

    // The fifth call does the work: stamps hit and flushes the journal
    // (not its own statements) into tRegistroSQl.
    c.executeNR(QStringLiteral("UPDATE tConexiones SET hit=null") + fila);
    c.modoRegistroSql(true);
    c.executeNR(QStringLiteral("INSERT INTO tDoce VALUES (1)"));
    c.executeNR(QStringLiteral("UPDATE tDoce SET n=2 WHERE n=1"));
    for (int i = 0; i < 4; ++i)
        c.hit(nullptr);
    // After four calls the two journaled statements are still pending; the fifth flushes them to 0
    // and leaves journaling on.
    EXPECT_EQ(c.nRegistroSql(), 2);
    c.hit(nullptr);
    EXPECT_EQ(c.nRegistroSql(), 0);
    EXPECT_TRUE(c.modoRegistroSql());
    c.modoRegistroSql(false);
    EXPECT_FALSE(columna(c, cod, QStringLiteral("hit")).esNull());
    {
        aConexion::Recordset r;
        ASSERT_TRUE(c.rs(r, QStringLiteral("SELECT codConexion,query FROM tRegistroSQl")));
        QStringList registradas;
        for (; !r->Eof(); r->MoveNext()) {
            EXPECT_EQ(r->Fields().Item(0).Value().aEntero32(), cod);
            registradas << r->Fields().Item(1).Value().aTexto();
        }
        EXPECT_EQ(registradas, (QStringList{QStringLiteral("INSERT INTO tDoce VALUES (1)"),
                                            QStringLiteral("UPDATE tDoce SET n=2 WHERE n=1")}));
    }
    // A flush with no message in the row shows nothing.
    EXPECT_TRUE(seam.guion->registros().empty());

    // A plain message is shown once, in the system window, and cleared.
    c.executeNR(QStringLiteral("UPDATE tConexiones SET mensaje='Reunión a las 5, ''sala'' 2'") + fila);
    cincoHits(c);
    cincoHits(c);
    ASSERT_EQ(seam.guion->registros().size(), 1u);
    EXPECT_EQ(seam.guion->registros()[0].titulo, QStringLiteral("Mensaje del Sistema"));
    EXPECT_EQ(seam.guion->registros()[0].texto, QStringLiteral("Reunión a las 5, 'sala' 2"));
    // segundos 0 means the message waits for the user and has no auto-accept.
    EXPECT_EQ(seam.guion->registros()[0].segundos, 0);
    EXPECT_TRUE(columna(c, cod, QStringLiteral("mensaje")).esNull());
    EXPECT_EQ(seam.salidas, 0);

    // A message written while the previous one is on screen is not lost.
    seam.guion->olvida();
    c.executeNR(QStringLiteral("UPDATE tConexiones SET mensaje='primero'") + fila);
    bool escrito = false;
    // The hook writes 'segundo' only during the first display. The row keeps 'segundo' after the
    // first five calls, and the next five show it and clear it.
    seam.guion->alMostrar = [&] {
        if (!escrito)
            c.executeNR(QStringLiteral("UPDATE tConexiones SET mensaje='segundo'") + fila);
        escrito = true;
    };
    cincoHits(c);
    EXPECT_EQ(columna(c, cod, QStringLiteral("mensaje")).aTextoONulo(), QStringLiteral("segundo"));
    cincoHits(c);
    ASSERT_EQ(seam.guion->mensajes().size(), 2u);
    EXPECT_EQ(seam.guion->mensajes()[1], QStringLiteral("segundo"));
    EXPECT_TRUE(columna(c, cod, QStringLiteral("mensaje")).esNull());

    // System commands: nothing shown; SECUENCIAS (blanks around it too)
    // reads the sequences again, any other only clears. The debug log shows
    // which statements ran.
    struct Orden {
        const char* mensaje;
        bool releeSecuencias;
    } ordenes[] = {{"SYS: SECUENCIAS ", true}, {"SYS:SECUENCIAS", true}, {"SYS:OTRA", false}};
    QTemporaryDir temp;
    // TEMP is pointed at a fresh directory while ficheroLog() is read, and its previous value is
    // put back after the loop.
    const QByteArray tempAnterior = qgetenv("TEMP");
    qputenv("TEMP", temp.path().toLocal8Bit());
    for (const Orden& o : ordenes) {
        SCOPED_TRACE(o.mensaje);
        seam.guion->olvida();
        c.executeNR(QStringLiteral("UPDATE tConexiones SET mensaje='") + QString::fromUtf8(o.mensaje) +
                    QLatin1Char('\'') + fila);
        // Debugging is on only around the five calls, so the log covers just the statements that
        // hit ran.
        c.modoDepuracion(true);
        cincoHits(c);
        c.modoDepuracion(false);
        QFile log(aConexion::ficheroLog());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll().contains("SELECT * FROM tSecuencias"), o.releeSecuencias);
        EXPECT_TRUE(seam.guion->registros().empty());
        EXPECT_TRUE(columna(c, cod, QStringLiteral("mensaje")).esNull());
    }
    qputenv("TEMP", tempAnterior);

    // Told to leave: with and without a message; no auto-accept.
    struct Echar {
        const char* mensaje;
        QString texto;
    } echares[] = {{"'Cierre de caja'", QStringLiteral("Cuando acepte, saldrá de la aplicación automáticamente.\rCierre de caja")},
                   {"null", QStringLiteral("Cuando acepte, saldrá de la aplicación automáticamente.\r")}};
    for (const Echar& e : echares) {
        SCOPED_TRACE(e.mensaje);
        seam.guion->olvida();
        seam.salidas = 0;
        // bol(true) supplies the backend's literal for true in the echar column.
        c.executeNR(QStringLiteral("UPDATE tConexiones SET echar=") + c.bol(true) + QStringLiteral(",mensaje=") +
                    QString::fromUtf8(e.mensaje) + fila);
        cincoHits(c);
        ASSERT_EQ(seam.guion->registros().size(), 1u);
        EXPECT_EQ(seam.guion->registros()[0].texto, e.texto);
        EXPECT_EQ(seam.guion->registros()[0].segundos, 0);
        // Exactly one call to the program-end hook per case, reset to 0 before each one.
        EXPECT_EQ(seam.salidas, 1);
    }

    // The row deleted: leave, accepted by itself after 30 seconds.
    seam.guion->olvida();
    seam.salidas = 0;
    // Deleting the row is treated as a lost connection: a 30-second self-accepting notice, then
    // one exit.
    c.executeNR(QStringLiteral("DELETE FROM tConexiones") + fila);
    cincoHits(c);
    ASSERT_EQ(seam.guion->registros().size(), 1u);
    EXPECT_EQ(seam.guion->registros()[0].texto,
              QStringLiteral("La conexión se ha perdido, se abandonará la aplicación automáticamente en 30 segundos."));
    EXPECT_EQ(seam.guion->registros()[0].segundos, 30);
    EXPECT_EQ(seam.salidas, 1);
}

// Not registered (0) or a failed registration (-1): hit does nothing.
TEST(Registro, HitSinFila)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    Seam seam;
    // Codes 0 and -1 are set directly. The CREATE is journaled, so an unchanged count after five
    // calls shows the journal was not flushed.
    for (int32_t cod : {0, -1}) {
        c.codConexion(cod);
        c.modoRegistroSql(true);
        c.executeNR(QStringLiteral("CREATE TABLE IF NOT EXISTS t (n int)"));
        const int32_t antes = c.nRegistroSql();
        cincoHits(c);
        EXPECT_EQ(c.nRegistroSql(), antes);
        EXPECT_TRUE(seam.guion->registros().empty());
    }
}

// The server ends the session between two keep-alives: the next one that
// does the work reconnects, and the one after it works again.
TEST(Registro, HitReconectaMariaDB)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    creaTablas(c);
    SinServidorIp sinIp;
    ASSERT_TRUE(c.añadeNuevaConexion(aplicacion(), Variant(), Variant(), 1));
    const int32_t cod = c.codConexionRemota();
    Seam seam;
    // The first batch runs on the original session before that session is killed.
    cincoHits(c);
    const Variant sesion = c.valorCampo(QStringLiteral("id"), QStringLiteral("SELECT CONNECTION_ID() AS id"));

    // A second connection on the same database issues the KILL, since c cannot kill its own
    // session while using it.
    aConexion admin;
    ajustaMariaDB(admin);
    admin.baseDatos(c.baseDatos());
    admin.conecta(true);
    ASSERT_TRUE(admin.conexionAbierta());
    admin.executeNR(QStringLiteral("KILL ") + sesion.aTexto());
    // KILL only marks the session; until it is gone a statement may come
    // back "interrupted" instead of "connection lost".
    for (int i = 0; i < 100 && admin.nRegistros(QStringLiteral("information_schema.PROCESSLIST"),
                                                 QStringLiteral(" WHERE ID=") + sesion.aTexto()) > 0;
         ++i)
        plataforma::duerme(20);

    // The working call in this batch must reconnect; the connection ID read afterwards has to
    // differ from the killed one.
    cincoHits(c);
    ASSERT_TRUE(c.conexionAbierta());
    EXPECT_NE(c.valorCampo(QStringLiteral("id"), QStringLiteral("SELECT CONNECTION_ID() AS id")).aTexto(),
              sesion.aTexto());
    // The write is made through admin, so the next batch must both stamp hit and show the message
    // over the new session.
    admin.executeNR(QStringLiteral("UPDATE tConexiones SET hit=null,mensaje='tras reconectar' WHERE codConexion=") +
                    QString::number(cod));
    cincoHits(c);
    EXPECT_FALSE(columna(admin, cod, QStringLiteral("hit")).esNull());
    EXPECT_EQ(seam.guion->mensajes(), (std::vector<QString>{QStringLiteral("tras reconectar")}));
}
