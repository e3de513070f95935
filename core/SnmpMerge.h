// Merging a device's walk buffers into the device model, once the SNMP walk of that device has
// ended (however it ended).
//
// The poll scheduler calls the merge of the device's family with the index of the device's
// control. The merge finds the first entry of gDevices whose IP is the walked address
// (gstrIPEmLeitura), replaces the entry's Sensores, Entradas and Saidas whole by the walk
// buffers (core/SnmpWalk.h), converting on the way, feeds every merged item to the graph feed
// right after it is filled, and at the end has the main window refill the device's control
// (CarregarComponente_Halcyr, or _Tarvos for Tarvos devices) when the entry has a MAC. The graph
// feed and the display assembly are the main window's (core/MainWindowServices.h).
//
// Sensors, by family:
//   | field   | Halcyr                         | Tarvos                       | Vessik                        |
//   | Valor   | -999.9 when Estado is "0",     | -999.9 when Estado reads as  | -999.9 when Estado reads as   |
//   |         | else the reported value / 10   | the number 0, else value / 10| the number 0, else the value  |
//   | Max,Min | the reported limit / 10        | the reported limit / 10      | the limits table (999.9 and   |
//   |         |                                |                              | -999.9 without an entry)      |
//   | Unidade | copied                         | copied                       | "1".."4" become "0".."3",     |
//   |         |                                |                              | anything else "6" (no unit)   |
// ID, Nome and Estado are copied. Pulse ("7") and switch ("8") sensors are fed to the graphs as
// inputs (kind 1), every other sensor as kind 0. Inputs take every field but Bloqueado, which
// becomes 0; outputs take every field. Inputs are fed with kind 1, outputs with kind 2.
//
// Failures end the merge at once and silently, keeping what was written; the lists not yet
// reached keep their previous contents and the control is not refilled. The failure walk data
// can cause is a Tarvos or Vessik sensor whose state is no number (a blank row left by a gap in
// the table, or a walk cut short before its state column): the merge ends at that sensor after
// its Nome and ID. List positions are 16-bit: a buffer reaching position 32767 ends the merge
// after that position.
#pragma once

#include <cstdint>

namespace lantrix {

void ActualizarGDevices_Halcyr(std::int16_t indiceControlo);
void ActualizarGDevices_Tarvos(std::int16_t indiceControlo);
void ActualizarGDevices_Vessik(std::int16_t indiceControlo);

}  // namespace lantrix
