// A MariaDB server that stops answering. SIGSTOP leaves its sockets open and
// sends nothing back, which is what a dead network looks like: every call
// must end in the time-out error within the client's read time-out, never
// block for good. On a server of the test's own: the shared one is never frozen.
#include "comun_prueba.h"
#include "proveedor.h"
#include "servidorPropio.h"

#include <QElapsedTimer>

using namespace ado;

namespace {

int32_t numeroDe(const std::function<void()>& f, QString* descripcion = nullptr)
{
    try {
        f();
    } catch (const Error& e) {
        if (descripcion) *descripcion = e.Description();
        return e.Number();
    }
    return 0;
}

}  // namespace

TEST(ServidorCongelado, SentenciaTerminaEnTiempoAgotado)
{
    prueba::ServidorPropio srv;
    EXIGE_SERVIDOR_PROPIO(srv);
    Connection con;
    con.setCommandTimeout(2);
    con.Open(srv.cadenaOdbc());
    const int lectura = detalle::esperaLectura(2);  // fixed when the connection opens
    QElapsedTimer reloj;

    // Alive, with the command time-out raised past what the client waits:
    // the server's own time-out still ends the statement, and the session
    // goes on.
    con.setCommandTimeout(0);
    reloj.start();
    EXPECT_EQ(numeroDe([&] { con.Execute(QStringLiteral("SELECT SLEEP(30)")); }), errores::tiempoAgotado);
    EXPECT_LT(reloj.elapsed(), (lectura - 1) * 1000);
    EXPECT_EQ(con.Execute(QStringLiteral("SELECT 7 AS n"))->Fields().Item(0).Value().aEntero32(), 7);

    // Frozen: the read time-out ends the statement with the time-out error.
    srv.congela();
    reloj.restart();
    QString descripcion;
    EXPECT_EQ(numeroDe([&] { con.Execute(QStringLiteral("SELECT 1")); }, &descripcion), errores::tiempoAgotado);
    EXPECT_GE(reloj.elapsed(), (lectura - 1) * 1000);
    EXPECT_LT(reloj.elapsed(), (lectura + 5) * 1000);
    EXPECT_TRUE(descripcion.startsWith(QStringLiteral("Tiempo de espera agotado: el servidor no respondió en %1 s.")
                                           .arg(lectura)))
        << descripcion.toStdString();
    // The driver dropped the link: from now on "connection lost", at once.
    reloj.restart();
    EXPECT_EQ(numeroDe([&] { con.Execute(QStringLiteral("SELECT 1")); }), errores::conexionPerdida);
    EXPECT_LT(reloj.elapsed(), 1000);
    // Opening against the frozen server ends with its login time-out.
    Connection otra;
    otra.setConnectionTimeout(2);
    reloj.restart();
    EXPECT_EQ(numeroDe([&] { otra.Open(srv.cadenaOdbc()); }), errores::conexionPerdida);
    EXPECT_LT(reloj.elapsed(), 2000 + 5000);

    srv.descongela();
    con.Close();
    con.Open(srv.cadenaOdbc());
    EXPECT_EQ(con.Execute(QStringLiteral("SELECT 8 AS n"))->Fields().Item(0).Value().aEntero32(), 8);
}
