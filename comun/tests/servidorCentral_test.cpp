// Where the central directory is: environment, settings beside the programs,
// system settings, default; hostile values are set aside for the next source.

#include <comun/servidorCentral.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Settings files go in a temporary folder. The variable is saved and cleared so that the process
// environment cannot change the outcome.
class ServidorCentral : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        anterior = qgetenv("VOX9_SERVIDOR_CENTRAL");
        qunsetenv("VOX9_SERVIDOR_CENTRAL");
    }
    void TearDown() override
    {
        // qgetenv gives a null array for an unset variable, which is how unset is told apart from
        // set but empty.
        if (anterior.isNull())
            qunsetenv("VOX9_SERVIDOR_CENTRAL");
        else
            qputenv("VOX9_SERVIDOR_CENTRAL", anterior);
    }
    // EXPECT, not ASSERT, because gtest's ASSERT macros need a function that returns void. The
    // file is closed when f goes out of scope.
    QString fichero(const QString& nombre, const QByteArray& contenido)
    {
        const QString ruta = dir.filePath(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        return ruta;
    }

    QTemporaryDir dir;
    QByteArray anterior;
};

}  // namespace

// The first file has a comment line, another key, a mixed-case key with blanks around it, and CR
// LF endings; only the servidorCentral line counts.
TEST_F(ServidorCentral, OrdenDeLasFuentes)
{
    const QString junto = fichero(QStringLiteral("junto.conf"),
                                  "# directorio de pruebas\r\notra=1\r\n ServidorCentral = junto.local,1500 \r\n");
    const QString sistema = fichero(QStringLiteral("sistema.conf"), "servidorCentral=sistema.local\n");
    const QString ausente = dir.filePath(QStringLiteral("no-esta.conf"));

    // A missing file alone falls back to the default.
    EXPECT_EQ(servidorCentral({ausente}), kServidorCentralPorDefecto);
    EXPECT_EQ(servidorCentral({ausente, sistema}), QStringLiteral("sistema.local"));
    EXPECT_EQ(servidorCentral({junto, sistema}), QStringLiteral("junto.local,1500"));
    qputenv("VOX9_SERVIDOR_CENTRAL", "  10.0.0.7  ");
    // The environment beats both files, and its blanks are trimmed.
    EXPECT_EQ(servidorCentral({junto, sistema}), QStringLiteral("10.0.0.7"));
}

// Each bad value in the first file is set aside with a warning, and the second file supplies
// "bueno.local".
TEST_F(ServidorCentral, ValoresHostilesPasanALaSiguienteFuente)
{
    const QString sistema = fichero(QStringLiteral("sistema.conf"), "servidorCentral=bueno.local\n");
    const char* malos[] = {
        "servidorCentral=\n",                                 // empty
        "servidorCentral=a.local;Driver={x}\n",               // would add keys to the string
        "servidorCentral=a.local\x01\n",                      // control character
        "servidorCentral=a local\n",                          // blank inside
        "servidorCentral=a.local,99999\n",                    // port out of range
        "servidorCentral=a.local,14x\n",                      // port not a number
        "servidorCentral=a.local,1,2\n",                      // two commas
        "servidorCentral=,1433\n",                            // no host
        "servidorCentral=a'b\n",                              // quote
    };
    for (const char* malo : malos) {
        SCOPED_TRACE(malo);
        // Opening for writing truncates, so each pass replaces the previous bad value.
        const QString junto = fichero(QStringLiteral("junto.conf"), malo);
        EXPECT_EQ(servidorCentral({junto, sistema}), QStringLiteral("bueno.local"));
    }
    // An invalid environment value falls through to the files.
    qputenv("VOX9_SERVIDOR_CENTRAL", "x;Password=otra");
    EXPECT_EQ(servidorCentral({sistema}), QStringLiteral("bueno.local"));
    qputenv("VOX9_SERVIDOR_CENTRAL", "x\ny");
    // With no files at all, an invalid environment value leads to the default.
    EXPECT_EQ(servidorCentral(QStringList{}), kServidorCentralPorDefecto);
}

TEST_F(ServidorCentral, AnfitrionYPuerto)
{
    EXPECT_EQ(separaServidorCentral(QStringLiteral("dir.local")).anfitrion, QStringLiteral("dir.local"));
    // Without a comma the port is 1433.
    EXPECT_EQ(separaServidorCentral(QStringLiteral("dir.local")).puerto, 1433);
    EXPECT_EQ(separaServidorCentral(QStringLiteral("127.0.0.1,13306")).anfitrion, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(separaServidorCentral(QStringLiteral("127.0.0.1,13306")).puerto, 13306);
}
