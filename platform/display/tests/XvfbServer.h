// A real X server for tests that check the X11 backend against real peers: an Xvfb on a display
// number it chooses itself (so parallel tests never collide), programs run against it (xdotool,
// xclip, a window manager, a small GTK program), and a wait that pumps the message loop.
//
//     if (auto reason = xtest::missingPrograms({"Xvfb", "xdotool"})) GTEST_SKIP() << *reason;
//     xtest::Xvfb server;
//     ASSERT_TRUE(platform::display::useDisplay(server.display()));
//     xtest::run({"xdotool", "mousemove", "--sync", "10", "20"}, server.display());
//
// The display is chosen once per process, before the first window: such tests live in a binary
// of their own, or in tests that make no window before they start the server.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Timers.h"

extern char** environ;

namespace xtest {

inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = rest.find(':', start);
        const std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Why a test cannot run (a program it needs is not installed), or nothing.
inline std::optional<std::string> missingPrograms(const std::vector<std::string>& programs) {
    for (const std::string& program : programs)
        if (!onPath(program)) return program + " is not installed (scripts/setup.sh installs it)";
    return std::nullopt;
}

// The environment with DISPLAY set to `display` (and `extra` entries added).
inline std::vector<std::string> environmentFor(const std::string& display, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env{"DISPLAY=" + display};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Starts a program against `display` without waiting; its process id, or 0. Its standard
// streams are /dev/null: a program that stays in the background (xclip serving a selection)
// must not hold the test's output open.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& display,
                   const std::vector<std::string>& extraEnvironment = {}) {
    const std::vector<std::string> env = environmentFor(display, extraEnvironment);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Runs a program against `display` and waits for it; its exit code, or -1.
inline int run(const std::vector<std::string>& args, const std::string& display) {
    const pid_t pid = spawn(args, display);
    if (pid == 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends a program started with spawn.
inline void stop(pid_t pid) {
    if (pid == 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Pumps this thread's loop until `done` or 10 s; a timer wakes the loop to look now and then, as
// what `done` watches (another process) posts nothing to it.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    platform::CallbackTimer wake;
    wake.start(std::chrono::milliseconds(10), [] {});
    return done() || platform::MessageLoop::pumpUntil(done, limit) == platform::MessageLoop::WaitResult::Done;
}

// An Xvfb on a free display, ended with the object.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen = "640x480x24") {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                              nullptr};
        if (::posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (pid_ && ::poll(&p, 1, 10000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() { stop(pid_); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }
    // The server's process (0 when it did not start), for benchmarks that count its CPU time.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// One Xvfb for the whole test process, chosen as the process's display at the first call
// (before any window is made); its name, or empty when it did not start.
inline const std::string& sharedDisplay(const std::string& screen = "640x480x24") {
    // Ended with the process (its windows may outlive the tests).
    static Xvfb server(screen);
    static const std::string name =
        !server.display().empty() && platform::display::useDisplay(server.display()) ? server.display() : std::string();
    return name;
}

// Runs a program against `display` while this thread's loop goes on (so the program can talk to
// our windows, say as a clipboard client), feeding it `input` and collecting its output; its exit
// code (-1: it did not start or end within 10 s) and output.
struct Run {
    int status = -1;
    std::string output;
};
inline Run runPumping(const std::vector<std::string>& args, const std::string& display, const std::string& input = {}) {
    int out[2], in[2];
    if (::pipe(out) != 0) return {};
    if (::pipe(in) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    const std::vector<std::string> env = environmentFor(display);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    Run run;
    if (spawned != 0) {
        ::close(out[0]);
        ::close(in[1]);
        return run;
    }
    if (!input.empty()) {
        const ssize_t written = ::write(in[1], input.data(), input.size());
        (void)written;
    }
    ::close(in[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    bool ended = false, eof = false;
    int status = 0;
    waitFor([&] {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) run.output.append(chunk, static_cast<std::size_t>(n));
        if (n == 0) eof = true;
        if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return ended && eof;
    });
    ::close(out[0]);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return run;
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

#ifdef LANTRIX_SOURCE_DIR
// The small GTK drag source (data/dnd_source.py) offers `uris` at (20, 20) of `display`, and
// xdotool drags them to the screen point `to` and drops, while this thread's loop goes on;
// true once `dropped` says the drop arrived (within 5 s). The source quits afterwards.
inline bool dragFromGtk(const std::vector<std::string>& uris, POINT to, const std::string& display,
                        const std::function<bool()>& dropped) {
    const platform::testing::TempFolder folder("lantrix-dnd");
    const std::string marker = folder.file("ready");
    std::vector<std::string> args = {"/usr/bin/python3",
                                     std::string(LANTRIX_SOURCE_DIR) + "/platform/display/tests/data/dnd_source.py", "20",
                                     "20", marker};
    args.insert(args.end(), uris.begin(), uris.end());
    const pid_t source = spawn(args, display);
    if (source == 0) return false;
    const bool ready = waitFor([&] { return std::filesystem::exists(marker); }, std::chrono::seconds(20));
    bool arrived = false;
    if (ready) {
        const std::vector<std::string> drag = {
            "xdotool", "mousemove", "--sync", "60", "40", "mousedown", "1", "mousemove", "--sync", "80", "50",
            "sleep", "0.2", "mousemove", "--sync", std::to_string(to.x - 20), std::to_string(to.y), "sleep", "0.2",
            "mousemove", "--sync", std::to_string(to.x), std::to_string(to.y), "sleep", "0.3", "mouseup", "1"};
        runPumping(drag, display);
        arrived = waitFor(dropped, std::chrono::seconds(5));
    }
    stop(source);
    return arrived;
}
#endif

}  // namespace xtest
