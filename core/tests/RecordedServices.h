// The main window's procedures as the core reaches them, replaced for a test by recorders: the
// graph feed, the display assembly, the redraw and the control look-up (MainWindowServices.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/MainWindowServices.h"
#include "platform/runtime/Conversions.h"

namespace lantrix::testing {

class RecordedServices {
public:
    // `controlOf` answers IndiceDoControlo; `snmp` becomes the main window's SNMP control.
    explicit RecordedServices(std::function<std::int16_t(const std::string& mac)> controlOf,
                              platform::SnmpC* snmp = nullptr) {
        MainWindowServices services;
        services.SnmpC = snmp;
        services.ActualizarGraficoComDados = [this](const std::string& mac, const std::string& id, const std::string&,
                                                    const std::string&, std::int32_t kind, double, double, double value) {
            feeds.push_back(mac + " " + id + " kind " + std::to_string(kind) + " " +
                            platform::CStr(value, platform::Locale::invariant()));
            return std::int16_t{0};
        };
        services.CarregarComponente_Halcyr = [this](std::int16_t c, std::int16_t p, const std::string& mac) {
            displays.push_back("Halcyr " + std::to_string(c) + " " + std::to_string(p) + " " + mac);
        };
        services.CarregarComponente_Tarvos = [this](std::int16_t c, std::int16_t p, const std::string& mac) {
            displays.push_back("Tarvos " + std::to_string(c) + " " + std::to_string(p) + " " + mac);
        };
        services.IndiceDoControlo = std::move(controlOf);
        services.RedrawGraficos = [this] { ++redraws; };
        previous_ = setMainWindowServices(std::move(services));
    }
    ~RecordedServices() { setMainWindowServices(std::move(previous_)); }
    RecordedServices(const RecordedServices&) = delete;
    RecordedServices& operator=(const RecordedServices&) = delete;

    std::vector<std::string> feeds;     // "<MAC> <item ID> kind <kind> <value>"
    std::vector<std::string> displays;  // "<family> <control> <position> <MAC>"
    int redraws = 0;

private:
    MainWindowServices previous_;
};

}  // namespace lantrix::testing
