/*
 * Tests CompresorFichero, which compresses the file set with origen into the one set with destino
 * (comprime), or expands it back (expande). Round trips are compared byte for byte, from an empty
 * file up to several megabytes. The output is checked against the zstd command-line tool in both
 * directions. A failing expansion must raise plataforma::Error with a set number and leave the old
 * target untouched. lee and escribe wrap QFile, and numeroDeError turns the thrown error into its
 * number, or 0 when nothing is thrown.
 */
#include <plataforma/compresor.h>
#include <plataforma/error.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

using plataforma::CompresorFichero;

namespace {

QByteArray lee(const QString& ruta)
{
    QFile f(ruta);
    // An unreadable file yields a marker text instead of empty bytes, so a missing output still
    // fails the comparison when the expected content is empty, as in the n = 0 case.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se pudo leer>");
}

void escribe(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    // ASSERT_* in a void helper returns only from the helper, not from the test, so the caller
    // keeps running after a failed write.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(datos), datos.size());
}

QByteArray datosDePrueba(qsizetype n)
{
    // Half random, half repeated text: exercises both stored and compressed blocks.
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator azar(7);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = (i / 4096) % 2 ? static_cast<char>(azar.bounded(256)) : "vox9 dervanto "[i % 14];
    return b;
}

int32_t numeroDeError(CompresorFichero& c, bool expandir)
{
    try {
        expandir ? c.expande() : c.comprime();
    } catch (const plataforma::Error& e) {
        return e.numero();
    }
    return 0;
}

}  // namespace

TEST(CompresorFichero, IdaYVueltaByteAByte)
{
    QTemporaryDir dir;
    // The sizes are empty, one byte, 10240 (two and a half runs) and three mebibytes plus 17,
    // which is not a multiple of 4096.
    for (qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(10240), qsizetype(3 * 1024 * 1024 + 17)}) {
        SCOPED_TRACE(n);
        const QByteArray original = datosDePrueba(n);
        const QString plano = dir.filePath(QStringLiteral("vox9.exe"));
        const QString jzp = plano + QStringLiteral(".jzp");
        escribe(plano, original);
        CompresorFichero c;
        c.origen(plano);
        c.destino(jzp);
        c.comprime();
        escribe(plano, "contenido anterior");  // the expansion replaces it
        CompresorFichero e;
        e.origen(jzp);
        e.destino(plano);
        e.expande();
        EXPECT_EQ(lee(plano), original);
    }
}

TEST(CompresorFichero, FormatoZstdEstandar)
{
    QTemporaryDir dir;
    const QByteArray original = datosDePrueba(200000);
    escribe(dir.filePath(QStringLiteral("a")), original);
    CompresorFichero c;
    c.origen(dir.filePath(QStringLiteral("a")));
    c.destino(dir.filePath(QStringLiteral("a.jzp")));
    c.comprime();
    // The command-line tool opens what we write, and we open what it writes,
    // including several frames one after another.
    QProcess zstd;
    zstd.start(QStringLiteral("zstd"), {QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("-f"),
                                         dir.filePath(QStringLiteral("a.jzp")), QStringLiteral("-o"),
                                         dir.filePath(QStringLiteral("b"))});
    // The check stops here when the tool did not finish within 30 s or could not be started,
    // because waitForFinished then returns false.
    ASSERT_TRUE(zstd.waitForFinished(30000));
    ASSERT_EQ(zstd.exitCode(), 0) << zstd.readAllStandardError().toStdString();
    EXPECT_EQ(lee(dir.filePath(QStringLiteral("b"))), original);

    // The same compressed bytes written twice give two frames back to back. Expansion must go on
    // past the end of the first frame and produce the original twice.
    const QByteArray dosTramas = lee(dir.filePath(QStringLiteral("a.jzp"))) + lee(dir.filePath(QStringLiteral("a.jzp")));
    escribe(dir.filePath(QStringLiteral("doble.jzp")), dosTramas);
    CompresorFichero e;
    e.origen(dir.filePath(QStringLiteral("doble.jzp")));
    e.destino(dir.filePath(QStringLiteral("doble")));
    e.expande();
    EXPECT_EQ(lee(dir.filePath(QStringLiteral("doble"))), original + original);
}

TEST(CompresorFichero, FallosDejanElDestinoComoEstaba)
{
    QTemporaryDir dir;
    const QString destino = dir.filePath(QStringLiteral("datos.mdb"));
    escribe(destino, "version anterior");
    escribe(dir.filePath(QStringLiteral("origen")), datosDePrueba(100000));
    CompresorFichero c;
    c.origen(dir.filePath(QStringLiteral("origen")));
    c.destino(dir.filePath(QStringLiteral("bueno.jzp")));
    c.comprime();
    const QByteArray bueno = lee(dir.filePath(QStringLiteral("bueno.jzp")));

    struct Caso {
        const char* nombre;
        QByteArray contenido;
        int32_t error;
    };
    // Each damaged input must give the same errorContenidoDanado number: half the file, no bytes,
    // plain text, or the copy with four bytes overwritten 20 bytes before its end.
    const Caso casos[] = {
        {"cortado", bueno.left(bueno.size() / 2), CompresorFichero::errorContenidoDanado},
        {"vacio", QByteArray(), CompresorFichero::errorContenidoDanado},
        {"basura", QByteArray("esto no es un fichero comprimido"), CompresorFichero::errorContenidoDanado},
        {"alterado", QByteArray(bueno).replace(bueno.size() - 20, 4, "XXXX"), CompresorFichero::errorContenidoDanado},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const QString jzp = dir.filePath(QString::fromLatin1(caso.nombre) + QStringLiteral(".jzp"));
        escribe(jzp, caso.contenido);
        CompresorFichero e;
        e.origen(jzp);
        e.destino(destino);
        EXPECT_EQ(numeroDeError(e, true), caso.error);
        // Checked for every case: after a failed expansion the target still holds the text written
        // before the loop.
        EXPECT_EQ(lee(destino), QByteArray("version anterior"));
    }

    CompresorFichero falta;
    falta.origen(dir.filePath(QStringLiteral("no-existe.jzp")));
    falta.destino(destino);
    EXPECT_EQ(numeroDeError(falta, true), CompresorFichero::errorFicheroNoEncontrado);

    // A target that cannot be replaced (a folder stands there).
    QDir(dir.path()).mkdir(QStringLiteral("carpeta"));
    // A directory at the target path cannot be replaced by a file, which must give
    // errorPermisoDenegado and leave the directory in place.
    CompresorFichero bloqueado;
    bloqueado.origen(dir.filePath(QStringLiteral("bueno.jzp")));
    bloqueado.destino(dir.filePath(QStringLiteral("carpeta")));
    EXPECT_EQ(numeroDeError(bloqueado, true), CompresorFichero::errorPermisoDenegado);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("carpeta"))).isDir());
    // Counts files, hidden ones included, whose name contains "carpeta", such as a temporary
    // sibling of the target; there must be none.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("carpeta")).size(), 0)
        << "no temporary file is left behind";
    EXPECT_EQ(lee(destino), QByteArray("version anterior"));
}
