// What the monitoring core reaches of the main window: its SNMP control and the procedures the
// SNMP walk and its merge call when a device has been read.
//
// The main window installs them once it has loaded (setMainWindowServices); until then, and for
// each member left empty, the SNMP control is missing (a walk then ends at once) and the
// procedures do nothing. Tests install their own to watch the calls. Everything here is used on
// the user-interface thread only.
//
// - SnmpC: the main window's SNMP control (platform/controls/SnmpC.h). The walk sets its target
//   and sends its requests; the traffic counters read its byte totals. The main window connects
//   the control's ReceivedSNMP event to SnmpC_ReceivedSNMP (core/SnmpWalk.h).
// - IniciarLeituraProximoDispositivo: the poll scheduler's end of one device's walk (it merges
//   the walk buffers and starts the next device); called when a walk has ended, however it ended.
// - ActualizarGraficoComDados: the graph feed (device MAC, item ID, item name, device name, kind
//   0 sensor / 1 input / 2 output, maximum, minimum, value); its result is always 0 and unused.
// - CarregarComponente_Halcyr, CarregarComponente_Tarvos: the display record assembly of a
//   device control (control index, position in gDevices, the device's MAC).
// - RedrawGraficos: redraws every shown graph (after a walk, a trap, a switched output, and once
//   the stored graphs are loaded).
// - AdicionarGraficoDaLista: the graph panel's adding of one stored graph (device position in
//   gDevices, type, unit, item ID, item name), which records it in Graficos (core/GraphList.h).
// - IndiceDoControlo: the index of the first device control on the canvas whose DeviceMAC is
//   the given MAC (exact), 0 when there is none; traps and output switching refill it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class SnmpC;
}

namespace lantrix {

using GraphFeed = std::function<std::int16_t(const std::string& devMac, const std::string& itemId,
                                             const std::string& itemName, const std::string& devName,
                                             std::int32_t kind, double max, double min, double value)>;
using DisplayAssembly =
    std::function<void(std::int16_t controlIndex, std::int16_t devicePosition, const std::string& mac)>;

struct MainWindowServices {
    platform::SnmpC* SnmpC = nullptr;
    std::function<void()> IniciarLeituraProximoDispositivo;
    GraphFeed ActualizarGraficoComDados;
    DisplayAssembly CarregarComponente_Halcyr;
    DisplayAssembly CarregarComponente_Tarvos;
    std::function<void()> RedrawGraficos;
    std::function<void(std::int32_t devicePosition, std::int32_t type, std::int32_t unit, const std::string& itemId,
                       const std::string& itemName)>
        AdicionarGraficoDaLista;
    std::function<std::int16_t(const std::string& mac)> IndiceDoControlo;
};

// Installs `services` and returns the ones they replace.
MainWindowServices setMainWindowServices(MainWindowServices services);
const MainWindowServices& mainWindowServices();

// The main window's SNMP control; raises 91 (object variable not set) when there is none.
platform::SnmpC& frmMainSnmpC();

}  // namespace lantrix
