// What the central error reporter ReportarErro does with a report: the entry in the error log
// and the error dialog frmErro.
//
// installErrorReporter() puts this reporter behind ReportarErro (core/ErrorReport.h); the
// program's start-up does so before the main window loads. A report, made from inside the catch
// block of the failing procedure:
//   1. takes the error number and description of the failure being handled, before anything
//      else can change them;
//   2. builds the detail text: five translated lines (section "modMain" of the language file)
//      joined by CR LF, the last one with the date and time of the report;
//   3. appends the untranslated entry to "Errors.log" (core/ErrorLog.h);
//   4. shows the detail text in the error dialog, unless the dialog is already open: then the
//      open dialog keeps its text and the new report is only in the log.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/OleDate.h"

namespace lantrix {

// One error report.
struct RelatorioDeErro {
    std::string operation;  // "frmMain.cmdDropDown_Click"
    std::string extraText;
    std::int32_t number = 0;
    std::string description;
    std::string dateTime;  // as the dialog and the log show it
};

// The report of the failure being handled (number 0 and no description outside a catch block),
// dated `when`.
RelatorioDeErro capturarErro(const std::string& operation, const std::string& extraText, platform::OleDate when);

// The date and time of a report: the short date and the time of day in the locale's formats,
// joined by a blank.
std::string dataHoraDoRelatorio(platform::OleDate when);

// The five lines the dialog shows, with the labels of the language in use (gstrLingua).
std::string textoDetalhe(const RelatorioDeErro& report);

// Appends the report's entry to the error log (GravarLogDeErro).
void gravarRelatorioNoLog(const RelatorioDeErro& report);

// The whole report as ReportarErro runs it (steps 1 to 4 above).
void ReportarErroComLogEDialogo(const std::string& operation, const std::string& extraText);

// Installs ReportarErroComLogEDialogo behind ReportarErro.
void installErrorReporter();

}  // namespace lantrix
