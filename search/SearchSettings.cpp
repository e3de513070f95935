// The search dialog's own settings and checks (see SearchSettings.h).
#include "search/SearchSettings.h"

#include "core/modINI.h"
#include "mainwindow/StartupSettings.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Locale.h"

namespace lantrix {

std::string EnderecoDoFabricante() {
    // The default passed is empty, so a missing key and an empty one take the same branch below.
    const std::string stored = GetSetting(platform::App::EXEName(), kSeccaoDefinicoes, "MakerURL", "");
    return stored.empty() ? std::string(kEnderecoDoFabricantePorOmissao) : stored;
}

std::string textoDeIntervalo(platform::OleDate intervalo) {
    return platform::formatTime(intervalo, platform::Locale::invariant());
}

bool portaValida(std::string_view texto) {
    // Five digits give at most 99999, so the sum cannot overflow. "70000" gets through the loop
    // and fails the range test; "00080" passes as 80.
    if (texto.empty() || texto.size() > 5) return false;
    long value = 0;
    for (const char c : texto) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace lantrix
