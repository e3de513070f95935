// The colour matrix's kinds and its fill (see ColorMatrix.h).
#include "buttoncontrol/ColorMatrix.h"

#include <span>

#include "buttoncontrol/ColorArithmetic.h"

namespace plexor {
namespace {

// One entry's offsets from the base colour: red, green, blue.
struct Offset {
    // Signed, because a list can both lighten and darken. An offset is added to the base channel
    // unscaled, so {0, 0, 0} reproduces the base colour.
    std::int16_t red, green, blue;
};

// The offset lists, one triple per entry in entry order.
// Kind 0, theme 0
constexpr Offset kKind0Blue[] = {
    {0, 0, 0}, {-1, -1, -1}, {-3, -3, -4}, {-5, -5, -6}, {-7, -7, -9}, {-9, -9, -13}, {-10, -10, -14},
    {-11, -11, -15}, {-12, -12, -16}, {-12, -12, -17}, {-13, -13, -18}, {-14, -14, -18}, {-14, -14, -19},
    {-15, -15, -20}, {-15, -15, -21}, {-15, -15, -20}, {-15, -15, -21}, {-19, -20, -25}, {-29, -32, -41},
    {-41, -47, -58}
};
// Kind 0, theme 1
constexpr Offset kKind0Olive[] = {
    {0, 0, 0}, {-1, 0, -4}, {-1, -2, -7}, {-3, -4, -10}, {-5, -6, -13}, {-4, -5, -14}, {-4, -6, -15},
    {-5, -8, -16}, {-6, -9, -17}, {-6, -9, -17}, {-6, -9, -18}, {-7, -10, -19}, {-8, -11, -19}, {-8, -11, -20},
    {-9, -12, -21}, {-9, -12, -22}, {-9, -12, -22}, {-12, -17, -27}, {-19, -30, -45}, {-28, -46, -71}
};
// Kind 0, theme 2, released variant
constexpr Offset kKind0SilverReleased[] = {
    {0, 0, 0}, {0, 0, 0}, {-2, -2, -2}, {-2, -2, -2}, {-7, -3, -2}, {-9, -8, -2}, {-11, -10, -2},
    {-15, -14, -3}, {-22, -20, -10}, {-22, -20, -10}, {-28, -26, -15}, {-33, -32, -19}, {-38, -37, -24},
    {-41, -40, -24}, {-45, -41, -27}, {-41, -40, -25}, {-45, -46, -27}, {-50, -51, -32}, {-57, -58, -40},
    {-57, -58, -40}
};
// Kind 0, theme 2, pressed variant
constexpr Offset kKind0SilverPressed[] = {
    {0, 0, 0}, {-83, -84, -66}, {-76, -77, -58}, {-71, -72, -53}, {-67, -66, -50}, {-64, -63, -50},
    {-64, -63, -50}, {-59, -58, -45}, {-54, -52, -41}, {-48, -46, -36}, {-41, -40, -29}, {-37, -36, -26},
    {-26, -25, -16}, {-17, -16, -9}, {-10, -8, -2}, {-7, -3, -2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}
};
// Kind 0, theme 3, released variant
constexpr Offset kKind0RoyalReleased[] = {
    {0, 0, 0}, {36, 31, 19}, {30, 26, 19}, {40, 32, 18}, {38, 31, 17}, {35, 30, 16}, {31, 28, 14},
    {28, 26, 13}, {24, 22, 11}, {20, 19, 9}, {20, 19, 9}, {14, 13, 7}, {-5, -2, -1}, {-14, -9, -5},
    {-20, -15, -10}, {-26, -20, -14}, {-36, -28, -20}, {-42, -33, -25}, {-47, -38, -29}, {-69, -54, -31}
};
// Kind 0, theme 3, pressed variant
constexpr Offset kKind0RoyalPressed[] = {
    {0, 0, 0}, {-94, -76, -50}, {-47, -38, -29}, {-42, -33, -25}, {-36, -28, -20}, {-26, -20, -14},
    {-20, -15, -10}, {-14, -9, -5}, {-5, -2, -1}, {14, 13, 7}, {20, 13, 7}, {24, 19, 9}, {28, 22, 11},
    {31, 26, 13}, {35, 28, 14}, {38, 30, 16}, {40, 31, 17}, {40, 32, 18}, {40, 32, 18}, {40, 32, 18}
};
// Kind 1, theme 0
constexpr Offset kKind1Blue[] = {
    {41, 27, 0}, {40, 26, 8}, {36, 25, 8}, {34, 24, 8}, {33, 23, 8}, {31, 22, 8}, {29, 21, 8}, {27, 20, 7},
    {26, 19, 7}, {24, 18, 7}, {22, 17, 7}, {21, 16, 7}, {20, 16, 7}, {14, 10, 4}, {7, 5, 2}, {0, 0, 0},
    {-6, -5, -3}, {-13, -10, -5}, {-20, -15, -7}, {-26, -20, -10}, {-33, -25, -12}, {-40, -30, -14},
    {-46, -35, -17}, {-53, -40, -19}, {-123, -112, -89}
};
// Kind 1, theme 1
constexpr Offset kKind1Olive[] = {
    {45, 33, 61}, {42, 31, 56}, {38, 28, 51}, {35, 26, 46}, {31, 23, 41}, {28, 21, 36}, {24, 18, 31},
    {21, 16, 26}, {17, 13, 21}, {14, 11, 16}, {10, 8, 10}, {7, 6, 7}, {7, 6, 7}, {14, 4, 4}, {2, 2, 2},
    {0, 0, 0}, {-2, -2, -2}, {-4, -4, -4}, {-6, -6, -6}, {-8, -8, -8}, {-10, -10, -10}, {-12, -12, -12},
    {-14, -14, -14}, {-16, -16, -16}, {-103, -86, -73}
};
// Kind 1, theme 2
constexpr Offset kKind1Silver[] = {
    {38, 39, 29}, {37, 37, 28}, {35, 35, 27}, {33, 34, 25}, {32, 32, 24}, {30, 30, 23}, {28, 29, 21},
    {26, 27, 20}, {25, 25, 19}, {23, 24, 17}, {21, 22, 16}, {20, 21, 15}, {20, 21, 15}, {13, 14, 10},
    {7, 7, 5}, {0, 0, 0}, {-6, -6, -5}, {-13, -13, -10}, {-19, -20, -15}, {-26, -27, -20}, {-32, -33, -25},
    {-39, -40, -30}, {-45, -47, -35}, {-52, -54, -40}, {-81, -81, -73}
};
// Kind 1, theme 3
constexpr Offset kKind1Royal[] = {
    {15, 17, 13}, {15, 16, 13}, {14, 16, 12}, {14, 15, 12}, {13, 15, 11}, {13, 14, 11}, {12, 13, 11},
    {12, 13, 10}, {11, 12, 10}, {11, 12, 9}, {10, 11, 9}, {10, 11, 9}, {10, 10, 9}, {9, 10, 8}, {8, 9, 7},
    {7, 8, 6}, {6, 7, 6}, {5, 6, 5}, {5, 5, 4}, {4, 4, 3}, {3, 3, 3}, {2, 2, 2}, {1, 1, 1}, {0, 0, 0},
    {3, 4, 3}
};
// Kind 2
constexpr Offset kKind2[] = {
    {0, 0, 0}, {0, -2, -3}, {0, -4, -5}, {0, -6, -8}, {0, -8, -11}, {0, -10, -14}, {0, -12, -16},
    {0, -14, -19}, {0, -16, -22}, {0, -18, -24}, {0, -20, -26}, {0, -21, -28}, {0, -23, -31}, {0, -26, -35},
    {0, -28, -38}, {0, -31, -41}, {0, -33, -45}, {0, -35, -48}, {0, -38, -51}, {0, -40, -55}
};
// Kind 3
constexpr Offset kKind3[] = {
    {8, 9, 8}, {11, 11, 10}, {11, 12, 11}, {12, 13, 12}, {13, 13, 13}, {14, 13, 13}, {13, 13, 13}, {4, 4, 4},
    {0, 0, 0}, {5, 3, 3}, {5, 4, 4}, {7, 6, 6}, {9, 7, 7}, {9, 8, 8}, {11, 10, 10}, {14, 12, 12}, {15, 14, 14},
    {18, 16, 16}
};
// Kind 4
constexpr Offset kKind4[] = {
    {0, 39, 125}, {0, 37, 119}, {0, 35, 114}, {0, 33, 108}, {0, 31, 103}, {0, 29, 97}, {0, 27, 92},
    {0, 25, 86}, {0, 23, 81}, {0, 21, 75}, {0, 19, 70}, {0, 17, 64}, {0, 0, 0}, {0, 0, 3}, {0, 1, 6},
    {0, 2, 9}, {0, 3, 12}, {0, 4, 15}, {0, 5, 18}, {0, 5, 21}, {0, 6, 24}, {0, 7, 27}, {0, 8, 31}, {0, 9, 34},
    {0, 10, 37}, {0, 10, 40}, {0, 11, 43}, {0, 12, 46}, {0, 13, 49}, {0, 14, 52}, {0, 15, 55}
};
// Kind 5
constexpr Offset kKind5[] = {
    {0, 46, 107}, {0, 43, 101}, {0, 40, 96}, {0, 37, 90}, {0, 35, 85}, {0, 32, 79}, {0, 29, 74}, {0, 27, 69},
    {0, 24, 63}, {0, 21, 58}, {0, 19, 52}, {0, 16, 47}, {0, 0, 0}, {-1, 3, 3}, {-1, 6, 6}, {-1, 9, 9},
    {-1, 12, 13}, {-1, 15, 16}, {-1, 18, 19}, {-1, 21, 23}, {-1, 24, 26}, {-1, 27, 29}, {-1, 30, 33},
    {-1, 33, 36}, {-1, 36, 39}, {-1, 39, 43}, {-1, 42, 46}, {-1, 45, 49}, {-1, 48, 53}, {-1, 51, 56},
    {-1, 54, 59}
};
// Kind 6
constexpr Offset kKind6[] = {
    {4, 49, 45}, {4, 47, 41}, {4, 46, 38}, {4, 44, 34}, {4, 43, 31}, {4, 41, 27}, {4, 40, 24}, {4, 38, 20},
    {4, 37, 17}, {4, 35, 13}, {4, 34, 10}, {4, 32, 6}, {0, 0, 0}, {0, 3, 2}, {0, 7, 4}, {0, 11, 6}, {0, 15, 9},
    {1, 19, 11}, {1, 23, 13}, {1, 27, 15}, {1, 31, 18}, {1, 35, 20}, {2, 39, 22}, {2, 43, 24}, {2, 47, 27},
    {2, 51, 29}, {2, 55, 31}, {3, 59, 33}, {3, 63, 36}, {3, 67, 38}, {3, 71, 40}
};
// Kind 7, theme 1 or 5
constexpr Offset kKind7OliveBlack[] = {
    {49, 45, 40}, {46, 43, 38}, {44, 41, 36}, {42, 39, 34}, {40, 37, 32}, {37, 35, 30}, {35, 33, 28},
    {33, 31, 27}, {31, 29, 25}, {28, 27, 23}, {26, 25, 21}, {24, 23, 19}, {0, 0, 0}, {1, 1, 0}, {2, 2, 1},
    {3, 3, 2}, {4, 4, 3}, {5, 5, 4}, {6, 6, 5}, {8, 7, 6}, {9, 8, 7}, {10, 9, 8}, {11, 11, 9}, {12, 12, 10},
    {13, 13, 11}, {15, 14, 12}, {16, 15, 13}, {17, 16, 14}, {18, 17, 15}, {19, 18, 16}, {20, 19, 17}
};
// Kind 7, theme 2
constexpr Offset kKind7Silver[] = {
    {38, 39, 41}, {36, 37, 39}, {34, 35, 37}, {32, 33, 35}, {30, 32, 33}, {28, 30, 31}, {26, 28, 29},
    {25, 26, 27}, {23, 25, 25}, {21, 23, 23}, {19, 21, 21}, {17, 19, 19}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1},
    {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {5, 6, 6}, {6, 7, 7}, {7, 8, 8}, {8, 9, 9}, {9, 10, 10},
    {10, 11, 11}, {10, 12, 12}, {11, 13, 13}, {12, 14, 14}, {13, 15, 15}, {14, 16, 16}, {15, 17, 17}
};
// Kind 7, any other theme
constexpr Offset kKind7Other[] = {
    {54, 30, 0}, {51, 28, 0}, {48, 26, 0}, {45, 25, 0}, {43, 23, 0}, {40, 22, 0}, {37, 20, 0}, {34, 18, 0},
    {32, 17, 0}, {29, 15, 0}, {26, 14, 0}, {23, 12, 0}, {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 2, 0},
    {5, 2, 0}, {6, 3, 0}, {7, 4, 0}, {8, 4, 0}, {9, 5, 0}, {11, 5, 0}, {12, 6, 0}, {13, 6, 0}, {14, 7, 0},
    {15, 8, 0}, {16, 8, 0}, {17, 9, 0}, {18, 9, 0}, {19, 10, 0}
};
// Kind 8
constexpr Offset kKind8[] = {
    {21, 21, 21}, {21, 21, 21}, {20, 20, 20}, {19, 19, 19}, {18, 18, 18}, {16, 16, 16}, {15, 15, 15},
    {14, 14, 14}, {0, 0, 0}, {-2, -2, -2}, {-3, -3, -3}, {-5, -5, -5}, {-7, -7, -7}, {-9, -9, -9},
    {-11, -11, -11}, {-12, -12, -12}, {-14, -14, -14}
};
// Kind 9
constexpr Offset kKind9[] = {
    {44, 16, 0}, {42, 16, 0}, {40, 15, 0}, {38, 14, -1}, {35, 13, -1}, {32, 12, -1}, {30, 11, -1},
    {27, 10, -1}, {0, 0, 0}, {-2, -1, -1}, {-5, -3, -2}, {-9, -4, -3}, {-12, -6, -4}, {-15, -8, -5},
    {-18, -10, -6}, {-21, -11, -7}, {-23, -13, -8}
};
// Kind 10
constexpr Offset kKind10[] = {
    {77, 35, 13}, {77, 35, 13}, {73, 33, 12}, {69, 31, 11}, {59, 27, 10}, {54, 24, 9}, {49, 22, 8},
    {44, 20, 7}, {0, 0, 0}, {-5, -3, -2}, {-12, -7, -4}, {-25, -15, -10}, {-32, -20, -13}, {-38, -24, -16},
    {-43, -27, -18}, {-48, -30, -20}
};

// Indexed by kind, with the 128 steps of the ramp last. For kinds 0 to 10 each number equals the
// length of that kind's lists, and the themed lists of one kind share a length. Change a list and
// its number together: a number too large leaves black entries at the end, and one too small cuts
// the list off.
constexpr std::size_t kLengths[] = {20, 25, 20, 18, 31, 31, 31, 31, 17, 17, 16, 128};

// The list of offsets of a kind for the button's state; empty when the kind has none (a theme
// without a list), or for the formula of kind 11.
std::span<const Offset> offsetsOf(std::int32_t kind, const MatrixConditions& c) {
    // The returned span points into the constant arrays above, so it stays valid after the call
    // and nothing is copied. Only kinds 0, 1 and 7 look at the theme, and only kind 0 looks at the
    // pressed state.
    switch (kind) {
        case 0:
            switch (c.themeIndex) {
                case kThemeBlue: return kKind0Blue;
                case kThemeOlive: return kKind0Olive;
                // One arm is written as a span and the other array converts to it, so the two
                // variants would not need equal lengths. Blue and olive above have a single list
                // for both states.
                case kThemeSilver: return c.pressed ? std::span<const Offset>(kKind0SilverPressed) : kKind0SilverReleased;
                case kThemeRoyal: return c.pressed ? std::span<const Offset>(kKind0RoyalPressed) : kKind0RoyalReleased;
                // The Standard3D and black themes end here, as does an index outside the
                // enumeration. The empty span makes fillColorMatrix leave its zeros in place.
                default: return {};
            }
        case 1:
            switch (c.themeIndex) {
                case kThemeBlue: return kKind1Blue;
                case kThemeOlive: return kKind1Olive;
                case kThemeSilver: return kKind1Silver;
                case kThemeRoyal: return kKind1Royal;
                // As for kind 0, only the first four themes have a list; the others get an empty
                // span and thus a table of zeros.
                default: return {};
            }
        case 2: return kKind2;
        case 3: return kKind3;
        case 4: return kKind4;
        case 5: return kKind5;
        case 6: return kKind6;
        case 7:
            // Olive and black share a list and silver has its own. Everything else, including an
            // unknown index, falls through to the last list, so kind 7 never comes back empty.
            if (c.themeIndex == kThemeOlive || c.themeIndex == kThemeBlack) return kKind7OliveBlack;
            if (c.themeIndex == kThemeSilver) return kKind7Silver;
            return kKind7Other;
        case 8: return kKind8;
        case 9: return kKind9;
        case 10: return kKind10;
        // fillColorMatrix handles kind 11 and rejects kinds out of range before it calls here, so
        // this branch only makes the function complete for other callers.
        default: return {};
    }
}

// Kind 11: entry i moves every channel by the same d towards dark or light.
void fillGradientRamp(ColorMatrix& matrix, std::int32_t colour, std::int32_t gradientType) {
    // Writes 128 entries by unchecked index, so the matrix must already have that length;
    // fillColorMatrix sizes it before the call.
    for (std::int32_t i = 0; i < 128; ++i) {
        std::int32_t d = 0;
        switch (gradientType) {
            // With a channel of 200, entry 0 is 200, entry 100 is 100 and entry 127 is 73. A
            // channel of 50 reaches 0 at entry 50 and stays there.
            case 0: d = -i; break;          // Color towards dark
            // The ramp of type 0 in reverse: entry 0 is moved by -127 and entry 127 is the base
            // colour itself.
            case 1: d = -(127 - i); break;  // Dark towards color
            // A channel of 200 reaches 255 at entry 55 and stays there for the remaining entries.
            case 2: d = i; break;           // Color towards light
            // The ramp of type 2 in reverse, from +127 at entry 0 down to the unchanged colour at
            // entry 127.
            case 3: d = 127 - i; break;     // Light towards color
            // Taken in the first round, before anything is written, so the zeros set by the caller
            // remain.
            default: return;                // every entry stays 0
        }
        // d lies between -127 and 127, so narrowing it to the 16-bit offset type loses nothing.
        const auto step = static_cast<std::int16_t>(d);
        // Clamping works per channel, so the proportions of a colour can change along the ramp:
        // (200, 50, 0) moved by -100 becomes (100, 0, 0).
        matrix[static_cast<std::size_t>(i)] = mColor_Offset(colour, step, step, step);
    }
}

}  // namespace

// The range check guards the index into kLengths; kLastMatrixKind has to stay the index of its
// last element.
std::size_t colorMatrixLength(std::int32_t kind) {
    if (kind < 0 || kind > kLastMatrixKind) return 0;
    return kLengths[kind];
}

// Sizes and zeroes the table, then overwrites the entries for which an offset or a ramp step
// exists. The result tells only whether the kind is valid, not whether a list was found.
bool fillColorMatrix(ColorMatrix& matrix, std::int32_t colour, std::int32_t kind, const MatrixConditions& conditions) {
    // Tested before the assignment, so that a rejected kind leaves the previous table intact.
    if (kind < 0 || kind > kLastMatrixKind) return false;
    // Replaces both length and content, so no colour of an earlier, longer kind survives and
    // entries not written below are 0.
    matrix.assign(colorMatrixLength(kind), 0);
    // The ramp is computed instead of looked up and reads only the gradient type; theme and
    // pressed state have no influence on it.
    if (kind == kLastMatrixKind) {
        fillGradientRamp(matrix, colour, conditions.gradientType);
        return true;
    }
    std::int32_t red = 0, green = 0, blue = 0;
    // The base colour is split once, and each entry starts again from these channels. The offsets
    // are therefore distances from the base, not from the entry before.
    mColor_Split(colour, red, green, blue);
    const std::span<const Offset> offsets = offsetsOf(kind, conditions);
    // Bounded by both lengths, so a list and its number in kLengths that disagree cannot cause a
    // write past the table. An empty list skips the loop.
    for (std::size_t i = 0; i < offsets.size() && i < matrix.size(); ++i) {
        // Fresh variables for each entry, because mColor_Make clamps its arguments in place and
        // would otherwise alter the base. With base (250, 230, 200), entry 0 of kind 5 adds (0,
        // 46, 107) to give (250, 276, 307), which is clamped to (250, 255, 255).
        std::int32_t r = red + offsets[i].red, g = green + offsets[i].green, b = blue + offsets[i].blue;
        matrix[i] = mColor_Make(r, g, b);
    }
    // Also true for a theme without a list, where the table has its proper length but holds only
    // zeros.
    return true;
}

}  // namespace plexor
