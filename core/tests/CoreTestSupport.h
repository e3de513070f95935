// Fixtures shared by the core's tests.
//
// ProgramFolderTest puts the program in a fresh temporary folder under the name "Lantrix", so
// the settings file is "<folder>/Lantrix.ini" and the language files "<folder>/Lantrix-XX.ini",
// and records every error report made during the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/ErrorReport.h"
#include "platform/runtime/VbError.h"
#include "platform/runtime/tests/TempFolder.h"

namespace lantrix::testing {

struct RecordedReport {
    std::string operation;
    std::string extraText;
    std::int32_t number = 0;
};

// Installs a reporter that records what ReportarErro was given, for the life of the object.
class ReportRecorder {
public:
    ReportRecorder() {
        previous_ = setErrorReporter([this](const std::string& operation, const std::string& extraText) {
            reports.push_back({operation, extraText, platform::currentError().number()});
        });
    }
    ~ReportRecorder() { setErrorReporter(std::move(previous_)); }
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    std::vector<RecordedReport> reports;

private:
    ErrorReporter previous_;
};

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LANTRIX_APP_PATH", folder.path().c_str(), 1);
        ::setenv("LANTRIX_APP_EXENAME", "Lantrix", 1);
    }
    void TearDown() override {
        ::unsetenv("LANTRIX_APP_PATH");
        ::unsetenv("LANTRIX_APP_EXENAME");
    }

    std::string settingsFile() const { return folder.file("Lantrix.ini"); }
    std::string readSettingsFile() const { return platform::testing::readFile(settingsFile()); }
    void writeSettingsFile(const std::string& text) const { platform::testing::writeFile(settingsFile(), text); }

    platform::testing::TempFolder folder;
    ReportRecorder recorder;
};

}  // namespace lantrix::testing
