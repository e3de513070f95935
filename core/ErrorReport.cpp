// ReportarErro's dispatch to the installed reporter (see ErrorReport.h).
#include "core/ErrorReport.h"

#include <exception>
#include <iostream>
#include <utility>

#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

// Everything here runs on the user-interface thread.
ErrorReporter gReporter;
int gReportDepth = 0;

void reportToStandardError(const std::string& operation, const std::string& extraText) {
    std::cerr << "Lantrix: " << operation;
    if (std::current_exception()) {
        const platform::VbError error = platform::currentError();
        std::cerr << ": error " << error.number() << ": " << error.description();
    }
    if (!extraText.empty()) std::cerr << " (" << extraText << ")";
    std::cerr << '\n';
}

}  // namespace

void ReportarErro(const std::string& operation, const std::string& extraText) {
    ++gReportDepth;
    try {
        if (gReporter) {
            gReporter(operation, extraText);
        } else {
            reportToStandardError(operation, extraText);
        }
    } catch (...) {
        // A report that fails is dropped: the failing procedure leaves at its exit point anyway.
    }
    --gReportDepth;
}

ErrorReporter setErrorReporter(ErrorReporter reporter) { return std::exchange(gReporter, std::move(reporter)); }

bool isReportingError() { return gReportDepth > 0; }

}  // namespace lantrix
