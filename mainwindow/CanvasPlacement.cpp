// The canvas's placement rules (see CanvasPlacement.h).
#include "mainwindow/CanvasPlacement.h"

#include <algorithm>

#include "core/SnmpWalk.h"

namespace lantrix {
namespace {

constexpr std::int32_t kPassoVertical = 1600;
constexpr std::int32_t kPassoHorizontal = 1700;
// The diagonal's start as the rule for starting over counts it (1000 above and 2500 left of the
// canvas, where the device picture of a control with folded arms lies just inside)...
constexpr std::int32_t kTopoInicial = -1000;
constexpr std::int32_t kEsquerdaInicial = -2500;
// ...and where the controls go: the first one at the canvas's top-left corner, so its arms
// (outputs rise up to 90 twips below its top, sensor captions start 30 twips from its left)
// lie inside the canvas too.
constexpr std::int32_t kDeslocamentoVertical = -kTopoInicial;
constexpr std::int32_t kDeslocamentoHorizontal = -kEsquerdaInicial;
constexpr double kMargemInferior = 2500;
constexpr double kMargemDireita = 5000;
constexpr std::int32_t kMaiorIndice = 32767;

PosicaoNoCanvas lugar(std::int32_t n) {
    return {kPassoVertical * n + kTopoInicial, kPassoHorizontal * n + kEsquerdaInicial};
}

// Whether two rectangles share any twip (touching edges do not).
bool seEncontram(const dravik::TwipRect& a, const dravik::TwipRect& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// The first pair of items of every arm: what a control not yet read shows once it is.
constexpr int kItensReservados = 2;

bool recomeca(std::int32_t n, double canvasWidth, double canvasHeight) {
    const PosicaoNoCanvas next = lugar(n);
    return canvasHeight - kMargemInferior < next.top || canvasWidth - kMargemDireita < next.left;
}

PosicaoNoCanvas noCanvas(const PosicaoNoCanvas& place) {
    return {place.top + kDeslocamentoVertical, place.left + kDeslocamentoHorizontal};
}

}  // namespace

std::int16_t menorIndiceLivre(const std::vector<std::int16_t>& indexes) {
    std::int32_t candidate = 1;
    for (const std::int16_t index : indexes) {
        if (index == 0) continue;
        if (index != candidate) break;
        ++candidate;
    }
    return candidate > kMaiorIndice ? std::int16_t{-1} : static_cast<std::int16_t>(candidate);
}

bool posicaoGuardadaConta(std::int32_t family, std::int32_t top, std::int32_t left) {
    if (family == hwHalcyr) return top != 0 || left != 0;
    return top > 0 || left > 0;
}

PosicaoNoCanvas proximaPosicaoAutomatica(std::int16_t& n, double canvasWidth, double canvasHeight) {
    if (recomeca(n, canvasWidth, canvasHeight)) n = 0;
    const PosicaoNoCanvas place = noCanvas(lugar(n));
    ++n;
    return place;
}

dravik::TwipRect areaOcupada(bool stretchedArms, std::int16_t sensors, std::int16_t inputs, std::int16_t outputs) {
    const auto reservados = [](std::int16_t count) { return std::max<int>(count, kItensReservados); };
    return dravik::shownArea(stretchedArms, reservados(sensors), reservados(inputs), reservados(outputs));
}

PosicaoNoCanvas primeiraPosicaoLivre(std::int16_t& n, double canvasWidth, double canvasHeight,
                                     const dravik::TwipRect& area, const std::vector<dravik::TwipRect>& taken) {
    // The places of one run down the diagonal (the first is always one, however small the canvas).
    for (std::int32_t k = 0; k < kMaiorIndice && (k == 0 || !recomeca(k, canvasWidth, canvasHeight)); ++k) {
        const PosicaoNoCanvas place = noCanvas(lugar(k));
        const dravik::TwipRect here{place.left + area.left, place.top + area.top, area.width, area.height};
        if (std::none_of(taken.begin(), taken.end(), [&](const dravik::TwipRect& other) { return seEncontram(here, other); })) {
            n = static_cast<std::int16_t>(k + 1);
            return place;
        }
    }
    return proximaPosicaoAutomatica(n, canvasWidth, canvasHeight);
}

}  // namespace lantrix
