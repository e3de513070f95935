// The error reporter behind ReportarErro (see ErrorReporter.h).
#include "core/ErrorReporter.h"

#include <exception>

#include "core/ErrorLog.h"
#include "core/ErrorReport.h"
#include "core/FormEstaActivo.h"
#include "core/frmErro.h"
#include "core/modTraducoes.h"
#include "platform/forms/Forms.h"
#include "platform/runtime/VbError.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {

RelatorioDeErro capturarErro(const std::string& operation, const std::string& extraText, platform::OleDate when) {
    RelatorioDeErro report{operation, extraText, 0, {}, {}};
    if (std::current_exception()) {
        const platform::VbError error = platform::currentError();
        report.number = error.number();
        report.description = error.description();
    }
    report.dateTime = dataHoraDoRelatorio(when);
    return report;
}

std::string dataHoraDoRelatorio(platform::OleDate when) {
    return platform::formatShortDate(when) + " " + platform::formatTime(when);
}

std::string textoDetalhe(const RelatorioDeErro& report) {
    std::string text = CarregarLingua(textos::L1, gstrLingua) + report.extraText;
    text += "\r\n" + CarregarLingua(textos::L2, gstrLingua) + report.operation;
    text += "\r\n" + CarregarLingua(textos::L3, gstrLingua) + std::to_string(report.number);
    text += "\r\n" + CarregarLingua(textos::L4, gstrLingua) + report.description;
    text += "\r\n" + CarregarLingua(textos::Lx, gstrLingua) + report.dateTime;
    return text;
}

void gravarRelatorioNoLog(const RelatorioDeErro& report) {
    GravarLogDeErro(kEntradaDeErro, report.dateTime, "Lantrix: " + report.extraText, "Font: " + report.operation,
                    "Number: " + std::to_string(report.number), "Description: " + report.description);
}

namespace {

// Shows the loaded dialog without a modal loop, owned by the main window, with the detail text.
void mostrarDialogo(frmErro& dialog, const std::string& detail) {
    dialog.Show(platform::forms::vbModeless, platform::forms::Forms::find("frmMain"));
    dialog.lblDetalhe.setCaption(detail);
    BringWindowToTop(dialog.hWnd());
}

}  // namespace

void ReportarErroComLogEDialogo(const std::string& operation, const std::string& extraText) {
    const RelatorioDeErro report = capturarErro(operation, extraText, platform::Now());
    const std::string detail = textoDetalhe(report);
    gravarRelatorioNoLog(report);

    // One dialog at a time: an open one keeps its text, the new report is only in the log.
    if (FormEstaActivo("frmErro")) return;
    frmErro& dialog = formularioErro();
    dialog.Load();
    dialog.lblDetalhe.setCaption(detail);
    try {
        mostrarDialogo(dialog, detail);
    } catch (...) {
        // Showing failed: one more attempt, then the report ends.
        try {
            mostrarDialogo(dialog, detail);
        } catch (...) {
        }
    }
}

void installErrorReporter() { setErrorReporter(ReportarErroComLogEDialogo); }

}  // namespace lantrix
