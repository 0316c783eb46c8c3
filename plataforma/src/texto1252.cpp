/*
 * Converts between QString and Windows-1252 bytes, using a table for the 0x80..0x9F range and
 * mapping every other byte to the code point of the same number, and reads and writes text files
 * in that encoding with CRLF line ends. Decoding any byte sequence and encoding it again gives the
 * same bytes back.
 */
#include "plataforma/texto1252.h"

#include <QFile>
#include <QSaveFile>

namespace plataforma {

namespace {

// Characters of bytes 0x80..0x9F; the undefined ones keep their own number.
constexpr char16_t kAlto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

QChar caracter1252(int codigo)
{
    // Only the low byte counts, so 0x141 reads as 0x41.
    codigo &= 0xFF;
    if (codigo >= 0x80 && codigo <= 0x9F)
        return QChar(kAlto[codigo - 0x80]);
    return QChar(static_cast<char16_t>(codigo));
}

int codigo1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kAlto[i] == u)
            return 0x80 + i;
    return '?';
}

QByteArray aWindows1252(const QString& texto)
{
    QByteArray b;
    b.reserve(texto.size());
    for (QChar c : texto)
        b.append(static_cast<char>(codigo1252(c)));
    return b;
}

QString desdeWindows1252(const QByteArray& bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes)
        s.append(caracter1252(static_cast<unsigned char>(c)));
    return s;
}

bool leeLineas1252(const QString& ruta, QStringList& lineas)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString texto = desdeWindows1252(f.readAll());
    // The list is cleared only after the file opens, so on failure it keeps its contents.
    lineas.clear();
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // CR, LF and CRLF all end a line, and a final terminator adds no empty line: "a\r\nb\n\nc"
        // gives "a", "b", "", "c".
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lineas.append(texto.mid(inicio, i - inicio));
            if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'))
                ++i;
            inicio = i + 1;
        }
    }
    if (inicio < texto.size())
        lineas.append(texto.mid(inicio));
    return true;
}

bool escribeLineas1252(const QString& ruta, const QStringList& lineas)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failure
    // leaves the old file as it was.
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString& linea : lineas) {
        QByteArray b = aWindows1252(linea);
        // Every line, the last one included, is written with CRLF.
        b.append("\r\n", 2);
        if (f.write(b) != b.size()) {
            f.cancelWriting();
            return false;
        }
    }
    return f.commit();
}

}  // namespace plataforma
