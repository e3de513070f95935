// Start-up with many devices: the time from creating the main window to its first complete
// drawing (loaded, every device control placed, everything painted), for settings files that
// list 25 to 400 devices (Halcyr, Tarvos and Vessik in turn, each at its stored place). Each
// count runs in a fresh process of this program, on a private Xvfb (headless without one).
// Prints the time per count, per device, and how it grows from one count to the next: a
// start-up that grows linearly doubles when the devices double.
//
//     build/bin/bench_startup
//     build/bin/bench_startup --counts 100,400 --rounds 5
//
// There is no outside program that starts the same window; the figure to beat is linear growth
// and at most 1 s for 400 devices.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/tests/XvfbServer.h"
#include "core/ErrorReport.h"
#include "mainwindow/ProgramComponents.h"
#include "mainwindow/frmMain.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/MessageLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string settingsText(int devices) {
    std::ostringstream text;
    // Requests go to a port where nothing answers: the first poll starts, as it does at every
    // start-up, without devices to answer it.
    text << "[DEF]\r\nSNMPport=9\r\nSNMPtrapPort=65000\r\n[DEVICES]\r\nND=" << devices << "\r\n";
    const int models[] = {10, 2, 33};  // Halcyr, Tarvos, Vessik
    for (int n = 1; n <= devices; ++n) {
        const std::string k = "D" + std::to_string(n);
        char mac[32];
        std::snprintf(mac, sizeof mac, "02:4F:53:00:%02X:%02X", n >> 8, n & 0xFF);
        text << k << "_IP=127.1." << (n >> 8) << '.' << (n & 0xFF) << "\r\n"
             << k << "_MAC=" << mac << "\r\n"
             << k << "_Port=80\r\n" << k << "_Gateway=\r\n" << k << "_IPmask=\r\n"
             << k << "_DevType=" << models[n % 3] << "\r\n"
             << k << "_Name=Device " << n << "\r\n" << k << "_Firmware=1.0\r\n"
             << k << "_Arms=" << (n % 2 == 0 ? "True" : "False") << "\r\n" << k << "_Aut=False\r\n"
             << k << "_Top=" << 200 + (n % 20) * 600 << "\r\n" << k << "_Left=" << 200 + (n / 20) * 900 << "\r\n";
    }
    return text.str();
}

// One start-up in this process: milliseconds to the first complete drawing.
double startOnce(int devices) {
    platform::testing::TempFolder folder;
    ::setenv("LANTRIX_APP_PATH", folder.path().c_str(), 1);
    ::setenv("LANTRIX_APP_EXENAME", "Lantrix", 1);
    std::ofstream(folder.file("Lantrix.ini")) << settingsText(devices);
    // The icon library is the one built beside this benchmark, as beside the program.
    lantrix::setErrorReporter([](const std::string& operation, const std::string& extra) {
        std::fprintf(stderr, "error report: %s %s\n", operation.c_str(), extra.c_str());
    });
    lantrix::registerProgramComponents();

    const auto start = Clock::now();
    auto* form = new lantrix::frmMain;  // the process ends without unloading it
    form->Show();
    // The deferred start-up step runs 10 ms after the load; then everything pending, painting
    // included, until the loop has nothing left to do.
    platform::MessageLoop::pumpUntil([] { return false; }, std::chrono::milliseconds(12));
    while (platform::MessageLoop::doEvents() > 0) {
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double runChild(const char* self, int devices) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string count = std::to_string(devices);
    const char* argv[] = {self, "--child", count.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) printed.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atof(printed.c_str()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") {
        std::printf("%.3f\n", startOnce(std::atoi(argv[2])));
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::vector<int> counts = {25, 50, 100, 200, 400};
    int rounds = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--counts") {
            counts.clear();
            std::istringstream list(argv[i + 1]);
            std::string item;
            while (std::getline(list, item, ','))
                if (std::atoi(item.c_str()) > 0) counts.push_back(std::atoi(item.c_str()));
        }
    }
    // The start-ups run in processes of their own: they find the server by DISPLAY.
    xtest::Xvfb xvfb("1280x800x24");
    if (xvfb.display().empty()) {
        ::setenv("LANTRIX_HEADLESS", "1", 1);
    } else {
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        ::unsetenv("LANTRIX_HEADLESS");
    }
    std::printf("display: %s; median of %d start-ups per count\n",
                xvfb.display().empty() ? "headless (no Xvfb)" : ("Xvfb " + xvfb.display()).c_str(), rounds);
    std::printf("%8s %12s %14s %18s\n", "devices", "start-up ms", "ms per device", "x previous count");
    double previousMs = 0;
    int previousCount = 0;
    bool ok = true;
    for (const int count : counts) {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) times.push_back(runChild(argv[0], count));
        std::sort(times.begin(), times.end());
        const double ms = times[times.size() / 2];
        ok = ok && times.front() >= 0;
        std::printf("%8d %12.1f %14.3f", count, ms, ms / count);
        if (previousCount > 0)
            std::printf(" %10.2fx (devices x%.2f)", ms / previousMs, static_cast<double>(count) / previousCount);
        std::printf("\n");
        previousMs = ms;
        previousCount = count;
    }
    if (!ok) std::printf("\nA START-UP FAILED: the figures above are not valid.\n");
    return ok ? 0 : 1;
}
