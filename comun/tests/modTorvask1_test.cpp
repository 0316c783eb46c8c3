/*
 * Exercises modTorvask1's text helpers: block permutation, scrambling with a key and its reverse,
 * the hexadecimal and Base64 forms, the control code, and the machine queries. Round trips cover
 * every Windows-1252 code from 1 to 255. A fixed random seed makes any failure repeat.
 */
#include <comun/modTorvask1.h>

#include <plataforma/error.h>
#include <plataforma/texto1252.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cstdlib>

using namespace modTorvask1;

namespace {

// Code 0 is left out: desencripta turns a difference below 1 into one 255 higher, so only codes
// 1..255 come back unchanged.
QString todosLosCodigos()
{
    QString s;
    for (int c = 1; c <= 255; ++c)
        s.append(plataforma::caracter1252(c));
    return s;
}

}  // namespace

TEST(ModTorvask1, PermutaBloques)
{
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    // A length of 6 is 2 past a multiple of four, so "abcd" has its halves swapped to "cdab" and
    // the tail "ef" stays.
    const Caso casos[] = {
        {"abcdefgh", "dcbahgfe"},  // length mod 4 = 0: each group reversed
        {"abcdef", "cdabef"},      // mod 4 = 2: halves swapped, tail as it was
        {"abcdefg", "cdabefg"},    // mod 4 = 3: halves swapped, tail as it was
        {"abcde", "dcbae"},        // mod 4 = 1: reversed
        {"abc", "abc"},            // no complete group
        {"", ""},
    };
    for (const Caso& c : casos) {
        const QString e = QString::fromLatin1(c.entrada);
        EXPECT_EQ(permutaBloques(e), QString::fromLatin1(c.esperado)) << c.entrada;
        // Both orders undo themselves, so applying the permutation twice must give the input back.
        EXPECT_EQ(permutaBloques(permutaBloques(e)), e) << c.entrada;
    }
}

TEST(ModTorvask1, EncriptaYDesencriptaCualquierCodigo)
{
    const QString todos = todosLosCodigos();
    // Every length mod 4 and every code 1..255 at every key position.
    for (int largo : {1, 2, 3, 4, 5, 6, 7, 8, 255}) {
        // Steps of 37 start the slices at different codes, so each code meets different key
        // letters. Length 255 runs only from 0.
        for (int desde = 0; desde + largo <= 255; desde += 37) {
            const QString s = todos.mid(desde, largo);
            const QString e = encripta(s, claveEncriptacion);
            EXPECT_EQ(e.size(), s.size());
            EXPECT_EQ(desencripta(e, claveEncriptacion), s) << largo << " " << desde;
        }
    }
    // A fixed seed gives the same strings on every run; bounded(1, 256) yields codes 1..255.
    QRandomGenerator azar(12345);
    for (int n = 0; n < 200; ++n) {
        QString s;
        const int largo = azar.bounded(1, 40);
        for (int i = 0; i < largo; ++i)
            s.append(plataforma::caracter1252(azar.bounded(1, 256)));
        // The stored form: scrambled, written in hexadecimal, then read back.
        EXPECT_EQ(desencriptaPassword(cadenaAHex(encriptaPassword(s))), s);
        EXPECT_EQ(desencripta(encripta(s, QStringLiteral("otra")), QStringLiteral("otra")), s);
    }
}

TEST(ModTorvask1, EncriptaUsaLaClaveDesdeSuSegundaLetra)
{
    // "a" (97) at position 1 pairs with key letter 2, "l" (108): 205.
    EXPECT_EQ(plataforma::codigo1252(encriptaPassword(QStringLiteral("a"))[0]), 205);
    // Over 255 wraps by 255: "ÿ" (255) + "l" (108) - 255 = 108.
    EXPECT_EQ(plataforma::codigo1252(encriptaPassword(QString(QChar(0xFF)))[0]), 108);
}

TEST(ModTorvask1, HexadecimalDelTexto)
{
    // "€" is 0x80 in Windows-1252, so the hexadecimal holds 1252 codes, not Unicode values.
    EXPECT_EQ(cadenaAHex(QStringLiteral("A\nÑ€")), QStringLiteral("410AD180"));
    EXPECT_EQ(hexACadena(QStringLiteral("410AD180")), QStringLiteral("A\nÑ€"));
    EXPECT_EQ(hexACadena(QString()), QString());
    // "4G" is not hexadecimal and raises the error.
    EXPECT_THROW(hexACadena(QStringLiteral("4G")), plataforma::Error);
    const QString todos = todosLosCodigos();
    EXPECT_EQ(hexACadena(cadenaAHex(todos)), todos);
}

TEST(ModTorvask1, PasswordGuardadaHexadecimalOTalCual)
{
    const QString guardada = cadenaAHex(encriptaPassword(QStringLiteral("Secreto1")));
    EXPECT_EQ(desencriptaPassword(guardada), QStringLiteral("Secreto1"));
    // The bare scrambled characters are accepted too.
    EXPECT_EQ(desencriptaPassword(encriptaPassword(QStringLiteral("Secreto1"))), QStringLiteral("Secreto1"));
    // Only digits and upper-case A-F: always read as hexadecimal, so "AB"
    // is the one character of code 0xAB before unscrambling.
    EXPECT_EQ(desencriptaPassword(QStringLiteral("AB")), desencripta(QString(QChar(0xAB)), claveEncriptacion));
    // Lower-case letters are not taken as hexadecimal, so "ab" is unscrambled as two characters.
    EXPECT_NE(desencriptaPassword(QStringLiteral("ab")), desencriptaPassword(QStringLiteral("AB")));
}

TEST(ModTorvask1, CodigoControl)
{
    // "abc" sums 1×97 + 2×98 + 3×99 = 590, giving 590, 'A'+14='O', 590, 12, 'A'+0 and 6. An empty
    // string sums 0.
    EXPECT_EQ(codigoControl(QStringLiteral("abc")), QStringLiteral("590O59012A6"));
    EXPECT_EQ(codigoControl(QString()), QStringLiteral("0A00A0"));
    // 300 x 'z' (122) at position 300 passes 32767: an overflow, not a wrong code.
    EXPECT_THROW(codigoControl(QString(300, QLatin1Char('z'))), plataforma::Error);
}

// Base64 uses standard padding ("Ma" gives "TWE="). 60 bytes make 80 characters, plus one line
// feed after the 72nd, and decoding ignores the line feed.
TEST(ModTorvask1, Base64)
{
    EXPECT_EQ(codificaBase64(QByteArray()), QString());
    EXPECT_EQ(codificaBase64("Ma"), QStringLiteral("TWE="));
    EXPECT_EQ(codificaBase64(QByteArray("\xff\x00\x10", 3)), QStringLiteral("/wAQ"));
    const QString largo = codificaBase64(QByteArray(60, 'x'));  // 80 characters
    ASSERT_EQ(largo.size(), 81);
    EXPECT_EQ(largo.indexOf(QLatin1Char('\n')), 72);
    EXPECT_EQ(QByteArray::fromBase64(largo.toLatin1()), QByteArray(60, 'x'));
}

// Both spellings are cleared so that neither can supply the folder. TEMP is put back afterwards
// only if it was set before.
TEST(ModTorvask1, CarpetaTemporalYMaquina)
{
    const QByteArray antes = qgetenv("TEMP");
    ::unsetenv("TEMP");
    ::unsetenv("temp");
    EXPECT_EQ(carpetaTemporal(), QString());
    ::setenv("temp", "/tmp", 1);
    EXPECT_FALSE(carpetaTemporal().isEmpty());
    ::unsetenv("temp");
    if (!antes.isNull())
        ::setenv("TEMP", antes.constData(), 1);

    // The serial must be found, be in upper case and come out the same on every call.
    const QString serie = numeroSerieVolumen();
    EXPECT_NE(serie, QStringLiteral("(ERROR)"));
    EXPECT_EQ(serie, serie.toUpper());
    EXPECT_EQ(serie, numeroSerieVolumen());
    EXPECT_FALSE(enEntornoDesarrollo());
}
