// Dialect pieces: one row per piece, one column per engine (0 Access,
// 1 SQL Server, 2 MySQL, 3 Oracle, 4 SQLite, and an unknown type).

#include <motores/motor.h>
#include <motores/textoSql.h>

#include <plataforma/error.h>

#include <QDateTime>

#include <gtest/gtest.h>

#include <array>
#include <functional>

using motores::ContextoDialecto;
using motores::Motor;
using motores::motorPara;
using plataforma::Variant;

namespace {

// Checks the SQL fragments each engine writes, and the free helpers of textoSql that quote text,
// format numbers and build joins. The fragments cover date literals, clock expressions,
// concatenation, null and condition functions, booleans, LIKE and multi-table UPDATE. Most tests
// are tables run by compruebaTabla: each Pieza holds a lambda that asks an engine for one
// fragment, plus six expected strings in the order of tipos. ContextoDialecto carries the server
// language, an hour offset and an Azure flag. The default context gives day-first SQL Server
// dates, and the unknown type 99 writes empty fragments or the bare template around them.
constexpr std::array<int32_t, 6> tipos = {0, 1, 2, 3, 4, 99};

// d has a one-digit day and month, so the tables show where a format pads with zero ("05/03/26")
// and where it does not ("'5/3/2026'"). d2 falls at midnight with two-digit fields.
const QDateTime d(QDate(2026, 3, 5), QTime(14, 7, 9));
const QDateTime d2(QDate(2026, 12, 31), QTime(0, 0, 0));

ContextoDialecto espanol() { return {}; }
ContextoDialecto ingles()
{
    ContextoDialecto c;
    c.lenguajeServidor = QStringLiteral("us_english");
    return c;
}

struct Pieza {
    const char* nombre;
    std::function<QString(const Motor&)> escribe;
    // esperado[i] is the text for tipos[i], so both arrays keep the same order.
    std::array<const char*, 6> esperado;
};

// EXPECT rather than ASSERT, so one wrong cell does not hide the rest; the trace names the piece
// and the type.
void compruebaTabla(const std::vector<Pieza>& piezas)
{
    for (const Pieza& p : piezas)
        for (size_t i = 0; i < tipos.size(); ++i) {
            SCOPED_TRACE(std::string(p.nombre) + " tipo " + std::to_string(tipos[i]));
            EXPECT_EQ(p.escribe(motorPara(tipos[i])), QString::fromUtf8(p.esperado[i]));
        }
}

}  // namespace

TEST(motoresDialecto, FechasYReloj)
{
    // The offset of 2 shows up as dateadd(hour,2,...) in SQL Server's clock; the default context
    // gives 0.
    ContextoDialecto azure;
    azure.azure = true;
    azure.zonaHoraria = 2;
    ContextoDialecto negativa;
    // The language "Español" changes nothing here, and a negative offset is written with its sign.
    negativa.zonaHoraria = -1;
    negativa.lenguajeServidor = QStringLiteral("Español");
    compruebaTabla({
        {"fecha", [](const Motor& m) { return m.fecha(d, espanol()); },
         {"#03/05/26#", "'5/3/2026'", "'2026-03-05'", "'2026/03/05'", "'2026-03-05'", ""}},
        {"fecha en inglés", [](const Motor& m) { return m.fecha(d, ingles()); },
         {"#03/05/26#", "'3/5/2026'", "'2026-03-05'", "'2026/03/05'", "'2026-03-05'", ""}},
        {"fecha de dos cifras", [](const Motor& m) { return m.fecha(d2, espanol()); },
         {"#12/31/26#", "'31/12/2026'", "'2026-12-31'", "'2026/12/31'", "'2026-12-31'", ""}},
        {"fechaHora", [](const Motor& m) { return m.fechaHora(d, espanol()); },
         {"#03/05/26 14:07:09#", "'05/03/26 14:07:09'", "'2026-03-05 14:07:09'", "'2026/03/05 14:07:09'",
          "'2026-03-05 14:07:09'", ""}},
        {"fechaHora en inglés", [](const Motor& m) { return m.fechaHora(d, ingles()); },
         {"#03/05/26 14:07:09#", "'03/05/26 14:07:09'", "'2026-03-05 14:07:09'", "'2026/03/05 14:07:09'",
          "'2026-03-05 14:07:09'", ""}},
        {"between", [](const Motor& m) { return m.between(d, d2, espanol()); },
         {"#03/05/26# AND #12/31/26#", "'5/3/2026' AND '31/12/2026'", "'2026-03-05' AND '2026-12-31'",
          "'2026/03/05' AND '2026/12/31'", "'2026-03-05' AND '2026-12-31'", " AND "}},
        {"ahora", [](const Motor& m) { return m.ahora(espanol()); },
         {"now()", "dateadd(hour,0,getdate())", "now()", "sysdate", "datetime('now','localtime')", ""}},
        {"ahora en Azure", [azure](const Motor& m) { return m.ahora(azure); },
         {"now()", "dateadd(hour,2,getdate())", "now()", "sysdate", "datetime('now','localtime')", ""}},
        {"ahora con zona -1", [negativa](const Motor& m) { return m.ahora(negativa); },
         {"now()", "dateadd(hour,-1,getdate())", "now()", "sysdate", "datetime('now','localtime')", ""}},
        {"hoy", [](const Motor& m) { return m.hoy(espanol()); },
         {"date()", "cast(CONVERT(char(12),dateadd(hour,0,getdate()),3) as smalldatetime)", "curdate()",
          "to_char(sysdate, 'DD/MM/YYYY')", "date('now','localtime')", ""}},
        {"hoy en inglés con Azure", [](const Motor& m) {
             // Only zonaHoraria is set: the offset reaches dateadd even without the azure flag.
             // English switches the CONVERT style from 3 to 10.
             ContextoDialecto c = ingles();
             c.zonaHoraria = 2;
             return m.hoy(c);
         },
         {"date()", "cast(CONVERT(char(12),dateadd(hour,2,getdate()),10) as smalldatetime)", "curdate()",
          "to_char(sysdate, 'DD/MM/YYYY')", "date('now','localtime')", ""}},
        {"consultaAhora", [](const Motor& m) { return m.consultaAhora(espanol()); },
         {"SELECT now() as ahora", "SELECT dateadd(hour,0,getdate()) as ahora", "SELECT now() as ahora",
          "SELECT sysdate as ahora FROM DUAL", "SELECT datetime('now','localtime') as ahora", "SELECT  as ahora"}},
        {"consultaHoy", [](const Motor& m) { return m.consultaHoy(espanol()); },
         {"SELECT date() as hoy",
          "SELECT cast(CONVERT(char(12),dateadd(hour,0,getdate()),3) as smalldatetime) as hoy",
          "SELECT curdate() as hoy", "SELECT to_char(sysdate, 'DD/MM/YYYY') as hoy FROM DUAL",
          "SELECT date('now','localtime') as hoy", "SELECT  as hoy"}},
    });
}

TEST(motoresDialecto, SoloElInglesExactoEsIngles)
{
    // The language is compared exactly, with no case folding or trimming, so "US_ENGLISH" and
    // "us_english " stay day-first like the empty text.
    for (const char* lenguaje : {"", "Español", "US_ENGLISH", "us_english "}) {
        ContextoDialecto c;
        c.lenguajeServidor = QString::fromUtf8(lenguaje);
        EXPECT_EQ(motorPara(1).fecha(d, c), QStringLiteral("'5/3/2026'")) << lenguaje;
    }
}

TEST(motoresDialecto, ExpresionesYCondiciones)
{
    // SQL Server replaces every '&', even inside the quoted ' & ', while SQLite rewrites only
    // those outside quotes. Access, MySQL and Oracle return the text untouched.
    compruebaTabla({
        {"concat", [](const Motor& m) { return m.concat(QStringLiteral("nombre & ' & ' & apellido")); },
         {"nombre & ' & ' & apellido", "nombre + ' + ' + apellido", "nombre & ' & ' & apellido",
          "nombre & ' & ' & apellido", "nombre || ' & ' || apellido", ""}},
        {"concatena a,b", [](const Motor& m) { return m.concatena(QStringLiteral("a,b")); },
         {"a & b", "isnull(a,'') + isnull(b,'')", " concat(if(isnull(a),'',a) , if(isnull(b),'',b))", "a || b",
          "ifnull(a,'') || ifnull(b,'')", ""}},
        {"concatena de uno", [](const Motor& m) { return m.concatena(QStringLiteral("a")); },
         {"a", "isnull(a,'')", " concat(if(isnull(a),'',a))", "a", "ifnull(a,'')", ""}},
        {"concatena con blancos", [](const Motor& m) { return m.concatena(QStringLiteral("a, b")); },
         {"a &  b", "isnull(a,'') + isnull( b,'')", " concat(if(isnull(a),'',a) , if(isnull( b),'', b))", "a ||  b",
          "ifnull(a,'') || ifnull( b,'')", ""}},
        {"siNulo", [](const Motor& m) { return m.siNulo(QStringLiteral("c"), QStringLiteral("0")); },
         {"iif(c is null,0,c)", "isnull(c,0)", "ifnull(c,0)", "nvl(c,0)", "ifnull(c,0)", ""}},
        {"condicion", [](const Motor& m) { return m.condicion(QStringLiteral("a=1"), QStringLiteral("'s'"), QStringLiteral("'n'")); },
         {"iif(a=1,'s','n')", " CASE WHEN a=1 THEN 's' ELSE 'n' END ", "if(a=1,'s','n')", " DECODE(a=1,true,'s','n')",
          " CASE WHEN a=1 THEN 's' ELSE 'n' END ", ""}},
        {"sql_like", [](const Motor& m) { return m.sql_like(QStringLiteral("Nombre"), QStringLiteral("'%García%'")); },
         {"Nombre like '%García%'", "Nombre like '%García%'", "Nombre like '%García%'",
          "lower(Nombre) like '%garcía%'", "Nombre like '%García%'", ""}},
        {"bol cierto", [](const Motor& m) { return m.bol(true); }, {"True", "1", "1", "1", "1", ""}},
        {"bol falso", [](const Motor& m) { return m.bol(false); }, {"False", "0", "0", "0", "0", ""}},
    });
}

TEST(motoresDialecto, ConcatenaDeListaVaciaFalla)
{
    // An empty list fails with error number 5 on every known engine, while the unknown type
    // quietly returns empty text.
    for (int32_t tipo : {0, 1, 2, 3, 4}) {
        try {
            (void)motorPara(tipo).concatena(QString());
            ADD_FAILURE() << "tipo " << tipo << " debe fallar";
        } catch (const plataforma::Error& e) {
            EXPECT_EQ(e.numero(), 5) << tipo;
        }
    }
    EXPECT_EQ(motorPara(99).concatena(QString()), QString());
}

TEST(motoresDialecto, ValoresBooleanos)
{
    struct Caso {
        int32_t tipo;
        Variant cierto, falso, verdad;
    };
    // Access stores a real boolean and the other engines a 16-bit 1 or 0; the unknown type gives
    // an empty Variant.
    const Caso casos[] = {
        {0, Variant(true), Variant(false), Variant(true)},
        {1, Variant(int16_t(1)), Variant(int16_t(0)), Variant(int16_t(1))},
        {2, Variant(int16_t(1)), Variant(int16_t(0)), Variant(int16_t(1))},
        {3, Variant(int16_t(1)), Variant(int16_t(0)), Variant(int16_t(1))},
        {4, Variant(int16_t(1)), Variant(int16_t(0)), Variant(int16_t(1))},
        {99, Variant(), Variant(), Variant()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const Motor& m = motorPara(c.tipo);
        // The stored kind is checked as well as the value.
        EXPECT_EQ(m.bolv(true).tipo(), c.cierto.tipo());
        EXPECT_EQ(m.bolv(true), c.cierto);
        EXPECT_EQ(m.bolv(false), c.falso);
        EXPECT_EQ(m.verdad().tipo(), c.verdad.tipo());
        EXPECT_EQ(m.verdad(), c.verdad);
        // What an engine stores as true reads back as true, and false as false.
        if (c.tipo != 99) {
            EXPECT_TRUE(m.bolActivo(m.bolv(true)));
            EXPECT_FALSE(m.bolActivo(m.bolv(false)));
        }
    }
}

TEST(motoresDialecto, BolActivo)
{
    struct Caso {
        const char* nombre;
        Variant valor;
        bool access, servidores, sqlite;  // servidores: SQL Server, MySQL, Oracle
    };
    // Access reads true only from true, -1 and "-1". SQL Server, MySQL and Oracle read true only
    // from the value 1, in any numeric or text form. SQLite also takes true. 2 and nulls are false
    // everywhere.
    const Caso casos[] = {
        {"nulo", Variant::nulo(), false, false, false},
        {"vacío", Variant(), false, false, false},
        // The server engines read a boolean as -1; SQLite's boolean columns
        // give booleans, and true is true there.
        {"cierto", Variant(true), true, false, true},
        {"falso", Variant(false), false, false, false},
        {"-1", Variant(int16_t(-1)), true, false, false},
        {"1", Variant(int32_t(1)), false, true, true},
        {"1 de 64 bits", Variant(int64_t(1)), false, true, true},
        {"0", Variant(int16_t(0)), false, false, false},
        {"2", Variant(int16_t(2)), false, false, false},
        {"1.0", Variant(1.0), false, true, true},
        {"texto 1", Variant("1"), false, true, true},
        {"texto -1", Variant("-1"), true, false, false},
        {"decimal", Variant::decimal(QStringLiteral("1")), false, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(motorPara(0).bolActivo(c.valor), c.access);
        for (int32_t tipo : {1, 2, 3})
            EXPECT_EQ(motorPara(tipo).bolActivo(c.valor), c.servidores) << tipo;
        EXPECT_EQ(motorPara(4).bolActivo(c.valor), c.sqlite);
        EXPECT_FALSE(motorPara(99).bolActivo(c.valor));
    }
}

TEST(motoresDialecto, Update)
{
    const QString join = motores::une(QStringLiteral("tA a"), QStringLiteral("tB b;codX"));
    // Later cases copy this text, so a change in une stops the test here first, before the update
    // cases can mislead.
    ASSERT_EQ(join, QStringLiteral("tA a INNER JOIN tB b ON a.codX=b.codX"));
    struct Caso {
        const char* nombre;
        const char* tabla;
        const char* set;
        const char* join;
        const char* where;
        std::array<const char*, 6> esperado;
    };
    // Without a join the statement is just table, SET and optional WHERE. With one, Access and
    // MySQL put the join in place of the table, and SQL Server adds FROM with the join. Oracle
    // filters by ROWID or EXISTS on a subquery. SQLite strips the alias prefix from the set
    // columns, lists the other tables in FROM, and ANDs the ON conditions with the parenthesised
    // WHERE.
    const Caso casos[] = {
        {"sin join ni condición", "tA", "x=1", "", "",
         {" UPDATE tA SET x=1", " UPDATE tA SET x=1", " UPDATE tA SET x=1", " UPDATE tA SET x=1", " UPDATE tA SET x=1",
          ""}},
        {"sin join", "tA", "x=1", "", "z=2",
         {" UPDATE tA SET x=1 WHERE z=2", " UPDATE tA SET x=1 WHERE z=2", " UPDATE tA SET x=1 WHERE z=2",
          " UPDATE tA SET x=1 WHERE z=2", " UPDATE tA SET x=1 WHERE z=2", ""}},
        {"join con alias", "tA", "a.x=b.y, a.w='1,2'", "tA a INNER JOIN tB b ON a.codX=b.codX", "a.z=1",
         {" UPDATE tA a INNER JOIN tB b ON a.codX=b.codX SET a.x=b.y, a.w='1,2' WHERE a.z=1",
          " UPDATE tA SET a.x=b.y, a.w='1,2' FROM tA a INNER JOIN tB b ON a.codX=b.codX WHERE a.z=1",
          " UPDATE tA a INNER JOIN tB b ON a.codX=b.codX SET a.x=b.y, a.w='1,2' WHERE a.z=1",
          " UPDATE tA a SET a.x=b.y, a.w='1,2' WHERE a.ROWID IN (SELECT a.ROWID FROM tA a INNER JOIN tB b ON "
          "a.codX=b.codX WHERE a.z=1)",
          " UPDATE tA AS a SET x=b.y, w='1,2' FROM tB b WHERE a.codX=b.codX AND (a.z=1)", ""}},
        {"join sin alias y sin condición", "tA", "tA.x=tB.y",
         "tA INNER JOIN tB ON tA.k=tB.k INNER JOIN tC ON tA.j=tC.j OR tC.j IS NULL", "",
         {" UPDATE tA INNER JOIN tB ON tA.k=tB.k INNER JOIN tC ON tA.j=tC.j OR tC.j IS NULL SET tA.x=tB.y",
          " UPDATE tA SET tA.x=tB.y FROM tA INNER JOIN tB ON tA.k=tB.k INNER JOIN tC ON tA.j=tC.j OR tC.j IS NULL",
          " UPDATE tA INNER JOIN tB ON tA.k=tB.k INNER JOIN tC ON tA.j=tC.j OR tC.j IS NULL SET tA.x=tB.y",
          " UPDATE tA SET tA.x=tB.y WHERE tA.ROWID IN (SELECT tA.ROWID FROM tA INNER JOIN tB ON tA.k=tB.k INNER "
          "JOIN tC ON tA.j=tC.j OR tC.j IS NULL)",
          " UPDATE tA SET x=tB.y FROM tB, tC WHERE tA.k=tB.k AND (tA.j=tC.j OR tC.j IS NULL)", ""}},
        {"join que no empieza por la tabla", "tA", "x=tB.y", "tB", "tA.k=tB.k",
         {" UPDATE tB SET x=tB.y WHERE tA.k=tB.k", " UPDATE tA SET x=tB.y FROM tB WHERE tA.k=tB.k",
          " UPDATE tB SET x=tB.y WHERE tA.k=tB.k",
          " UPDATE tA SET x=tB.y WHERE EXISTS (SELECT 1 FROM tB WHERE tA.k=tB.k)",
          " UPDATE tA SET x=tB.y FROM tB WHERE tA.k=tB.k", ""}},
    };
    for (const Caso& c : casos)
        for (size_t i = 0; i < tipos.size(); ++i) {
            SCOPED_TRACE(std::string(c.nombre) + " tipo " + std::to_string(tipos[i]));
            EXPECT_EQ(motorPara(tipos[i]).update(QString::fromUtf8(c.tabla), QString::fromUtf8(c.set),
                                                  QString::fromUtf8(c.join), QString::fromUtf8(c.where)),
                      QString::fromUtf8(c.esperado[i]));
        }
}

TEST(motoresTextoSql, AplanaYComo)
{
    // aplana trims blanks at both ends and doubles each quote; a tab is not trimmed.
    EXPECT_EQ(motores::aplana(QStringLiteral(" O'Neil ")), QStringLiteral("O''Neil"));
    EXPECT_EQ(motores::aplana(QStringLiteral("\tx'' ")), QStringLiteral("\tx''''"));  // only blanks are trimmed
    // como turns '*' into '%', trims and doubles quotes, writes a number as text, and throws on
    // null.
    EXPECT_EQ(motores::como(Variant("*ab'c*")), QStringLiteral("%ab''c%"));
    EXPECT_EQ(motores::como(Variant("  a*b ")), QStringLiteral("a%b"));
    EXPECT_EQ(motores::como(Variant(int32_t(12))), QStringLiteral("12"));
    EXPECT_THROW(motores::como(Variant::nulo()), plataforma::Error);
}

TEST(motoresTextoSql, NumerosConPunto)
{
    struct Caso {
        Variant valor;
        const char* numero;
    };
    // numero always writes a dot. 0.1+0.2 comes out "0.3", 15 digits are kept in plain form, and
    // 1e15 and 0.00001 switch to exponent form. true becomes "-1". moneda(12345) reads as 1.2345,
    // so moneda counts ten-thousandths.
    const Caso casos[] = {
        {Variant(1.5), "1.5"},
        {Variant(-0.25), "-0.25"},
        {Variant(int32_t(1234567)), "1234567"},
        {Variant(0.1 + 0.2), "0.3"},
        {Variant(1e15), "1E+15"},
        {Variant(123456789012345.0), "123456789012345"},
        {Variant(0.0001), "0.0001"},
        {Variant(0.00001), "1E-05"},
        {Variant(0.0), "0"},
        {Variant("3.75"), "3.75"},
        {Variant(true), "-1"},
        {Variant::moneda(12345), "1.2345"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(motores::numero(c.valor), QString::fromUtf8(c.numero)) << c.numero;
    EXPECT_EQ(motores::dbl(-1234.5), QStringLiteral("-1234.5"));
    EXPECT_EQ(motores::cur(Variant::moneda(123450)), QStringLiteral("12.345"));
    EXPECT_EQ(motores::cur(Variant::moneda(-1)), QStringLiteral("-0.0001"));
    EXPECT_EQ(motores::cur(Variant::moneda(50000)), QStringLiteral("5"));
    EXPECT_EQ(motores::cur(Variant(2.5)), QStringLiteral("2.5"));
    // The most negative moneda is written exactly, so cur does not go through a double.
    EXPECT_EQ(motores::cur(Variant::moneda(INT64_MIN)), QStringLiteral("-922337203685477.5808"));

    for (const Variant& malo : {Variant("abc"), Variant::nulo()})
        EXPECT_THROW(motores::numero(malo), plataforma::Error);
    try {
        (void)motores::numero(Variant("abc"));
    } catch (const plataforma::Error& e) {
        // Text that is not a number fails with error number 13.
        EXPECT_EQ(e.numero(), 13);
    }
}

TEST(motoresTextoSql, FechaV)
{
    // fechaV keeps the date and drops the time of day.
    EXPECT_EQ(motores::fechaV(d), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
}

TEST(motoresTextoSql, Une)
{
    struct Caso {
        const char* tabla;
        const char* lista;
        const char* esperado;
    };
    // Each list element is "table [alias];key". The key is qualified by the first table's alias,
    // or its first word when there is none: "tA AS a" gives "tA". An empty list returns the table
    // alone, and extra ';' parts are ignored.
    const Caso casos[] = {
        {"tA a", "tB b;codX,tC;codY", "tA a INNER JOIN tB b ON a.codX=b.codX INNER JOIN tC ON a.codY=tC.codY"},
        {"tA AS a", "tC;codY", "tA AS a INNER JOIN tC ON tA.codY=tC.codY"},  // three words: the first one
        {"tA", "tB;codX", "tA INNER JOIN tB ON tA.codX=tB.codX"},
        {"tA", "", "tA"},
        {"tA a", "tB b;codX;sobra", "tA a INNER JOIN tB b ON a.codX=b.codX"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(motores::une(QString::fromUtf8(c.tabla), QString::fromUtf8(c.lista)), QString::fromUtf8(c.esperado));
    try {
        (void)motores::une(QStringLiteral("tA"), QStringLiteral("tB b;codX,tC"));
        ADD_FAILURE() << "un elemento sin ';' debe fallar";
    } catch (const plataforma::Error& e) {
        // An element without ';' fails with error number 9.
        EXPECT_EQ(e.numero(), 9);
    }
}
