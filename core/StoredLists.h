// The device list and the graph list in the settings file, kept from one run to the next.
//
// The main window reads the devices in its load (CarregarDispositivosDoINI, before it places the
// device controls), the graphs in its deferred start-up (CarregarGraficosDoINI, once the devices
// are there), and writes both when the operator confirms closing (GuardarDispositivosNoINI, then
// GuardarGraficosNoINI). The file is the program's settings file (GetSetting, SaveSetting).
//
// Section "DEVICES": "ND" the count, and for device n from 1 the keys "D<n>_IP", "_MAC", "_Port",
// "_Gateway", "_IPmask", "_DevType", "_Name", "_Firmware", "_Arms", "_Aut", "_Top", "_Left".
// Section "GRAPHS": "NG" the count, and for graph n "G<n>_SensorID", "_SensorDesc", "_DevMac",
// "_Type" (0 sensor, 1 input, 2 output), "_Unit". Numbers are plain decimal texts, flags "True"
// or "False" (read in any letter case); "_Aut" is "True" for a device found by the LAN search
// (not Remoto). Only selected devices are written, numbered densely from 1; every device read
// back is selected.
//
// Reading skips a malformed entry and goes on with the next: a device without MAC, name,
// address or firmware, whose port, device type, top or left is no number or does not fit its
// width (32-bit; the device type 16-bit), or whose flags are not "True"/"False"; a graph without
// ID, MAC or name, whose type is no 16-bit number, or whose device is not in the list. A graph's
// unit that is no number becomes -1. A count that is no number reads as 0; one above 32767 ends
// the reading (the save then refuses it too, so the file is kept as it is).
//
// Writing replaces the entries 1..n and deletes the keys of entries n+1 up to the count stored
// before, so the file holds exactly the current lists. Each procedure reads the file once and
// replaces it once (SettingsBatch, modINI.h), so a save of a thousand devices is quick and a
// crash or a full disk leaves either the old file or the new one, whole; a failure ends the save
// and leaves the file as it was. The closing of the main window holds one batch over the
// splitter position and both lists, so the three land in one replacement, and reports a failed
// replacement itself.
//
// Nothing is reported here: failures end the procedure silently. User-interface thread.
#pragma once

namespace lantrix {

// Reads the stored devices into gDevices (the caller then places their device controls).
void CarregarDispositivosDoINI();
// Re-creates the stored graphs whose device is in gDevices through the main window's
// AdicionarGraficoDaLista, then redraws the graphs once when at least one was added.
void CarregarGraficosDoINI();
// Writes the selected devices of gDevices.
void GuardarDispositivosNoINI();
// Writes Graficos.
void GuardarGraficosNoINI();

}  // namespace lantrix
