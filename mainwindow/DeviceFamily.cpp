// The family rule (see DeviceFamily.h).
#include "mainwindow/DeviceFamily.h"

#include "core/SnmpWalk.h"

namespace lantrix {

// Lists the Tarvos and Vessik codes and lets everything else, zero and negative codes included,
// fall to hwHalcyr without an error.
std::int16_t VerificarTipoDispositivo(std::int16_t intTipoDispositivo) {
    switch (intTipoDispositivo) {
        case 2:
        case 15:
            return hwTarvos;
        case 33:
        case 52:
            return hwVessik;
        default:
            return hwHalcyr;
    }
}

}  // namespace lantrix
