// The arithmetic of the main window's layout: the device canvas on the left, the graph panel on
// the right and the splitter between them, all in twips of the window's inner area.
//
// frmMain calls these and moves its controls to the results; they read no control and no
// setting themselves, so each rule is tested on its own. The splitter's left edge s
// (gintPosicaoSeparador) is 32-bit, so screens wider than 32,767 twips (2,184 pixels) work.
//
//   FramePrincipal  left 0, top 480, width s, height inner height - 800 (holds the canvas)
//   picLateral      left s, top 430, width inner width - s, height inner height - 740
//   picResize       left s, top 480, width 25, height inner height - 790 (the splitter)
//   imgImagemFundo  left 0, top 0, the frame's width and height (the canvas)
// where s is the splitter's place held so that each pane keeps a minimum width: the stored
// place (the screen's width before a stored SeparatorPos applies, or a place chosen in a wider
// window) stays what it is, but a window narrower than it still shows both panes.
// The command bars dock themselves along the top and bottom edges and carry their controls.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace lantrix {

struct Retangulo {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct DisposicaoPaineis {
    Retangulo FramePrincipal;
    std::optional<Retangulo> picLateral;  // none: the graph panel keeps its place and size
    Retangulo picResize;
    Retangulo imgImagemFundo;  // inside FramePrincipal
};

// RedimensionarPaineis for the splitter at `s` in a window whose inner area is
// innerWidth x innerHeight twips.
DisposicaoPaineis calcularDisposicao(std::int32_t s, double innerWidth, double innerHeight);

// The narrowest the canvas and the graph panel become (200 pixels each); a window narrower than
// both shares its width between them in that proportion.
inline constexpr double kLarguraMinimaCanvas = 3000;
inline constexpr double kLarguraMinimaGraficos = 3000;
// Where the layout puts the splitter stored at `s`.
std::int32_t separadorNaDisposicao(std::int32_t s, double innerWidth);

// The splitter's limits: its left edge stays within 60 .. inner width - 100.
inline constexpr double kSeparadorMinimo = 60;
inline constexpr double kMargemSeparadorDireita = 100;
bool separadorDentroDosLimites(double left, double innerWidth);

// Where the splitter stands while it is dragged or placed from the settings: left n, top 480,
// width 30, height inner height - 800.
Retangulo separadorEm(double left, double innerHeight);

// The drag reference glngArrastoSeparador when no drag may go on (after a press of another
// button than the left one).
inline constexpr std::int32_t kSemArrasto = std::numeric_limits<std::int32_t>::max();

// The load's first splitter position from the stored SeparatorPos text: the screen width when the
// text is a number (the deferred start-up applies the stored value itself), otherwise three
// quarters of the screen width, to the nearest whole twip.
std::int32_t posicaoInicialSeparador(std::string_view storedText, std::int32_t screenWidth);

// The stored SeparatorPos the deferred start-up applies: the number, when the text is one that
// lies within the splitter's limits and differs from the drag reference.
std::optional<double> posicaoGuardadaAplicavel(std::string_view storedText, double innerWidth,
                                               std::int32_t dragReference);

// One move of the pointer over the splitter with the left button held, x being the pointer's x
// inside the splitter: the splitter's new left edge and the new drag reference, or nothing when
// the splitter stays (no drag reference, outside the limits, or no change of the whole-number x).
struct PassoArrasto {
    double left;
    std::int32_t dragReference;
};
std::optional<PassoArrasto> moverSeparador(double splitterLeft, double x, double innerWidth,
                                           std::int32_t dragReference);

// Where the background picture is painted on the canvas: centred across, 2300 twips above the
// bottom edge.
struct Ponto {
    double x = 0;
    double y = 0;
};
Ponto posicaoImagemFundo(double canvasWidth, double canvasHeight, double pictureWidth);

}  // namespace lantrix
