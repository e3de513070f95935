// Traps: a Halcyr or Tarvos device's trap applied to its readings.
//
// The main window's SNMP control raises ReceivedSNMPTrap for every trap it receives; the main
// window hands it to SnmpC_ReceivedSNMPTrap, which refreshes the trap traffic total and decodes
// the trap (TratarTrap). A trap names its device by the MAC object of its family's subtree and
// carries one sensor value (in tenths) or one input state:
//
//   | object                                         | meaning                                 |
//   |------------------------------------------------|-----------------------------------------|
//   | .1.3.6.1.4.1.21796.3.3.70.1.0 (.3.4 for Tarvos) | the MAC; family 1 Halcyr (2 Tarvos)     |
//   | .1.3.6.1.4.1.21796.3.{3,4}.3.1.6.<n>           | the value of sensor n (position n)      |
//   | .1.3.6.1.4.1.21796.3.{3,4}.1.1.2.<n>           | the state of the input whose ID is n    |
//
// Later objects overwrite earlier ones; the family comes from the MAC object alone. The device
// is the first of gDevices with that MAC, and the trap is applied only when it came from that
// device's address (a host name is looked up off this thread and kept for a while; one that did
// not resolve is tried again after a few seconds); traps of unknown devices, of other
// senders, of Vessik devices or without a value are only counted. Row numbers outside
// 1..32767 are ignored; a row that is no number makes the trap apply nothing.
//
// Applying it (ActualizarGDevices_HalcyrTrap, _TarvosTrap): a sensor's Valor becomes the value
// / 10 (-999.9 for a value that is no number), an input's Valor 1 for the text "1" and 0 for any
// other; the item is fed to the graphs and the device's control refilled from the model at once.
// The graphs are redrawn after the pending window messages have run: once for all the traps
// that arrive together, when the loop has applied them all and is about to paint, so a burst
// of traps is painted and shown once, not once per trap. The graph feed, the display assembly,
// the control look-up and the redraw are the main window's (MainWindowServices.h).
//
// Everything runs on the user-interface thread and ends silently at a failure.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
struct tTrapSNMP;
}

namespace lantrix {

// The handler of the SNMP control's ReceivedSNMPTrap event.
void SnmpC_ReceivedSNMPTrap(platform::tTrapSNMP& trap);

// Decodes one trap and applies it to its device.
void TratarTrap(platform::tTrapSNMP& trap);

// Applies a sensor (kind 0) or input (kind 1) reading to the device at `posicao` in gDevices.
void ActualizarGDevices_HalcyrTrap(std::int16_t tipo, std::int16_t indice, const std::string& valor,
                                   std::int16_t posicao);
void ActualizarGDevices_TarvosTrap(std::int16_t tipo, std::int16_t indice, const std::string& valor,
                                   std::int16_t posicao);

}  // namespace lantrix
