// The graph feed and the upkeep of the graph list Graficos (core/GraphList.h).
//
// The monitoring core hands every reading it stores (a walk's merge, a trap, an output switch's
// answer) to ActualizarGraficoComDados, which appends it to the first graph showing that device,
// item and kind. The graph menus ask whether a graph exists and where a pulse or switch sensor
// sits in its device's list. Removing graphs frees entries (an empty DevMac) and then compacts
// the list once (CompactarGraficos), keeping the order; the main window then unloads the graph
// controls above the new count and redraws (frmMain::ReordenarGraficos).
//
// Texts are compared exactly (case matters, nothing trimmed unless said). A graph is freed by
// its device, item and kind, so a sensor and an input of one device that share an identifier
// are told apart. Faults end a routine silently with its failure result. User-interface thread.
#pragma once

#include <cstdint>
#include <string>

namespace lantrix {

// Feeds one reading (kind 0 sensor, 1 input, 2 output) to the first matching graph: a sensor
// value with its limits, or an input or output state as code 1 (value 1), 2 (value 0) or 0
// (anything else). Another kind feeds nothing. Always 0 (False).
std::int16_t ActualizarGraficoComDados(const std::string& devMac, const std::string& itemId, const std::string& itemName,
                                       const std::string& devName, std::int32_t kind, double max, double min,
                                       double value);

// Whether some graph 1..n shows exactly this device, item and kind (False on failure).
bool VerificarSeOGraficoJaExiste(const std::string& devMac, const std::string& itemId, std::int32_t kind);

// The position of a sensor in gDevices(device).Sensores, 0 when none (or when the identifier is
// blank once trimmed, or the device is outside the list).
std::int16_t BuscarPosGSensoresSpider(std::int32_t device, const std::string& sensorId);

// Frees every graph of a device.
void LimparArrayGraficosPasso1(const std::string& devMac);
// Frees the first graph of this device, item and kind.
void LimparArrayGraficosPasso1_Sensor(const std::string& devMac, const std::string& itemId, std::int32_t kind);
// Drops the freed entries, keeping the others in order with Indice renumbered; the new count.
std::size_t CompactarGraficos();

}  // namespace lantrix
