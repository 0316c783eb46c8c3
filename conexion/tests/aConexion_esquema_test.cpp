// The table builder and the schema changes: the exact texts of the engines
// that cannot run here, and live round trips on SQLite and MariaDB.

#include "catalogoGuionado.h"
#include "pruebaConexion.h"

#include <ado/recordset.h>
#include <plataforma/error.h>
#include <plataforma/interaccion.h>

#include <QRegularExpression>

using plataforma::Variant;

namespace {

// ---------------------------------------------------------------------------
// Texts of the builder: no connection is needed to collect definitions.
// ---------------------------------------------------------------------------

struct CasoConstructor {
    // Engine code given to tipoConexion. In these cases 1 writes IDENTITY, 2 AUTO_INCREMENT with a
    // COMMENT per column, 4 AUTOINCREMENT and 3 NUMBER types.
    int32_t tipo;
    QString conClaves;   // cod, nombre (O'Neil), activo (default 1), alta (01/01/2000)
    // For every engine but 4, the test adds ",PRIMARY KEY (id)" to this text before comparing.
    QString autonumerico;  // id through campoAutonumerico, then a plain column
};

// One case per engine code. Each pass builds its own closed connection, so the cases can run in
// any order.
const CasoConstructor kCasos[] = {
    {1,
     "CREATE TABLE tClientes (cod int NOT NULL ,nombre varchar (50) DEFAULT 'O''Neil',activo tinyint NOT NULL DEFAULT 0 ,"
     "alta smalldatetime NOT NULL  DEFAULT '1/1/2000',PRIMARY KEY (cod,nombre))",
     "CREATE TABLE t (id int IDENTITY  NOT NULL ,n smallint)"},
    {3,
     "CREATE TABLE tClientes (cod NUMBER(10) NOT NULL ,nombre VARCHAR2 (50) DEFAULT 'O''Neil',activo NUMBER(1) DEFAULT (0) NOT NULL ,"
     "alta DATE DEFAULT '2000/01/01' NOT NULL ,PRIMARY KEY (cod,nombre))",
     "CREATE TABLE t (id NUMBER(10) NOT NULL ,n NUMBER(5))"},
    {0,
     "CREATE TABLE tClientes (cod long NOT NULL ,nombre text (50) DEFAULT 'O''Neil',activo yesno DEFAULT (0) ,"
     "alta date NOT NULL  DEFAULT #01/01/00#,PRIMARY KEY (cod,nombre))",
     "CREATE TABLE t (id long IDENTITY  NOT NULL ,n integer)"},
    {2,
     "CREATE TABLE tClientes (cod int NOT NULL  COMMENT 'tipo:0',nombre varchar (50) DEFAULT 'O''Neil' COMMENT 'tipo:7',"
     "activo tinyint DEFAULT (0)  COMMENT 'tipo:3',alta datetime NOT NULL  DEFAULT '2000-01-01' COMMENT 'tipo:2',"
     "PRIMARY KEY (cod,nombre))",
     "CREATE TABLE t (id int AUTO_INCREMENT  NOT NULL  COMMENT 'tipo:0',n smallint COMMENT 'tipo:1')"},
    {4,
     "CREATE TABLE tClientes (cod int NOT NULL ,nombre varchar (50) DEFAULT 'O''Neil',activo boolean DEFAULT (0) ,"
     "alta smalldatetime NOT NULL  DEFAULT '2000-01-01',PRIMARY KEY (cod,nombre))",
     "CREATE TABLE t (id integer PRIMARY KEY AUTOINCREMENT,n smallint)"},
};

}  // namespace

// For each engine, builds the same four-column table, then a table with an autonumeric column, and
// compares the builder's CREATE TABLE text with the expected text.
TEST(AConexionConstructor, TextosPorMotor)
{
    for (const CasoConstructor& caso : kCasos) {
        SCOPED_TRACE(caso.tipo);
        aConexion c;  // closed: nuevaTabla asks nothing
        // The type is set before nuevaTabla, so the builder writes this engine's type names,
        // defaults and key syntax.
        c.tipoConexion(caso.tipo);
        c.nuevaTabla(QStringLiteral("tClientes"), false);
        // Arguments: name, type code, size, nulls allowed, part of the key, then an optional
        // default. A key column gets NOT NULL and is listed in the PRIMARY KEY clause that closes
        // the text.
        c.nuevoCampo(QStringLiteral("cod"), 0, 0, false, true);
        // The default's quote comes out doubled in every engine, as 'O''Neil', so the literal
        // stays one string.
        c.nuevoCampo(QStringLiteral("nombre"), 7, 50, true, true, Variant("O'Neil"));
        c.nuevoCampo(QStringLiteral("activo"), 3, 0, true, false, Variant(1));
        // The same date default is written differently per engine: '1/1/2000', '2000/01/01',
        // #01/01/00# or '2000-01-01'.
        c.nuevoCampo(QStringLiteral("alta"), 2, 0, false, false, Variant("01/01/2000"));
        EXPECT_EQ(c.sqlCreateTable(), caso.conClaves);

        // Same connection: nuevaTabla starts a fresh definition, so nothing from tClientes shows
        // up in the second text.
        c.nuevaTabla(QStringLiteral("t"), false);
        // Set before id is defined. Only id comes out as IDENTITY or AUTO_INCREMENT; n stays a
        // plain column.
        c.campoAutonumerico(true);
        c.nuevoCampo(QStringLiteral("id"), 0, 0, false, true);
        c.nuevoCampo(QStringLiteral("n"), 1, 0, true, false);  // the property served one column only
        QString esperado = caso.autonumerico;
        if (caso.tipo != 4)  // SQLite's row number is its key already
            esperado.insert(esperado.size() - 1, QStringLiteral(",PRIMARY KEY (id)"));
        EXPECT_EQ(c.sqlCreateTable(), esperado);
    }
}

// With engine 2, a text column (type 7) of size 0 raises an error to the caller, and the column
// stays out of the definition.
TEST(AConexionConstructor, TamañoDeTextoNoValidoLlegaAlLlamador)
{
    aConexion c;
    c.tipoConexion(2);
    c.nuevaTabla(QStringLiteral("t"), false);
    EXPECT_THROW(c.nuevoCampo(QStringLiteral("a"), 7, 0, true, false), plataforma::Error);
    // The failed column left nothing behind, so the table text has empty parentheses.
    EXPECT_EQ(c.sqlCreateTable(), QStringLiteral("CREATE TABLE t ()"));
}

// creaTablaRapida turns its key list into int NOT NULL key columns and its comma-separated field
// specs into columns. The closed connection makes the CREATE fail, and the text is checked
// afterwards.
TEST(AConexionConstructor, CreaTablaRapidaEnSqlServer)
{
    aConexion c;  // closed: the CREATE fails and the builder keeps its text
    c.tipoConexion(1);
    // In the expected text below, "nombre T 50 N" becomes a nullable varchar (50). "alta F x
    // 01/01/2000" becomes a NOT NULL smalldatetime with DEFAULT '1/1/2000'. "activo B" becomes a
    // NOT NULL tinyint defaulting to 0. "importe M N 3" becomes a nullable money column with
    // DEFAULT 3. "raro Z 1" adds no column.
    EXPECT_THROW(c.creaTablaRapida(QStringLiteral("tR"), QStringLiteral("codA,codB"),
                                   QStringLiteral("nombre T 50 N,alta F x 01/01/2000,activo B,raro Z 1,importe M N 3")),
                 plataforma::Error);
    EXPECT_EQ(c.sqlCreateTable(),
              QStringLiteral("CREATE TABLE tR (codA int NOT NULL ,codB int NOT NULL ,nombre varchar (50),"
                             "alta smalldatetime NOT NULL  DEFAULT '1/1/2000',activo tinyint NOT NULL DEFAULT 0 ,"
                             "importe money DEFAULT 3,PRIMARY KEY (codA,codB))"));
}

// ---------------------------------------------------------------------------
// Single statements of SQL Server, Oracle and Access: the connection is open
// on SQLite, the type says the other engine and a scripted catalogue answers
// the existence questions. Statements that SQLite also accepts run; the
// first that it refuses ends the member, and its text is still recorded.
// ---------------------------------------------------------------------------

namespace {

// c runs on SQLite but is told it is another engine. respuestas is a second connection on the same
// folder, handed to each scripted catalogue. textos collects every statement c is about to
// execute.
class EsquemaOtrosMotores : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder has to exist before the SQLite database is placed in it.
        ASSERT_TRUE(dir.isValid());
        ajustaSqlite(c, dir);
        c.conecta(true);
        ASSERT_TRUE(c.conexionAbierta());
        c.desactivaDepurador(true);  // no error rows among the texts
        ajustaSqlite(respuestas, dir);
        respuestas.conecta(true);
        // A real tLineas lets the statements that SQLite accepts actually run against it.
        c.executeNR(QStringLiteral("CREATE TABLE tLineas (a int, b varchar(10))"));
        // willExecute fires before execution, so a statement SQLite then refuses is still
        // recorded. With &c as the context object, the lambda is disconnected when c is destroyed.
        QObject::connect(&c.con(), &ado::Connection::willExecute, &c,
                         [this](const QString& s, int, int, int) { textos.append(s); });
    }
    // Each call builds a new catalogue, so answers scripted for one engine never leak into the
    // next. textos is cleared so only this engine's statements are compared.
    void usaMotor(int32_t tipo)
    {
        cat = std::make_shared<CatalogoGuionado>(respuestas, tipo);
        c.catalogo(cat);
        c.tipoConexion(tipo);
        textos.clear();
    }

    // Declared first, so it is destroyed after both connections (members are destroyed in reverse
    // order) and the database files outlive them.
    QTemporaryDir dir;
    aConexion c;
    aConexion respuestas;
    std::shared_ptr<CatalogoGuionado> cat;
    QStringList textos;
    // Captures the messages that would be shown to the user. Tests read them through mensajes()
    // and clear them with olvida().
    plataforma::InteraccionGuionadaTemporal guion;
};

}  // namespace

TEST_F(EsquemaOtrosMotores, IndicesYClavesPrimariasEnSqlServer)
{
    usaMotor(1);
    // Answers the existence question for tLineas with one row, so the index and key members go
    // ahead.
    cat->responde(QStringLiteral("SELECT object_id('tLineas','U')"), QStringLiteral("SELECT 1"));
    // The spaced list "a , b" is split, trimmed and bracketed into ([a],[b]). The true argument
    // adds UNIQUE. Each CREATE comes after a DROP INDEX that SQLite refuses.
    c.creaIndiceTabla(QStringLiteral("ixL"), QStringLiteral("tLineas"), QStringLiteral("a , b"), false, true);
    // With the default arguments the index is neither unique nor preceded by anything but its own
    // DROP.
    c.creaIndiceTabla(QStringLiteral("ixM"), QStringLiteral("tLineas"), QStringLiteral("b"));
    EXPECT_EQ(textos, QStringList({QStringLiteral("DROP INDEX tLineas.ixL ON tLineas"),
                                   QStringLiteral("CREATE  UNIQUE  INDEX ixL ON tLineas([a],[b])"),
                                   QStringLiteral("DROP INDEX tLineas.ixM ON tLineas"),
                                   QStringLiteral("CREATE  INDEX ixM ON tLineas([b])")}));
    EXPECT_TRUE(guion->mensajes().empty());  // the failed drops are ignored

    textos.clear();
    // Here true gives CLUSTERED. The second call passes false, and gives NONCLUSTERED, plus a
    // fifth argument.
    c.creaClavePrimaria(QStringLiteral("pkL"), QStringLiteral("tLineas"), QStringLiteral("a, b"), true);
    c.creaClavePrimaria(QStringLiteral("pkL"), QStringLiteral("tLineas"), QStringLiteral("a"), false, true);
    EXPECT_EQ(textos, QStringList({QStringLiteral("ALTER TABLE tLineas ADD CONSTRAINT pkL PRIMARY KEY  CLUSTERED ([a],[b])"),
                                   QStringLiteral("ALTER TABLE tLineas ADD CONSTRAINT pkL PRIMARY KEY  NONCLUSTERED ([a])")}));
    // SQLite refuses both: shown, silent or not, and never raised.
    EXPECT_EQ(guion->mensajes().size(), 2u);

    // Clears the two refusal messages, so the next check sees only the validation messages.
    guion->olvida();
    textos.clear();
    // An empty field list stops before any statement and shows a message instead.
    c.creaIndiceTabla(QStringLiteral("ix"), QStringLiteral("tLineas"), QString());
    // tNoHay has no scripted answer, so the catalogue reports it missing and no ALTER is sent.
    c.creaClavePrimaria(QStringLiteral("pk"), QStringLiteral("tNoHay"), QStringLiteral("a"), true);
    EXPECT_TRUE(textos.isEmpty());
    EXPECT_EQ(guion->mensajes(), std::vector<QString>({QStringLiteral("No se seleccionaron campos para el índice"),
                                                       QStringLiteral("La tabla: tNoHay no existe.")}));
}

// Adding a NOT NULL boolean with default true takes three statements on both engines: add it with
// default 0, set the rows to 1, then alter the column. SQLite refuses the third, which raises.
TEST_F(EsquemaOtrosMotores, CampoBooleanoAñadidoConDefecto)
{
    struct {
        int32_t tipo;
        QString existe;  // the existence query of the table, answered yes
        QStringList esperado;
    } casos[] = {
        {1, QStringLiteral("SELECT object_id('tLineas','U')"),
         {QStringLiteral("ALTER TABLE tLineas ADD activo tinyint NOT NULL DEFAULT 0 "),
          QStringLiteral("UPDATE tLineas SET activo=1"),
          QStringLiteral("ALTER TABLE tLineas ALTER COLUMN activo tinyint NOT NULL ")}},
        {3, QStringLiteral("select owner, table_name FROM dba_tables WHERE table_name = 'TLINEAS'"),
         {QStringLiteral("ALTER TABLE tLineas ADD activo NUMBER(1) DEFAULT (0) NOT NULL "),
          QStringLiteral("UPDATE tLineas SET activo=1"), QStringLiteral("ALTER TABLE tLineas MODIFY ( activo NUMBER(1))")}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipo);
        // Back to engine 4 so the table can be rebuilt as SQLite. The earlier pass's ADD succeeded
        // (its UPDATE ran), so the activo column is still there.
        c.tipoConexion(4);
        c.executeNR(QStringLiteral("DROP TABLE tLineas"));
        c.executeNR(QStringLiteral("CREATE TABLE tLineas (a int, b varchar(10))"));
        usaMotor(caso.tipo);
        // A single answer row with owner and table_name serves both existence queries.
        cat->responde(caso.existe, QStringLiteral("SELECT 'yo' AS owner, 'TLINEAS' AS table_name"));
        // Variant(true) is what produces the UPDATE setting activo=1 on the existing rows.
        EXPECT_THROW(c.añadeCampoTabla(QStringLiteral("tLineas"), QStringLiteral("activo"), 3, 0, false, false, Variant(true)),
                     plataforma::Error);  // SQLite cannot change the column
        EXPECT_EQ(textos, caso.esperado);
    }
}

TEST_F(EsquemaOtrosMotores, ColumnasYDefectosEnSqlServer)
{
    usaMotor(1);
    // The catalogue query that finds the name of the default constraint on column b.
    const QString restricciones =
        QStringLiteral("SELECT name FROM sysobjects WHERE  (id IN (SELECT cDefault from syscolumns  WHERE id=(SELECT id "
                       "FROM sysobjects WHERE name='tLineas' AND xtype='U') AND (name = 'b')))");
    cat->responde(restricciones, QStringLiteral("SELECT 'DF_b1' AS name"));
    // modificaCampo first drops the default constraint found (DF_b1). SQLite refuses that DROP
    // CONSTRAINT, so the member ends there and raises.
    EXPECT_THROW(c.modificaCampo(QStringLiteral("tLineas"), QStringLiteral("b"), 7, 20, false, Variant("x")),
                 plataforma::Error);
    // Only the constraint lookup reached the catalogue.
    EXPECT_EQ(cat->consultas, QStringList({restricciones}));
    EXPECT_EQ(textos, QStringList({QStringLiteral("ALTER TABLE tLineas DROP CONSTRAINT DF_b1")}));

    // The rest of modificaCampo, as the engine writes it.
    const motores::Motor& m = motores::motorPara(1);
    motores::Columna col;
    col.nombre = QStringLiteral("b");
    col.tipo = QStringLiteral("varchar (20)");
    col.admiteNulos = false;
    // Nulls refused give "  NOT NULL", with two spaces, after the type.
    EXPECT_EQ(m.alteraColumna(QStringLiteral("tLineas"), col),
              QStringLiteral("ALTER TABLE tLineas ALTER COLUMN b varchar (20)  NOT NULL"));
    // The constraint name is built from the table, the column and the default text as given,
    // quotes included: tLineas_b_def_'x'.
    EXPECT_EQ(m.fijaDefecto(QStringLiteral("tLineas"), QStringLiteral("b"), QStringLiteral("'x'")),
              QStringLiteral("ALTER TABLE tLineas ADD CONSTRAINT tLineas_b_def_'x' DEFAULT 'x' FOR b"));
    // Engine 0 sets a default with ALTER COLUMN ... SET DEFAULT, not with a named constraint.
    EXPECT_EQ(motores::motorPara(0).fijaDefecto(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("0")),
              QStringLiteral("ALTER TABLE t ALTER COLUMN b SET DEFAULT 0"));
    // Engine 3 writes no statement for a default.
    EXPECT_TRUE(motores::motorPara(3).fijaDefecto(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("0")).isEmpty());

    // No default constraint: the column goes at once (SQLite drops it too).
    textos.clear();
    // No constraint answer is scripted for column a, so only the DROP COLUMN is sent, and SQLite
    // runs it.
    c.eliminaColumna(QStringLiteral("tLineas"), QStringLiteral("a"));
    EXPECT_EQ(textos, QStringList({QStringLiteral("ALTER TABLE tLineas DROP COLUMN a")}));

    // The foreign key goes through the catalogue's ejecutadas list, not through c's own
    // statements. The text starts with a space.
    c.creaClaveForanea(QStringLiteral("tLineas"), QStringLiteral("codCab"), QStringLiteral("tCab"), QStringLiteral("codCab"));
    EXPECT_EQ(cat->ejecutadas,
              QStringList({QStringLiteral(" ALTER TABLE tLineas ADD FOREIGN KEY (codCab ) REFERENCES tCab(codCab)")}));

    textos.clear();
    // In this name the parentheses and quotes of ('a''b') are gone, leaving tLineas_n_def_ab.
    // Column n does not exist, so SQLite refuses the ALTER and the caller gets the error.
    EXPECT_THROW(c.añadeDefectoCampo(QStringLiteral("tLineas"), QStringLiteral("n"), QStringLiteral("('a''b')")),
                 plataforma::Error);
    EXPECT_EQ(textos, QStringList({QStringLiteral("ALTER TABLE tLineas ADD CONSTRAINT tLineas_n_def_ab DEFAULT ('a''b') FOR n")}));
}

TEST_F(EsquemaOtrosMotores, TablasTemporalesYEliminacion)
{
    // The connection code 5 goes into the temporary table's name, followed by four digits.
    c.codConexion(5);
    usaMotor(1);
    // Engine 1 prefixes the name with #. With azure set, the name has no #.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^#temp_5_\\d{4}$")).match(c.nuevaTablaTemporal()).hasMatch());
    c.azure(true);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^temp_5_\\d{4}$")).match(c.nuevaTablaTemporal()).hasMatch());
    EXPECT_TRUE(textos.isEmpty());  // SQL Server keeps no leftover to drop

    c.azure(false);
    // On engine 0 a DROP TABLE of the new name is sent first. SQLite's refusal is ignored.
    usaMotor(0);
    const QString nombre = c.nuevaTablaTemporal();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^temp_5_\\d{4}$")).match(nombre).hasMatch());
    EXPECT_EQ(textos, QStringList({QStringLiteral("DROP TABLE ") + nombre}));  // its failure ignored

    try {
        // An empty name raises error 30020 before any statement is sent.
        c.eliminaTabla(QString());
        FAIL() << "sin nombre";
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), 30020);
        EXPECT_EQ(e.descripcion(), QStringLiteral("Ha intentado eliminar una tabla sin el nombre de la tabla."));
    }
    // Access finds tables in the schema rowset.
    textos.clear();
    // The missing table sends nothing; only the existing tLineas gets a DROP.
    c.eliminaTabla(QStringLiteral("tNoHay"));
    c.eliminaTabla(QStringLiteral("tLineas"));
    EXPECT_EQ(textos, QStringList({QStringLiteral("DROP TABLE tLineas")}));
}

// ---------------------------------------------------------------------------
// Live: the same building and reading on SQLite and on MariaDB.
// ---------------------------------------------------------------------------

namespace {

// Every type code once; keys c0 and c7; c0, c4 and c7 refuse nulls.
void construyeTablaDeTipos(aConexion& c)
{
    // tEsqHijos refers to tEsqTipos through a foreign key, so it is dropped first. With true,
    // nuevaTabla accepts a table that already exists; with false it raises 2003, as
    // compruebaExistencia checks.
    c.eliminaTabla(QStringLiteral("tEsqHijos"));
    c.nuevaTabla(QStringLiteral("tEsqTipos"), true);
    // Thirteen columns c0 to c12, one per type code.
    for (int32_t tipo = 0; tipo <= 12; ++tipo) {
        const bool clave = tipo == 0 || tipo == 7;
        Variant defecto;
        if (tipo == 7)
            defecto = Variant("O'Neil");
        else if (tipo == 2)
            defecto = Variant(QDate(2000, 1, 31));
        else if (tipo == 4)
            defecto = Variant(1.5);
        // The size is 40 for type 7, 2 for type 12 and 0 otherwise. Nulls are refused for the keys
        // and for type 4.
        c.nuevoCampo(QStringLiteral("c%1").arg(tipo), tipo, tipo == 7 ? 40 : tipo == 12 ? 2 : 0,
                     !(clave || tipo == 4), clave, defecto);
    }
    c.creaTabla();
}

void compruebaTablaDeTipos(aConexion& c)
{
    // nCampos loads the column list that parametroCampo reads. Columns are numbered from 1, so
    // column i holds type i-1.
    ASSERT_EQ(c.nCampos(QStringLiteral("tEsqTipos")).aEntero32(), 13);
    for (int16_t i = 1; i <= 13; ++i) {
        const int32_t tipo = i - 1;
        SCOPED_TRACE(tipo);
        const bool clave = tipo == 0 || tipo == 7;
        // Property codes as used here: 0 name, 2 size, 3 default, 4 nulls allowed (S/N), 5 key
        // (S/N), 6 type code, 7 empty.
        EXPECT_EQ(c.parametroCampo(i, 0), QStringLiteral("c%1").arg(tipo));
        EXPECT_EQ(c.parametroCampo(i, 6), QString::number(tipo));
        EXPECT_EQ(c.parametroCampo(i, 5), clave ? QStringLiteral("S") : QStringLiteral("N"));
        EXPECT_EQ(c.parametroCampo(i, 4), clave || tipo == 4 ? QStringLiteral("N") : QStringLiteral("S"));
        EXPECT_EQ(c.parametroCampo(i, 7), QString());
    }
    // Column 8 is c7 and column 13 is c12, the two columns given a size.
    EXPECT_EQ(c.parametroCampo(8, 2), QStringLiteral("40"));
    EXPECT_EQ(c.parametroCampo(13, 2), QStringLiteral("2"));
    EXPECT_TRUE(c.parametroCampo(8, 3).contains(QStringLiteral("Neil")));
    // Column 5 is c4, column 3 is c2, and column 2 (c1) has no default.
    EXPECT_TRUE(c.parametroCampo(5, 3).contains(QStringLiteral("1.5")));
    EXPECT_TRUE(c.parametroCampo(3, 3).contains(QStringLiteral("2000-01-31")));
    EXPECT_TRUE(c.parametroCampo(2, 3).isEmpty());

    // The defaults are real: a row with only the keys takes them.
    c.executeNR(QStringLiteral("INSERT INTO tEsqTipos (c0, c7) VALUES (1, 'x')"));
    // c3 had no default given, yet it reads 0. The builder gives type 3 a 0 default, as the engine
    // texts above show.
    EXPECT_EQ(c.contenido(QStringLiteral("c3"), QStringLiteral("SELECT c3 FROM tEsqTipos")).aEntero32(), 0);
    EXPECT_EQ(c.contenido(QStringLiteral("c4"), QStringLiteral("SELECT c4 FROM tEsqTipos")).aDoble(), 1.5);
    EXPECT_EQ(c.contenido(QStringLiteral("c2"), QStringLiteral("SELECT c2 FROM tEsqTipos")).aFecha().date(),
              QDate(2000, 1, 31));
    // Same key values (1, 'x') a second time: the primary key refuses them and the error reaches
    // the caller.
    EXPECT_THROW(c.executeNR(QStringLiteral("INSERT INTO tEsqTipos (c0, c7) VALUES (1, 'x')")), plataforma::Error);
}

void compruebaExistencia(aConexion& c)
{
    EXPECT_TRUE(c.existeTabla(QStringLiteral("tEsqTipos")));
    EXPECT_FALSE(c.existeTabla(QStringLiteral("tEsqNoHay")));
    EXPECT_TRUE(c.existeCampo(QStringLiteral("tEsqTipos"), QStringLiteral("c7")));
    // c13 does not exist; the columns stop at c12.
    EXPECT_FALSE(c.existeCampo(QStringLiteral("tEsqTipos"), QStringLiteral("c13")));
    EXPECT_FALSE(c.existeCampo(QStringLiteral("tEsqNoHay"), QStringLiteral("c7")));

    plataforma::InteraccionGuionadaTemporal guion;
    c.creaIndiceTabla(QStringLiteral("ixEsq"), QStringLiteral("tEsqTipos"), QStringLiteral("c1 , c6"));
    // Creating the same index again drops the old one first, so no message is shown.
    c.creaIndiceTabla(QStringLiteral("ixEsq"), QStringLiteral("tEsqTipos"), QStringLiteral("c1"), false, true);  // again
    EXPECT_TRUE(guion->mensajes().empty()) << guion->mensajes().front().toStdString();
    EXPECT_TRUE(c.existeIndice(QStringLiteral("tEsqTipos"), QStringLiteral("ixEsq")));
    EXPECT_FALSE(c.existeIndice(QStringLiteral("tEsqTipos"), QStringLiteral("ixNoHay")));

    try {
        // With false, an existing table raises error 2003 from nuevaTabla itself.
        c.nuevaTabla(QStringLiteral("tEsqTipos"), false);
        FAIL() << "la tabla existe";
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), 2003);
        EXPECT_EQ(e.descripcion(), QStringLiteral("Ya existe una tabla con el mismo nombre en la base de datos."));
    }
}

void compruebaClavesForaneasYColumnas(aConexion& c)
{
    c.nuevaTabla(QStringLiteral("tEsqHijos"), true);
    c.nuevoCampo(QStringLiteral("codHijo"), 0, 0, false, true);
    c.nuevoCampo(QStringLiteral("c0"), 0, 0, true, false);
    c.creaTabla();
    c.executeNR(QStringLiteral("INSERT INTO tEsqHijos VALUES (7, 1)"));
    c.creaIndiceTabla(QStringLiteral("ixHijos"), QStringLiteral("tEsqHijos"), QStringLiteral("c0"));
    c.creaClaveForanea(QStringLiteral("tEsqHijos"), QStringLiteral("c0"), QStringLiteral("tEsqTipos"), QStringLiteral("c0"));
    // nClavesForaneas loads the list that parametroClaveForanea reads by position from 1 and by
    // property name. An unknown name gives an empty string.
    ASSERT_EQ(c.nClavesForaneas(QStringLiteral("tEsqHijos")), 1);
    EXPECT_EQ(c.parametroClaveForanea(1, QStringLiteral("campoOrigen")), QStringLiteral("c0"));
    EXPECT_EQ(c.parametroClaveForanea(1, QStringLiteral("campoDestino")), QStringLiteral("c0"));
    EXPECT_EQ(c.parametroClaveForanea(1, QStringLiteral("tablaDestino")), QStringLiteral("tEsqTipos"));
    EXPECT_FALSE(c.parametroClaveForanea(1, QStringLiteral("claveForanea")).isEmpty());
    EXPECT_EQ(c.parametroClaveForanea(1, QStringLiteral("otro")), QString());
    // Rows and indexes survive the key.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tEsqHijos"), QString()), 1);
    EXPECT_TRUE(c.existeIndice(QStringLiteral("tEsqHijos"), QStringLiteral("ixHijos")));
    // A table without keys answers 0 and leaves the list as it was.
    EXPECT_EQ(c.nClavesForaneas(QStringLiteral("tEsqTipos")), 0);
    // The call that answered 0 left the earlier list in place, so entry 1 still names tEsqTipos.
    EXPECT_EQ(c.parametroClaveForanea(1, QStringLiteral("tablaDestino")), QStringLiteral("tEsqTipos"));

    // New columns: one that cannot be added is shown unless silent; a
    // boolean added with a default fills the rows already there.
    plataforma::InteraccionGuionadaTemporal guion;
    // With false (not silent), the already-existing c0 fails with one message, while nota is still
    // added.
    c.añadeCamposTabla(QStringLiteral("tEsqHijos"), false);
    c.nuevoCampo(QStringLiteral("nota"), 7, 10, true, false);
    c.nuevoCampo(QStringLiteral("c0"), 0, 0, true, false);
    c.modificaTabla();
    EXPECT_EQ(guion->mensajes().size(), 1u);
    EXPECT_TRUE(c.existeCampo(QStringLiteral("tEsqHijos"), QStringLiteral("nota")));
    // With true, the same failure adds no message.
    c.añadeCamposTabla(QStringLiteral("tEsqHijos"), true);
    c.nuevoCampo(QStringLiteral("c0"), 0, 0, true, false);
    c.modificaTabla();
    EXPECT_EQ(guion->mensajes().size(), 1u);

    // The boolean default true fills the row already there, so the count of activo=1 rows is 1.
    c.añadeCampoTabla(QStringLiteral("tEsqHijos"), QStringLiteral("activo"), 3, 0, false, false, Variant(true));
    EXPECT_EQ(c.nRegistros(QStringLiteral("tEsqHijos"), QStringLiteral(" WHERE activo=1")), 1);
    // The column already exists: nothing changes, and the row keeps 1.
    c.añadeCampoTabla(QStringLiteral("tEsqHijos"), QStringLiteral("activo"), 3, 0, false, false, Variant(false));  // there: nothing
    EXPECT_EQ(c.nRegistros(QStringLiteral("tEsqHijos"), QStringLiteral(" WHERE activo=1")), 1);

    c.eliminaColumna(QStringLiteral("tEsqHijos"), QStringLiteral("nota"));
    EXPECT_FALSE(c.existeCampo(QStringLiteral("tEsqHijos"), QStringLiteral("nota")));
    c.eliminaTabla(QStringLiteral("tEsqHijos"));
    EXPECT_FALSE(c.existeTabla(QStringLiteral("tEsqHijos")));
}

void compruebaTablaRapida(aConexion& c)
{
    // Keys codA and codB come first. The specs give a nullable varchar (50), a NOT NULL date with
    // a default, and a NOT NULL boolean.
    c.creaTablaRapida(QStringLiteral("tEsqRapida"), QStringLiteral("codA,codB"),
                      QStringLiteral("nombre T 50 N,alta F x 01/01/2000,activo B"));
    ASSERT_EQ(c.nCampos(QStringLiteral("tEsqRapida")).aEntero32(), 5);
    const struct {
        const char* nombre;
        int32_t tipo;
        const char* nulos;
        const char* clave;
    } esperado[] = {{"codA", 0, "N", "S"}, {"codB", 0, "N", "S"}, {"nombre", 7, "S", "N"}, {"alta", 2, "N", "N"},
                    {"activo", 3, "N", "N"}};
    for (int16_t i = 1; i <= 5; ++i) {
        const auto& e = esperado[i - 1];
        EXPECT_EQ(c.parametroCampo(i, 0), QString::fromUtf8(e.nombre));
        EXPECT_EQ(c.parametroCampo(i, 6).toInt(), e.tipo) << e.nombre;
        EXPECT_EQ(c.parametroCampo(i, 4), QString::fromUtf8(e.nulos)) << e.nombre;
        EXPECT_EQ(c.parametroCampo(i, 5), QString::fromUtf8(e.clave)) << e.nombre;
    }
    EXPECT_EQ(c.parametroCampo(3, 2), QStringLiteral("50"));
    EXPECT_TRUE(c.parametroCampo(4, 3).contains(QStringLiteral("2000-01-01")));
    // Called again it starts afresh.
    c.executeNR(QStringLiteral("INSERT INTO tEsqRapida (codA, codB, alta) VALUES (1, 1, '2001-01-01')"));
    // The table is rebuilt from scratch: the earlier row and columns are gone, leaving codA only.
    c.creaTablaRapida(QStringLiteral("tEsqRapida"), QStringLiteral("codA"), QString());
    EXPECT_EQ(c.nCampos(QStringLiteral("tEsqRapida")).aEntero32(), 1);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tEsqRapida"), QString()), 0);
    c.eliminaTabla(QStringLiteral("tEsqRapida"));
}

}  // namespace

TEST(AConexionEsquemaSqlite, TablaDeTodosLosTipos)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    construyeTablaDeTipos(c);
    compruebaTablaDeTipos(c);
    compruebaExistencia(c);
    compruebaClavesForaneasYColumnas(c);
    compruebaTablaRapida(c);
    // SQLite changes no column in place.
    try {
        // SQLite changes no column in place, so modificaCampo raises error 20000.
        c.modificaCampo(QStringLiteral("tEsqTipos"), QStringLiteral("c5"), 7, 10, true);
        FAIL();
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), 20000);
    }
}

TEST(AConexionEsquemaMariaDB, TablaDeTodosLosTipos)
{
    aConexion c;
    EXIGE_MARIADB(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    construyeTablaDeTipos(c);
    compruebaTablaDeTipos(c);
    compruebaExistencia(c);
    compruebaClavesForaneasYColumnas(c);
    compruebaTablaRapida(c);

    // MySQL rewrites the whole column, default and type code included.
    c.modificaCampo(QStringLiteral("tEsqTipos"), QStringLiteral("c5"), 7, 80, true, Variant("d'x"));
    // Reloads the column list, so parametroCampo sees the changed column.
    c.nCampos(QStringLiteral("tEsqTipos"));
    EXPECT_EQ(c.parametroCampo(6, 6), QStringLiteral("7"));
    EXPECT_EQ(c.parametroCampo(6, 2), QStringLiteral("80"));
    EXPECT_EQ(c.parametroCampo(6, 4), QStringLiteral("S"));
    EXPECT_TRUE(c.parametroCampo(6, 3).contains(QStringLiteral("x")));
    // The new row takes the default, and its quote survives both writing and reading.
    c.executeNR(QStringLiteral("INSERT INTO tEsqTipos (c0, c7) VALUES (2, 'y')"));
    EXPECT_EQ(c.contenido(QStringLiteral("c5"), QStringLiteral("SELECT c5 FROM tEsqTipos WHERE c0=2")).aTexto(),
              QStringLiteral("d'x"));
    c.eliminaTabla(QStringLiteral("tEsqTipos"));
}

// A default may hold ";" and ",": each column stays one definition, in the
// CREATE TABLE and in its own ALTER TABLE ADD. A column that cannot be added
// is an error to the caller: modificaTabla tells it in its result (and its
// message unless silent), añadeCampoTabla raises it.
TEST(AConexionEsquemaSqlite, DefectoConPuntoYComaYAltaFallida)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    // The default holds a quote, a semicolon and a comma together.
    const QString defecto = QStringLiteral("a';DROP TABLE victima;--, b");
    c.executeNR(QStringLiteral("CREATE TABLE victima (a int)"));
    c.nuevaTabla(QStringLiteral("tDef"), true);
    c.nuevoCampo(QStringLiteral("cod"), 0, 0, false, true);
    c.nuevoCampo(QStringLiteral("d"), 7, 60, true, false, Variant(defecto));
    // The doubled quote keeps the whole default inside one literal, so the rest is never read as a
    // separate statement.
    EXPECT_EQ(c.sqlCreateTable(), QStringLiteral("CREATE TABLE tDef (cod int NOT NULL ,d varchar (60) DEFAULT "
                                                 "'a'';DROP TABLE victima;--, b',PRIMARY KEY (cod))"));
    c.creaTabla();

    plataforma::InteraccionGuionadaTemporal guion;
    c.añadeCamposTabla(QStringLiteral("tDef"), false);
    c.nuevoCampo(QStringLiteral("e"), 7, 60, true, false, Variant(defecto));
    // d already exists, so its ADD fails. e and f are still added, as the reads below show.
    c.nuevoCampo(QStringLiteral("d"), 7, 60, true, false);  // already there: this one fails
    c.nuevoCampo(QStringLiteral("f"), 0, 0, true, false, Variant(3));
    // One failed column makes modificaTabla return false, and because it is not silent, one
    // message is shown.
    EXPECT_FALSE(c.modificaTabla());
    EXPECT_EQ(guion->mensajes().size(), 1u);
    c.executeNR(QStringLiteral("INSERT INTO tDef (cod) VALUES (1)"));
    for (const char* columna : {"d", "e"})
        EXPECT_EQ(c.contenido(QStringLiteral("v"), QStringLiteral("SELECT %1 AS v FROM tDef").arg(QLatin1String(columna)))
                      .aTexto(),
                  defecto);
    EXPECT_EQ(c.contenido(QStringLiteral("f"), QStringLiteral("SELECT f FROM tDef")).aEntero32(), 3);
    // victima still exists: the text in the default never ran as a statement.
    EXPECT_TRUE(c.existeTabla(QStringLiteral("victima")));

    c.añadeCamposTabla(QStringLiteral("tDef"), true);
    c.nuevoCampo(QStringLiteral("g"), 0, 0, true, false);
    EXPECT_TRUE(c.modificaTabla());
    c.añadeCamposTabla(QStringLiteral("tDef"), true);
    c.nuevoCampo(QStringLiteral("g"), 0, 0, true, false);
    // g exists now. The silent call still returns false, but adds no message.
    EXPECT_FALSE(c.modificaTabla());
    EXPECT_EQ(guion->mensajes().size(), 1u);  // silent

    // SQLite adds no key column to a table: the caller hears of it.
    c.campoAutonumerico(true);
    // The autonumeric key column cannot be added on SQLite. The error is raised, the column is
    // absent, and no message is shown.
    EXPECT_THROW(c.añadeCampoTabla(QStringLiteral("tDef"), QStringLiteral("n"), 0, 0, false, false),
                 plataforma::Error);
    EXPECT_FALSE(c.existeCampo(QStringLiteral("tDef"), QStringLiteral("n")));
    EXPECT_EQ(guion->mensajes().size(), 1u);
}
