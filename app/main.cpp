// Lantrix's entry point: the start-up routine Main and the program's message loop.
//
// Before Main shows the main window, the error reporter (error log and dialog) is installed
// behind ReportarErro, the component libraries beside the program are registered by class and
// the device search dialog becomes the main window's configuration command.
// The program ends when its last form has unloaded, or at once when the error dialog's
// "Encerrar" ends it.
#include <iostream>

#include "core/ErrorReporter.h"
#include "mainwindow/ProgramComponents.h"
#include "mainwindow/frmMain.h"
#include "platform/forms/Forms.h"
#include "platform/runtime/VbError.h"
#include "platform/win/CommonControls.h"
#include "search/frmPesquisaDispositivos.h"

namespace lantrix {

// Shows the main window without a modal loop and without an owner; its load does the rest of
// the start-up. The program cannot work without its window: when it does not open, the failure
// is written to the standard error stream and every form is taken down, so the program ends
// instead of running on without a window. False then.
bool Main() {
    try {
        InitCommonControls();
        formularioPrincipal().Show(platform::forms::vbModeless);
        return true;
    } catch (...) {
        const platform::VbError error = platform::currentError();
        std::cerr << "Lantrix: the main window did not open: error " << error.number() << ": " << error.description()
                  << '\n';
        platform::forms::End();
        return false;
    }
}

}  // namespace lantrix

int main() {
    lantrix::installErrorReporter();
    lantrix::registerProgramComponents();
    lantrix::registerSearchDialog();
    if (!lantrix::Main()) return 1;
    return platform::forms::runMessageLoop();
}
