// Windows-1252 text. Every byte maps to one character and back; a text's
// Windows-1252 form is stable; lines written and read back are the same
// lines; any file reads as lines without a break inside them.
// Byte 0 even: the rest as bytes; odd: the rest as UTF-16 text.

#include "comun.h"

#include <plataforma/texto1252.h>

#include <QFile>
#include <QRegularExpression>

using namespace plataforma;

namespace {

bool sinSaltos(const QStringList& lineas)
{
    for (const QString& l : lineas)
        if (l.contains(QLatin1Char('\r')) || l.contains(QLatin1Char('\n')))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n == 0)
        return 0;
    const QByteArray b = fuzz::bytes(d + 1, n - 1);
    const QString ruta = fuzz::carpeta() + QStringLiteral("/texto.txt");

    if (d[0] % 2 == 0) {
        const QString s = desdeWindows1252(b);
        fuzz::exige(s.size() == b.size(), "un byte no da un carácter");
        fuzz::exige(aWindows1252(s) == b, "bytes que no vuelven de Windows-1252", fuzz::volcado(s));

        // Any file: lines without breaks, and the same lines once rewritten.
        QFile f(ruta);
        fuzz::exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "no se puede escribir");
        f.write(b);
        f.close();
        QStringList lineas, otra;
        fuzz::exige(leeLineas1252(ruta, lineas), "no se puede leer");
        fuzz::exige(sinSaltos(lineas), "una línea leída contiene un salto");
        fuzz::exige(escribeLineas1252(ruta, lineas), "no se puede reescribir");
        fuzz::exige(leeLineas1252(ruta, otra) && otra == lineas, "las líneas cambian al reescribirlas");
        return 0;
    }

    const QString s(reinterpret_cast<const QChar*>(b.constData()), b.size() / 2);
    const QByteArray w = aWindows1252(s);
    fuzz::exige(aWindows1252(desdeWindows1252(w)) == w, "Windows-1252 no es estable", fuzz::volcado(s));
    for (QChar c : s) {
        const int codigo = codigo1252(c);
        fuzz::exige(codigo >= 0 && codigo <= 255, "código fuera de 0..255", fuzz::volcado(QString(c)));
        if (codigo != '?' || c == QLatin1Char('?'))
            fuzz::exige(caracter1252(codigo) == c, "carácter que no vuelve de su código", fuzz::volcado(QString(c)));
    }
    // Lines of the text's characters (without breaks) come back from a file.
    const QStringList lineas = desdeWindows1252(w).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    QStringList leidas;
    fuzz::exige(escribeLineas1252(ruta, lineas), "no se puede escribir");
    fuzz::exige(leeLineas1252(ruta, leidas) && leidas == lineas, "las líneas escritas no vuelven",
                fuzz::volcado(lineas.join(QLatin1Char('|'))));
    return 0;
}
