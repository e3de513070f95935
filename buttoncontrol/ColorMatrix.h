// The colour matrix: the short table of shaded colours from which the themed looks paint their
// gradient bands, one colour per line of a band.
//
// A fill makes the table of one of twelve kinds from a single base colour: kinds 0 to 10 add a
// fixed list of per-channel offsets (kinds 0, 1 and 7 have a list per colour theme), kind 11 is
// a 128-step ramp towards dark or light chosen by GradientType. Every channel is clamped to
// 0..255 on its own. The body drawing of the button (Bodies*.cpp) fills the matrix through the
// control's mColor_MatrixInit and reads entries by index. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plexor {

using ColorMatrix = std::vector<std::int32_t>;

// Colour themes (ecAppearanceThemesDefault), as m_ThemeIndex holds them.
enum ThemeIndex : std::int32_t {
    kThemeBlue = 0,
    kThemeOlive = 1,
    kThemeSilver = 2,
    kThemeRoyal = 3,
    kThemeStandard3D = 4,
    kThemeBlack = 5,
};

// What a fill reads of the button besides its two arguments.
struct MatrixConditions {
    std::int32_t themeIndex = kThemeBlue;
    // m_MouseDown or ToggleValue: kind 0 takes the pressed variant of the silver and royal themes.
    bool pressed = false;
    std::int32_t gradientType = 0;  // ecGradientType, for kind 11
};

constexpr std::int32_t kLastMatrixKind = 11;

// The number of entries of a kind; 0 for a kind outside 0..11.
std::size_t colorMatrixLength(std::int32_t kind);

// Replaces `matrix` by the entries of `kind` made from `colour` (0x00BBGGRR). A kind outside
// 0..11 leaves the matrix as it is and answers false. A theme without a list (kinds 0 and 1)
// and a GradientType outside 0..3 (kind 11) leave every entry 0 (black).
bool fillColorMatrix(ColorMatrix& matrix, std::int32_t colour, std::int32_t kind, const MatrixConditions& conditions);

}  // namespace plexor
