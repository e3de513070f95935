// The main window's start-up settings (see StartupSettings.h).
#include "mainwindow/StartupSettings.h"

#include "core/modINI.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Conversions.h"

namespace lantrix {
namespace {

// Turns the stored texts of the main window's two intervals and SNMP port into values that can be
// used at once. Each Ler function fetches its text through lerDefinicao, which names a default for
// a missing key, and passes it to a converter that falls back to the same default when the text is
// unusable. The functions hold no state, so each call asks for the setting again.
constexpr std::string_view kIntervaloSNMPPorOmissao = "0:00:05";
constexpr std::string_view kIntervaloGraficoPorOmissao = "0:00:30";
constexpr std::string_view kPortaSNMPPorOmissao = "161";
constexpr std::uint16_t kPortaSNMP = 161;

std::string lerDefinicao(std::string_view key, std::string_view defaultValue) {
    return GetSetting(platform::App::EXEName(), kSeccaoDefinicoes, key, defaultValue);
}

}  // namespace

std::string TituloJanelaPrincipal() {
    return "Lantrix  v" + std::to_string(platform::App::Major()) + "." + std::to_string(platform::App::Minor()) + "." +
           std::to_string(platform::App::Revision());
}

bool eHoraDoDia(platform::OleDate intervalo) { return intervalo >= 0 && intervalo < 1; }

platform::OleDate intervaloDeTexto(std::string_view text, std::string_view fallback) {
    if (platform::IsDate(text)) {
        const platform::OleDate intervalo = platform::CDate(text);
        if (eHoraDoDia(intervalo)) return intervalo;
    }
    // The fallback is converted without a check, so it must itself be a time of day; the Ler
    // functions pass the constants above.
    return platform::CDate(fallback);
}

platform::OleDate intervaloSNMPPorOmissao() { return platform::CDate(kIntervaloSNMPPorOmissao); }
platform::OleDate intervaloGraficoPorOmissao() { return platform::CDate(kIntervaloGraficoPorOmissao); }

platform::OleDate LerIntervaloSNMP() {
    return intervaloDeTexto(lerDefinicao("SNMPrequest", kIntervaloSNMPPorOmissao), kIntervaloSNMPPorOmissao);
}

platform::OleDate LerIntervaloGrafico() {
    return intervaloDeTexto(lerDefinicao("GraphInterval", kIntervaloGraficoPorOmissao), kIntervaloGraficoPorOmissao);
}

std::uint16_t portaDeTexto(std::string_view text) {
    if (!platform::IsNumeric(text)) return kPortaSNMP;
    // Ports are unsigned 16-bit: a number outside 1..65535 (which the control could never use)
    // gives the default port as a text that is no number does.
    const double value = platform::roundHalfEven(platform::CDbl(text));
    // The range is checked after rounding and before the cast, since the 16-bit result cannot hold
    // more: "65535.4" gives 65535, while "65535.5" rounds to 65536 and "0.5" to 0, so both give
    // 161.
    if (value < 1 || value > 65535) return kPortaSNMP;
    return static_cast<std::uint16_t>(value);
}

std::uint16_t LerPortaSNMP() { return portaDeTexto(lerDefinicao("SNMPport", kPortaSNMPPorOmissao)); }

}  // namespace lantrix
