// Finding a device's control on the canvas by the device's MAC: traps and output switching
// refill the control of the device they changed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/ControlArray.h"
#include "platform/forms/HostedControl.h"

namespace lantrix {

// The index of the first control of iDevice (the template included) whose DeviceMAC is `mac`
// exactly; 0 when there is none or a control cannot be read.
std::int16_t IndiceDoControlo(const platform::forms::ControlArray<platform::forms::HostedControl>& iDevice,
                              const std::string& mac);

}  // namespace lantrix
