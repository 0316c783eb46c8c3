#pragma once
// The windows are laid out in twips (1/1440 inch), as their positions and
// sizes were always given; Qt places widgets in device-independent pixels,
// 96 to the inch, so 15 twips make one pixel whatever the screen's scaling.

namespace comun {

inline constexpr int twipsPorPixel = 15;

// Twips to pixels, rounded to the nearest pixel (halves away from zero).
constexpr int px(int twips)
{
    return twips >= 0 ? (twips + twipsPorPixel / 2) / twipsPorPixel
                      : -((-twips + twipsPorPixel / 2) / twipsPorPixel);
}

// Pixels to twips: exact.
constexpr int twips(int pixeles) { return pixeles * twipsPorPixel; }

static_assert(px(15) == 1 && px(2250) == 150 && px(7) == 0 && px(8) == 1 && px(-8) == -1);

}  // namespace comun
