// The type catalogue of every engine: type texts, their names, and reading
// an engine's or ADO's type back as an abstract code.

#include <motores/motor.h>

#include <plataforma/error.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

using motores::motorPara;
using plataforma::Variant;

namespace {

// Engine numbers each catalogue row is checked against, in the order of the six columns of
// `esperado`; the last one, 99, expects Empty in every row.
constexpr std::array<int32_t, 6> tipos = {0, 1, 2, 3, 4, 99};

// Empty becomes a marker text, so an Empty result and a real type text can be compared with one
// EXPECT_EQ and neither can pass for the other.
QString texto(const Variant& v) { return v.esEmpty() ? QStringLiteral("<vacío>") : v.aTexto(); }

}  // namespace

// Checks the type text every engine writes for each abstract code and size.
TEST(motoresTipos, TipoDato)
{
    struct Caso {
        int32_t codigo;
        int16_t tamaño;
        std::array<const char*, 6> esperado;  // nullptr: Empty
    };
    // The size matters only for the text code 7, for memo on engine 2 ("text (200)" with size 200)
    // and as the scale of the decimal code 12 ("decimal(14,2)" with 2); code 11 has no Access
    // text, and 13 and -1 are outside the catalogue, so every engine gives Empty for them.
    const Caso casos[] = {
        {0, 0, {"long", "int", "int", "NUMBER(10)", "int", nullptr}},
        {1, 0, {"integer", "smallint", "smallint", "NUMBER(5)", "smallint", nullptr}},
        {2, 0, {"date", "smalldatetime", "datetime", "DATE", "smalldatetime", nullptr}},
        {3, 0, {"yesno", "tinyint", "tinyint", "NUMBER(1)", "boolean", nullptr}},
        {4, 0, {"money", "money", "double", "NUMBER(12,2)", "money", nullptr}},
        {5, 0, {"memo", "text", "text", "VARCHAR2(4000)", "text", nullptr}},
        {5, 200, {"memo", "text", "text (200)", "VARCHAR2(4000)", "text", nullptr}},
        {6, 0, {"byte", "tinyint", "tinyint", "NUMBER(3)", "tinyint", nullptr}},
        {7, 50, {"text (50)", "varchar (50)", "varchar (50)", "VARCHAR2 (50)", "varchar (50)", nullptr}},
        {8, 0, {"single", "real", "double", "NUMBER(14,4)", "real", nullptr}},
        {9, 0, {"double", "float", "double", "NUMBER(18,8)", "double", nullptr}},
        {10, 0, {"date", "datetime", "datetime", "DATE", "datetime", nullptr}},
        {11, 0, {nullptr, "image", "longblob", "BLOB", "blob", nullptr}},
        {12, 2, {"double", "decimal(14,2)", "decimal(14,2)", "NUMBER(14,2)", "decimal(14,2)", nullptr}},
        {13, 5, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
        {-1, 5, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    };
    // Every row is tried on every engine; the message names the code and engine of a failing pair.
    for (const Caso& c : casos)
        for (size_t i = 0; i < tipos.size(); ++i) {
            const Variant v = motorPara(tipos[i]).tipoDato(c.codigo, c.tamaño);
            EXPECT_EQ(texto(v), c.esperado[i] ? QString::fromUtf8(c.esperado[i]) : QStringLiteral("<vacío>"))
                << "código " << c.codigo << " tipo " << tipos[i];
        }
    // No length check on Access, SQL Server and SQLite.
    EXPECT_EQ(texto(motorPara(0).tipoDato(7, 0)), QStringLiteral("text (0)"));
    // A negative size goes into the text as it is, with no error.
    EXPECT_EQ(texto(motorPara(1).tipoDato(7, -3)), QStringLiteral("varchar (-3)"));
}

// Engines 2 and 3 refuse a text with no length: a size of 0 or less throws error 20000 with each
// engine's own wording.
TEST(motoresTipos, TextoSinLongitudFalla)
{
    struct Caso {
        int32_t tipo;
        int16_t tamaño;
        const char* descripcion;
    };
    const Caso casos[] = {
        {2, 0, "No es posible que el tipo de datos varchar tenga un tamaño menor o igual a 0."},
        {2, -1, "No es posible que el tipo de datos varchar tenga un tamaño menor o igual a 0."},
        {3, 0, "No es posible que el tipo de datos 'texto' tenga un tamaño menor o igual a 0."},
    };
    for (const Caso& c : casos) {
        try {
            (void)motorPara(c.tipo).tipoDato(7, c.tamaño);
            // Reached only when tipoDato returned instead of throwing.
            ADD_FAILURE() << "tipo " << c.tipo << " debe fallar";
        } catch (const plataforma::Error& e) {
            EXPECT_EQ(e.descripcion(), QString::fromUtf8(c.descripcion));
            // Both engines use the same error number; only the description differs.
            EXPECT_EQ(e.numero(), 20000);
        }
    }
    // Size 1 is the smallest these two engines accept.
    EXPECT_EQ(texto(motorPara(2).tipoDato(7, 1)), QStringLiteral("varchar (1)"));
    EXPECT_EQ(texto(motorPara(3).tipoDato(7, 1)), QStringLiteral("VARCHAR2 (1)"));
}

TEST(motoresTipos, DescTipoDato)
{
    const char* nombres[] = {"Entero largo", "Entero", "Fecha", "Booleano", "Moneda", "Memo", "Byte",
                             "Texto", "Simple", "Doble", "Fecha precisa", "Imagen", "Decimal"};
    // `nombres` is indexed by the code itself, so its order must follow codes 0 to 12.
    for (int32_t c = 0; c <= 12; ++c)
        EXPECT_EQ(motores::descTipoDato(c).aTexto(), QString::fromUtf8(nombres[c]));
    EXPECT_TRUE(motores::descTipoDato(13).esEmpty());
    EXPECT_TRUE(motores::descTipoDato(-1).esEmpty());
}

// Reads an Oracle type name, with its precision and scale, back as an abstract code.
TEST(motoresTipos, DatoTipoOracle)
{
    struct Caso {
        const char* nombre;
        int16_t tamaño, decimales;
        int32_t codigo;
    };
    // The exact pairs Oracle writes (1, 3, 5 and 10 with scale 0; 12,2; 14,4; 18,8) give their own
    // codes, a NUMBER of scale 0 with another precision (0, 7, 38) gives the decimal 12, the other
    // scales shown give 0, and so does an unknown name such as CLOB.
    const Caso casos[] = {
        {"NUMBER", 1, 0, 3},   {"NUMBER", 3, 0, 6},    {"NUMBER", 5, 0, 1},   {"NUMBER", 10, 0, 0},
        {"NUMBER", 12, 2, 4},  {"NUMBER", 12, 3, 0},   {"NUMBER", 14, 4, 8},  {"NUMBER", 14, 2, 0},
        {"NUMBER", 18, 8, 9},  {"NUMBER", 18, 2, 0},   {"NUMBER", 7, 0, 12},  {"NUMBER", 0, 0, 12},
        {"NUMBER", 38, 0, 12}, {"VARCHAR2", 4000, 0, 5}, {"VARCHAR2", 50, 0, 7}, {"DATE", 0, 0, 2},
        {"BLOB", 0, 0, 11},    {"number", 10, 0, 0},   {"CLOB", 0, 0, 0},
    };
    // Only engine 3 reads these names; engines 0, 1, 2 and 99 give 0 for each of them.
    for (const Caso& c : casos) {
        EXPECT_EQ(motorPara(3).datoTipo(QString::fromUtf8(c.nombre), c.tamaño, c.decimales), c.codigo)
            << c.nombre << " " << c.tamaño << "," << c.decimales;
        for (int32_t otro : {0, 1, 2, 99})
            EXPECT_EQ(motorPara(otro).datoTipo(QString::fromUtf8(c.nombre), c.tamaño, c.decimales), 0);
    }
    // Every type Oracle writes reads back as its own code, but for the
    // precise date (DATE is 2) and a decimal of scale 4, NUMBER(14,4), which
    // is the single's type; of any other scale it reads back as 0.
    for (int32_t codigo = 0; codigo <= 12; ++codigo) {
        // Size 4 serves as the length of the text code 7 and as the scale of the decimal code 12.
        const QString t = motorPara(3).tipoDato(codigo, 4).aTexto();
        // The name is the text before '(' with the space trimmed: "VARCHAR2 (4)" gives VARCHAR2,
        // and a text with no bracket, such as DATE, is the whole name.
        const QString nombre = t.section(QLatin1Char('('), 0, 0).trimmed();
        // The arguments are the text between the brackets split at commas: "NUMBER(12,2)" gives 12
        // and 2.
        const QStringList args = t.section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(','));
        const int16_t tamaño = args.value(0).toShort();
        // A missing argument reads as 0, so "VARCHAR2 (4)" has size 4 and scale 0.
        const int16_t decimales = args.value(1).toShort();
        const int32_t esperado = codigo == 10 ? 2 : codigo == 12 ? 8 : codigo;
        EXPECT_EQ(motorPara(3).datoTipo(nombre, tamaño, decimales), esperado) << t.toStdString();
    }
}

// Reads a SQL Server type name back as an abstract code; several names can share a code, as
// varchar, nvarchar and char all give 7.
TEST(motoresTipos, TipoDatoSqlServerAC)
{
    const std::pair<const char*, int32_t> casos[] = {
        {"smalldatetime", 2}, {"datetime", 10}, {"int", 0},     {"varchar", 7},   {"smallint", 1},
        {"real", 8},          {"text", 5},      {"tinyint", 3}, {"money", 4},     {"image", 11},
        {"decimal", 12},      {"numeric", 12},  {"float", 9},   {"nvarchar", 7},  {"char", 7},
    };
    for (const auto& [nombre, codigo] : casos)
        EXPECT_EQ(motores::tipoDatoSqlServerAC(QString::fromUtf8(nombre)), codigo) << nombre;
    // Names are matched as written: the upper-case INT fails like the unknown bigint and the empty
    // name, each with error 20000 and a description ending in the text tried.
    for (const char* malo : {"INT", "bigint", ""}) {
        try {
            (void)motores::tipoDatoSqlServerAC(QString::fromUtf8(malo));
            ADD_FAILURE() << malo;
        } catch (const plataforma::Error& e) {
            EXPECT_EQ(e.numero(), 20000);
            EXPECT_EQ(e.descripcion(), QStringLiteral("tipoDatoSqlServerAC: No se encontró el tipo ") + malo);
        }
    }
    // What SQL Server writes reads back as the same code, except the byte,
    // which a tinyint always reads back as boolean.
    for (int32_t codigo = 0; codigo <= 12; ++codigo) {
        // Only the name before '(' is passed: "decimal(14,2)" gives decimal and "varchar (2)"
        // gives varchar.
        const QString nombre = motorPara(1).tipoDato(codigo, 2).aTexto().section(QLatin1Char('('), 0, 0).trimmed();
        EXPECT_EQ(motores::tipoDatoSqlServerAC(nombre), codigo == 6 ? 3 : codigo) << codigo;
    }
}

// Reads an ADO field type back as an abstract code, engine by engine; a type an engine cannot map
// gives nullopt.
TEST(motoresTipos, TipoDatoType)
{
    constexpr int pitido = -1;  // nullopt: beep, then 0
    struct Caso {
        int32_t tipoAdo;
        std::array<int, 5> codigo;  // engines 0 to 4
    };
    // Most ADO types give one code on every engine; engine 4 maps the most (11, 20 and 203 only
    // there), 72 is mapped by none, and 131 on engine 3 depends on precision and scale.
    const Caso casos[] = {
        {2, {1, 1, 1, 1, 1}},
        {3, {0, 0, 0, pitido, 0}},
        {4, {8, 8, 8, 8, 8}},
        {5, {9, 9, 9, 9, 9}},
        {6, {4, 4, 4, 4, 4}},
        {7, {2, pitido, pitido, pitido, 2}},
        {16, {1, pitido, 1, pitido, 1}},
        {17, {3, 3, 3, 3, 3}},
        {131, {8, 8, 8, 0, 12}},  // Oracle: by precision, 0 here
        {135, {2, 2, 2, 2, 2}},
        {200, {7, 7, 7, 7, 7}},
        {201, {5, 5, 5, 5, 5}},
        {202, {7, pitido, pitido, pitido, 7}},
        {205, {11, 11, 11, 11, 11}},
        {11, {pitido, pitido, pitido, pitido, 3}},
        {20, {pitido, pitido, pitido, pitido, 0}},
        {203, {pitido, pitido, pitido, pitido, 5}},
        {72, {pitido, pitido, pitido, pitido, pitido}},
    };
    for (const Caso& c : casos)
        for (int32_t tipo = 0; tipo <= 4; ++tipo) {
            // Precision and scale are 0 here; they matter only for 131 on engine 3.
            const std::optional<int32_t> r = motorPara(tipo).tipoDatoType(c.tipoAdo, 0, 0);
            // value_or turns nullopt into `pitido`, so it compares with the table's marker.
            EXPECT_EQ(r.value_or(pitido), c.codigo[tipo]) << "ADO " << c.tipoAdo << " tipo " << tipo;
        }
    EXPECT_EQ(motorPara(99).tipoDatoType(72, 0, 0), std::optional<int32_t>(0));  // no engine, no beep

    struct Numerico {
        int16_t precision, decimales;
        int32_t codigo;
    };
    // These follow Oracle's NUMBER pairs, but 3,0 gives 0 here where DatoTipoOracle gives 6, and
    // 38,0 gives 0 where it gives 12.
    const Numerico numericos[] = {
        {18, 8, 9}, {14, 4, 8}, {12, 2, 4}, {14, 2, 0}, {10, 0, 0}, {5, 0, 1}, {1, 0, 3}, {3, 0, 0}, {38, 0, 0},
    };
    for (const Numerico& n : numericos)
        EXPECT_EQ(motorPara(3).tipoDatoType(131, n.precision, n.decimales), n.codigo)
            << n.precision << "," << n.decimales;
}

TEST(motoresTipos, SqliteLeeCadaTipoComoElMismoCodigo)
{
    const motores::Motor& sqlite = motorPara(4);
    for (int32_t codigo = 0; codigo <= 12; ++codigo) {
        // The written text carries its own length, so datoTipo is given 0 for size and scale.
        const QString t = sqlite.tipoDato(codigo, 20).aTexto();
        EXPECT_EQ(sqlite.datoTipo(t, 0, 0), codigo) << t.toStdString();
        // The upper-cased text reads back the same, so SQLite names match in any case.
        EXPECT_EQ(sqlite.datoTipo(t.toUpper(), 0, 0), codigo) << t.toStdString();
    }
    // Names other programs declare, by their meaning.
    EXPECT_EQ(sqlite.datoTipo(QStringLiteral("INTEGER"), 0, 0), 0);
    // A NUMERIC with arguments reads as the decimal 12; an unknown name falls back to 0.
    EXPECT_EQ(sqlite.datoTipo(QStringLiteral("NUMERIC(10,2)"), 0, 0), 12);
    EXPECT_EQ(sqlite.datoTipo(QStringLiteral("desconocido"), 0, 0), 0);
}

// The same on a real file: the declared types as SQLite's own catalogue
// gives them back (it upper-cases some of them).
TEST(motoresTipos, SqliteTablaReal)
{
    // The sqlite3 program must be on the PATH; without it the test is skipped, not failed.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        GTEST_SKIP() << "sin sqlite3";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const motores::Motor& m = motorPara(4);
    QStringList columnas;
    for (int32_t codigo = 0; codigo <= 12; ++codigo)
        columnas << QStringLiteral("c%1 ").arg(codigo) + m.tipoDato(codigo, 30).aTexto();
    QProcess p;
    // One sqlite3 run on a new file in the temporary folder creates the table and prints each
    // column's declared type, one per line.
    p.start(sqlite3, {dir.filePath(QStringLiteral("t.db")),
                      QStringLiteral("CREATE TABLE t(%1); SELECT type FROM pragma_table_info('t');")
                          .arg(columnas.join(QStringLiteral(", ")))});
    // Ten seconds at most, in milliseconds.
    ASSERT_TRUE(p.waitForFinished(10000));
    const QStringList tiposLeidos = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one line per code 0 to 12; on a mismatch sqlite3's error output is shown.
    ASSERT_EQ(tiposLeidos.size(), 13) << p.readAllStandardError().toStdString();
    for (int32_t codigo = 0; codigo <= 12; ++codigo)
        EXPECT_EQ(m.datoTipo(tiposLeidos.at(codigo), 0, 0), codigo) << tiposLeidos.at(codigo).toStdString();
}
