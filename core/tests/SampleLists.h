// Device and graph lists of any length for the tests and the benchmark of the stored lists:
// every device selected, with fields of its own (so a file that mixed two saves is told apart),
// and one graph per device.
#pragma once

#include <cstdio>
#include <string>

#include "core/DeviceModel.h"
#include "core/GraphList.h"

namespace lantrix::testing {

// Replaces gDevices and Graficos with `count` devices and their graphs; `mark` ("A", "B"...)
// goes into every name so that lists of two marks differ in every device.
inline void fillSampleLists(int count, const std::string& mark) {
    gDevices.clear();
    Graficos.clear();
    for (int n = 1; n <= count; ++n) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:4F:53:%02X:%02X:%02X", n >> 16 & 0xFF, n >> 8 & 0xFF, n & 0xFF);
        tDispositivo& d = gDevices.grow();
        d.IP = "127.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 2);
        d.MAC = mac;
        d.Porta = 8000 + n;
        d.Gateway = "127.0.0.1";
        d.IPmask = "255.0.0.0";
        d.TipoDispositivo = static_cast<std::int16_t>(n % 3 == 0 ? 2 : 10);
        d.Nome = "Device " + mark + std::to_string(n);
        d.Firmware = "3." + std::to_string(n % 10);
        d.Arms = n % 2 == 0;
        d.Remoto = n % 5 == 0;
        d.Activo = true;
        d.Top = 100 * n + static_cast<int>(mark.size());
        d.Left = -15 * n;
        tGrafico& g = Graficos.grow();
        g.Indice = static_cast<std::int16_t>(n);
        g.DevMac = mac;
        g.SensorID = std::to_string(n % 7 + 1);
        g.SensorDesc = "Sensor " + mark + std::to_string(n);
        g.NomeDispositivo = d.Nome;
        g.Unit = "0";
        g.Type = 0;
    }
}

}  // namespace lantrix::testing
