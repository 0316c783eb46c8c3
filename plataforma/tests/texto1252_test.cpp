/*
 * Tests the Windows-1252 helpers. Each of the 256 codes must survive caracter1252 followed by
 * codigo1252. A file holding every byte except CR and LF must be read and rewritten unchanged, and
 * line reading must accept CR LF, LF and a lone CR.
 */
#include <plataforma/texto1252.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace plataforma;

TEST(Texto1252, CadaCodigoIdaYVuelta)
{
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(codigo1252(caracter1252(c)), c) << c;
    EXPECT_EQ(caracter1252(0x80), QChar(0x20AC));  // euro
    EXPECT_EQ(codigo1252(QChar(0x00F1)), 0xF1);    // ñ
    // A character outside the code page maps to '?' instead of failing.
    EXPECT_EQ(codigo1252(QChar(0x4E2D)), '?');     // not in the code page
}

TEST(Texto1252, FicheroConTodosLosBytesSeReescribeIgual)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An ini-style file holding every byte 1..255 except the line breaks,
    // lines ended CR LF as Windows writes them.
    QByteArray original = "[Conexion]\r\nclave=";
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            original.append(static_cast<char>(b));
    // The literal's accented letters are UTF-8 bytes, read as two 1252 characters each and written
    // back as the same bytes; only the final byte 0xF1 reads as ñ.
    original.append("\r\núltima=año\xf1\r\n");
    const QString ruta = dir.filePath(QStringLiteral("dervanto.ini"));
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    QStringList lineas;
    ASSERT_TRUE(leeLineas1252(ruta, lineas));
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_TRUE(lineas[2].endsWith(QStringLiteral("ñ")));
    // The result is compared with the original bytes, so the rewrite must restore CR LF after
    // every line, the last one included.
    ASSERT_TRUE(escribeLineas1252(ruta, lineas));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
}

TEST(Texto1252, LineasConSaltosMezclados)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("a.txt"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("uno\r\ndos\ntres\rcuatro");
    f.close();
    QStringList lineas;
    ASSERT_TRUE(leeLineas1252(ruta, lineas));
    EXPECT_EQ(lineas, (QStringList{"uno", "dos", "tres", "cuatro"}));
    EXPECT_FALSE(leeLineas1252(dir.filePath(QStringLiteral("no-existe")), lineas));
}

TEST(Texto1252, EscrituraFallidaNoTocaElFichero)
{
    // A folder that does not exist: the write fails and reports it.
    EXPECT_FALSE(escribeLineas1252(QStringLiteral("/no/existe/dervanto.ini"), {QStringLiteral("x")}));
}
