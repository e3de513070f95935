// The main window's device and graph lists in the settings file: the load reads the devices and
// places their device controls on the canvas, the deferred start-up reads the graphs, and a
// confirmed closing writes both (core/StoredLists.h does the reading and writing).
#include "core/StoredLists.h"
#include "mainwindow/frmMain.h"

namespace lantrix {

void frmMain::CarregarDispositivosDoINI() {
    lantrix::CarregarDispositivosDoINI();
    CarregarDispositivosNaMascara();
}

void frmMain::CarregarGraficosDoINI() { lantrix::CarregarGraficosDoINI(); }

void frmMain::GuardarDispositivosNoINI() { lantrix::GuardarDispositivosNoINI(); }

void frmMain::GuardarGraficosNoINI() { lantrix::GuardarGraficosNoINI(); }

}  // namespace lantrix
