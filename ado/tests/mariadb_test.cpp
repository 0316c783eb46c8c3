// The layer over the MariaDB test server, through the native provider or
// (the ado.odbc run, by the override file) the ODBC driver, and the clean
// failures of drivers whose servers are not here.
#include "comun_prueba.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif


using namespace ado;
using plataforma::Variant;

namespace {

class MariaDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString motivo;
        cadena = prueba::cadenaMariaDb(&motivo);
        if (cadena.isEmpty()) {
            if (prueba::serviciosObligatorios()) FAIL() << motivo.toStdString();
            GTEST_SKIP() << motivo.toStdString();
        }
        try {
            con.Open(cadena);
        } catch (const Error& e) {
            if (prueba::serviciosObligatorios()) FAIL() << "MariaDB no responde: " << e.what();
            GTEST_SKIP() << "MariaDB no responde: " << e.what();
        }
        con.Execute(QStringLiteral("DROP TABLE IF EXISTS tDatosAdo"), nullptr, adExecuteNoRecords);
        con.Execute(QStringLiteral("CREATE TABLE tDatosAdo (codFichero INT NOT NULL, nBloque INT NOT NULL,"
                                   " nombre VARCHAR(50), fecha DATETIME, importe DECIMAL(14,4), activo TINYINT,"
                                   " datos LONGBLOB, PRIMARY KEY (codFichero, nBloque))"),
                    nullptr, adExecuteNoRecords);
    }
    QString cadena;
    Connection con;
};

TEST_F(MariaDb, EscribeYLeeBloquesConCadaCursor)
{
    EXPECT_EQ(con.ConnectionString(), cadena);
    EXPECT_EQ(con.Properties(QStringLiteral("Data Source")).aTexto(), QString::fromLocal8Bit(qgetenv("VOX9_MARIADB_SERVIDOR")));
    const QDateTime fecha(QDate(2024, 2, 29), QTime(8, 7, 6), Qt::UTC);
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM tDatosAdo WHERE codFichero=-1"), con, adOpenForwardOnly, adLockOptimistic);
    EXPECT_TRUE(rs.Eof());
    for (int i = 1; i <= 3; ++i) {
        rs.AddNew();
        rs["codFichero"] = Variant(int32_t(9));
        rs["nBloque"] = Variant(int32_t(i));
        rs["nombre"] = i == 2 ? Variant::nulo() : Variant(QStringLiteral("bloque ñ %1").arg(i));
        rs["fecha"] = Variant(fecha);
        rs["importe"] = Variant::decimal(QStringLiteral("-1234.5678"));
        rs["activo"] = Variant(i == 1);
        rs["datos"] = Variant(prueba::bloque(i));
        rs.Update();
    }
    rs.Close();

    for (int ubicacion : {adUseServer, adUseClient}) {
        SCOPED_TRACE(ubicacion);
        con.setCursorLocation(ubicacion);
        auto l = con.Execute(QStringLiteral("SELECT * FROM tDatosAdo WHERE codFichero=9 ORDER BY nBloque"));
        EXPECT_EQ(l->RecordCount(), ubicacion == adUseClient ? 3 : -1);
        EXPECT_EQ((*l)["codFichero"].Type(), adInteger);
        EXPECT_EQ((*l)["nombre"].Type(), adVarChar);
        EXPECT_EQ((*l)["nombre"].DefinedSize(), 50);
        EXPECT_EQ((*l)["fecha"].Type(), adDBTimeStamp);
        EXPECT_EQ((*l)["importe"].Type(), adNumeric);
        EXPECT_EQ((*l)["importe"].NumericScale(), 4);
        EXPECT_EQ((*l)["activo"].Type(), adTinyInt);
        EXPECT_EQ((*l)["datos"].Type(), adLongVarBinary);
        int i = 0;
        for (; !l->Eof(); l->MoveNext()) {
            ++i;
            EXPECT_EQ((*l)["nBloque"].Value().aEntero32(), i);
            EXPECT_EQ((*l)["datos"].Value().aBytes(), prueba::bloque(i));
            EXPECT_EQ((*l)["fecha"].Value().aFecha(), fecha);
            EXPECT_EQ((*l)["importe"].Value().aTexto(), QStringLiteral("-1234.5678"));
            EXPECT_EQ((*l)["activo"].Value().aBooleano(), i == 1);
            if (i == 2) EXPECT_TRUE((*l)["nombre"].Value().esNull());
            else EXPECT_EQ((*l)["nombre"].Value().aTexto(), QStringLiteral("bloque ñ %1").arg(i));
        }
        EXPECT_EQ(i, 3);
    }

    // Editing by the composite key touches one row only.
    Recordset ed;
    ed.setCursorLocation(adUseClient);
    ed.Open(QStringLiteral("SELECT * FROM tDatosAdo WHERE codFichero=9 ORDER BY nBloque"), con, adOpenStatic, adLockOptimistic);
    ed.MoveNext();
    ed["nombre"] = Variant(QStringLiteral("editado"));
    ed.Update();
    auto n = con.Execute(QStringLiteral("SELECT count(*) AS n FROM tDatosAdo WHERE nombre='editado'"));
    EXPECT_EQ((*n)["n"].Value().aEntero32(), 1);

    // Duplicate key: integrity with MariaDB's own number.
    try {
        con.Execute(QStringLiteral("INSERT INTO tDatosAdo (codFichero,nBloque) VALUES (9,1)"));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), errores::integridad);
        EXPECT_EQ(e.NativeError(), 1062);
        EXPECT_EQ(e.SQLState().left(2), QStringLiteral("23"));
    }
    try {
        con.Execute(QStringLiteral("SELEC 1"));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), errores::sintaxisOAcceso);
    }
    auto t = con.OpenSchema(adSchemaTables);
    t->setFilter(QStringLiteral("TABLE_NAME='tdatosado'"));
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST_F(MariaDb, SentenciasGuardadasSiguenALaTabla)
{
    prueba::compruebaSentenciasGuardadas([&](Connection& c) { c.Open(cadena); });
}

TEST_F(MariaDb, TiempoAgotadoDeSentencia)
{
    con.setCommandTimeout(1);
    QElapsedTimer reloj;
    reloj.start();
    try {
        con.Execute(QStringLiteral("SELECT SLEEP(5)"));
        ADD_FAILURE() << "la sentencia no se cortó";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), errores::tiempoAgotado) << e.what();
    }
    EXPECT_LT(reloj.elapsed(), 4000);
    // The session survives a time-out; a later, longer limit lets it run.
    con.setCommandTimeout(30);
    auto r = con.Execute(QStringLiteral("SELECT SLEEP(1.2) AS s"));
    EXPECT_EQ((*r)["s"].Value().aEntero32(), 0);
}

TEST_F(MariaDb, SesionMatadaEsConexionPerdida)
{
    auto id = con.Execute(QStringLiteral("SELECT CONNECTION_ID() AS id"));
    const int64_t mia = (*id)["id"].Value().aEntero64();
    Connection otra;
    otra.Open(cadena);
    otra.Execute(QStringLiteral("KILL %1").arg(mia), nullptr, adExecuteNoRecords);
    int32_t primero = 0, segundo = 0;
    try { con.Execute(QStringLiteral("SELECT 1")); } catch (const Error& e) { primero = e.Number(); }
    try { con.Execute(QStringLiteral("SELECT 1")); } catch (const Error& e) { segundo = e.Number(); }
    EXPECT_EQ(primero, errores::conexionPerdida);
    EXPECT_EQ(segundo, errores::conexionPerdida);
}

TEST_F(MariaDb, ConexionYSentenciaAsincronas)
{
    Connection c;
    int completado = -1;
    QObject::connect(&c, &Connection::connectComplete, [&](const Error* e, int st) { completado = st; });
    c.Open(cadena, {}, {}, adAsyncConnect);
    EXPECT_EQ(c.State(), adStateConnecting);
    EXPECT_EQ(completado, -1);  // only when the owner lets events run
    ASSERT_TRUE(prueba::esperaMientras([&] { return c.State() == adStateConnecting; }));
    EXPECT_EQ(c.State(), adStateOpen);
    EXPECT_EQ(completado, adStatusOK);

    Recordset rs;
    rs.setCursorLocation(adUseServer);
    rs.Open(QStringLiteral("SELECT SLEEP(0.3) AS s, 42 AS n"), c, adOpenForwardOnly, adLockReadOnly, adAsyncExecute);
    EXPECT_EQ(rs.State(), adStateExecuting);
    ASSERT_TRUE(prueba::esperaMientras([&] { return rs.State() == adStateExecuting; }));
    EXPECT_EQ(rs["n"].Value().aEntero32(), 42);

    // A failed asynchronous connect reports through the event.
    Connection mala;
    const Error* recibido = nullptr;
    QString descripcion;
    QObject::connect(&mala, &Connection::connectComplete, [&](const Error* e, int st) {
        completado = st;
        recibido = e;
        if (e) descripcion = e->Description();
    });
    mala.Open(QString(cadena).replace(QStringLiteral("Pwd="), QStringLiteral("Pwd=mala")), {}, {}, adAsyncConnect);
    ASSERT_TRUE(prueba::esperaMientras([&] { return mala.State() == adStateConnecting; }));
    EXPECT_EQ(mala.State(), adStateClosed);
    EXPECT_EQ(completado, adStatusErrorsOccurred);
    EXPECT_FALSE(descripcion.isEmpty());
}

// A server cursor still reading while the same connection runs other
// statements (the protocol carries one result at a time: the rest is read
// ahead, nothing lost), a block larger than one packet piece written through
// Update and read back, and a running statement cancelled from the owner's
// thread with the session kept.
TEST_F(MariaDb, CursorAbiertoBloqueGrandeYCancelacion)
{
    for (int i = 1; i <= 4; ++i)
        con.Execute(QStringLiteral("INSERT INTO tDatosAdo (codFichero,nBloque,nombre) VALUES (5,%1,'f%1')").arg(i),
                    nullptr, adExecuteNoRecords);
    Recordset rs;
    rs.Open(QStringLiteral("SELECT nBloque, nombre FROM tDatosAdo WHERE codFichero=5 ORDER BY nBloque"), con,
            adOpenForwardOnly, adLockOptimistic);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["nBloque"].Value().aEntero32(), 1);
    rs.MoveNext();
    rs["nombre"] = Variant(QStringLiteral("editada"));  // an UPDATE while the SELECT is still open
    rs.Update();
    auto n = con.Execute(QStringLiteral("SELECT count(*) FROM tDatosAdo WHERE nombre='editada' AND nBloque=2"));
    EXPECT_EQ(n->Fields()[0].Value().aEntero32(), 1);
    QStringList vistos;
    for (; !rs.Eof(); rs.MoveNext()) vistos << rs["nombre"].Value().aTexto();
    EXPECT_EQ(vistos.join(','), QStringLiteral("editada,f3,f4"));

    const QByteArray grande = prueba::bloque(77, 3 * 1024 * 1024 + 5);
    Recordset nuevo;
    nuevo.Open(QStringLiteral("SELECT * FROM tDatosAdo WHERE codFichero=-1"), con, adOpenForwardOnly, adLockOptimistic);
    nuevo.AddNew();
    nuevo["codFichero"] = Variant(int32_t(6));
    nuevo["nBloque"] = Variant(int32_t(1));
    nuevo["datos"] = Variant(grande);
    nuevo.Update();
    for (int ubicacion : {adUseServer, adUseClient}) {
        con.setCursorLocation(ubicacion);
        auto g = con.Execute(QStringLiteral("SELECT datos FROM tDatosAdo WHERE codFichero=6"));
        EXPECT_TRUE(g->Fields()[0].Value().aBytes() == grande) << ubicacion;
    }

    QElapsedTimer reloj;
    reloj.start();
    auto lento = con.Execute(QStringLiteral("SELECT SLEEP(20) AS s"), nullptr, adAsyncExecute);
    plataforma::duerme(500);
    con.Cancel();
    EXPECT_LT(reloj.elapsed(), 10000);
    EXPECT_EQ(con.Execute(QStringLiteral("SELECT 5"))->Fields()[0].Value().aEntero32(), 5);
}

// Live, with the driver manager: a driver name in the override file that
// tries to close the braces and bring its own server and credentials is
// looked up whole (no such driver), instead of connecting with those keys.
TEST_F(MariaDb, ControladorConLlaveNoConecta)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("proveedores.conf"));
    QString inyectado = cadena;
    inyectado.replace(QStringLiteral("Driver={MariaDB};"), QStringLiteral("MariaDB};"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MiProveedor = " + inyectado.toUtf8() + ";{y\n");
    f.close();
    qputenv("VOX9_ADO_PROVEEDORES", ruta.toLocal8Bit());
    Connection c;
    try {
        c.Open(QStringLiteral("Provider=MiProveedor;Server=127.0.0.2"));
        ADD_FAILURE() << "conectó con las claves del nombre del controlador";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Description().contains(QLatin1String("MariaDB};Server="))) << e.what();
    }
    qunsetenv("VOX9_ADO_PROVEEDORES");
    EXPECT_EQ(c.State(), adStateClosed);
}

// FreeTDS against a port where nothing listens fails at once with a
// connection error, well inside its login time-out, and leaves no state.
TEST(FreeTds, FallaLimpiamenteDentroDelTiempoDeConexion)
{
    Connection con;
    con.setConnectionTimeout(2);
    QElapsedTimer reloj;
    reloj.start();
    try {
        con.Open(QStringLiteral("Provider=sqloledb.1;Data Source=127.0.0.1,1;Initial Catalog=x;User ID=u;Password=p"));
        ADD_FAILURE() << "conectó";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), errores::conexionPerdida) << e.what();
        EXPECT_FALSE(e.Description().isEmpty());
    }
    EXPECT_LT(reloj.elapsed(), 3000);
    EXPECT_EQ(con.State(), adStateClosed);
}

// A listener that accepts and never answers, as a frozen server does:
// FreeTDS keeps to its login time-out once it is told a TDS version (with
// "auto" it waited for ever), which the layer names when the caller does not.
TEST(FreeTds, OyenteMudoTerminaEnElTiempoDeConexion)
{
#ifdef _WIN32
    GTEST_SKIP() << "oyente POSIX";
#else
    const int oyente = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    ASSERT_EQ(::bind(oyente, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(oyente, 8), 0);
    ASSERT_EQ(::getsockname(oyente, reinterpret_cast<sockaddr*>(&a), &largo), 0);
    // Left alive if the driver hangs: deleting it would wait for its worker.
    auto* con = new Connection;
    con->setConnectionTimeout(2);
    QElapsedTimer reloj;
    reloj.start();
    con->Open(QStringLiteral("Provider=sqloledb.1;Data Source=127.0.0.1,%1;Initial Catalog=x;User ID=u;Password=p")
                  .arg(ntohs(a.sin_port)),
              {}, {}, adAsyncConnect);
    const bool terminado = prueba::esperaMientras([&] { return con->State() == adStateConnecting; }, 15000);
    ::close(oyente);
    ASSERT_TRUE(terminado) << "FreeTDS sigue esperando a un servidor mudo";
    EXPECT_EQ(con->State(), adStateClosed);
    EXPECT_LT(reloj.elapsed(), 2000 + 3000);
    delete con;
#endif
}

}  // namespace

TEST_F(MariaDb, TransaccionConfirmadaODeshecha)
{
    con.BeginTrans();
    con.Execute(QStringLiteral("INSERT INTO tDatosAdo (codFichero,nBloque) VALUES (1,1)"), nullptr, adExecuteNoRecords);
    con.RollbackTrans();
    con.BeginTrans();
    con.Execute(QStringLiteral("INSERT INTO tDatosAdo (codFichero,nBloque) VALUES (1,2)"), nullptr, adExecuteNoRecords);
    con.CommitTrans();
    // Back to autocommit: this one stays without a commit of its own.
    con.Execute(QStringLiteral("INSERT INTO tDatosAdo (codFichero,nBloque) VALUES (1,3)"), nullptr, adExecuteNoRecords);
    Connection otra;
    otra.Open(cadena);
    auto r = otra.Execute(QStringLiteral("SELECT count(*) AS k, sum(nBloque) AS s FROM tDatosAdo"));
    EXPECT_EQ(r->Fields().Item(0).Value().aEntero32(), 2);
    EXPECT_EQ(r->Fields().Item(1).Value().aEntero32(), 5);
}
