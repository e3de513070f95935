// Where the device canvas puts a new device control: the index it takes in the control array
// iDevice, and its place on the canvas. The canvas (frmMainCanvas.cpp) calls these with what it
// reads of its controls; they touch no control themselves.
//
// Index: the lowest number from 1 up that no control holds (1, 2, 4 give 3; none gives 1).
//
// Place: a device's stored position (twips, relative to the canvas) counts when it was ever
// set: for Halcyr devices when its top or left is not 0, for Tarvos and Vessik devices when its
// top or left is above 0. Devices without one are placed automatically down a diagonal, 1600
// twips lower and 1700 further right each, starting over at the top when the next place would
// leave too little of the canvas below (2500) or to the right (5000), counted from a diagonal
// that starts at -1000, -2500. The controls themselves go 1000 lower and 2500 further right than
// that count, so the first one lies at the canvas's top-left corner with all of its arms inside
// the canvas (from -1000, -2500 its sensor arm and outputs would lie off the canvas):
//
//   | n | top  | left |     on a canvas of 7665 x 6945 twips the fifth device (n = 4,
//   |---|------|------|     5400 - 1000 > 6945 - 2500) starts over at n = 0
//   | 0 |    0 |    0 |
//   | 1 | 1600 | 1700 |
//   | 2 | 3200 | 3400 |
//   | 3 | 4800 | 5100 |
//
// A new device takes the first of these places where what its control shows meets nothing that
// another control on the canvas shows, so a device ticked in the search dialog never lands on
// one placed before it. What a control shows is its picture and name, and with its arms
// stretched its items and arm lines (dravik::shownArea); a control not yet read shows no items,
// so every control with stretched arms counts with at least the first pair of items of each arm,
// which is what it shows once it is read. When every place meets another control, the pass's
// counter decides, as above.
#pragma once

#include <cstdint>
#include <vector>

#include "devicecontrol/ArmLayout.h"

namespace lantrix {

// The lowest free index for the control array's `indexes` (ascending; the template 0 is
// skipped); -1 when every index up to 32767 is taken.
std::int16_t menorIndiceLivre(const std::vector<std::int16_t>& indexes);

// Whether the stored position of a device of `family` counts.
bool posicaoGuardadaConta(std::int32_t family, std::int32_t top, std::int32_t left);

struct PosicaoNoCanvas {
    std::int32_t top = 0;
    std::int32_t left = 0;
    friend bool operator==(const PosicaoNoCanvas&, const PosicaoNoCanvas&) = default;
};

// The automatic place for the counter `n` of the pass (shared by all families); advances `n`.
PosicaoNoCanvas proximaPosicaoAutomatica(std::int16_t& n, double canvasWidth, double canvasHeight);

// What a control with these arms and item counts takes of the canvas, in twips from its
// top-left corner (at least the first pair of items of each arm while its arms are stretched).
dravik::TwipRect areaOcupada(bool stretchedArms, std::int16_t sensors, std::int16_t inputs, std::int16_t outputs);

// The first automatic place where a control taking `area` (areaOcupada) meets none of the
// `taken` rectangles (those of the controls on the canvas, in canvas twips); when it meets one
// at every place, the counter's place (proximaPosicaoAutomatica). Advances `n` either way.
PosicaoNoCanvas primeiraPosicaoLivre(std::int16_t& n, double canvasWidth, double canvasHeight,
                                     const dravik::TwipRect& area, const std::vector<dravik::TwipRect>& taken);

}  // namespace lantrix
