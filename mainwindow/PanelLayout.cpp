// The main window's layout rules (see PanelLayout.h).
#include "mainwindow/PanelLayout.h"

#include <algorithm>

#include "platform/runtime/Conversions.h"

namespace lantrix {
namespace {

// "To the nearest whole number" as the runtime rounds (half to even), kept within 32 bits.
std::int32_t inteiroMaisProximo(double value) {
    const double rounded = platform::roundHalfEven(value);
    // The bounds are tested before the cast, because converting a double outside the 32-bit range
    // is undefined.
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

// When both minimum widths fit, the position is clamped between them; the test before it also
// keeps the clamp's lower bound from passing its upper one. In a narrower window the two panels
// share the width in proportion to their minimums, and a negative width counts as 0.
std::int32_t separadorNaDisposicao(std::int32_t s, double innerWidth) {
    const double ambos = kLarguraMinimaCanvas + kLarguraMinimaGraficos;
    if (innerWidth < ambos) return inteiroMaisProximo(std::max(innerWidth, 0.0) * kLarguraMinimaCanvas / ambos);
    return inteiroMaisProximo(std::clamp(static_cast<double>(s), kLarguraMinimaCanvas, innerWidth - kLarguraMinimaGraficos));
}

DisposicaoPaineis calcularDisposicao(std::int32_t separador, double innerWidth, double innerHeight) {
    const std::int32_t s = separadorNaDisposicao(separador, innerWidth);
    DisposicaoPaineis layout;
    // With an inner height of 8000 the canvas ends at 480 + 7200 = 7680, while the side panel and
    // the splitter both end at 7690.
    layout.FramePrincipal = {0, 480, static_cast<double>(s), innerHeight - 800};
    const std::int32_t w = inteiroMaisProximo(innerWidth - s);
    // Without width left over, as in a window of width 0, the side panel gets no rectangle.
    if (w > 0) layout.picLateral = Retangulo{static_cast<double>(s), 430, static_cast<double>(w), innerHeight - 740};
    layout.picResize = {static_cast<double>(s), 480, 25, innerHeight - 790};
    layout.imgImagemFundo = {0, 0, layout.FramePrincipal.width, layout.FramePrincipal.height};
    return layout;
}

bool separadorDentroDosLimites(double left, double innerWidth) {
    return left >= kSeparadorMinimo && left <= innerWidth - kMargemSeparadorDireita;
}

Retangulo separadorEm(double left, double innerHeight) { return {left, 480, 30, innerHeight - 800}; }

std::int32_t posicaoInicialSeparador(std::string_view storedText, std::int32_t screenWidth) {
    // A numeric stored text gives the full screen width here; its value is read by
    // posicaoGuardadaAplicavel. Otherwise the splitter starts at three quarters: 14400 for a width
    // of 19200.
    if (platform::IsNumeric(storedText)) return screenWidth;
    return inteiroMaisProximo(screenWidth - screenWidth / 4.0);
}

std::optional<double> posicaoGuardadaAplicavel(std::string_view storedText, double innerWidth,
                                               std::int32_t dragReference) {
    if (!platform::IsNumeric(storedText)) return std::nullopt;
    const double n = platform::CDbl(storedText);
    if (!separadorDentroDosLimites(n, innerWidth) || n == dragReference) return std::nullopt;
    return n;
}

std::optional<PassoArrasto> moverSeparador(double splitterLeft, double x, double innerWidth,
                                           std::int32_t dragReference) {
    if (dragReference == kSemArrasto) return std::nullopt;
    // The limits are tested on the rounded position, but the step returns the unrounded one. From
    // 5000 with x 30.4, 5030 is tested and 5030.4 returned with reference 30; a further x that
    // rounds to 30 then gives no step.
    const std::int32_t n = inteiroMaisProximo(splitterLeft + x);
    const std::int32_t wholeX = inteiroMaisProximo(x);
    if (!separadorDentroDosLimites(n, innerWidth) || wholeX == dragReference) return std::nullopt;
    return PassoArrasto{splitterLeft + x, wholeX};
}

Ponto posicaoImagemFundo(double canvasWidth, double canvasHeight, double pictureWidth) {
    // A picture wider than the canvas gets a negative left and overhangs both sides equally: 6000
    // and 8000 give -1000.
    return {(canvasWidth - pictureWidth) / 2, canvasHeight - 2300};
}

}  // namespace lantrix
