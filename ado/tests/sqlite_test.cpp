// The layer over a real SQLite file: cursors, fields, editing, filters,
// events, asynchronous work and error numbers.
#include "comun_prueba.h"
#include "filtro.h"

#include <QTemporaryDir>

#include <thread>

using namespace ado;
using plataforma::Variant;

namespace {

// Each test gets a new temporary folder and a prueba.db file with five rows. For row i: codFichero
// i, nombre 'fi.exe', nBloques 10*i, comprimido i%2 and precio i.5. importe and datos stay NULL.
class Sqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before it runs without a usable folder.
        ASSERT_TRUE(dir.isValid());
        fichero = dir.filePath(QStringLiteral("prueba.db"));
        con.Open(QStringLiteral("Provider=SQLite;Data Source=") + fichero);
        con.Execute(QStringLiteral("CREATE TABLE tFicheros (codFichero INTEGER NOT NULL PRIMARY KEY, nombre VARCHAR(50),"
                                   " nBloques INTEGER, comprimido SMALLINT, fechaUm DATETIME, precio DOUBLE,"
                                   " importe MONEY, datos BLOB)"),
                    nullptr, adExecuteNoRecords);
        // Worked case: for i=3 the row is (3,'f3.exe',30,1,'2024-03-03 10:20:30',3.5).
        for (int i = 1; i <= 5; ++i)
            con.Execute(QStringLiteral("INSERT INTO tFicheros (codFichero,nombre,nBloques,comprimido,fechaUm,precio) "
                                       "VALUES (%1,'f%1.exe',%2,%3,'2024-03-0%1 10:20:30',%1.5)")
                            .arg(i)
                            .arg(i * 10)
                            .arg(i % 2),
                        nullptr, adExecuteNoRecords);
    }
    QTemporaryDir dir;
    QString fichero;
    Connection con;
};

TEST_F(Sqlite, CursoresDeClienteYServidor)
{
    EXPECT_EQ(con.State(), adStateOpen);
    EXPECT_EQ(con.Properties(QStringLiteral("Data Source")).aTexto(), fichero);
    EXPECT_EQ(con.ConnectionString(), QStringLiteral("Provider=SQLite;Data Source=") + fichero);
    EXPECT_TRUE(con.leeEnFlujo());

    con.setCursorLocation(adUseClient);
    // A client cursor loads the whole result, so RecordCount knows the five rows at once.
    auto rs = con.Execute(QStringLiteral("SELECT * FROM tFicheros ORDER BY codFichero"));
    ASSERT_EQ(rs->State(), adStateOpen);
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(rs->Source(), QStringLiteral("SELECT * FROM tFicheros ORDER BY codFichero"));
    // Field metadata as the type catalogue reads it back.
    struct { const char* nombre; int tipo; int64_t tam; } campos[] = {
        {"codFichero", adInteger, 4}, {"nombre", adVarChar, 50}, {"comprimido", adSmallInt, 2},
        {"fechaUm", adDBTimeStamp, 16}, {"precio", adDouble, 8}, {"importe", adCurrency, 8},
        {"datos", adLongVarBinary, 2147483647}};
    // Item is looked up with the name in upper case, so field names match regardless of case. The
    // BLOB reports the largest 32-bit signed size.
    for (const auto& c : campos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(rs->Fields().Item(QString::fromLatin1(c.nombre).toUpper()).Type(), c.tipo);
        EXPECT_EQ((*rs)[QString::fromLatin1(c.nombre)].DefinedSize(), c.tam);
    }
    EXPECT_EQ(rs->Fields().Count(), 8);
    // Fields are also reachable by index, counted from 0: index 1 is the second column.
    EXPECT_EQ((*rs)[1].Name(), QStringLiteral("nombre"));
    // The stored DATETIME text comes back as a UTC QDateTime.
    EXPECT_EQ((*rs)["fechaUm"].Value().aFecha(), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC));
    EXPECT_TRUE((*rs)["datos"].Value().esNull());
    rs->MoveLast();
    EXPECT_EQ((*rs)["codFichero"].Value().aEntero32(), 5);
    // AbsolutePosition: 1-based, BOF and EOF at either end, placing by number.
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    // Positions are 1-based, so position 2 is the row with codFichero 2.
    rs->setAbsolutePosition(2);
    EXPECT_EQ((*rs)["codFichero"].Value().aEntero32(), 2);
    // Position 6 lies past the five rows. It is refused with argumentoNoValido, and the current
    // row stays at 2.
    try { rs->setAbsolutePosition(6); ADD_FAILURE(); } catch (const Error& e) { EXPECT_EQ(e.Number(), errores::argumentoNoValido); }
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    rs->MoveFirst();
    rs->MovePrevious();
    // Moving back from the first row leaves the cursor before it, which AbsolutePosition reports
    // as adPosBOF.
    EXPECT_EQ(rs->AbsolutePosition(), adPosBOF);
    rs->MoveLast();
    rs->MoveNext();
    EXPECT_EQ(rs->AbsolutePosition(), adPosEOF);
    rs->MoveFirst();
    EXPECT_TRUE(!rs->Bof() && !rs->Eof());
    int n = 0;
    while (!rs->Eof()) { ++n; rs->MoveNext(); }
    EXPECT_EQ(n, 5);
    // At EOF there is no current row: reading a value throws, and so does a further MoveNext. An
    // unknown field name throws a different number.
    EXPECT_THROW((*rs)["nombre"].Value(), Error);
    try { rs->MoveNext(); ADD_FAILURE(); } catch (const Error& e) { EXPECT_EQ(e.Number(), errores::noHayRegistroActual); }
    try { (*rs)["noExiste"]; ADD_FAILURE(); } catch (const Error& e) { EXPECT_EQ(e.Number(), errores::elementoNoEncontrado); }

    // Server cursor: forward only, no count, rows one at a time.
    con.setCursorLocation(adUseServer);
    // The server cursor yields rows 4 and 5 only. It cannot count them, so RecordCount is -1.
    auto srv = con.Execute(QStringLiteral("SELECT codFichero, nombre FROM tFicheros WHERE codFichero > 3 ORDER BY 1"));
    EXPECT_EQ(srv->RecordCount(), -1);
    EXPECT_EQ(srv->CursorType(), adOpenForwardOnly);
    EXPECT_EQ(srv->AbsolutePosition(), adPosUnknown);
    EXPECT_THROW(srv->setAbsolutePosition(1), Error);
    EXPECT_EQ((*srv)["codFichero"].Value().aEntero32(), 4);
    srv->MoveNext();
    EXPECT_EQ((*srv)["nombre"].Value().aTexto(), QStringLiteral("f5.exe"));
    srv->MoveNext();
    EXPECT_TRUE(srv->Eof());
    // A forward-only cursor refuses both moving back and filtering.
    EXPECT_THROW(srv->MovePrevious(), Error);
    EXPECT_THROW(srv->setFilter(QStringLiteral("codFichero=4")), Error);
    srv->MoveFirst();  // re-runs the statement
    EXPECT_EQ((*srv)["codFichero"].Value().aEntero32(), 4);

    // Empty result: BOF and EOF together; no rows: a closed recordset; 128: none.
    auto vacio = con.Execute(QStringLiteral("SELECT * FROM tFicheros WHERE 1=0"));
    // A query that matches nothing opens with BOF and EOF both true.
    EXPECT_TRUE(vacio->Bof() && vacio->Eof());
    int64_t afectados = -1;
    // The UPDATE touches rows 1 and 2, so afectados becomes 2. Without the no-records flag a
    // closed recordset is still returned.
    auto sinFilas = con.Execute(QStringLiteral("UPDATE tFicheros SET nBloques=nBloques+1 WHERE codFichero<=2"), &afectados);
    EXPECT_EQ(afectados, 2);
    EXPECT_EQ(sinFilas->State(), adStateClosed);
    // With adExecuteNoRecords the call returns no recordset at all, even though no rows matched.
    EXPECT_EQ(con.Execute(QStringLiteral("DELETE FROM tFicheros WHERE codFichero=99"), nullptr, adExecuteNoRecords), nullptr);
    // Expressions take the type of their value.
    auto cuenta = con.Execute(QStringLiteral("SELECT count(*) AS n, max(precio) AS m FROM tFicheros"));
    EXPECT_EQ((*cuenta)["n"].Value().aEntero32(), 5);
    EXPECT_EQ((*cuenta)["n"].Type(), adInteger);
    EXPECT_DOUBLE_EQ((*cuenta)["m"].Value().aDoble(), 5.5);
}

TEST_F(Sqlite, AddNewYUpdateGuardanCadaTipoExacto)
{
    // The check after saving expects this block to be 10240 bytes.
    const QByteArray datos = prueba::bloque(7);
    const QDateTime fecha(QDate(2023, 12, 31), QTime(23, 59, 58), Qt::UTC);
    for (int ubicacion : {adUseServer, adUseClient}) {
        SCOPED_TRACE(ubicacion);
        // The key depends on the cursor location, so the two passes insert different rows.
        const int cod = 100 + ubicacion;
        Recordset rs;
        rs.setCursorLocation(ubicacion);
        // A WHERE that matches nothing gives an empty but editable recordset that still has all
        // the columns. The column name in lower case still matches.
        rs.Open(QStringLiteral("SELECT * FROM tFicheros WHERE codfichero=-1"), con, adOpenForwardOnly, adLockOptimistic);
        EXPECT_TRUE(rs.Eof());
        rs.AddNew();
        EXPECT_EQ(rs.EditMode(), adEditAdd);
        rs["codFichero"] = Variant(int32_t(cod));
        rs["nombre"] = Variant(QStringLiteral("año 'ñ'.exe"));
        rs["nBloques"] = Variant(int32_t(1));
        rs["fechaUm"] = Variant(fecha);
        rs["precio"] = Variant(2.25);
        rs["importe"] = Variant::moneda(123456);  // 12.3456
        rs["datos"] = Variant(datos);
        rs["comprimido"] = Variant::nulo();
        rs.Update();
        EXPECT_EQ(rs.EditMode(), adEditNone);
        EXPECT_EQ(rs["codFichero"].Value().aEntero32(), cod);  // the saved row stays current
        rs.Close();

        // The row is read back through a separate statement, so the values come from the file and
        // not from the edit buffer.
        auto l = con.Execute(QStringLiteral("SELECT * FROM tFicheros WHERE codFichero=%1").arg(cod));
        EXPECT_EQ((*l)["nombre"].Value().aTexto(), QStringLiteral("año 'ñ'.exe"));
        EXPECT_EQ((*l)["fechaUm"].Value().aFecha(), fecha);
        EXPECT_DOUBLE_EQ((*l)["precio"].Value().aDoble(), 2.25);
        // Money is held in ten-thousandths: 123456 is 12.3456.
        EXPECT_EQ((*l)["importe"].Value().aMonedaDiezMilesimas(), 123456);
        EXPECT_TRUE((*l)["comprimido"].Value().esNull());
        EXPECT_EQ((*l)["datos"].Value().aBytes(), datos);
        EXPECT_EQ((*l)["datos"].ActualSize(), 10240);
    }

    // Editing an existing row: UPDATE by its key, binary included.
    Recordset ed;
    ed.setCursorLocation(adUseClient);
    // Rows 2 and 3. The MoveNext below makes row 3 current before it is edited.
    ed.Open(QStringLiteral("SELECT codFichero, nombre, datos FROM tFicheros WHERE codFichero IN (2,3) ORDER BY 1"), con,
            adOpenStatic, adLockOptimistic);
    ed.MoveNext();
    // Assigning to a field of the current row starts the pending edit that EditMode reports.
    ed["nombre"] = Variant(QStringLiteral("nuevo"));
    ed["datos"] = Variant(prueba::bloque(9));
    EXPECT_EQ(ed.EditMode(), adEditInProgress);
    ed.Update();
    // Requery reloads from the file and starts again at the first row, so the MoveNext returns to
    // codFichero 3.
    ed.Requery();
    ed.MoveNext();
    EXPECT_EQ(ed["nombre"].Value().aTexto(), QStringLiteral("nuevo"));
    EXPECT_EQ(ed["datos"].Value().aBytes(), prueba::bloque(9));
    ed.MoveFirst();
    EXPECT_EQ(ed["nombre"].Value().aTexto(), QStringLiteral("f2.exe"));
    // CancelUpdate drops the pending change.
    ed["nombre"] = Variant(QStringLiteral("descartado"));
    ed.CancelUpdate();
    EXPECT_EQ(ed["nombre"].Value().aTexto(), QStringLiteral("f2.exe"));

    // Read-only recordsets refuse assignment.
    auto ro = con.Execute(QStringLiteral("SELECT * FROM tFicheros"));
    // A recordset returned by Execute is read-only, so setValue throws.
    EXPECT_THROW(ro->Fields().Item(QStringLiteral("nombre")).setValue(Variant(QStringLiteral("x"))), Error);
}

TEST_F(Sqlite, SentenciasGuardadasSiguenALaTabla)
{
    // The shared check gets a way to open this test's own file.
    prueba::compruebaSentenciasGuardadas(
        [&](Connection& c) { c.Open(QStringLiteral("Provider=SQLite;Data Source=") + fichero); });
}

TEST_F(Sqlite, AutonumericoSinClaveYClaveDuplicada)
{
    // An INTEGER PRIMARY KEY in SQLite takes generated values, so the first row added without a
    // key gets 1.
    con.Execute(QStringLiteral("CREATE TABLE tSucesos (codSuceso INTEGER PRIMARY KEY, texto TEXT)"));
    con.Execute(QStringLiteral("CREATE TABLE tSinClave (a INTEGER, b VARCHAR(10))"));
    con.Execute(QStringLiteral("INSERT INTO tSinClave VALUES (1,'x'),(2,NULL)"));
    Recordset s;
    s.Open(QStringLiteral("SELECT * FROM tSucesos WHERE 1=0"), con, adOpenForwardOnly, adLockOptimistic);
    s.AddNew();
    s["texto"] = Variant(QStringLiteral("hola"));
    s.Update();
    EXPECT_EQ(s["codSuceso"].Value().aEntero32(), 1);  // the generated key is read back

    // Without a key the row is found by its original values, NULL included.
    Recordset k;
    k.setCursorLocation(adUseClient);
    // tSinClave has no key. Row a=2 has a NULL b, so the update has to find that row by its
    // original values, NULL included.
    k.Open(QStringLiteral("SELECT * FROM tSinClave ORDER BY a"), con, adOpenStatic, adLockOptimistic);
    k.MoveNext();
    k["b"] = Variant(QStringLiteral("y"));
    k.Update();
    auto r = con.Execute(QStringLiteral("SELECT b FROM tSinClave WHERE a=2"));
    EXPECT_EQ((*r)["b"].Value().aTexto(), QStringLiteral("y"));

    // A duplicate key: integrity, the engine's own number kept; the edit stays pending.
    Recordset d;
    d.Open(QStringLiteral("SELECT * FROM tFicheros WHERE codFichero=-1"), con, adOpenForwardOnly, adLockOptimistic);
    d.AddNew();
    d["codFichero"] = Variant(int32_t(1));
    try {
        d.Update();
        ADD_FAILURE() << "clave duplicada aceptada";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), errores::integridad);
        // NativeError carries SQLite's own result code for a constraint failure.
        EXPECT_EQ(e.NativeError(), 19);
        EXPECT_FALSE(e.Description().isEmpty());
    }
    // The failed Update leaves the row in add mode, so the caller can correct the key and call
    // Update again.
    EXPECT_EQ(d.EditMode(), adEditAdd);
}

TEST_F(Sqlite, ErroresYEventosEnOrden)
{
    QStringList traza;
    // Each Execute emits willExecute and then executeComplete. Each completion is recorded as
    // rows:status:error in hex, or '-':recordset state, or -1 when there is no recordset.
    QObject::connect(&con, &Connection::willExecute, [&](const QString& s, int, int, int) { traza << "will:" + s; });
    QObject::connect(&con, &Connection::executeComplete,
                     [&](qint64 n, const Error* e, int status, Recordset* rs) {
                         traza << QStringLiteral("complete:%1:%2:%3:%4")
                                      .arg(n)
                                      .arg(status)
                                      .arg(e ? QString::number(uint32_t(e->Number()), 16) : QStringLiteral("-"))
                                      .arg(rs ? rs->State() : -1);
                     });
    // The UPDATE touches all five rows. It is recorded as complete:5:1:-:-1: status 1, no error
    // and no recordset.
    con.Execute(QStringLiteral("UPDATE tFicheros SET nBloques=0"), nullptr, adExecuteNoRecords);
    struct { const char* sql; int32_t numero; } malos[] = {
        {"SELEC * FROM tFicheros", errores::sintaxisOAcceso},
        {"SELECT * FROM noHay", errores::objetoNoExiste},
        {"SELECT noHay FROM tFicheros", errores::sintaxisOAcceso},
    };
    // Each failing statement adds a will and a complete, so together with the UPDATE there are 8
    // entries.
    for (const auto& m : malos) {
        try {
            con.Execute(QString::fromLatin1(m.sql));
            ADD_FAILURE() << m.sql;
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), m.numero) << m.sql;
            EXPECT_NE(e.Number(), errores::conexionPerdida);
        }
    }
    ASSERT_EQ(traza.size(), 8);
    EXPECT_EQ(traza[0], QStringLiteral("will:UPDATE tFicheros SET nBloques=0"));
    EXPECT_EQ(traza[1], QStringLiteral("complete:5:1:-:-1"));
    EXPECT_EQ(traza[2], QStringLiteral("will:SELEC * FROM tFicheros"));
    // A failure is recorded with rows -1, status 2 and the error number in hex, and the recordset
    // still exists.
    EXPECT_EQ(traza[3], QStringLiteral("complete:-1:2:80040e14:0"));

    // A statement time-out (interrupted by the time-out clock).
    con.setCommandTimeout(1);
    // The recursive CTE never ends on its own. The one-second time-out has to interrupt it well
    // within 3 seconds.
    const auto t0 = plataforma::milisegundosMonotonicos();
    try {
        con.Execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c"));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), errores::tiempoAgotado);
    }
    EXPECT_LT(plataforma::milisegundosMonotonicos() - t0, 3000);

    // Operations on closed objects are errors, not crashes.
    con.Close();
    EXPECT_EQ(con.State(), adStateClosed);
    // Once the connection is closed, Execute reports objetoCerrado instead of touching the file.
    try { con.Execute(QStringLiteral("SELECT 1")); ADD_FAILURE(); }
    catch (const Error& e) { EXPECT_EQ(e.Number(), errores::objetoCerrado); }
    Connection mala;
    // The folder does not exist, so Open throws and the connection stays closed.
    EXPECT_THROW(mala.Open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("no/hay/carpeta.db"))), Error);
    EXPECT_EQ(mala.State(), adStateClosed);
}

TEST_F(Sqlite, FiltroConLaGramaticaClasica)
{
    // Row 6 adds an apostrophe in the name and a NULL nBloques for the quoting and NULL cases.
    con.Execute(QStringLiteral("INSERT INTO tFicheros (codFichero,nombre,nBloques) VALUES (6,'O''Brien.dll',NULL)"));
    con.setCursorLocation(adUseClient);
    auto rs = con.Execute(QStringLiteral("SELECT * FROM tFicheros ORDER BY codFichero"));
    // Worked cases: comprimido is i%2, so rows 1 and 5 both pass "comprimido = 1". nBloques runs
    // 10..50, so "> 25" keeps 3,4,5, and NULL row 6 is dropped by "<> NULL". LIKE takes both * and
    // %. 'F2.EXE' matches f2.exe regardless of case, and the quoted '4' matches the integer 4.
    struct { const char* filtro; const char* codigos; } casos[] = {
        {"", "1,2,3,4,5,6"},
        {"codFichero = 3", "3"},
        {"codfichero >= 2 AND codFichero < 4", "2,3"},
        {"codFichero = 1 OR codFichero = 5", "1,5"},
        {"(codFichero = 1 OR codFichero = 5) AND comprimido = 1", "1,5"},
        {"codFichero <> 2 AND (nombre LIKE 'f*' OR nombre = 'nada')", "1,3,4,5"},
        {"nombre LIKE '%4%'", "4"},
        {"NOMBRE = 'F2.EXE'", "2"},
        {"nombre = 'O''Brien.dll'", "6"},
        {"nBloques = NULL", "6"},
        {"nBloques <> NULL AND nBloques > 25", "3,4,5"},
        {"fechaUm >= #2024-03-04# ", "4,5"},
        {"fechaUm < #03/03/2024#", "1,2"},
        {"precio > 2.5", "3,4,5"},
        {"[codFichero] = '4'", "4"},
        {"codFichero = 99", ""},
        // A NaN compares equal to nothing and not less or greater either: 'nan'
        // matched every row before it was compared as the text it is.
        {"codFichero = 'nan'", ""},
        {"codFichero <> 'NaN' AND codFichero < 3", "1,2"},
    };
    // After each setFilter the cursor is on the first visible row, and RecordCount counts only the
    // visible rows.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.filtro);
        rs->setFilter(QString::fromUtf8(c.filtro));
        QStringList vistos;
        for (; !rs->Eof(); rs->MoveNext()) vistos << (*rs)["codFichero"].Value().aTexto();
        EXPECT_EQ(vistos.join(','), QString::fromLatin1(c.codigos));
        EXPECT_EQ(rs->RecordCount(), vistos.size());
    }
    // Each malformed filter must raise argumentoNoValido with the fixed message prefix.
    const char* malos[] = {"codFichero =", "codFichero = 'abierto", "(codFichero = 1", "noExiste = 1",
                           "codFichero ~ 2", "codFichero = 1 AND", "fechaUm = #32/13/2024#", "nombre LIKE 3",
                           "codFichero = 1 sobra"};
    // A valid filter is set first, so the loop can show that every rejection leaves it in place.
    rs->setFilter(QStringLiteral("codFichero = 2"));
    for (const char* m : malos) {
        SCOPED_TRACE(m);
        try {
            rs->setFilter(QString::fromLatin1(m));
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), errores::argumentoNoValido);
            EXPECT_TRUE(e.Description().startsWith(QStringLiteral("Filtro no válido"))) << e.what();
        }
    }
    EXPECT_EQ(rs->Filter(), QStringLiteral("codFichero = 2"));  // a bad filter leaves the old one
    EXPECT_EQ(rs->RecordCount(), 1);
    // Requery keeps the filter and sees new rows.
    con.Execute(QStringLiteral("UPDATE tFicheros SET codFichero=2 WHERE 0"));
    // '*.exe' matches f1 to f5 and the g.exe inserted next, but not O'Brien.dll. After Requery
    // that gives 6 rows.
    rs->setFilter(QStringLiteral("nombre LIKE '*.exe'"));
    con.Execute(QStringLiteral("INSERT INTO tFicheros (codFichero,nombre) VALUES (7,'g.exe')"));
    rs->Requery();
    EXPECT_EQ(rs->RecordCount(), 6);

    // The tables schema rowset, filtered as the Access branch does it.
    auto t = con.OpenSchema(adSchemaTables);
    // The lower-case table name still finds tFicheros, because string comparisons in filters
    // ignore case.
    t->setFilter(QStringLiteral("TABLE_NAME='tficheros'"));
    ASSERT_EQ(t->RecordCount(), 1);
    EXPECT_EQ((*t)["TABLE_TYPE"].Value().aTexto(), QStringLiteral("TABLE"));
}

// Another writer's lock on the file: the wait counts against the statement
// time-out (SQLite's busy time-out) and ends in the time-out error.
TEST_F(Sqlite, EsperaPorOtroEscritorTerminaEnTiempoAgotado)
{
    // The second connection's open transaction, with its insert, holds the file's write lock until
    // the rollback.
    Connection otra;
    otra.Open(QStringLiteral("Provider=SQLite;Data Source=") + fichero);
    otra.BeginTrans();
    otra.Execute(QStringLiteral("INSERT INTO tFicheros (codFichero,nombre) VALUES (90,'bloquea')"));
    con.setCommandTimeout(1);
    const auto t0 = plataforma::milisegundosMonotonicos();
    try {
        con.Execute(QStringLiteral("INSERT INTO tFicheros (codFichero,nombre) VALUES (91,'espera')"));
        ADD_FAILURE() << "escribió con el fichero bloqueado";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), errores::tiempoAgotado) << e.what();
    }
    // The wait has to last roughly the whole one-second time-out, neither failing at once nor
    // hanging. After the rollback the same insert succeeds.
    EXPECT_GE(plataforma::milisegundosMonotonicos() - t0, 900);
    EXPECT_LT(plataforma::milisegundosMonotonicos() - t0, 5000);
    otra.RollbackTrans();
    con.Execute(QStringLiteral("INSERT INTO tFicheros (codFichero,nombre) VALUES (91,'espera')"));
}

// Outside input may be any size: parentheses nest up to the documented
// depth and no deeper (a clear error, not a stack overflow), and a chain of
// tens of thousands of conditions is evaluated without deep recursion.
TEST_F(Sqlite, FiltroAnidadoYCadenasLargas)
{
    con.setCursorLocation(adUseClient);
    auto rs = con.Execute(QStringLiteral("SELECT * FROM tFicheros ORDER BY codFichero"));
    auto anidado = [](int n) {
        return QString(n, QLatin1Char('(')) + QStringLiteral("codFichero = 3") + QString(n, QLatin1Char(')'));
    };
    // Exactly the maximum depth is accepted. One more level, or far more, is refused with the
    // depth message.
    rs->setFilter(anidado(detalle::kProfundidadMaxima));
    EXPECT_EQ(rs->RecordCount(), 1);
    for (const int n : {detalle::kProfundidadMaxima + 1, 2500, 200000}) {
        SCOPED_TRACE(n);
        try {
            rs->setFilter(anidado(n));
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), errores::argumentoNoValido);
            EXPECT_TRUE(e.Description().startsWith(QStringLiteral("Filtro no válido (más de 100 paréntesis anidados)")))
                << e.Description().left(120).toStdString();
        }
    }
    EXPECT_EQ(rs->RecordCount(), 1);  // the last good filter stays

    QStringList y, o;
    // None of the keys 100 to 60099 exist. The AND chain therefore keeps all five rows, and the OR
    // chain keeps only row 4 from its last term.
    for (int i = 0; i < 60000; ++i) {
        y << QStringLiteral("codFichero <> %1").arg(100 + i);
        o << QStringLiteral("codFichero = %1").arg(100 + i);
    }
    rs->setFilter(y.join(QStringLiteral(" AND ")));
    EXPECT_EQ(rs->RecordCount(), 5);
    rs->setFilter(o.join(QStringLiteral(" OR ")) + QStringLiteral(" OR codFichero = 4"));
    EXPECT_EQ(rs->RecordCount(), 1);
    // Alternating chains inside a parenthesis keep AND before OR.
    rs->setFilter(QStringLiteral("(codFichero = 1 OR codFichero = 2 AND nombre = 'nada' OR codFichero = 5) AND codFichero > 1"));
    EXPECT_EQ(rs->RecordCount(), 1);
}

TEST_F(Sqlite, AsincronoEnElHiloDelDueño)
{
    // Every handler notes whether it ran on a thread other than the test's.
    const auto dueño = std::this_thread::get_id();
    QStringList traza;
    bool enOtroHilo = false;
    auto anota = [&](const QString& s) {
        enOtroHilo = enOtroHilo || std::this_thread::get_id() != dueño;
        traza << s;
    };
    Connection c;
    QObject::connect(&c, &Connection::connectComplete, [&](const Error* e, int st) { anota(QStringLiteral("connect:%1").arg(st)); });
    QObject::connect(&c, &Connection::willExecute, [&](const QString&, int, int, int o) { anota(QStringLiteral("will:%1").arg(o)); });
    QObject::connect(&c, &Connection::executeComplete,
                     [&](qint64, const Error* e, int st, Recordset*) { anota(QStringLiteral("complete:%1").arg(st)); });
    // With adAsyncConnect, Open returns at once in the connecting state. The test then waits for
    // the state to change.
    c.Open(QStringLiteral("Provider=SQLite;Data Source=") + fichero, {}, {}, adAsyncConnect);
    EXPECT_EQ(c.State(), adStateConnecting);
    ASSERT_TRUE(prueba::esperaMientras([&] { return c.State() == adStateConnecting; }));
    EXPECT_EQ(c.State(), adStateOpen);

    // While the asynchronous statement runs, the connection state carries the executing flag.
    c.Execute(QStringLiteral("UPDATE tFicheros SET nBloques=7"), nullptr, adExecuteNoRecords | adAsyncExecute);
    ASSERT_TRUE(prueba::esperaMientras([&] { return c.State() & adStateExecuting; }));

    Recordset rs;
    rs.Open(QStringLiteral("SELECT nBloques FROM tFicheros"), c, adOpenForwardOnly, adLockReadOnly, adAsyncExecute);
    ASSERT_TRUE(prueba::esperaMientras([&] { return rs.State() == adStateExecuting; }));
    ASSERT_EQ(rs.State(), adStateOpen);
    EXPECT_EQ(rs["nBloques"].Value().aEntero32(), 7);

    // An asynchronous failure arrives through the event, not as an exception.
    auto malo = c.Execute(QStringLiteral("SELEC 1"), nullptr, adAsyncExecute);
    ASSERT_TRUE(prueba::esperaMientras([&] { return malo->State() == adStateExecuting; }));
    EXPECT_EQ(malo->State(), adStateClosed);

    // connect:1 comes first. Each Execute then adds a will with the options it was given and a
    // complete with its status, the last being the failure.
    EXPECT_EQ(traza.join(' '), QStringLiteral("connect:1 will:144 complete:1 will:16 complete:1 will:16 complete:2"));
    // Every handler must have run on the test's own thread.
    EXPECT_FALSE(enOtroHilo);
}

}  // namespace

TEST(SqliteTransacciones, ConfirmaYDeshace)
{
    QTemporaryDir dir;
    ado::Connection c;
    c.Open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("t.db")));
    c.Execute(QStringLiteral("CREATE TABLE t (n int)"), nullptr, ado::adExecuteNoRecords);
    // BeginTrans returns level 1. A second BeginTrans throws, so transactions do not nest here.
    EXPECT_EQ(c.BeginTrans(), 1);
    EXPECT_THROW(c.BeginTrans(), ado::Error);
    c.Execute(QStringLiteral("INSERT INTO t VALUES (1)"), nullptr, ado::adExecuteNoRecords);
    c.RollbackTrans();
    c.BeginTrans();
    c.Execute(QStringLiteral("INSERT INTO t VALUES (2)"), nullptr, ado::adExecuteNoRecords);
    c.CommitTrans();
    // After the commit there is no transaction left, so a second CommitTrans throws. Only the
    // committed 2 survives: the sum is 2 and the count is 1.
    EXPECT_THROW(c.CommitTrans(), ado::Error);
    auto r = c.Execute(QStringLiteral("SELECT sum(n) AS s, count(*) AS k FROM t"));
    EXPECT_EQ(r->Fields().Item(QStringLiteral("s")).Value().aEntero32(), 2);
    EXPECT_EQ(r->Fields().Item(QStringLiteral("k")).Value().aEntero32(), 1);
    // Closing with work pending drops it.
    c.BeginTrans();
    c.Execute(QStringLiteral("INSERT INTO t VALUES (3)"), nullptr, ado::adExecuteNoRecords);
    // The transaction is still open, so closing the connection discards the insert of 3 and the
    // reopened file still has one row.
    c.Close();
    c.Open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("t.db")));
    EXPECT_EQ(c.Execute(QStringLiteral("SELECT count(*) AS k FROM t"))->Fields().Item(0).Value().aEntero32(), 1);
}
