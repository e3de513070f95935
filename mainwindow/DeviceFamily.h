// The family of a device from the vendor's model code: the one rule every part of the program
// uses to tell Halcyr, Tarvos and Vessik devices apart (the canvas when it makes a device's
// control, the poll scheduler through the control's DeviceType, the device search dialog).
//
//   | model code      | family       |
//   |-----------------|--------------|
//   | 2, 15           | hwTarvos (2) |
//   | 33, 52          | hwVessik (3) |
//   | any other code  | hwHalcyr (1) |
#pragma once

#include <cstdint>

namespace lantrix {

std::int16_t VerificarTipoDispositivo(std::int16_t intTipoDispositivo);

}  // namespace lantrix
