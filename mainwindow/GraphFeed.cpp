// The graph feed and the graph list's upkeep (see GraphFeed.h).
#include "mainwindow/GraphFeed.h"

#include "core/DeviceModel.h"
#include "core/GraphList.h"
#include "mainwindow/GraphInterval.h"
#include "mainwindow/GraphSamples.h"
#include "platform/runtime/OleDate.h"

namespace lantrix {
namespace {

// Passes new readings on to the graph that shows the item, and looks up, blanks and compacts
// entries of the graph list. An entry matches by device MAC, item ID and kind together, so a
// sensor and an input with the same ID stay apart. Removal takes two steps: a
// LimparArrayGraficosPasso1 function empties DevMac, and CompactarGraficos later drops the entries
// left that way.
bool mostra(const tGrafico& g, const std::string& devMac, const std::string& itemId, std::int32_t kind) {
    return g.DevMac == devMac && g.SensorID == itemId && g.Type == kind;
}

bool emBranco(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

std::int16_t ActualizarGraficoComDados(const std::string& devMac, const std::string& itemId, const std::string& itemName,
                                       const std::string& devName, std::int32_t kind, double max, double min,
                                       double value) {
    try {
        const platform::OleDate agora = platform::Now();
        for (std::size_t i = 1; i <= Graficos.upperBound(); ++i) {
            if (!mostra(Graficos[i], devMac, itemId, kind)) continue;
            const auto indice = static_cast<std::int16_t>(i);
            if (kind == kGraficoSensor) {
                AdicionarValorAoGrafico(indice, itemName, devName, value, max, min, agora, gdatIntervaloGrafico);
            } else if (kind == kGraficoEntrada || kind == kGraficoSaida) {
                // A value of 1 becomes state 1, 0 becomes state 2, and anything else, such as 0.5,
                // becomes state 0.
                const std::int32_t estado = value == 1.0 ? 1 : value == 0.0 ? 2 : 0;
                AdicionarValorAoGraficoIO(indice, itemName, devName, estado, 0, agora, gdatIntervaloGrafico);
            }
            // Only the first matching graph is fed, and a match of some other kind ends the search
            // without adding a sample.
            break;
        }
    } catch (...) {
    }
    // The result is 0 on every path, a caught error included, so it tells the caller nothing about
    // success.
    return 0;
}

bool VerificarSeOGraficoJaExiste(const std::string& devMac, const std::string& itemId, std::int32_t kind) {
    try {
        for (const tGrafico& g : Graficos)
            if (mostra(g, devMac, itemId, kind)) return true;
    } catch (...) {
    }
    return false;
}

std::int16_t BuscarPosGSensoresSpider(std::int32_t device, const std::string& sensorId) {
    try {
        // An empty or all-space ID is turned away first, so it cannot match a sensor whose own ID
        // is empty.
        if (emBranco(sensorId)) return 0;
        if (device < 0 || static_cast<std::size_t>(device) > gDevices.upperBound()) return 0;
        const OneBasedList<tSensor>& sensores = gDevices[static_cast<std::size_t>(device)].Sensores;
        // Positions start at 1, which leaves 0 free to mean not found.
        for (std::size_t p = 1; p <= sensores.upperBound(); ++p)
            if (sensores[p].ID == sensorId) return static_cast<std::int16_t>(p);
    } catch (...) {
    }
    return 0;
}

void LimparArrayGraficosPasso1(const std::string& devMac) {
    for (tGrafico& g : Graficos)
        if (g.DevMac == devMac) g.DevMac.clear();
}

void LimparArrayGraficosPasso1_Sensor(const std::string& devMac, const std::string& itemId, std::int32_t kind) {
    for (tGrafico& g : Graficos) {
        if (mostra(g, devMac, itemId, kind)) {
            g.DevMac.clear();
            // One entry at most is blanked here, while LimparArrayGraficosPasso1 blanks all those
            // of the device.
            return;
        }
    }
}

std::size_t CompactarGraficos() {
    std::size_t kept = 0;
    for (std::size_t i = 1; i <= Graficos.upperBound(); ++i) {
        if (Graficos[i].DevMac.empty()) continue;
        ++kept;
        // With entry 1 blank and 2 and 3 in use, 2 moves to 1 and 3 to 2, and the list is cut to
        // two. Since kept never passes i, a move overwrites only a blank or already moved entry;
        // the test avoids moving an entry onto itself.
        if (kept != i) Graficos[kept] = std::move(Graficos[i]);
        Graficos[kept].Indice = static_cast<std::int16_t>(kept);
    }
    Graficos.resize(kept);
    return kept;
}

}  // namespace lantrix
