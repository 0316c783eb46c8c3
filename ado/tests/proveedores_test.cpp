// The same MariaDB server through both providers of the MySQL engine's
// strings, side by side in one process: the native one on MariaDB Connector/C
// and the ODBC driver. What callers branch on must not depend on which one
// an administrator chose: field types and sizes, values, error numbers,
// SQLSTATEs and messages.
#include "comun_prueba.h"

#include <QElapsedTimer>

using namespace ado;
using plataforma::Variant;
using prueba::Proveedor;

namespace {

// Each test gets two open connections to the same server, one per provider, and compares what they
// return. de() picks one by the Proveedor value, and the tests index their paired arrays with
// int(p), reading index 0 as the native side.
class Proveedores : public ::testing::Test {
protected:
    // With no connection string, or when either connection cannot be opened, the test is skipped,
    // or fails when the services are mandatory.
    void SetUp() override
    {
        QString motivo;
        cadena = prueba::cadenaMariaDb(&motivo);
        if (cadena.isEmpty()) {
            // FAIL() returns from SetUp, so the skip below is reached only when the services are
            // optional.
            if (prueba::serviciosObligatorios()) FAIL() << motivo.toStdString();
            GTEST_SKIP() << motivo.toStdString();
        }
        // A failure of either open is reported the same way as a missing string, with the
        // provider's own message appended.
        try {
            prueba::abreCon(nativa, cadena, Proveedor::Nativo);
            prueba::abreCon(odbc, cadena, Proveedor::Odbc);
        } catch (const Error& e) {
            if (prueba::serviciosObligatorios()) FAIL() << "MariaDB no responde: " << e.what();
            GTEST_SKIP() << "MariaDB no responde: " << e.what();
        }
    }
    // Returns the fixture's own connection, so a setting made through it, such as the cursor
    // location, persists for the rest of the test.
    Connection& de(Proveedor p) { return p == Proveedor::Nativo ? nativa : odbc; }
    QString cadena;
    Connection nativa, odbc;
};

// Which provider really answers: the source of its errors.
QString origen(Connection& c)
{
    // A deliberately misspelled statement makes the provider throw, and the error's Source names
    // the provider that produced it. If the statement somehow succeeds, the result is an empty
    // string.
    try {
        c.Execute(QStringLiteral("SELEC 1"));
    } catch (const Error& e) {
        return e.Source();
    }
    return {};
}

// The four parts of a failure that callers branch on. The defaulted == compares all four, so a
// difference in the message alone is enough to fail. Zeros and empty strings mean no Error was
// thrown.
struct Fallo {
    int32_t numero = 0, nativo = 0;
    QString estado, mensaje;
    bool operator==(const Fallo&) const = default;
};
// The number is printed in hex and the native number in decimal; std::dec restores the base for
// whatever is printed next.
std::ostream& operator<<(std::ostream& o, const Fallo& f)
{
    return o << std::hex << f.numero << std::dec << " " << f.nativo << " " << f.estado.toStdString() << " "
             << f.mensaje.toStdString();
}
// Only ado::Error is caught and turned into a Fallo. Any other exception escapes to the test.
Fallo falloDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return {e.Number(), e.NativeError(), e.SQLState(), e.Description()};
    }
    return {};
}

TEST_F(Proveedores, CadaUnoEsElQueSeEligio)
{
    // Each connection has to be served by the provider it was opened with. Otherwise every
    // comparison below would compare one provider with itself.
    EXPECT_EQ(origen(nativa), QStringLiteral("MariaDB"));
    EXPECT_EQ(origen(odbc), QStringLiteral("ODBC"));
    // Both must report the same DBMS Name, so that both really reach the same server product.
    EXPECT_EQ(nativa.Properties(QStringLiteral("DBMS Name")).aTexto(), odbc.Properties(QStringLiteral("DBMS Name")).aTexto());
    // The native provider streams a server cursor's rows; the ODBC driver
    // holds the result whole, so large reads there must go in batches.
    EXPECT_TRUE(nativa.leeEnFlujo());
    EXPECT_FALSE(odbc.leeEnFlujo());
}

// Every column type the engine's schema layer creates, and a few more: the
// same Type, sizes and values (NULLs included) from both, with both cursors.
TEST_F(Proveedores, MismosTiposTamañosYValores)
{
    // The table is built through the native connection only. Both providers then read the same
    // rows.
    auto& c = nativa;
    // Dropping first keeps a table left behind by an earlier aborted run from breaking the CREATE.
    c.Execute(QStringLiteral("DROP TABLE IF EXISTS tTipos"), nullptr, adExecuteNoRecords);
    c.Execute(QStringLiteral(
                  "CREATE TABLE tTipos (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, ti TINYINT, tu TINYINT UNSIGNED,"
                  " si SMALLINT, mi MEDIUMINT, i INT, iu INT UNSIGNED, bi BIGINT, f FLOAT, d DOUBLE, de DECIMAL(14,4),"
                  " du DECIMAL(10,2) UNSIGNED, b1 BIT(1), y YEAR, fe DATE, ho TIME, fh DATETIME, ts TIMESTAMP NULL,"
                  " ch CHAR(10), vc VARCHAR(50), tx MEDIUMTEXT, lt LONGTEXT, bn BINARY(4), vb VARBINARY(20), bl BLOB,"
                  " lb LONGBLOB, en ENUM('a','b'))"),
              nullptr, adExecuteNoRecords);
    // The values sit at awkward edges: unsigned values above the signed range (250, 4000000000), a
    // leap day, fractional seconds, non-ASCII text, a 70000-character text and a 4-byte value
    // repeated 40000 times into an 80000-byte blob.
    c.Execute(QStringLiteral(
                  "INSERT INTO tTipos (ti,tu,si,mi,i,iu,bi,f,d,de,du,b1,y,fe,ho,fh,ts,ch,vc,tx,lt,bn,vb,bl,lb,en) VALUES"
                  " (-5,250,-300,-70000,-2000000000,4000000000,-9000000000000000000,1.5,-2.25,-1234.5678,99.99,"
                  " b'1',2024,'2024-02-29','13:14:15','2024-02-29 08:07:06.123','2001-02-03 04:05:06','ñu','año \\\\ x',"
                  " REPEAT('t',70000),'largo',x'00FF0102',x'000102',x'CAFE',REPEAT(x'00AB',40000),'b')"),
              nullptr, adExecuteNoRecords);
    // A second row with every column except id NULL, so NULL handling is compared for every type.
    c.Execute(QStringLiteral("INSERT INTO tTipos (ti) VALUES (NULL)"), nullptr, adExecuteNoRecords);

    // Both cursor locations are checked. Each pass sets the location on both connections before
    // executing.
    for (int ubicacion : {adUseServer, adUseClient}) {
        SCOPED_TRACE(ubicacion);
        std::shared_ptr<Recordset> rs[2];
        for (Proveedor p : {Proveedor::Nativo, Proveedor::Odbc}) {
            de(p).setCursorLocation(ubicacion);
            rs[int(p)] = de(p).Execute(QStringLiteral("SELECT * FROM tTipos ORDER BY id"));
        }
        auto& n = *rs[0];
        auto& o = *rs[1];
        // ASSERT stops here so the per-index loop cannot run past the shorter field list.
        ASSERT_EQ(n.Fields().Count(), o.Fields().Count());
        for (int i = 0; i < n.Fields().Count(); ++i) {
            const Field a = n.Fields()[i], b = o.Fields()[i];
            SCOPED_TRACE(b.Name().toStdString());
            EXPECT_EQ(a.Name(), b.Name());
            EXPECT_EQ(a.Type(), b.Type());
            EXPECT_EQ(a.DefinedSize(), b.DefinedSize());
            EXPECT_EQ(a.Precision(), b.Precision());
            EXPECT_EQ(a.NumericScale(), b.NumericScale());
        }
        int filas = 0;
        // Both recordsets advance in step. The loop stops at the first end, and the check after it
        // requires that both ended together after two rows.
        for (; !n.Eof() && !o.Eof(); n.MoveNext(), o.MoveNext()) {
            ++filas;
            for (int i = 0; i < n.Fields().Count(); ++i) {
                // Both the Variant type and the value must match. On a mismatch the message shows
                // the first 40 characters of each side.
                const Variant a = n.Fields()[i].Value(), b = o.Fields()[i].Value();
                EXPECT_EQ(a.tipo(), b.tipo()) << o.Fields()[i].Name().toStdString() << " fila " << filas;
                EXPECT_TRUE(a == b) << o.Fields()[i].Name().toStdString() << " fila " << filas << ": "
                                    << a.aTextoONulo().left(40).toStdString() << " / "
                                    << b.aTextoONulo().left(40).toStdString();
            }
        }
        EXPECT_EQ(filas, 2);
        EXPECT_TRUE(n.Eof() && o.Eof());
    }
    // The values are what was written, not merely equal to each other.
    nativa.setCursorLocation(adUseClient);
    auto r = nativa.Execute(QStringLiteral("SELECT * FROM tTipos ORDER BY id"));
    // 4000000000 is above the 32-bit signed range, so only a 64-bit read gives it back intact.
    EXPECT_EQ((*r)["iu"].Value().aEntero64(), 4000000000LL);
    EXPECT_EQ((*r)["bi"].Value().aEntero64(), -9000000000000000000LL);
    // Read as text, the decimal keeps all four fraction digits exactly.
    EXPECT_EQ((*r)["de"].Value().aTexto(), QStringLiteral("-1234.5678"));
    EXPECT_EQ((*r)["vc"].Value().aTexto(), QStringLiteral("año \\\\ x"));
    // The DATETIME column has no fractional precision, so the .123 written is not read back and
    // 08:07:06 is expected.
    EXPECT_EQ((*r)["fh"].Value().aFecha(), QDateTime(QDate(2024, 2, 29), QTime(8, 7, 6), Qt::UTC));
    EXPECT_EQ((*r)["tx"].Value().aTexto().size(), 70000);
    EXPECT_EQ((*r)["lb"].Value().aBytes().size(), 80000);
    // c is the native connection, and its cursor location is still client here.
    c.Execute(QStringLiteral("DROP TABLE tTipos"), nullptr, adExecuteNoRecords);
}

// The failures callers branch on: the same number, native number, SQLSTATE
// and message from both.
TEST_F(Proveedores, MismosErrores)
{
    // A fresh table holding k=1, so both duplicate-key cases collide with it.
    nativa.Execute(QStringLiteral("DROP TABLE IF EXISTS tErrores"), nullptr, adExecuteNoRecords);
    nativa.Execute(QStringLiteral("CREATE TABLE tErrores (k INT PRIMARY KEY)"), nullptr, adExecuteNoRecords);
    nativa.Execute(QStringLiteral("INSERT INTO tErrores VALUES (1)"), nullptr, adExecuteNoRecords);
    struct Caso {
        const char* nombre;
        int32_t numero;
        std::function<void(Connection&)> f;
    };
    // For each case, the native error number must be the expected one, and the ODBC failure must
    // equal the native one in all four parts.
    const Caso casos[] = {
        {"clave duplicada", errores::integridad,
         [](Connection& c) { c.Execute(QStringLiteral("INSERT INTO tErrores VALUES (1)")); }},
        {"clave duplicada por Update", errores::integridad,
         [](Connection& c) {
             // An empty editable recordset plus AddNew with k=1, so the duplicate is raised by
             // Update rather than by Execute.
             Recordset rs;
             rs.Open(QStringLiteral("SELECT k FROM tErrores WHERE k=-1"), c, adOpenForwardOnly, adLockOptimistic);
             rs.AddNew();
             rs["k"] = Variant(int32_t(1));
             rs.Update();
         }},
        {"sintaxis", errores::sintaxisOAcceso, [](Connection& c) { c.Execute(QStringLiteral("SELEC 1")); }},
        {"tabla que no existe", errores::objetoNoExiste,
         [](Connection& c) { c.Execute(QStringLiteral("SELECT * FROM tNoExiste")); }},
        {"tiempo de sentencia", errores::tiempoAgotado,
         [](Connection& c) {
             // A one-second time-out against a five-second sleep. The catch restores 30 seconds
             // and checks that the call ended within 4 seconds. It then rethrows so that falloDe
             // still records the error.
             c.setCommandTimeout(1);
             QElapsedTimer t;
             t.start();
             try {
                 c.Execute(QStringLiteral("SELECT SLEEP(5)"));
             } catch (...) {
                 c.setCommandTimeout(30);
                 EXPECT_LT(t.elapsed(), 4000);
                 throw;
             }
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Fallo n = falloDe([&] { caso.f(nativa); });
        const Fallo o = falloDe([&] { caso.f(odbc); });
        // Only the native result is checked against the expected number; the ODBC result only has
        // to equal it.
        EXPECT_EQ(n.numero, caso.numero) << n;
        EXPECT_EQ(n, o);
    }
    // The session survives its statement time-out on both.
    for (Proveedor p : {Proveedor::Nativo, Proveedor::Odbc})
        EXPECT_EQ(de(p).Execute(QStringLiteral("SELECT 3"))->Fields()[0].Value().aEntero32(), 3) << prueba::nombre(p);

    // A session killed on the server: "connection lost", then again.
    Connection verdugo;
    // The KILL comes from a third session, so that neither connection under test issues it.
    prueba::abreCon(verdugo, cadena, Proveedor::Nativo);
    Fallo primero[2], segundo[2];
    for (Proveedor p : {Proveedor::Nativo, Proveedor::Odbc}) {
        // The server-side id of this provider's session, which the KILL then targets.
        const int64_t id = de(p).Execute(QStringLiteral("SELECT CONNECTION_ID()"))->Fields()[0].Value().aEntero64();
        verdugo.Execute(QStringLiteral("KILL %1").arg(id), nullptr, adExecuteNoRecords);
        // Two calls after the kill. Both must report the lost connection, so the second call does
        // not succeed on a fresh session.
        primero[int(p)] = falloDe([&] { de(p).Execute(QStringLiteral("SELECT 1")); });
        segundo[int(p)] = falloDe([&] { de(p).Execute(QStringLiteral("SELECT 1")); });
        EXPECT_EQ(primero[int(p)].numero, errores::conexionPerdida) << prueba::nombre(p) << " " << primero[int(p)];
        EXPECT_EQ(segundo[int(p)].numero, errores::conexionPerdida) << prueba::nombre(p) << " " << segundo[int(p)];
    }
    EXPECT_EQ(primero[0], primero[1]);
    EXPECT_EQ(segundo[0], segundo[1]);
    // The table is dropped through verdugo, because both sessions under test have been killed.
    verdugo.Execute(QStringLiteral("DROP TABLE tErrores"), nullptr, adExecuteNoRecords);
}

}  // namespace
