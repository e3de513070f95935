// The graph list: the graphs the graph panel shows, graph i being Graficos(i) drawn by the
// graph control GraphCtl(i).
//
// The main window owns the list (it empties it when it loads); the graph panel adds and removes
// graphs, the graph feed appends samples, and the settings file keeps the list from one run to
// the next (core/StoredLists.h). Position 0 exists and holds nothing (OneBasedList.h). A graph's
// samples are read in order of arrival (SampleWindow.h). User-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/OneBasedList.h"
#include "core/SampleWindow.h"
#include "platform/runtime/OleDate.h"

namespace lantrix {

// One shown graph.
struct tGrafico {
    std::int16_t Indice = 0;      // its position in Graficos and its GraphCtl index
    std::string DevMac;           // the device's MAC; empty marks a record the compaction drops
    std::string SensorID;         // the item's identifier on the device
    std::string SensorDesc;       // the item's name: first part of the caption
    std::string NomeDispositivo;  // the device's name: second part of the caption
    std::string Unit;             // sensor graphs: the unit code as decimal text; else empty
    std::int32_t Type = 0;        // 0 sensor, 1 input, 2 output
    double EscalaMax = 0;         // the value axis
    double EscalaMin = 0;
    platform::OleDate DataFim = 0;     // the time window
    platform::OleDate DataInicio = 0;
    bool GraficoIO = false;       // input and output graphs are drawn as state steps
    SampleWindow Amostras;
};

// Graph kinds (tGrafico::Type and the graph feed's kind).
enum TipoGrafico : std::int32_t { kGraficoSensor = 0, kGraficoEntrada = 1, kGraficoSaida = 2 };

extern OneBasedList<tGrafico> Graficos;

// Appends the record of a graph re-created from the stored graph list, for the device at
// `posicaoDispositivo` in gDevices: Indice, DevMac and NomeDispositivo from the device, the
// given identifier and name, and by type: inputs and outputs are state graphs, any other type
// takes `unidade` as its unit text. No sample is added. Raises 9 when the position names no
// device; the graph panel lays out the graph's control.
void AcrescentarRegistoGraficoDaLista(std::int32_t posicaoDispositivo, std::int32_t tipo, std::int32_t unidade,
                                      const std::string& id, const std::string& nome);

}  // namespace lantrix
