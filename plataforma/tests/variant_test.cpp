/*
 * Tests Variant, a value that can be Empty, Null, an integer of several widths, double, currency,
 * decimal, text, bytes or a date, together with its conversions. A failed conversion raises
 * plataforma::Error, whose numero() the tests expect to be 94 for Null as text, 13 for text that
 * is no number, and 6 for overflow. Integer conversion rounds halves to even and reads True as -1.
 * Dates convert to and from a serial day count.
 */
#include <plataforma/error.h>
#include <plataforma/variant.h>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using plataforma::Variant;

TEST(Variant, EmptyYNullSonEstadosDistintos)
{
    const Variant vacio;
    const Variant nulo = Variant::nulo();
    EXPECT_TRUE(vacio.esEmpty());
    EXPECT_FALSE(vacio.esNull());
    EXPECT_TRUE(nulo.esNull());
    EXPECT_NE(vacio, nulo);
    // Empty reads as "" and 0; Null only through the null-tolerant text.
    EXPECT_EQ(vacio.aTexto(), QString());
    EXPECT_EQ(vacio.aEntero32(), 0);
    EXPECT_EQ(nulo.aTextoONulo(), QString());
    // aTexto on Null must raise; reaching FAIL means it returned a value instead.
    try {
        (void)nulo.aTexto();
        FAIL() << "Null como texto debe fallar";
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), 94);
    }
    EXPECT_THROW((void)nulo.aEntero32(), plataforma::Error);
}

TEST(Variant, ConversionesNumericasClasicas)
{
    struct Caso {
        Variant entrada;
        int32_t entero;
        double doble;
    };
    // Halves round to even: 2.5 → 2, 3.5 → 4, -2.5 → -2. Text takes surrounding spaces and either
    // mark as decimal point, so "1.234,5" and "1,234.5" both give 1234.5. moneda(123456) is
    // 12.3456 because currency counts ten-thousandths.
    const Caso casos[] = {
        {Variant(2.5), 2, 2.5},        // half to even
        {Variant(3.5), 4, 3.5},
        {Variant(-2.5), -2, -2.5},
        {Variant(true), -1, -1},       // True is -1
        {Variant(QStringLiteral(" 42 ")), 42, 42},
        {Variant(QStringLiteral("1.25")), 1, 1.25},
        {Variant(QStringLiteral("2,5")), 2, 2.5},
        {Variant(QStringLiteral("1.234,5")), 1234, 1234.5},
        {Variant(QStringLiteral("1,234.5")), 1234, 1234.5},
        {Variant(int16_t(-7)), -7, -7},
        {Variant::moneda(123456), 12, 12.3456},
        {Variant::decimal(QStringLiteral("-10.50")), -10, -10.5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada.nombreTipo().toStdString());
        EXPECT_EQ(c.entrada.aEntero32(), c.entero);
        EXPECT_DOUBLE_EQ(c.entrada.aDoble(), c.doble);
    }
}

TEST(Variant, ErroresDeConversion)
{
    try {
        (void)Variant(QStringLiteral("abc")).aDoble();
        FAIL();
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), 13);
    }
    try {
        (void)Variant(40000).aEntero16();
        FAIL();
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), 6);
    }
    EXPECT_THROW((void)Variant(int64_t(1) << 40).aEntero32(), plataforma::Error);
    // Words the number parser would take (found by fuzzing: "nan" became a
    // NaN length in a report) are no number.
    for (const Variant& v : {Variant("nan"), Variant("inf"), Variant("-Infinity"), Variant(" NaN "),
                             Variant::decimal(QStringLiteral("nan"))}) {
        try {
            (void)v.aDoble();
            ADD_FAILURE() << v.aTexto().toStdString();
        } catch (const plataforma::Error& e) {
            EXPECT_EQ(e.numero(), plataforma::errores::tiposNoCoinciden) << v.aTexto().toStdString();
        }
    }
}

TEST(Variant, TextoDeValores)
{
    EXPECT_EQ(Variant(12).aTexto(), QStringLiteral("12"));
    // Currency text drops trailing zeros: 15000 → "1.5" and -5 → "-0.0005". A date at midnight
    // shows only the date part.
    EXPECT_EQ(Variant::moneda(15000).aTexto(), QStringLiteral("1.5"));
    EXPECT_EQ(Variant::moneda(-5).aTexto(), QStringLiteral("-0.0005"));
    EXPECT_EQ(Variant(false).aTexto(), QStringLiteral("Falso"));
    EXPECT_EQ(Variant(QDateTime(QDate(2024, 2, 29), QTime(0, 0))).aTexto(), QStringLiteral("29/02/2024"));
    EXPECT_EQ(Variant(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9))).aTexto(),
              QStringLiteral("29/02/2024 13:05:09"));
    EXPECT_EQ(Variant(QByteArray("ab\0c", 4)).aBytes().size(), 4);
}

TEST(Variant, FechasYSerial)
{
    const Variant f(QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
    // Noon on 1900-01-01 is serial 2.5, so day 0 is 1899-12-30. For -1.25 the whole part -1 gives
    // 1899-12-29, and the fraction .25 adds six hours forward.
    EXPECT_DOUBLE_EQ(f.aDoble(), 2.5);
    EXPECT_EQ(Variant(2.5).aFecha(), f.aFecha());
    EXPECT_EQ(Variant(-1.25).aFecha(), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
    EXPECT_EQ(Variant(QStringLiteral("2023-07-01 10:20:30")).aFecha(),
              QDateTime(QDate(2023, 7, 1), QTime(10, 20, 30), Qt::UTC));
    EXPECT_EQ(Variant(QStringLiteral("05-03-24")).aFecha().date(), QDate(2024, 3, 5));
    EXPECT_THROW((void)Variant(QStringLiteral("ayer")).aFecha(), plataforma::Error);
}

TEST(Variant, IgualdadEntreAnchosNumericos)
{
    EXPECT_EQ(Variant(int16_t(5)), Variant(5));
    // Numbers compare by value across widths and between integer and double, but the text "5"
    // never equals the number 5.
    EXPECT_EQ(Variant(5), Variant(5.0));
    EXPECT_NE(Variant(5), Variant(QStringLiteral("5")));
    EXPECT_EQ(Variant::nulo(), Variant::nulo());
    EXPECT_EQ(Variant::decimal(QStringLiteral("5.000")), Variant(5));
    // A decimal that reads as no number (found by fuzzing: the comparison
    // raised error 13) is unequal to every number, without raising.
    const Variant roto =
        Variant::decimal(QString::fromUtf8("\0\0\0\0\0\0\0\x02\0\x20\0\0\xe0\x27\xdf\x40", 16));
    // The comparison must neither raise nor report equality. The same holds for the decimal
    // "1e999", which is beyond any double.
    EXPECT_NO_THROW(EXPECT_NE(roto, Variant(1)));
    EXPECT_NO_THROW(EXPECT_NE(Variant(1.5), Variant::decimal(QStringLiteral("1e999"))));
}

// The edges of every integer width, through the double the classic
// conversion goes by: 2^63 is the first double past a 64-bit integer and
// must overflow (error 6), never wrap to the most negative value.
TEST(Variant, LimitesDeLosEnteros)
{
    // -2^63 is exactly the int64 minimum and converts. Text 9223372036854775807 goes through a
    // double, rounds to 2^63 and overflows, while the same digits as a decimal convert exactly to
    // the maximum.
    const double dos63 = 9223372036854775808.0;
    struct Caso {
        Variant entrada;
        std::optional<int64_t> esperado;  // nullopt: error 6
    };
    const Caso casos64[] = {
        {Variant(QStringLiteral("9223372036854775807")), std::nullopt},
        {Variant(QStringLiteral("9223372036854775808")), std::nullopt},
        {Variant(dos63), std::nullopt},
        {Variant(-dos63 * 2), std::nullopt},
        {Variant(-dos63), std::numeric_limits<int64_t>::min()},
        {Variant(QStringLiteral("-9223372036854775808")), std::numeric_limits<int64_t>::min()},
        {Variant(9223372036854774784.0), int64_t(9223372036854774784)},  // the last double below 2^63
        {Variant::decimal(QStringLiteral("9223372036854775807")), std::numeric_limits<int64_t>::max()},
    };
    for (const Caso& c : casos64) {
        SCOPED_TRACE(c.entrada.aTextoONulo().toStdString());
        if (c.esperado) {
            EXPECT_EQ(c.entrada.aEntero64(), *c.esperado);
            continue;
        }
        try {
            (void)c.entrada.aEntero64();
            ADD_FAILURE() << "debía desbordar";
        } catch (const plataforma::Error& e) {
            EXPECT_EQ(e.numero(), plataforma::errores::desbordamiento);
        }
    }
    // 32 and 16 bits: the bound itself converts, the next whole number overflows.
    EXPECT_EQ(Variant(2147483647.0).aEntero32(), 2147483647);
    EXPECT_EQ(Variant(-2147483648.0).aEntero32(), std::numeric_limits<int32_t>::min());
    EXPECT_THROW((void)Variant(2147483648.0).aEntero32(), plataforma::Error);
    EXPECT_THROW((void)Variant(-2147483649.0).aEntero32(), plataforma::Error);
    EXPECT_EQ(Variant(QStringLiteral("-32768")).aEntero16(), -32768);
    EXPECT_THROW((void)Variant(32767.5).aEntero16(), plataforma::Error);  // rounds to 32768
    // Currency: ten-thousandths in 64 bits, the same edge and nothing short of it.
    EXPECT_THROW((void)Variant::monedaDesdeDoble(1e15), plataforma::Error);
    // Currency keeps ten-thousandths in 64 bits: 1e15 × 10000 = 1e19 exceeds the int64 maximum of
    // about 9.22e18 and raises, while 922100000000000 × 10000 = 9.221e18 fits.
    EXPECT_EQ(Variant::monedaDesdeDoble(922100000000000.0).aMonedaDiezMilesimas(), int64_t(9221000000000000000));
}
