// Procedures of the main window that other parts of the program build, called from the window's
// life here: each does nothing until its part exists, and then moves to that part's file.
//
//   | procedure                          | what it will do                                        |
//   |------------------------------------|--------------------------------------------------------|
//   | createImages, createButtons,       | the toolbar's image list and the command bars         |
//   | createCommandBars,                 | "TOOLBAR" and "STATUS" with their buttons, then the    |
//   | terminarBarrasDeComandos           | bars' finishing settings and redraw                    |
//   | esvaziarGraficos                   | the graph list Graficos back to position 0 only        |
//   | ajustarLarguraGraficos             | every graph control GraphCtl(1..) as wide as the panel |
//   | CarregarDispositivosDoINI          | the stored devices read into gDevices; the canvas     |
//   |                                    | (CarregarDispositivosNaMascara) then places them       |
//   | TimerSNMP_Timer                    | the poll scheduler's tick: the countdown line and the  |
//   |                                    | polling cycles                                         |
//   | CarregarGraficosDoINI              | the stored graphs                                      |
//   | GuardarDispositivosNoINI,          | the device and graph lists written to the settings    |
//   | GuardarGraficosNoINI               | file when the operator confirms closing                |
//   | BQsock_ErrorR, BQsock_Downloaded,  | the HTTP client's answers to output switching         |
//   | BQsock_PostResponse                |                                                        |
//   | SnmpC_ReceivedSNMPTrap             | a device's trap applied to its readings                |
#include "mainwindow/frmMain.h"

namespace lantrix {

void frmMain::createImages() {}
void frmMain::createButtons() {}
void frmMain::createCommandBars() {}
void frmMain::terminarBarrasDeComandos() {}
void frmMain::esvaziarGraficos() {}
void frmMain::ajustarLarguraGraficos(float) {}
void frmMain::CarregarDispositivosDoINI() { CarregarDispositivosNaMascara(); }
void frmMain::TimerSNMP_Timer() {}
void frmMain::CarregarGraficosDoINI() {}
void frmMain::GuardarDispositivosNoINI() {}
void frmMain::GuardarGraficosNoINI() {}
void frmMain::BQsock_ErrorR(std::span<platform::Variant>) {}
void frmMain::BQsock_Downloaded(std::span<platform::Variant>) {}
void frmMain::BQsock_PostResponse(std::span<platform::Variant>) {}
void frmMain::SnmpC_ReceivedSNMPTrap(platform::tTrapSNMP&) {}

}  // namespace lantrix
