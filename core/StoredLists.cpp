// The device and graph lists in the settings file (see StoredLists.h).
#include "core/StoredLists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DeviceModel.h"
#include "core/GraphList.h"
#include "core/MainWindowServices.h"
#include "core/modINI.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

constexpr std::string_view kSeccaoDispositivos = "DEVICES";
constexpr std::string_view kSeccaoGraficos = "GRAPHS";
constexpr std::int32_t kMaiorContagem = 32767;

// The keys of one stored device, in the order they are written (and deleted).
constexpr std::array<std::string_view, 12> kCamposDispositivo{"_IP",      "_MAC",      "_Port", "_Gateway",
                                                               "_IPmask",  "_DevType",  "_Name", "_Firmware",
                                                               "_Arms",    "_Aut",      "_Top",  "_Left"};
constexpr std::array<std::string_view, 5> kCamposGrafico{"_SensorID", "_SensorDesc", "_DevMac", "_Type", "_Unit"};

std::string chave(char letra, std::int32_t n, std::string_view campo) {
    std::string key(1, letra);
    key += std::to_string(n);
    key += campo;
    return key;
}

// Settings values lose their surrounding blanks: a text of blanks reads back empty.
bool semTexto(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string ler(std::string_view section, const std::string& key, std::string_view defaultValue = {}) {
    return GetSetting(platform::App::EXEName(), section, key, defaultValue);
}

// Writes one key (std::nullopt deletes it); a write that fails ends the save.
void gravar(std::string_view section, const std::string& key, std::optional<std::string_view> value) {
    if (!SaveSetting(platform::App::EXEName(), section, key, value))
        platform::raiseError(platform::vberr::PathFileAccessError);
}

// The whole number a settings text holds, when it is a number (plain decimal, whatever the
// workstation's locale) that fits [lowest, highest] once rounded as the runtime rounds.
std::optional<std::int64_t> numeroInteiro(std::string_view text, std::int64_t lowest, std::int64_t highest) {
    const platform::Locale invariant = platform::Locale::invariant();
    if (!platform::IsNumeric(text, invariant)) return std::nullopt;
    double value = 0;
    try {
        value = platform::roundHalfEven(platform::CDbl(text, invariant));
    } catch (const platform::VbError&) {
        return std::nullopt;
    }
    if (!std::isfinite(value) || value < static_cast<double>(lowest) || value > static_cast<double>(highest))
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<std::int32_t> numero32(std::string_view text) {
    const auto n = numeroInteiro(text, INT32_MIN, INT32_MAX);
    return n ? std::optional<std::int32_t>(static_cast<std::int32_t>(*n)) : std::nullopt;
}

std::optional<std::int16_t> numero16(std::string_view text) {
    const auto n = numeroInteiro(text, INT16_MIN, INT16_MAX);
    return n ? std::optional<std::int16_t>(static_cast<std::int16_t>(*n)) : std::nullopt;
}

// A stored count: a text that is no number is 0; one that does not fit 16 bits ends the
// procedure (raises 6).
std::int32_t contagemGuardada(std::string_view section, const std::string& key) {
    const std::string text = ler(section, key, "0");
    if (!platform::IsNumeric(text, platform::Locale::invariant())) return 0;
    const auto n = numeroInteiro(text, INT32_MIN, kMaiorContagem);
    if (!n) platform::raiseError(platform::vberr::Overflow);
    return static_cast<std::int32_t>(*n);
}

std::optional<bool> bandeira(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    if (text == "TRUE") return true;
    if (text == "FALSE") return false;
    return std::nullopt;
}

// Reads device n and adds it to gDevices when every field it needs is sound.
void carregarDispositivo(std::int32_t n) {
    const auto campo = [n](std::string_view suffix) { return ler(kSeccaoDispositivos, chave('D', n, suffix)); };
    const std::string ip = campo("_IP");
    const std::string mac = campo("_MAC");
    const std::string port = campo("_Port");
    const std::string gateway = campo("_Gateway");
    const std::string mask = campo("_IPmask");
    const std::string devType = campo("_DevType");
    const std::string name = campo("_Name");
    const std::string firmware = campo("_Firmware");
    const std::string aut = campo("_Aut");
    const std::string top = campo("_Top");
    const std::string left = campo("_Left");
    const std::string arms = campo("_Arms");

    if (mac.empty() || name.empty() || ip.empty() || firmware.empty()) return;
    const auto porta = numero32(port);
    const auto tipo = numero16(devType);
    const auto cima = numero32(top);
    const auto esquerda = numero32(left);
    const auto autFlag = bandeira(aut);
    const auto armsFlag = bandeira(arms);
    if (!porta || !tipo || !cima || !esquerda || !autFlag || !armsFlag) return;

    AdicionarNovoDispositivo(ip, mac, *porta, gateway, mask, *tipo, name, firmware, *autFlag, true, *cima, *esquerda,
                             *armsFlag, true);
}

// Reads graph n and has the graph panel add it when it is sound and its device is listed;
// True when it was handed over.
bool carregarGrafico(std::int32_t n) {
    const auto campo = [n](std::string_view suffix) { return ler(kSeccaoGraficos, chave('G', n, suffix)); };
    const std::string id = campo("_SensorID");
    const std::string desc = campo("_SensorDesc");
    const std::string mac = campo("_DevMac");
    const std::string type = campo("_Type");
    const std::string unit = campo("_Unit");

    if (id.empty() || mac.empty() || desc.empty()) return false;
    const auto tipo = numero16(type);
    if (!tipo) return false;
    std::int16_t unidade = -1;
    if (platform::IsNumeric(unit, platform::Locale::invariant())) {
        const auto u = numero16(unit);
        if (!u) return false;
        unidade = *u;
    }
    const std::int16_t posicao = VerificarSeJaExisteNaLista(mac);
    if (posicao <= 0) return false;
    if (const auto& adicionar = mainWindowServices().AdicionarGraficoDaLista) adicionar(posicao, *tipo, unidade, id, desc);
    return true;
}

}  // namespace

void CarregarDispositivosDoINI() {
    try {
        const SettingsBatch leitura(platform::App::EXEName());  // the file is read once
        const std::int32_t count = contagemGuardada(kSeccaoDispositivos, "ND");
        for (std::int32_t n = 1; n <= count; ++n) carregarDispositivo(n);
    } catch (...) {
        // The devices read so far stay.
    }
}

void CarregarGraficosDoINI() {
    try {
        const SettingsBatch leitura(platform::App::EXEName());
        const std::int32_t count = contagemGuardada(kSeccaoGraficos, "NG");
        bool added = false;
        for (std::int32_t n = 1; n <= count; ++n) added = carregarGrafico(n) || added;
        if (added) {
            if (const auto& redraw = mainWindowServices().RedrawGraficos) redraw();
        }
    } catch (...) {
        // The graphs added so far stay.
    }
}

void GuardarDispositivosNoINI() {
    try {
        SettingsBatch gravacao(platform::App::EXEName());
        const std::int32_t old = contagemGuardada(kSeccaoDispositivos, "ND");
        std::int32_t n = 0;
        for (const tDispositivo& device : gDevices) {
            if (!device.Activo) continue;
            ++n;
            const std::array<std::string, 12> values{device.IP,
                                                     device.MAC,
                                                     std::to_string(device.Porta),
                                                     device.Gateway,
                                                     device.IPmask,
                                                     std::to_string(device.TipoDispositivo),
                                                     device.Nome,
                                                     device.Firmware,
                                                     platform::CStr(device.Arms),
                                                     platform::CStr(!device.Remoto),
                                                     std::to_string(device.Top),
                                                     std::to_string(device.Left)};
            for (std::size_t i = 0; i < kCamposDispositivo.size(); ++i)
                gravar(kSeccaoDispositivos, chave('D', n, kCamposDispositivo[i]), values[i]);
        }
        gravar(kSeccaoDispositivos, "ND", std::to_string(n));
        for (std::int32_t k = n + 1; k <= old; ++k) {
            for (std::string_view campo : kCamposDispositivo)
                gravar(kSeccaoDispositivos, chave('D', k, campo), std::nullopt);
        }
        gravacao.commit();
    } catch (...) {
        // The file stays as it was.
    }
}

void GuardarGraficosNoINI() {
    try {
        SettingsBatch gravacao(platform::App::EXEName());
        const std::int32_t old = contagemGuardada(kSeccaoGraficos, "NG");
        std::int32_t count = 0;
        for (std::size_t i = 1; i <= Graficos.upperBound(); ++i) {
            const tGrafico& grafico = Graficos[i];
            // A graph the reader would skip is not stored: its entry could never come back.
            if (semTexto(grafico.SensorID) || semTexto(grafico.SensorDesc) || semTexto(grafico.DevMac)) continue;
            ++count;
            const std::array<std::string, 5> values{grafico.SensorID, grafico.SensorDesc, grafico.DevMac,
                                                    std::to_string(grafico.Type), grafico.Unit};
            for (std::size_t f = 0; f < kCamposGrafico.size(); ++f)
                gravar(kSeccaoGraficos, chave('G', count, kCamposGrafico[f]), values[f]);
        }
        gravar(kSeccaoGraficos, "NG", std::to_string(count));
        for (std::int32_t k = count + 1; k <= old; ++k) {
            for (std::string_view campo : kCamposGrafico) gravar(kSeccaoGraficos, chave('G', k, campo), std::nullopt);
        }
        gravacao.commit();
    } catch (...) {
        // The file stays as it was.
    }
}

}  // namespace lantrix
