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
// A new device takes the first of these places that no control already on the canvas covers
// (one closer than a step of the diagonal in both directions: their pictures and names would
// overlap), so a device ticked in the search dialog never lands on one placed before it. When
// every place is covered, the pass's counter decides, as above.
#pragma once

#include <cstdint>
#include <vector>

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

// The first automatic place that none of the `taken` places (the controls on the canvas) covers;
// when all are covered, the counter's place (proximaPosicaoAutomatica). Advances `n` either way.
PosicaoNoCanvas primeiraPosicaoLivre(std::int16_t& n, double canvasWidth, double canvasHeight,
                                     const std::vector<PosicaoNoCanvas>& taken);

}  // namespace lantrix
