// The display the program's windows show on: X11 or headless (platform/win/DisplayBackend.h).
#pragma once

#include <string>

namespace platform::display {

// Asks for the X display `name` (such as ":57") instead of the environment's choice. Only
// before the first window is made; false afterwards.
bool useDisplay(const std::string& name);

// "x11" or "headless".
std::string backendName();

}  // namespace platform::display
