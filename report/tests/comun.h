#pragma once
// What the report tests share: a report on the system's printer (a missing
// printer fails the test when the test services are up, skips it otherwise),
// reading PDF files back with poppler's tools (text layer and pages
// rasterised), and sampling rectangles of a rendered page.

#include <rolvex/rolvex.h>

#include <plataforma/interaccion.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <QPrinterInfo>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace prueba {

inline bool serviciosActivos()
{
    return qEnvironmentVariable("VOX9_SERVICIOS") == QLatin1String("1");
}

// A report on the default printer, or null after failing or skipping the test.
#define INFORME_O_SALE(r)                                                                     \
    if (QPrinterInfo::defaultPrinterName().isEmpty()) {                                        \
        if (prueba::serviciosActivos())                                                        \
            FAIL() << "no hay impresora predeterminada con VOX9_SERVICIOS=1";                   \
        GTEST_SKIP() << "sin impresora predeterminada (arranque scripts/servicios.sh)";        \
    }                                                                                          \
    auto r = std::make_unique<rolvex::dIdoriv>()

inline float alturaSeccion(const rolvex::dIdoriv& r, rolvex::aTipoSeccion s)
{
    const rolvex::cObjetos* c = r.objetos(s);
    return c ? c->altura() : 0.0f;
}

// Offset of the body on page p, from the top of the usable area.
inline float desplazamientoCuerpo(const rolvex::dIdoriv& r, int p)
{
    return (p == 1 ? alturaSeccion(r, rolvex::asecCabezaInforme) : 0.0f) +
           alturaSeccion(r, rolvex::aSecCabezaPagina);
}

// Bottom limit of the body on page p (by default the body's current page).
inline float limiteCuerpo(const rolvex::dIdoriv& r, int p = 0)
{
    if (p == 0)
        p = r.objetos(rolvex::aSecReport)->pagina();
    return r.altoUtil() - alturaSeccion(r, rolvex::aSecPiePagina) - desplazamientoCuerpo(r, p);
}

inline QString ejecuta(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int paginasPdf(const QString& fichero)
{
    for (const QString& l : ejecuta(QStringLiteral("pdfinfo"), {fichero}).split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Pages:")))
            return l.mid(6).trimmed().toInt();
    return -1;
}

inline QString tamanoPdf(const QString& fichero)
{
    for (const QString& l : ejecuta(QStringLiteral("pdfinfo"), {fichero}).split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Page size:")))
            return l.mid(10).trimmed();
    return QString();
}

// Text of each page, in order.
inline QStringList textosPdf(const QString& fichero)
{
    QStringList paginas = ejecuta(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fichero,
                                                                 QStringLiteral("-")})
                              .split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

struct Palabra {
    QString texto;
    int pagina = 0;  // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points from the page's top-left corner
    // The word's box in twips, as the rectangles given to `muestra`.
    QRectF twips() const { return QRectF(xMin * 20, yMin * 20, (xMax - xMin) * 20, (yMax - yMin) * 20); }
};

// Words of the text layer with their pages and boxes (pdftotext -bbox).
inline QList<Palabra> palabrasPdf(const QString& fichero)
{
    QList<Palabra> ps;
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"(-?[\\d.]+)\" yMin=\"(-?[\\d.]+)\" xMax=\"(-?[\\d.]+)\" "
        "yMax=\"(-?[\\d.]+)\">([^<]*)</word>"));
    const QString html = ejecuta(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), fichero,
                                                              QStringLiteral("-")});
    int pagina = 0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.hasCaptured(5)) {
            ++pagina;
            continue;
        }
        ps << Palabra{m.captured(5), pagina, m.captured(1).toDouble(), m.captured(2).toDouble(),
                      m.captured(3).toDouble(), m.captured(4).toDouble()};
    }
    return ps;
}

// Page n (from 1) of a PDF rasterised by poppler at `ppp` dots per inch;
// a null image when it could not be done.
inline QImage rasterizaPagina(const QString& fichero, int n, int ppp = 100)
{
    QTemporaryDir dir;
    const QString prefijo = dir.filePath(QStringLiteral("pagina"));
    ejecuta(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(ppp), QStringLiteral("-f"), QString::number(n),
             QStringLiteral("-l"), QString::number(n), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), fichero, prefijo});
    return QImage(prefijo + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// What a rectangle of a rendered page holds. Regions, not whole images, are
// compared, so fonts and anti-aliasing do not make a test brittle.
struct Muestra {
    int pixeles = 0;  // inside the image
    int fuera = 0;    // of the rectangle, outside the image (off the paper)
    int oscuros = 0;  // grey level below 128: text, rules
    QColor frecuente;  // the most frequent colour: the background
};

// Samples a rectangle given in twips from the paper's top-left corner of an
// image rendered at `ppp` dots per inch.
inline Muestra muestra(const QImage& img, const QRectF& twips, int ppp = 100)
{
    Muestra m;
    const double k = ppp / 1440.0;
    const int x0 = int(std::floor(twips.left() * k)), x1 = int(std::ceil(twips.right() * k));
    const int y0 = int(std::floor(twips.top() * k)), y1 = int(std::ceil(twips.bottom() * k));
    QHash<QRgb, int> cuenta;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) {
                ++m.fuera;
                continue;
            }
            const QRgb c = img.pixel(x, y);
            ++m.pixeles;
            m.oscuros += qGray(c) < 128;
            ++cuenta[c];
        }
    int mas = 0;
    for (auto it = cuenta.cbegin(); it != cuenta.cend(); ++it)
        if (it.value() > mas) {
            mas = it.value();
            m.frecuente = QColor(it.key());
        }
    return m;
}

// Two colours alike within `tolerancia` on each channel.
inline bool parecido(const QColor& a, const QColor& b, int tolerancia = 6)
{
    return std::abs(a.red() - b.red()) <= tolerancia && std::abs(a.green() - b.green()) <= tolerancia &&
           std::abs(a.blue() - b.blue()) <= tolerancia;
}

// The CUPS PDF queue writes each job as a PDF file named after the job's title.
inline QString carpetaPdf()
{
    const QString c = qEnvironmentVariable("VOX9_CARPETA_PDF");
    return c.isEmpty() ? QDir::home().filePath(QStringLiteral("PDF")) : c;
}

// Waits up to 60 s for the queue's file of a job and for it to be complete.
inline QString esperaTrabajo(const QString& titulo)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        const QStringList f = QDir(carpetaPdf()).entryList({titulo + QStringLiteral("*.pdf")}, QDir::Files);
        if (!f.isEmpty()) {
            const QString ruta = QDir(carpetaPdf()).filePath(f.first());
            if (paginasPdf(ruta) > 0)
                return ruta;
        }
        QThread::msleep(200);
    }
    return QString();
}

inline QString tituloUnico(const char* que)
{
    return QStringLiteral("rolvex_%1_%2")
        .arg(QLatin1String(que), QUuid::createUuid().toString(QUuid::Id128).left(12));
}

}  // namespace prueba
