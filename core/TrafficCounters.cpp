// The SNMP traffic totals (TrafficCounters.h).
#include "core/TrafficCounters.h"

#include "core/MainWindowServices.h"
#include "platform/controls/SnmpC.h"

namespace lantrix {

// Holds the running traffic totals and refreshes the requested ones, storing a control's counter
// only when it differs from the total held.
double gdblBytesRecebidos = 0;
double gdblBytesEnviados = 0;
double gdblBytesTraps = 0;

void CalcularDadosRecebidosEnviados(bool blnRecebidos, bool blnEnviados, bool blnTraps) {
    try {
        // Fetched before the flags are tested, so a failure here leaves all three totals as they
        // were.
        const platform::SnmpC& control = frmMainSnmpC();
        if (blnRecebidos && control.TotalReceivedBytes() != gdblBytesRecebidos)
            gdblBytesRecebidos = control.TotalReceivedBytes();
        if (blnEnviados && control.TotalSentBytes() != gdblBytesEnviados) gdblBytesEnviados = control.TotalSentBytes();
        if (blnTraps && control.TotalTrapBytes() != gdblBytesTraps) gdblBytesTraps = control.TotalTrapBytes();
    } catch (...) {
        // The totals keep their values.
    }
}

}  // namespace lantrix
