#pragma once
// What the library reads from its callers' text: lengths ("25mm", "2,5 mm",
// twips) and page intervals ("2-3,5"). Qt Core only, so that tools which
// read the same text need nothing else of the library.

#include <plataforma/variant.h>

#include <QString>

#include <cstdint>
#include <vector>

namespace rolvex::interno {

inline constexpr double twipsPorMm = 1440.0 / 25.4;

// Twips from a number of twips or from a text ending in "mm"; error 13 for
// a value that reads as no number.
float twipsDeLongitud(const plataforma::Variant& v);

// The pages of `intervalo` ("" all; "2-3,5") among pages 1..total, in the
// order given, nCopias times over. Parts that read as no page are skipped.
std::vector<int16_t> paginasDeIntervalo(const QString& intervalo, int total, int16_t nCopias);

}  // namespace rolvex::interno
