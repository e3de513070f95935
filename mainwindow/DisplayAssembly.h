// The display record assembly: brings one device control of the canvas up to date with its
// device's entry in gDevices, whenever the device's readings changed (a merged SNMP walk, an
// applied trap, the answer to an output switch).
//
// The main window offers it as CarregarComponente_Halcyr (Halcyr and Vessik devices) and
// CarregarComponente_Tarvos (Tarvos devices); both run this one pass, and the monitoring core
// reaches them through MainWindowServices. One pass, for control index c, position p and MAC m:
//   1. nothing at all happens unless iDevice(c)'s DeviceMAC is exactly m (letter case counts);
//   2. GDevicesPos := p; the counts NumSensors, NumInputs, NumOutputs are written where they
//      differ (so the control sizes its record's arrays);
//   3. the record (Values) is read, its DeviceName and item rows rewritten from the entry, and
//      handed back with ValueSet, after InactiveSensorAlarm was made True.
//
// Which items are shown where:
//   - a sensor is taken when its ID, Nome, Estado and Unidade are all non-empty; it goes to
//     Sensors(j - 1) for list position j, except pulse ("7") and switch ("8") sensors, which
//     are appended to the input arm after the device's own inputs, packed one after another,
//     with UnitID Pulse and an alarm mode from their limits (both <= 0: AlarmOn; both >= 1:
//     AlarmOff; else NoAlarm);
//   - an input or output is taken when its Nome is non-empty; it goes to Inputs(j - 1) or
//     Outputs(j - 1);
//   - a sensor's value is -999.9 when its Estado reads as the number 0;
//   - units: "0".."5", "9" and "11" map to their codes, any other text to Nounit.
// A row's slot is its list position less 1 even where earlier positions were skipped, so a gap
// before a taken item puts it past the end of the control's arrays: the pass then ends.
//
// Failures end the pass silently and the record is not handed back (the control keeps what it
// shows); what was already written to the control (GDevicesPos, counts) stays. They are: a
// control index not loaded, a position outside gDevices, a row past the end of the control's
// arrays, an Estado that is no number, a count above 32767, a failing call on the control.
// The device model is only read. User-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/ControlArray.h"
#include "platform/forms/HostedControl.h"

namespace lantrix {

void CarregarComponente(const platform::forms::ControlArray<platform::forms::HostedControl>& iDevice,
                        std::int32_t indiceControlo, std::int32_t posicaoDispositivo, const std::string& mac);

}  // namespace lantrix
