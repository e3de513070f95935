// The window-icon setter: a window (and its top-level owner) takes the program's icon in the
// system's large and small sizes.
//
// The main window's load passes its own handle, "MICO" (the program's icon) and True, so that the
// task-bar entry of its owner shows the icon too. The icon comes from the program's own resources
// (platform/win/Resources.h); a missing resource leaves the window without that icon.
#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace lantrix {

void DefinirIconesDaJanela(HWND hwnd, const std::string& iconResourceName, bool alsoOwner);

}  // namespace lantrix
