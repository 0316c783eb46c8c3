#pragma once
// Enumerations and small value types shared by the report classes.

#include <rolvex/rolvex_export.h>

#include <cstdint>

#include <QColor>

namespace rolvex {

// The section that receives new objects (`dIdoriv::seccion`).
enum aTipoSeccion : int32_t {
    aSecReport = 1,         // report body (paged)
    aSecCabezaPagina = 2,   // page header, printed on every page
    aSecPiePagina = 3,      // page footer, printed on every page
    aSecBuffer = 4,         // group buffer (nuevoGrupo / finGrupo)
    asecCabezaInforme = 5,  // report header, page 1 only
    asecPieInforme = 6,     // report footer, after the last body line
};

// Horizontal justification of a text box.
enum aJusH : int32_t {
    aJusHIzq = 0,
    aJusHDrch = 1,
    aJusHCentro = 2,
};

// Colours are the classic 32-bit RGB value: red in the low byte, then green,
// then blue (&HBBGGRR), so that 0 is black and &HFFFFFF is white.
using Color = uint32_t;
inline constexpr Color colorBlanco = 0xFFFFFF;

constexpr Color rgb(int r, int g, int b) noexcept
{
    return Color(r & 0xFF) | (Color(g & 0xFF) << 8) | (Color(b & 0xFF) << 16);
}
inline QColor aQColor(Color c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Objects of the library alive in the process: every dIdoriv, cObjetos,
// cObjeto and RolvexPreview holds one of these, so that DllCanUnloadNow can
// tell whether the library is still in use. Copies count as objects of
// their own; assignment leaves the count alone. One thread only.
class ROLVEX_EXPORT ContadorVivos {
public:
    ContadorVivos() noexcept { ++cuenta_; }
    ContadorVivos(const ContadorVivos&) noexcept { ++cuenta_; }
    ContadorVivos& operator=(const ContadorVivos&) noexcept { return *this; }
    ~ContadorVivos() { --cuenta_; }
    static long vivos() noexcept { return cuenta_; }

private:
    static long cuenta_;
};

}  // namespace rolvex
