// The fixture of the main window's tests: the program in a fresh folder under the name
// "Lantrix" (core/tests/CoreTestSupport.h), a virtual clock, the component libraries registered
// as the program registers them, and one main window that the test starts and closes.
//
// The settings file names a free trap port from the start (kept by writeSettingsFile unless the
// text names one): the setting's own 162 is a real service's port, and tests that run beside
// one another would all want it.
//
// The icon library "Resources.dll" is the one the build puts beside the test program, as beside
// the real program; a test that wants another points App::LibraryPath at its own folder.
//
// The tests run on a headless screen of 1280 x 800 pixels, the size of the screenshot in
// tests/data that the render test compares with.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/ErrorReporter.h"
#include "core/modTraducoes.h"
#include "core/tests/CoreTestSupport.h"
#include "mainwindow/ProgramComponents.h"
#include "mainwindow/frmMain.h"
#include "platform/base/Clock.h"
#include "platform/forms/MsgBox.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/net/testing/LoopbackPorts.h"
#include "platform/runtime/App.h"
#include "platform/runtime/tests/RunProgram.h"
#include "platform/win/AdvanceAndPump.h"

namespace lantrix::testing {

// Set before the first window picks the display backend.
inline const bool kScreenSizeSet = ::setenv("LANTRIX_SCREEN_SIZE", "1280x800", 0) == 0;

// Points the folder of the program's libraries (App::LibraryPath) elsewhere for a test's life.
class ScopedLibraryPath {
public:
    explicit ScopedLibraryPath(std::string folder) { platform::App::setLibraryPath(std::move(folder)); }
    ~ScopedLibraryPath() { platform::App::setLibraryPath({}); }
    ScopedLibraryPath(const ScopedLibraryPath&) = delete;
    ScopedLibraryPath& operator=(const ScopedLibraryPath&) = delete;
};

// Two devices as the settings file lists them (section DEVICES).
inline constexpr const char* kStoredDevices =
    "[DEVICES]\r\nND=2\r\n"
    "D1_IP=127.0.0.2\r\nD1_MAC=02:4F:53:00:00:02\r\nD1_Port=8080\r\nD1_Gateway=\r\nD1_IPmask=\r\n"
    "D1_DevType=10\r\nD1_Name=Server room\r\nD1_Firmware=3.4\r\nD1_Arms=True\r\nD1_Aut=False\r\n"
    "D1_Top=300\r\nD1_Left=450\r\n"
    "D2_IP=127.0.0.3\r\nD2_MAC=02:4F:53:00:00:03\r\nD2_Port=81\r\nD2_Gateway=127.0.0.1\r\nD2_IPmask=255.0.0.0\r\n"
    "D2_DevType=15\r\nD2_Name=Cold store\r\nD2_Firmware=1.2\r\nD2_Arms=false\r\nD2_Aut=TRUE\r\n"
    "D2_Top=900\r\nD2_Left=1200\r\n";

class MainWindowTest : public ProgramFolderTest {
protected:
    MainWindowTest() {
        registerProgramComponents();
    }
    void SetUp() override {
        ProgramFolderTest::SetUp();
        writeSettingsFile("");
    }
    void TearDown() override {
        if (form.isLoaded()) closeWith(platform::forms::vbYes);
        gstrLingua = "PT";
        ProgramFolderTest::TearDown();
    }

    // Shows the window and lets the deferred start-up run.
    void start() {
        form.Show();
        platform::advanceAndPump(std::chrono::milliseconds(20));
    }

    // Closes the window as the operator does, answering the closing question.
    void closeWith(std::int16_t answer) {
        platform::forms::MsgBoxHook hook({answer});
        form.Unload(platform::forms::vbFormControlMenu);
        platform::pumpUntilIdle();
    }

    // The settings file with `text`, and the test's trap port unless `text` names one.
    void writeSettingsFile(const std::string& text) const {
        ProgramFolderTest::writeSettingsFile(text);
        if (text.find("SNMPtrapPort") == std::string::npos)
            WritePrivateProfileStringA("DEF", "SNMPtrapPort", std::to_string(trapPort).c_str(), settingsFile().c_str());
    }

    // A key of the settings file as crudini reads it.
    std::string readIni(const std::string& section, const std::string& key) const {
        const auto run = platform::testing::runProgram({"crudini", "--get", settingsFile(), section, key});
        std::string value = run.output;
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        return run.status == 0 ? value : "<missing>";
    }

    const platform::testing::ReservedPort reservedTrapPort{SOCK_DGRAM};
    const std::uint16_t trapPort = reservedTrapPort.port();
    platform::VirtualClock clock;
    frmMain form;
};

}  // namespace lantrix::testing
