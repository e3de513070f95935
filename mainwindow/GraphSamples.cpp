// Graph samples and plotting (see GraphSamples.h).
#include "mainwindow/GraphSamples.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "core/DeviceModel.h"
#include "platform/controls/GraphCtl.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Locale.h"

namespace lantrix {
namespace {

namespace graphid = platform::graphid;
using platform::Variant;

constexpr double kLimiteSuperior = 999.9;
constexpr double kLimiteInferior = -999.9;

// Graph control colours (blue, green, red bytes from high to low) and the dotted style.
constexpr std::int32_t kVermelho = 255;
constexpr std::int32_t kPreto = 0;
constexpr std::int32_t kAzul = 16711680;
constexpr std::int32_t kTracejado = 2;

// Settings of the value labels: sensor graphs show them in two divisions, input and output graphs
// in four divisions and without labels.
constexpr std::int16_t kDivisoesSensor = 2;
constexpr std::int16_t kDivisoesIO = 4;
constexpr const char* kFormatoValores = "%.1f";
constexpr const char* kSemValores = "   ";

// A sensor sample of a walk or trap that brought no reading: it is neither plotted nor scaled.
bool semLeitura(const tAmostraGrafico& s) { return s.Valor == kSemLeitura; }

tGrafico* graficoEm(std::int16_t indice) {
    if (indice < 1 || static_cast<std::size_t>(indice) > Graficos.upperBound()) return nullptr;
    return &Graficos[static_cast<std::size_t>(indice)];
}

// The window moves to end now; the samples that left it go, but the newest one before it stays.
void janelaNova(tGrafico& g, platform::OleDate janela) {
    const platform::OleDate agora = platform::Now();
    g.DataInicio = agora - janela;
    g.DataFim = agora;
    g.Amostras.dropBefore(g.DataInicio);
}

void tomarNomes(tGrafico& g, const std::string& item, const std::string& dispositivo) {
    if (g.SensorDesc != item) g.SensorDesc = item;
    if (g.NomeDispositivo != dispositivo) g.NomeDispositivo = dispositivo;
}

// A bound brought to one decimal: written with "##0.0" and read back.
double umaDecimal(double value) {
    return platform::Val(platform::Format(value, "##0.0", platform::Locale::invariant()));
}

void escreverLegenda(platform::IDispatch& controlo, const std::string& legenda) {
    if (platform::getProperty(controlo, graphid::Caption).toString() != legenda)
        platform::letProperty(controlo, graphid::Caption, Variant(legenda));
}

void novaSerie(platform::IDispatch& controlo, std::int32_t cor, bool tracejada) {
    platform::letProperty(controlo, graphid::SeriesColor, Variant(cor));
    if (tracejada) platform::letProperty(controlo, graphid::SeriesStyle, Variant(kTracejado));
    else platform::letProperty(controlo, graphid::SeriesWidth, Variant(std::int16_t{1}));
}

void ponto(platform::IDispatch& controlo, double x, double y, std::int16_t serie) {
    platform::callMethod(controlo, graphid::AddPoint, {Variant(x), Variant(y), Variant(serie)});
}

// What a graph control holds of a sensor graph, so that a redraw adds only the samples that
// came since the last one: the points it keeps from before the window's start lie left of the
// plot, where they are clipped away, so the picture is the one a rebuilt plot gives. Trusted only
// while the control still holds as many points as it was given (a control made again, or reset,
// at the same address holds fewer) and the newest sample plotted is still in the graph's list.
struct PlotHeld {
    std::string devMac;
    std::string sensorId;
    std::int32_t points = 0;     // in each of the three series
    tAmostraGrafico newest;      // the newest sample handed over (with or without a reading)
};
std::unordered_map<const platform::IDispatch*, PlotHeld>& plotsHeld() {
    static std::unordered_map<const platform::IDispatch*, PlotHeld> held;
    return held;
}

// The same sample to the bit, so that one holding a number that is none is found again.
bool mesmaAmostra(const tAmostraGrafico& a, const tAmostraGrafico& b) {
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    return bits(a.Momento) == bits(b.Momento) && bits(a.Valor) == bits(b.Valor) && bits(a.Max) == bits(b.Max) &&
           bits(a.Min) == bits(b.Min);
}

// The first of the graph's samples that the control has nothing of yet (the end: none); nothing
// when the graph has to be plotted anew.
std::optional<SampleWindow::const_iterator> plotadoAte(const tGrafico& g, platform::IDispatch& controlo) {
    const auto held = plotsHeld().find(&controlo);
    if (held == plotsHeld().end() || held->second.points == 0 || held->second.devMac != g.DevMac ||
        held->second.sensorId != g.SensorID)
        return std::nullopt;
    const SampleWindow& a = g.Amostras;
    auto k = a.end();
    do {
        if (k == a.begin()) return std::nullopt;
        --k;
    } while (!mesmaAmostra(*k, held->second.newest));
    // Points of samples that left the window pile up in the control: once they are as many as
    // the samples, a plot anew drops them.
    if (static_cast<std::size_t>(held->second.points) > 2 * a.upperBound() + 16) return std::nullopt;
    const Variant count = platform::callMethod(controlo, graphid::PointCount, {Variant(std::int16_t{1})});
    if (count.toLong() != held->second.points) return std::nullopt;
    return std::next(k);
}

void plotarSensor(const tGrafico& g, platform::IDispatch& controlo) {
    std::optional<SampleWindow::const_iterator> desde = plotadoAte(g, controlo);
    PlotHeld& held = plotsHeld()[&controlo];
    if (!desde) {
        held = PlotHeld{g.DevMac, g.SensorID, 0, {}};
        platform::callMethod(controlo, graphid::ResetPlot);
        novaSerie(controlo, kVermelho, true);  // series 0: the upper limit
        platform::callMethod(controlo, graphid::AddSeries);
        novaSerie(controlo, kPreto, false);  // series 1: the readings
        platform::callMethod(controlo, graphid::AddSeries);
        novaSerie(controlo, kAzul, true);  // series 2: the lower limit
        desde = g.Amostras.begin();
    }
    for (auto k = *desde; k != g.Amostras.end(); ++k) {
        const tAmostraGrafico& s = *k;
        held.newest = s;
        if (semLeitura(s)) continue;
        ponto(controlo, s.Momento, s.Max, 0);
        ponto(controlo, s.Momento, s.Valor, 1);
        ponto(controlo, s.Momento, s.Min, 2);
        ++held.points;
    }
    escreverLegenda(controlo, LegendaGrafico(g));
    platform::callMethod(controlo, graphid::SetAxisRanges,
                         {Variant(g.DataInicio), Variant(g.DataFim), Variant(umaDecimal(g.EscalaMin)),
                          Variant(umaDecimal(g.EscalaMax))});
    // A control that showed an input or output graph before (after a reordering) gets the value
    // labels of a sensor graph back.
    platform::letProperty(controlo, graphid::YTicks, Variant(kDivisoesSensor));
    platform::letProperty(controlo, graphid::YLabelFormat, Variant(std::string(kFormatoValores)));
}

double nivel(double codigo) { return codigo == 1 ? 1.0 : codigo == 2 ? -1.0 : 0.0; }

void plotarIO(const tGrafico& g, platform::IDispatch& controlo, platform::OleDate intervalo) {
    plotsHeld().erase(&controlo);
    platform::callMethod(controlo, graphid::ResetPlot);
    novaSerie(controlo, kPreto, false);  // series 0: the state
    platform::callMethod(controlo, graphid::AddSeries);
    novaSerie(controlo, kAzul, true);  // series 1: the zero line
    const tAmostraGrafico* anterior = nullptr;
    for (const tAmostraGrafico& s : g.Amostras) {
        ponto(controlo, s.Momento, 0.0, 1);
        const double y = nivel(s.Valor);
        if (anterior != nullptr) {
            const bool mudou = y == 0.0 ? anterior->Valor != 0 : anterior->Valor != s.Valor;
            // A change of state: an upright step at the previous sample's time.
            if (mudou) ponto(controlo, anterior->Momento, y, 0);
        }
        ponto(controlo, s.Momento, y, 0);
        anterior = &s;
    }
    escreverLegenda(controlo, LegendaGrafico(g));
    platform::callMethod(controlo, graphid::SetAxisRanges,
                         {Variant(g.DataInicio), Variant(g.DataFim + intervalo / 40), Variant(-1.5), Variant(1.5)});
    platform::letProperty(controlo, graphid::YTicks, Variant(kDivisoesIO));
    platform::letProperty(controlo, graphid::YLabelFormat, Variant(std::string(kSemValores)));
}

}  // namespace

void AdicionarValorAoGrafico(std::int16_t indice, const std::string& item, const std::string& dispositivo,
                             double valor, double max, double min, platform::OleDate momento,
                             platform::OleDate janela) {
    try {
        tGrafico* g = graficoEm(indice);
        if (g == nullptr) return;
        janelaNova(*g, janela);
        g->Amostras.append(tAmostraGrafico{valor, momento, max, min});
        tomarNomes(*g, item, dispositivo);
        CalcularEscala(*g);
    } catch (...) {
        // Silently: what was changed stays.
    }
}

void AdicionarValorAoGraficoIO(std::int16_t indice, const std::string& item, const std::string& dispositivo,
                               std::int32_t estado, std::int32_t segundo, platform::OleDate momento,
                               platform::OleDate janela) {
    try {
        tGrafico* g = graficoEm(indice);
        if (g == nullptr) return;
        janelaNova(*g, janela);
        g->Amostras.append(tAmostraGrafico{static_cast<double>(estado), momento, static_cast<double>(segundo), 0});
        tomarNomes(*g, item, dispositivo);
    } catch (...) {
    }
}

void CalcularEscala(tGrafico& g) {
    const auto extremos = g.Amostras.extremes();
    if (!extremos) return;  // no reading yet: the axis stays as it was
    g.EscalaMax = extremos->highest;
    g.EscalaMin = extremos->lowest;
    if (std::fabs(g.EscalaMin) < std::fabs(g.EscalaMax)) {
        if (g.EscalaMax != kLimiteSuperior) g.EscalaMax += std::fabs(g.EscalaMax) / 4;
        if (g.EscalaMin != kLimiteInferior) g.EscalaMin -= std::fabs(g.EscalaMax) / 4;
    } else {
        if (g.EscalaMax != kLimiteSuperior) g.EscalaMax += std::fabs(g.EscalaMin) / 4;
        if (g.EscalaMin != kLimiteInferior) g.EscalaMin -= std::fabs(g.EscalaMin) / 4;
    }
}

std::string TextoUnidade(const std::string& unit) {
    if (unit == "0") return "(\u00BAC)";
    if (unit == "1") return "(\u00BAF)";
    if (unit == "2") return "(\u00BAK)";
    if (unit == "3") return "(%Rh)";
    if (unit == "4") return "(V)";
    if (unit == "5") return "(mA)";
    if (unit == "9") return "(DP C)";
    if (unit == "11") return "(kPa)";
    return {};
}

std::string LegendaGrafico(const tGrafico& g) {
    std::string legenda = g.SensorDesc + " - \"" + g.NomeDispositivo + "\"";
    if (!g.GraficoIO) legenda += " " + TextoUnidade(g.Unit);
    return legenda;
}

void PlotarGrafico(const tGrafico& grafico, platform::IDispatch& controlo, platform::OleDate intervalo) {
    if (grafico.GraficoIO) plotarIO(grafico, controlo, intervalo);
    else plotarSensor(grafico, controlo);
}

void EsquecerControloDoGrafico(const platform::IDispatch& controlo) { plotsHeld().erase(&controlo); }

}  // namespace lantrix
