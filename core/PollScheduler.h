// The poll scheduler's times: when devices are read.
//
// The main window's load sets both (the last poll a year back, so the first tick of the poll
// timer starts a cycle at once; the interval from the setting "SNMPrequest"), the device search
// dialog sets them when it closes, and every polling cycle sets the time of its start. Dates
// and spans are OLE dates (platform/runtime/OleDate.h). User-interface thread.
#pragma once

#include "platform/runtime/OleDate.h"

namespace lantrix {

extern platform::OleDate gdatIntervaloSNMP;     // time from the start of one cycle to the next
extern platform::OleDate gdatUltimoPedidoSNMP;  // when the last cycle started

}  // namespace lantrix
