// FormEstaActivo: whether a form of the program with a given name is loaded.
//
// The error reporter asks it before it opens the error dialog (one at a time), the main
// window's Esc key before it closes the device search dialog or the network status panel.
#pragma once

#include <string_view>

namespace lantrix {

// True when a loaded form has exactly this Name (letter case counts). A failure is reported as
// "modMain.FormEstaActivo" and gives the answer found so far.
bool FormEstaActivo(std::string_view name);

}  // namespace lantrix
