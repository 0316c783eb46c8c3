// The connection class against servers: MariaDB through the "mySQL" ODBC
// driver (type 2), and a SQL Server connection that finds no server.

#include "pruebaConexion.h"

#include <ado/error.h>
#include <plataforma/error.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>

#include <QElapsedTimer>
#include <QScopeGuard>

namespace {

// Opens `c` on the MariaDB test server, or skips / fails as pruebaConexion.h says.
#define CONECTA_MARIADB(c)                                                        \
    EXIGE_MARIADB(c);                                                             \
    c.conecta(true);                                                              \
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString()

// Reads the server-side session number of c through its own connection.
int32_t idSesion(aConexion& c)
{
    return c.contenido(QStringLiteral("id"), QStringLiteral("SELECT CONNECTION_ID() AS id")).aEntero32();
}

// A separate connection kills c's session, leaving c holding a dead session that it does not yet
// know about.
void cortaSesion(aConexion& c)
{
    aConexion otra;
    ajustaMariaDB(otra);
    otra.conecta(true);
    ASSERT_TRUE(otra.conexionAbierta());
    otra.executeNR(QStringLiteral("KILL %1").arg(idSesion(c)));
}

}  // namespace

TEST(AConexionMariaDB, ConectaSincronoYAsincrono)
{
    aConexion c;
    CONECTA_MARIADB(c);
    // The port comes from the VOX9_MARIADB_PUERTO variable, narrowed to int16_t the same way
    // puerto() reports it.
    EXPECT_EQ(c.puerto(), static_cast<int16_t>(variable("VOX9_MARIADB_PUERTO").toInt()));
    EXPECT_TRUE(c.con().ConnectionString().startsWith(QStringLiteral("Driver={mySQL};Server=")));
    EXPECT_EQ(c.valorCampo(QStringLiteral("x"), QStringLiteral("SELECT 41+1 AS x")).aEntero32(), 42);

    aConexion a;
    ajustaMariaDB(a);
    a.conexionAsincrona(true);
    a.conecta(true);
    EXPECT_TRUE(a.conectando());
    // The asynchronous open is polled every 20 ms while events are processed, with a 20-second
    // limit so a stalled open fails the test instead of hanging it.
    const int64_t limite = plataforma::milisegundosMonotonicos() + 20000;
    while (a.conectando() && plataforma::milisegundosMonotonicos() < limite)
        plataforma::esperaConMensajes(20);
    EXPECT_FALSE(a.conectando());
    EXPECT_TRUE(a.conexionAbierta());
    EXPECT_FALSE(a.errorConexion());
}

// A password holding what a connection string reads (";", "=", "}", "{")
// reaches the server whole.
TEST(AConexionMariaDB, ClaveConSignosDeLaCadena)
{
    aConexion admin;
    CONECTA_MARIADB(admin);
    // (No blank at either end: the ODBC driver trims values even in braces.)
    const QString clave = QStringLiteral("a;Uid=root}=b{");
    const auto quita = [&] { admin.executeNR(QStringLiteral("DROP USER IF EXISTS 'vox9raro'@'%'")); };
    quita();
    admin.executeNR(QStringLiteral("CREATE USER 'vox9raro'@'%' IDENTIFIED BY ") + admin.literal(clave));
    admin.executeNR(QStringLiteral("GRANT SELECT ON `%1`.* TO 'vox9raro'@'%'").arg(admin.baseDatos()));
    // The guard drops the user when the test ends, even if an ASSERT returns early.
    const auto limpia = qScopeGuard(quita);

    aConexion c;
    ajustaMariaDB(c);
    c.login(QStringLiteral("vox9raro"));
    c.Password(clave);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    // CURRENT_USER reports the account as user@host, here "vox9raro@%".
    EXPECT_EQ(c.valorCampo(QStringLiteral("u"), QStringLiteral("SELECT CURRENT_USER() AS u")).aTexto(),
              QStringLiteral("vox9raro@%"));
}

TEST(AConexionMariaDB, ReconectaTrasPerderLaSesion)
{
    aConexion c;
    CONECTA_MARIADB(c);
    cortaSesion(c);
    try {
        c.executeNR(QStringLiteral("SELECT 1"));
        FAIL() << "la sesión estaba cortada";
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), ado::errores::conexionPerdida);
    }
    // The lost-connection error marks the connection as broken; reconecta clears that mark before
    // the next query.
    EXPECT_TRUE(c.conexionRota());
    EXPECT_TRUE(c.reconecta(true));
    EXPECT_FALSE(c.conexionRota());
    EXPECT_EQ(c.valorCampo(QStringLiteral("x"), QStringLiteral("SELECT 2 AS x")).aEntero32(), 2);

    // rs does not ask about a lost connection; with reconectarSiRotura it
    // opens it again and reports the failure.
    plataforma::InteraccionGuionadaTemporal guion;
    c.reconectarSiRotura(true);
    cortaSesion(c);
    aConexion::Recordset r;
    // With reconectarSiRotura, the first rs after the kill fails but reopens the connection, so
    // the repeated query succeeds.
    EXPECT_FALSE(c.rs(r, QStringLiteral("SELECT 3 AS x")));
    EXPECT_TRUE(guion->registros().empty());
    EXPECT_FALSE(c.conexionRota());
    EXPECT_TRUE(c.rs(r, QStringLiteral("SELECT 3 AS x")));
}

TEST(AConexionMariaDB, EjecutaSinTimeoutReintentaLosTiemposAgotados)
{
    aConexion c;
    CONECTA_MARIADB(c);
    // Sleeps of 3 s against a 1 s command time-out make the first two runs time out.
    c.con().setCommandTimeout(1);
    // The first two runs outlast the time-out; the third is quick. The user
    // variable is counted before the statement sleeps, and survives its end.
    const QString lenta = QStringLiteral("SELECT SLEEP(IF((@n := IFNULL(@n,0)+1) <= 2, 3, 0)) AS s");
    c.executeNR(QStringLiteral("SET @n = 0"));
    // Three attempts: runs 1 and 2 time out and run 3 sleeps 0, so @n ends at 3. With two attempts
    // the second time-out reaches the caller and @n is 2.
    c.ejecutaSinTimeout(lenta, 3);
    EXPECT_EQ(c.valorCampo(QStringLiteral("n"), QStringLiteral("SELECT @n AS n")).aEntero32(), 3);
    EXPECT_FALSE(c.depuradorDesactivado());

    c.executeNR(QStringLiteral("SET @n = 0"));
    try {
        c.ejecutaSinTimeout(lenta, 2);
        FAIL() << "el segundo tiempo agotado debe llegar al llamador";
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), ado::errores::tiempoAgotado);
    }
    EXPECT_TRUE(c.errorTimeOut());
    EXPECT_FALSE(c.depuradorDesactivado());
    EXPECT_EQ(c.valorCampo(QStringLiteral("n"), QStringLiteral("SELECT @n AS n")).aEntero32(), 2);
}

TEST(AConexionMariaDB, RelojDelServidor)
{
    aConexion c;
    CONECTA_MARIADB(c);
    const QDateTime servidor = c.valorCampo(QStringLiteral("t"), QStringLiteral("SELECT now() AS t")).aFecha();
    // The server clock is compared with at most 2 seconds of difference.
    EXPECT_LE(std::llabs(c.ahoraSistema().secsTo(servidor)), 2);
    EXPECT_EQ(c.hoySistema().date(), servidor.date());
}

TEST(AConexionSqlServer, SinServidorFallaLimpiamente)
{
    plataforma::InteraccionGuionadaTemporal guion;
    aConexion c;
    // Type 1 selects the sqloledb.1 provider.
    c.tipoConexion(1);
    EXPECT_EQ(c.provider(), QStringLiteral("sqloledb.1"));
    c.servidor(QStringLiteral("127.0.0.1"));
    c.puerto(1);  // nothing listens there
    c.baseDatos(QStringLiteral("gestion"));
    c.login(QStringLiteral("sa"));
    c.Password(QStringLiteral("x"));
    QElapsedTimer t;
    t.start();
    // Without a server, conecta must return within 60 s, shows one message, and leaves the error
    // text set.
    c.conecta(false);
    EXPECT_LT(t.elapsed(), 60000);
    EXPECT_FALSE(c.conexionAbierta());
    EXPECT_TRUE(c.errorConexion());
    EXPECT_FALSE(c.conectando());
    EXPECT_FALSE(c.mensajeErrorConexion().isEmpty());
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_EQ(guion->registros()[0].titulo, QStringLiteral("Objeto AConexion"));
    EXPECT_EQ(guion->registros()[0].texto,
              QStringLiteral("Error abriendo la base de datos.\r") + c.mensajeErrorConexion());
    // The port joins the server after a comma in Data Source, and the language and catalog follow.
    EXPECT_EQ(c.con().ConnectionString(),
              QStringLiteral("Provider=sqloledb.1;Data Source=127.0.0.1,1;Current Language=spanish;"
                             "Initial Catalog=gestion;User ID=sa;Password=x"));
}
