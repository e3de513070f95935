// The entry point of the central error reporter, ReportarErro.
//
// Procedures of the program that report their failures call ReportarErro from inside their
// catch block, while the failure is still the one being handled (platform::currentError() gives
// its number and description). What a report does (the error log entry and the error dialog)
// belongs to the main window, which installs it with setErrorReporter; until then a report goes
// to the standard error stream. Tests install their own reporter to see what was reported.
//
// isReportingError() is true while a report runs: a translation lookup that fails inside a
// report gives its built-in text instead of reporting again, so reporting cannot recurse.
#pragma once

#include <functional>
#include <string>

namespace lantrix {

using ErrorReporter = std::function<void(const std::string& operation, const std::string& extraText)>;

// Reports the failure being handled; `operation` is "module.procedure" ("frmMain.createImages").
void ReportarErro(const std::string& operation, const std::string& extraText);

// Installs `reporter` (an empty one restores the standard-error report) and returns the one it
// replaces.
ErrorReporter setErrorReporter(ErrorReporter reporter);

bool isReportingError();

}  // namespace lantrix
