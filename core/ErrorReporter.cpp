// The error reporter behind ReportarErro (see ErrorReporter.h).
#include "core/ErrorReporter.h"

#include <exception>

#include "core/ErrorLog.h"
#include "core/ErrorReport.h"
#include "core/modTraducoes.h"
#include "platform/runtime/VbError.h"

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

void ReportarErroComLogEDialogo(const std::string& operation, const std::string& extraText) {
    const RelatorioDeErro report = capturarErro(operation, extraText, platform::Now());
    const std::string detail = textoDetalhe(report);
    gravarRelatorioNoLog(report);
    (void)detail;
}

void installErrorReporter() { setErrorReporter(ReportarErroComLogEDialogo); }

}  // namespace lantrix
