// Finding a device's control by its MAC (see DeviceControlLookup.h).
#include "mainwindow/DeviceControlLookup.h"

#include "core/DeviceModel.h"
#include "devicecontrol/HwDevice.h"

namespace lantrix {

// Walks the array in its own order and lets MesmoMAC compare each DeviceMAC with the one sought. A
// failing read ends the search, even if a later control would have matched.
std::int16_t IndiceDoControlo(const platform::forms::ControlArray<platform::forms::HostedControl>& iDevice,
                              const std::string& mac) {
    try {
        for (const platform::forms::HostedControl& device : iDevice)
            if (MesmoMAC(platform::getProperty(device.object(), dravik::dispid::DeviceMAC).toString(), mac))
                return device.Index();
    } catch (...) {
    }
    return 0;
}

}  // namespace lantrix
