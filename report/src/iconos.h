#pragma once
// The images of the preview's toolbar and of the about box, drawn in code so
// that the library carries no image files. One style for all: dark blue-grey
// strokes on a transparent ground, one accent colour.

#include <QIcon>
#include <QPixmap>

namespace rolvex::interno {

enum class Imagen {
    ZoomMas,
    ZoomMenos,
    Zoom100,
    PrimeraPagina,
    PaginaAtras,
    PaginaDelante,
    UltimaPagina,
    AcercaDe,
    Imprimir,
};

// An icon with its normal and disabled looks, ancho x alto logical pixels.
QIcon icono(Imagen que, int ancho, int alto);
// The library's logo (a sheet with a magnifier), lado x lado pixels.
QPixmap logo(int lado);

}  // namespace rolvex::interno
