// The canvas's placement rules (see CanvasPlacement.h).
#include "mainwindow/CanvasPlacement.h"

#include <algorithm>
#include <cstdlib>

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

bool cobre(const PosicaoNoCanvas& a, const PosicaoNoCanvas& b) {
    return std::abs(a.top - b.top) < kPassoVertical && std::abs(a.left - b.left) < kPassoHorizontal;
}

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

PosicaoNoCanvas primeiraPosicaoLivre(std::int16_t& n, double canvasWidth, double canvasHeight,
                                     const std::vector<PosicaoNoCanvas>& taken) {
    // The places of one run down the diagonal (the first is always one, however small the canvas).
    for (std::int32_t k = 0; k < kMaiorIndice && (k == 0 || !recomeca(k, canvasWidth, canvasHeight)); ++k) {
        const PosicaoNoCanvas place = noCanvas(lugar(k));
        if (std::none_of(taken.begin(), taken.end(), [&](const PosicaoNoCanvas& other) { return cobre(place, other); })) {
            n = static_cast<std::int16_t>(k + 1);
            return place;
        }
    }
    return proximaPosicaoAutomatica(n, canvasWidth, canvasHeight);
}

}  // namespace lantrix
