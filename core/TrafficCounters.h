// The SNMP traffic totals that the network status panel shows ("Total received bytes:", "Total
// sended bytes:", "Total traps bytes:").
//
// The totals are copies of the main window's SNMP control's byte counters, taken at three
// moments: the received total on every SNMP answer (by the walk's answer handler, before the
// request number is compared), the sent total when a polling cycle starts (by the poll
// scheduler, before its queue is built) and the trap total on every trap (by the trap handler,
// before the trap is handled). All three are 0 until their first refresh; the status panel only
// reads them.
#pragma once

namespace lantrix {

extern double gdblBytesRecebidos;  // TotalReceivedBytes of the control
extern double gdblBytesEnviados;   // TotalSentBytes
extern double gdblBytesTraps;      // TotalTrapBytes

// Refreshes each total whose argument is True from the control. A failing read (no control)
// leaves silently; the total keeps its value.
void CalcularDadosRecebidosEnviados(bool blnRecebidos, bool blnEnviados, bool blnTraps);

}  // namespace lantrix
