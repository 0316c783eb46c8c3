// Schema inspection: the catalogue queries of SQL Server and Oracle answered
// by a scripted catalogue, the 20000 errors of engines without a catalogue,
// and the lookups on real SQLite and MariaDB databases.

#include "catalogoGuionado.h"
#include "pruebaConexion.h"

#include <plataforma/error.h>

using plataforma::Variant;

namespace {

// Gives each test two connections: respuestas, an open SQLite database the scripted catalogue is
// built on, and c, the connection under test, which is never opened and reaches a catalogue only
// through the CatalogoGuionado that usaMotor hands it.
class InspeccionOtrosMotores : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs, so no case goes on with a
        // directory or connection that failed to open.
        ASSERT_TRUE(dir.isValid());
        ajustaSqlite(respuestas, dir);
        respuestas.conecta(true);
        ASSERT_TRUE(respuestas.conexionAbierta());
    }
    // Each call builds a fresh catalogue, so its consultas list holds only the queries asked since
    // that call; c keeps its own state across calls, such as the field list nCampos filled.
    CatalogoGuionado& usaMotor(int32_t tipo, const QString& login = {})
    {
        cat = std::make_shared<CatalogoGuionado>(respuestas, tipo, login);
        c.catalogo(cat);
        c.tipoConexion(tipo);
        return *cat;
    }

    // Declared before respuestas so it is destroyed after it, since members go in reverse order,
    // and the SQLite file of respuestas lives in this directory.
    QTemporaryDir dir;
    aConexion respuestas;
    aConexion c;
    // Kept here as well as in c so a test can read the catalogue's consultas after c has queried
    // it.
    std::shared_ptr<CatalogoGuionado> cat;
};

}  // namespace

// Type 1 sends the SQL Server catalogue queries and type 3 the Oracle ones, as the recorded texts
// show; a query with no scripted reply yields nothing, so the lookup answers false.
TEST_F(InspeccionOtrosMotores, ExistenciaEnSqlServerYOracle)
{
    CatalogoGuionado& ss = usaMotor(1);
    // A name starting with # is looked up in tempdb; any non-null object_id, here 77, means the
    // table exists.
    ss.responde(QStringLiteral("SELECT object_id('tempdb..#temp_5_0042')"), QStringLiteral("SELECT 77"));
    // A NULL object_id means there is no such user table.
    ss.responde(QStringLiteral("SELECT object_id('tClientes','U')"), QStringLiteral("SELECT NULL"));
    // Each existeIndice call sends sp_helpindex again, so this one reply serves both lookups below
    // and the query is recorded twice.
    ss.responde(QStringLiteral("sp_helpindex('tClientes')"),
                QStringLiteral("SELECT 'ixA' AS index_name UNION ALL SELECT 'ixB'"));
    EXPECT_TRUE(c.existeTabla(QStringLiteral("#temp_5_0042")));
    EXPECT_FALSE(c.existeTabla(QStringLiteral("tClientes")));
    EXPECT_FALSE(c.existeCampo(QStringLiteral("tClientes"), QStringLiteral("nombre")));
    EXPECT_TRUE(c.existeIndice(QStringLiteral("tClientes"), QStringLiteral("ixB")));
    EXPECT_FALSE(c.existeIndice(QStringLiteral("tClientes"), QStringLiteral("ixC")));
    // For a # table the index is sought in sysindexes against the tempdb object, not through
    // sp_helpindex; with no reply it is not found.
    EXPECT_FALSE(c.existeIndice(QStringLiteral("#t"), QStringLiteral("ixA")));
    EXPECT_FALSE(c.existeProcedimiento(QStringLiteral("secuencia")));
    // Compared exactly, spacing included, and in call order, so any change in the text or order of
    // the catalogue queries fails here.
    EXPECT_EQ(ss.consultas,
              QStringList({QStringLiteral("SELECT object_id('tempdb..#temp_5_0042')"),
                           QStringLiteral("SELECT object_id('tClientes','U')"),
                           QStringLiteral("SELECT name FROM syscolumns  WHERE id=object_id('tClientes','U') AND name='nombre'"),
                           QStringLiteral("sp_helpindex('tClientes')"), QStringLiteral("sp_helpindex('tClientes')"),
                           QStringLiteral("SELECT * FROM sysindexes WHERE name='ixA' AND id=object_id('tempdb..#t')"),
                           QStringLiteral("SELECT object_id('secuencia','P')")}));

    // The new catalogue replaces the SQL Server one, so ora.consultas starts empty.
    CatalogoGuionado& ora = usaMotor(3);
    // The key is the start of a query: "select owner" answers the whole dba_tables query recorded
    // below.
    ora.responde(QStringLiteral("select owner"), QStringLiteral("SELECT 'YO' AS owner, 'TCLIENTES' AS table_name"));
    // The lookups upper-case table and column names before quoting them, as TCLIENTES and NOMBRE
    // show in the recorded queries.
    EXPECT_TRUE(c.existeTabla(QStringLiteral("tclientes")));
    EXPECT_FALSE(c.existeCampo(QStringLiteral("tclientes"), QStringLiteral("Nombre")));
    EXPECT_FALSE(c.existeIndice(QStringLiteral("tclientes"), QStringLiteral("ix")));  // asks nothing
    EXPECT_EQ(ora.consultas,
              QStringList({QStringLiteral("select owner, table_name FROM dba_tables WHERE table_name = 'TCLIENTES'"),
                           QStringLiteral("SELECT column_name FROM all_tab_columns WHERE table_name = 'TCLIENTES' AND column_name='NOMBRE'")}));
}

// nCampos on SQL Server first reads the indexes, to find the primary key columns, then the
// columns; each column is then read through parametroCampo(row, value) with rows counted from 1.
TEST_F(InspeccionOtrosMotores, ColumnasDeSqlServer)
{
    CatalogoGuionado& ss = usaMotor(1);
    // Only the primary key PK_f marks columns: its keys 'serie, Cod' make cod a key column despite
    // the case and the space, while nombre, a key of the plain index ix, stays N.
    ss.responde(QStringLiteral("sp_helpindex 'tFacturas'"),
                QStringLiteral("SELECT 'ix' AS index_name, 'nonclustered located on PRIMARY' AS index_description, "
                               "'nombre' AS index_keys UNION ALL SELECT 'PK_f', 'clustered, unique, primary key located "
                               "on PRIMARY', 'serie, Cod'"));
    // int identity maps to 0, decimal to 12 and varchar to 7; nullable 0 and 1 become N and S.
    ss.responde(QStringLiteral("sp_columns 'tFacturas'"),
                QStringLiteral("SELECT 'cod' AS column_name, 'int identity' AS type_name, 4 AS Length, 0 AS Scale, "
                               "NULL AS column_def, 0 AS nullable "
                               "UNION ALL SELECT 'importe', 'decimal', 9, 2, '((0))', 1 "
                               "UNION ALL SELECT 'nombre', 'varchar', 50, NULL, NULL, 1"));
    ASSERT_EQ(c.nCampos(QStringLiteral("tFacturas")).aEntero32(), 3);
    EXPECT_EQ(ss.consultas, QStringList({QStringLiteral("sp_helpindex 'tFacturas'"), QStringLiteral("sp_columns 'tFacturas'")}));
    // Per column: name, type code, size, default, nullable, key, a value that here repeats the
    // type code, and an empty eighth. For the decimal the size is its Scale 2, not its Length 9;
    // for the others it is the Length. A NULL default reads as empty and '((0))' is kept as sent.
    const QStringList esperado[] = {
        {"cod", "0", "4", "", "N", "S", "0"},
        {"importe", "12", "2", "((0))", "S", "N", "12"},
        {"nombre", "7", "50", "", "S", "N", "7"},
    };
    // i starts at 1 because rows are counted from 1; campo 7 checks that the value past the listed
    // ones reads as empty.
    for (int16_t i = 1; i <= 3; ++i)
        for (int32_t campo = 0; campo <= 7; ++campo)
            EXPECT_EQ(c.parametroCampo(i, campo), campo < 7 ? esperado[i - 1].at(campo) : QString()) << i << "," << campo;
    // A row past the three read raises error 9, so the loop above covers every row there is.
    try {
        c.parametroCampo(4, 0);
        FAIL();
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), 9);
    }

    // An unknown type stops the call; what was read before it stays.
    CatalogoGuionado& otro = usaMotor(1);
    // smallint reads fine, then xml, a type with no mapping, ends the call with error 20000.
    otro.responde(QStringLiteral("sp_columns"),
                  QStringLiteral("SELECT 'a' AS column_name, 'smallint' AS type_name, 2 AS Length, 0 AS Scale, "
                                 "NULL AS column_def, 1 AS nullable UNION ALL SELECT 'x', 'xml', 0, 0, NULL, 1"));
    try {
        c.nCampos(QStringLiteral("tRaro"));
        FAIL();
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), 20000);
    }
    // Row 1 was overwritten by the new read, but row 2 still holds importe from the tFacturas
    // call: reading stopped before reaching it and the old list was not cleared.
    EXPECT_EQ(c.parametroCampo(1, 0), QStringLiteral("a"));
    EXPECT_EQ(c.parametroCampo(2, 0), QStringLiteral("importe"));
}

// The login, upper-cased, limits the column query to that owner, while the primary key query below
// uses the table name as given, tArt, not TART.
TEST_F(InspeccionOtrosMotores, ColumnasYClavesDeOracle)
{
    CatalogoGuionado& ora = usaMotor(3, QStringLiteral("gestion"));
    // NUMBER is written with data_precision, giving NUMBER(10), not with DATA_LENGTH 22; VARCHAR2
    // with DATA_LENGTH, giving VARCHAR2(40). The default '''x''' arrives as 'x' with its quotes
    // and is kept that way.
    ora.responde(QStringLiteral("SELECT * FROM all_tab_columns"),
                 QStringLiteral("SELECT 'COD' AS column_name, 22 AS DATA_LENGTH, 'NUMBER' AS data_type, 10 AS "
                                "data_precision, 0 AS data_scale, 'N' AS nullable, NULL AS data_Default "
                                "UNION ALL SELECT 'NOMBRE', 40, 'VARCHAR2', NULL, NULL, 'Y', '''x'''"));
    // COD is the only primary key column, so row 1 reads S as key and row 2 N.
    ora.responde(QStringLiteral("SELECT cols.table_name"), QStringLiteral("SELECT 'COD' AS column_name"));
    ASSERT_EQ(c.nCampos(QStringLiteral("tArt")).aEntero32(), 2);
    EXPECT_EQ(ora.consultas.at(0),
              QStringLiteral("SELECT * FROM all_tab_columns WHERE table_name = 'TART' AND OWNER='GESTION'"));
    EXPECT_EQ(ora.consultas.at(1),
              QStringLiteral("SELECT cols.table_name, cols.column_name, cols.position, cons.status, cons.owner  FROM "
                             "all_constraints cons, all_cons_columns cols WHERE cols.table_name = 'tArt' AND "
                             "cons.constraint_type = 'P' AND cons.constraint_name = cols.constraint_name AND "
                             "cons.owner = cols.owner ORDER BY cols.table_name, cols.position"));
    EXPECT_EQ(c.parametroCampo(1, 1), QStringLiteral("NUMBER(10)"));
    EXPECT_EQ(c.parametroCampo(1, 6), QStringLiteral("0"));
    EXPECT_EQ(c.parametroCampo(1, 5), QStringLiteral("S"));
    EXPECT_EQ(c.parametroCampo(1, 4), QStringLiteral("N"));
    EXPECT_EQ(c.parametroCampo(2, 1), QStringLiteral("VARCHAR2(40)"));
    // Value 6 is 0 for NUMBER(10) with scale 0 and 7 for VARCHAR2, the code varchar gets on SQL
    // Server.
    EXPECT_EQ(c.parametroCampo(2, 6), QStringLiteral("7"));
    EXPECT_EQ(c.parametroCampo(2, 3), QStringLiteral("'x'"));
    EXPECT_EQ(c.parametroCampo(2, 5), QStringLiteral("N"));
}

// Types 0 and 9 have no catalogue queries for these members; each call must raise error 20000 with
// exactly the text listed, wording and spelling as emitted, so any change to a message fails its
// case.
TEST_F(InspeccionOtrosMotores, MotoresSinCatalogo)
{
    struct {
        int32_t tipo;
        // std::function lets lambdas of different closure types share one array.
        std::function<void(aConexion&)> llamada;
        const char* texto;
    } casos[] = {
        {0, [](aConexion& c) { c.existeCampo("t", "c"); }, "No se definió 'aConexion.existeCampo' para la conexion: 0"},
        {0, [](aConexion& c) { c.existeIndice("t", "i"); }, "No se difinió 'aConexion.existeIndice' para el tipo de conexión: 0"},
        {0, [](aConexion& c) { c.nTablas(); }, "No se definió 'aConexion.nTablas' para el tipo: 0"},
        {0, [](aConexion& c) { c.nCampos("t"); }, "No se definión 'aConexion.nCampos' para la conexion : 0"},
        {0, [](aConexion& c) { c.tamañoCampo("t", "c"); }, "No se definió 'aConexion.tamañoCampo' para el tipo de conexion: 0"},
        {0, [](aConexion& c) { c.tipoDatoCampo("t", "c"); }, "No se definió 'aConexion.tipoDatoCampo' para el tipo de conexion: 0"},
        {9, [](aConexion& c) { c.existeTabla("t"); }, "No se definió 'aConexion.existeTabla' para el tipo de conexión: 9"},
    };
    for (const auto& caso : casos) {
        // A fresh catalogue per case; the error comes from the engine type, not from any reply.
        usaMotor(caso.tipo);
        try {
            caso.llamada(c);
            // ADD_FAILURE, unlike FAIL, does not return, so the remaining cases still run after
            // one that did not throw.
            ADD_FAILURE() << caso.texto;
        } catch (const plataforma::Error& e) {
            EXPECT_EQ(e.numero(), 20000);
            EXPECT_EQ(e.descripcion(), QString::fromUtf8(caso.texto));
        }
    }
    // These two members answer false and 0 on type 0 without raising an error.
    usaMotor(0);
    EXPECT_FALSE(c.existeProcedimiento(QStringLiteral("p")));
    EXPECT_EQ(c.nClavesForaneas(QStringLiteral("t")), 0);
}

// ---------------------------------------------------------------------------
// Live lookups, the same on SQLite and MariaDB.
// ---------------------------------------------------------------------------

namespace {

// Run unchanged against both engines, so every check here must hold for SQLite and MariaDB alike.
void compruebaBusquedas(aConexion& c)
{
    // Dropped first so a database kept from an earlier run, as a MariaDB server may be, starts
    // without this table.
    c.eliminaTabla(QStringLiteral("tInsRefs"));
    c.creaTablaRapida(QStringLiteral("tInsRefs"), QStringLiteral("codRef"), QStringLiteral("ref T 30,nota M N"));
    c.executeNR(QStringLiteral("INSERT INTO tInsRefs (codRef, ref) VALUES (4, 'O''Neil'), (5, 'Ana')"));
    // codRef finds the code whose ref equals the value, quote included; the next value, shaped
    // like a condition, matches no row and gives -1.
    EXPECT_EQ(c.codRef(QStringLiteral("tInsRefs"), QStringLiteral("ref"), QStringLiteral("codRef"), Variant("O'Neil")), 4);
    EXPECT_EQ(c.codRef(QStringLiteral("tInsRefs"), QStringLiteral("ref"), QStringLiteral("codRef"), Variant("x' OR 'a'='a")), -1);
    // The size of the T 30 text column; the integer key reports 0, and an unknown column gives an
    // empty Variant from maxLength but 0 from tipoDatoCampo.
    EXPECT_EQ(c.maxLength(QStringLiteral("tInsRefs"), QStringLiteral("ref")).aEntero32(), 30);
    EXPECT_EQ(c.tamañoCampo(QStringLiteral("tInsRefs"), QStringLiteral("ref")), 30);
    EXPECT_EQ(c.tamañoCampo(QStringLiteral("tInsRefs"), QStringLiteral("codRef")), 0);
    EXPECT_TRUE(c.maxLength(QStringLiteral("tInsRefs"), QStringLiteral("noHay")).esEmpty());
    EXPECT_EQ(c.tipoDatoCampo(QStringLiteral("tInsRefs"), QStringLiteral("ref")), 200);  // adVarChar
    EXPECT_EQ(c.tipoDatoCampo(QStringLiteral("tInsRefs"), QStringLiteral("noHay")), 0);

    const int32_t n = c.nTablas();
    QStringList nombres;
    // Tables are numbered from 1 to nTablas.
    for (int16_t i = 1; i <= n; ++i)
        nombres << c.tabla(i);
    EXPECT_TRUE(nombres.contains(QStringLiteral("tInsRefs")));
    EXPECT_TRUE(nombres.contains(QStringLiteral("tSecuencias")));  // made by conecta

    // The reference table numbers its rows itself.
    c.nuevaTabla(QStringLiteral("tReferenciasExternas"), true);
    c.nuevoCampo(QStringLiteral("codReferencia"), 0, 0, false, true, Variant(), true);
    c.nuevoCampo(QStringLiteral("tablaOrigen"), 7, 50, true, false);
    c.nuevoCampo(QStringLiteral("camposOrigen"), 7, 100, true, false);
    c.nuevoCampo(QStringLiteral("tablaDestino"), 7, 50, true, false);
    c.nuevoCampo(QStringLiteral("camposDestino"), 7, 100, true, false);
    c.creaTabla();
    // The spaces around tLineas and codCab differ between the two calls; the values are trimmed
    // before storing, so the second call finds the first row and adds none, as the counts of 1
    // show. The quote in tCab's is stored as is and matched with a doubled quote in the WHERE.
    c.añadeReferenciaExterna(QStringLiteral(" tLineas "), QStringLiteral("codCab"), QStringLiteral("tCab's"), QStringLiteral("codCab "));
    c.añadeReferenciaExterna(QStringLiteral("tLineas"), QStringLiteral(" codCab"), QStringLiteral("tCab's"), QStringLiteral("codCab"));
    EXPECT_EQ(c.nRegistros(QStringLiteral("tReferenciasExternas"), QString()), 1);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tReferenciasExternas"),
                           QStringLiteral(" WHERE tablaOrigen='tLineas' AND tablaDestino='tCab''s' AND camposDestino='codCab'")),
              1);
    c.eliminaTabla(QStringLiteral("tReferenciasExternas"));
    c.eliminaTabla(QStringLiteral("tInsRefs"));
}

}  // namespace

// dir is declared before c, so the SQLite file outlives the connection.
TEST(AConexionInspeccionSqlite, Busquedas)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    compruebaBusquedas(c);
}

TEST(AConexionInspeccionMariaDB, Busquedas)
{
    aConexion c;
    EXIGE_MARIADB(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    compruebaBusquedas(c);
}
