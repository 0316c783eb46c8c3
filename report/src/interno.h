#pragma once
// What the library's own files share and nobody else sees.

#include "lectura.h"

#include <rolvex/cObjeto.h>

#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

class QPainter;

namespace rolvex {
// The library's log: warnings (what goes wrong without a message to the
// user: a picture that cannot be read, a failed registration) are on by
// default; QT_LOGGING_RULES="vox9.informe=true" adds what the user was told
// (info) and the traces of print jobs (debug).
Q_DECLARE_LOGGING_CATEGORY(lcInforme)
}  // namespace rolvex

namespace rolvex::interno {

// A screen pixel in twips: border widths are given in screen pixels.
inline constexpr double twipsPorPixelPantalla = 15.0;

QString tituloMensajes();  // "Rolvex v" + version
QString rutaLibreria();    // absolute path of the library file in use
[[noreturn]] void desbordamiento();

// Tag of a measure: it stays valid while the tab width it expanded is the same.
inline uint64_t generacion(int16_t anchoTabulacion)
{
    return uint64_t(uint16_t(anchoTabulacion)) + 1;
}

// Whole number, half to even (the classic integer conversion).
inline int16_t redondea16(float v)
{
    const double r = std::nearbyint(double(v));
    if (r < -32768.0 || r > 32767.0)
        desbordamiento();
    return int16_t(r);
}

}  // namespace rolvex::interno

namespace rolvex {

// The kinds of print object, named after the classic `tipo` texts: "" a text
// box, "V" a variable text box ("%p" and "%P" replaced when drawn), "G" a
// picture. A text the library never sets counts as a text box, as it is drawn.
enum class TipoObjeto { Texto, Variable, Grafico };

inline TipoObjeto tipoObjeto(const cObjeto& o)
{
    const QString& t = o.tipo();
    if (t.size() == 1 && t[0] == QLatin1Char('V'))
        return TipoObjeto::Variable;
    if (t.size() == 1 && t[0] == QLatin1Char('G'))
        return TipoObjeto::Grafico;
    return TipoObjeto::Texto;
}

inline QString textoTipo(TipoObjeto t)
{
    switch (t) {
    case TipoObjeto::Variable:
        return QStringLiteral("V");
    case TipoObjeto::Grafico:
        return QStringLiteral("G");
    case TipoObjeto::Texto:
        break;
    }
    return QString();
}

// A surface being drawn on. The painter's coordinates are twips of the
// printable area at zoom 1: the transform set up by the caller of
// dibujaObjeto applies the device's resolution and the zoom.
struct Superficie {
    QPainter* pintor = nullptr;
    // Paper (printer or PDF file): borders keep their look on paper, and
    // the measures made to draw a page are not kept on the boxes.
    bool papel = false;
    // A vector device (PDF, printer), which cannot combine colours with a
    // mask pen: backgrounds are painted before the text instead of after it.
    bool vectorial = false;
    double pixelesPorTwip = 1.0;  // device pixels per twip, zoom included
    QHash<QString, QImage> imagenes;  // pictures loaded once per job
};

// Everything drawing a page reads besides the document: where it is drawn,
// which page and at what zoom. Drawing is const on the report; two drawings
// with their own contexts never see each other's page or zoom.
struct ContextoDibujo {
    Superficie& superficie;
    int16_t pagina = 0;   // the page drawn, written for "%p"
    int16_t paginas = 0;  // the report's page count, written for "%P"
    float zoom = 1.0f;
    // The body objects of the page in the order they were added, when the
    // job sorted them by page once; null: drawing picks them from the body.
    const std::vector<const cObjeto*>* cuerpoPagina = nullptr;
};

}  // namespace rolvex
