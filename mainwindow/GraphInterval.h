// gdatIntervaloGrafico: the length of every graph's time window, an OLE date span.
//
// Set by the main window's load from the setting "GraphInterval" and by the device search
// dialog when it closes; the graph samples drop what is older. User-interface thread.
#pragma once

#include "platform/runtime/OleDate.h"

namespace lantrix {

extern platform::OleDate gdatIntervaloGrafico;

}  // namespace lantrix
