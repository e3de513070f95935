// A program that saves the settings as the main window's closing does (the splitter position,
// the device list and the graph list in one replacement of the settings file), for the tests
// that kill it in the middle of a save or run it where the save must fail.
//
//     settings_saver A|B|loop [file-size limit in bytes]
//
// A saves 100 devices marked "A", B 120 devices marked "B"; loop saves A, B, A, B... until it
// is killed (it prints "ready" first). The folder is LANTRIX_APP_PATH, the program name LANTRIX_APP_EXENAME. A failed
// save is reported through the central error reporter, which here writes the entry in the error
// log beside the settings as the program's reporter does, prints one line
//     reported|<operation>|<extra text>|<number>|<description>
// instead of showing the dialog, and the program ends with 3. Nothing here ignores SIGXFSZ: the
// file code must.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ErrorReport.h"
#include "core/ErrorReporter.h"
#include "core/SettingsSaveReport.h"
#include "core/StoredLists.h"
#include "core/modINI.h"
#include "core/tests/SampleLists.h"
#include "platform/runtime/App.h"
#include "platform/runtime/VbError.h"

namespace {

bool save(const std::string& mark) {
    lantrix::testing::fillSampleLists(mark == "A" ? 100 : 120, mark);
    const std::string program = platform::App::EXEName();
    lantrix::SettingsBatch gravacao(program);
    lantrix::SaveSetting(program, "DEF", "SeparatorPos", mark == "A" ? "9000" : "9015");
    lantrix::GuardarDispositivosNoINI();
    lantrix::GuardarGraficosNoINI();
    if (gravacao.commit()) return true;
    lantrix::ReportarGravacaoFalhada("frmMain.Form_QueryUnload", gravacao);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    if (argc > 2) {
        const rlimit limit{std::strtoull(argv[2], nullptr, 10), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    }
    lantrix::setErrorReporter([](const std::string& operation, const std::string& extraText) {
        lantrix::gravarRelatorioNoLog(lantrix::capturarErro(operation, extraText, platform::Now()));
        const platform::VbError error = platform::currentError();
        std::printf("reported|%s|%s|%d|%s\n", operation.c_str(), extraText.c_str(), error.number(),
                    error.description().c_str());
        std::fflush(stdout);
    });
    if (mode != "loop") return save(mode) ? 0 : 3;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        save("A");
        save("B");
    }
}
