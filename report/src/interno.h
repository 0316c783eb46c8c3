#pragma once
// What the library's own files share and nobody else sees.

#include "lectura.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <cmath>
#include <cstdint>

class QPainter;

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

}  // namespace rolvex
