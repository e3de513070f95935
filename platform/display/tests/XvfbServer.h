// A real X server for tests that check the X11 backend against real peers: an Xvfb on a display
// of its own, taken by the display's lock file (so tests started at once never collide, in one
// network namespace or several), programs run against it (xdotool, xclip, a window manager, a
// small GTK program), and a wait that pumps the message loop. The programs end with the test,
// also when it is killed.
//
//     if (auto reason = xtest::missingPrograms({"Xvfb", "xdotool"})) GTEST_SKIP() << *reason;
//     xtest::Xvfb server;
//     ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";  // a failure, not a skip
//     ASSERT_TRUE(platform::display::useDisplay(server.display()));
//     xtest::run({"xdotool", "mousemove", "--sync", "10", "20"}, server.display());
//
// The display is chosen once per process, before the first window: such tests live in a binary
// of their own, or in tests that make no window before they start the server.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/display/Display.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Timers.h"

extern char** environ;

namespace xtest {

// The path under which execve finds `program` (as the shell would, along PATH), or empty.
inline std::string pathOf(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = rest.find(':', start);
        const std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

inline bool onPath(const std::string& program) { return !pathOf(program).empty(); }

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

// A child's standard streams: each a descriptor of ours that it gets, or -1 for /dev/null.
struct ChildStreams {
    int in = -1, out = -1, err = -1;
};

// Forks and execs `args`; the child gets `endSignal` when the forking thread ends.
inline pid_t forkChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        ChildStreams streams, int endSignal = SIGKILL) {
    const std::string path = args.empty() ? std::string() : pathOf(args[0]);
    if (path.empty()) return 0;
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) return 0;
    const pid_t parent = ::getpid();
    // Between fork and exec only what a signal handler may call: the test is multithreaded.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, endSignal);
        if (::getppid() != parent) ::_exit(127);  // the test ended before the line above
        const int from[] = {streams.in, streams.out, streams.err};
        for (int fd = 0; fd < 3; ++fd) {
            const int source = from[fd] < 0 ? nothing : from[fd];
            // dup2 onto itself would keep close-on-exec.
            if ((source == fd ? ::fcntl(fd, F_SETFD, 0) : ::dup2(source, fd)) < 0) ::_exit(127);
        }
        // Nothing else of the test's: a pipe that the test reads to its end (a death test's)
        // would otherwise stay open as long as the program runs.
        ::close_range(3, ~0U, 0);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(nothing);
    return pid < 0 ? 0 : pid;
}

// Forks on behalf of every thread of the test, and lives as long as the test process: the kernel
// sends a child's parent-death signal when the thread that forked it ends, and a window manager
// started from a short-lived thread must outlive that thread.
class ChildLauncher {
public:
    // A forked copy of the test (a death test's) has no launcher thread: it makes its own.
    static ChildLauncher& instance() {
        static std::mutex made;
        static ChildLauncher* launcher = nullptr;  // never ends, never destroyed
        static pid_t madeIn = 0;
        const std::lock_guard lock(made);
        if (!launcher || madeIn != ::getpid()) launcher = new ChildLauncher, madeIn = ::getpid();
        return *launcher;
    }
    pid_t start(std::function<pid_t()> job) {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = ++asked_;
        jobs_.push_back(std::move(job));
        changed_.notify_all();
        changed_.wait(lock, [&] { return answered_ >= ticket; });
        const pid_t pid = answers_.at(ticket);
        answers_.erase(ticket);
        return pid;
    }

private:
    ChildLauncher() { std::thread([this] { serve(); }).detach(); }
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !jobs_.empty(); });
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            const pid_t pid = job();
            lock.lock();
            answers_[++answered_] = pid;
            changed_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<pid_t()>> jobs_;
    std::map<std::uint64_t, pid_t> answers_;
    std::uint64_t asked_ = 0, answered_ = 0;
};

// Starts `args` with the environment `env`; its process id, or 0. The child ends with the test:
// it gets `endSignal` when the test process ends, also when it is killed (a window manager held
// still by SIGSTOP would otherwise stay so for good, and a server would run on with its display).
inline pid_t startChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        ChildStreams streams, int endSignal = SIGKILL) {
    return ChildLauncher::instance().start([&] { return forkChild(args, env, streams, endSignal); });
}

// Starts a program against `display` without waiting; its process id, or 0. Its standard
// streams are /dev/null: a program that stays in the background (xclip serving a selection)
// must not hold the test's output open.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& display,
                   const std::vector<std::string>& extraEnvironment = {}) {
    return startChild(args, environmentFor(display, extraEnvironment), {});
}

// Runs a program against `display` and waits for it; its exit code, or -1.
inline int run(const std::vector<std::string>& args, const std::string& display) {
    const pid_t pid = spawn(args, display);
    if (pid == 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends a program started with spawn, also one held still by SIGSTOP (which would keep a
// SIGTERM that it handles, openbox, pending for ever).
inline void stop(pid_t pid) {
    if (pid == 0) return;
    ::kill(pid, SIGCONT);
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

// A display number held for a server of ours: the display's lock file, /tmp/.X<n>-lock, which X
// servers honour, with our process id in it as they write it, and an flock on it for as long as
// it is held. The flock keeps our servers apart, and the kernel lets it go however the process
// ends: a lock file left by a killed run names a process that is gone, and is taken over; one of
// another X server (which takes it by a link, without flock) names one that lives. Displays are
// taken by their lock file, not by a free socket (Xvfb's -displayfd alone): the abstract sockets
// belong to a network namespace, so servers started at once in different ones would all take :0
// and share the keymap file that Xvfb compiles per display number, one start killing another's.
class DisplayLock {
public:
    DisplayLock() = default;
    DisplayLock(DisplayLock&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}
    DisplayLock& operator=(DisplayLock&& other) noexcept {
        if (this != &other) {
            release();
            fd_ = std::exchange(other.fd_, -1);
            path_ = std::move(other.path_);
        }
        return *this;
    }
    ~DisplayLock() { release(); }

    // Takes display `number`; false when another holds it.
    bool take(int number) {
        release();
        const std::string path = "/tmp/.X" + std::to_string(number) + "-lock";
        for (;;) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) return false;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                return false;
            }
            // Its last holder may have removed the file between our open and our lock: what
            // counts is the file that the name names now.
            struct stat held {}, named {};
            if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
                held.st_dev != named.st_dev) {
                ::close(fd);
                continue;
            }
            char text[12] = {};
            const long holder = ::pread(fd, text, 11, 0) > 0 ? std::strtol(text, nullptr, 10) : 0;
            const bool lives = holder > 0 && (::kill(static_cast<pid_t>(holder), 0) == 0 || errno == EPERM);
            if (lives && holder != ::getpid()) {
                ::close(fd);
                return false;
            }
            char mine[16];
            const int length = std::snprintf(mine, sizeof mine, "%10d\n", static_cast<int>(::getpid()));
            const auto size = static_cast<std::size_t>(length);
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, mine, size, 0) != length) {
                ::close(fd);
                return false;
            }
            fd_ = fd;
            path_ = path;
            return true;
        }
    }
    void release() {
        if (fd_ < 0) return;
        ::unlink(path_.c_str());  // while still locked: a taker that opened it sees the name go
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// An Xvfb on a display of its own, ended with the object. The displays are tried from
// `firstDisplay` on (:20, clear of a desktop's own), each taken by its lock first; a server that
// does not start (within 20 s) is started again on the next free display, three starts in all,
// before display() stays empty.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen = "640x480x24", int firstDisplay = kFirstDisplay)
        : screen_(screen), number_(firstDisplay - 1) {
        start(firstDisplay);
    }
    ~Xvfb() { stop(pid_); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }
    // The server's process (0 when it did not start), for benchmarks that count its CPU time.
    pid_t pid() const { return pid_; }

    // Ends this server (its clients gone first) and starts another on another display; whether
    // that one runs.
    bool startAgain() {
        const DisplayLock last = std::move(lock_);  // held until the new one runs elsewhere
        const pid_t lastPid = std::exchange(pid_, 0);
        display_.clear();
        start(number_ + 1);
        stop(lastPid);
        return !display_.empty();
    }

    static constexpr int kFirstDisplay = 20;

private:
    static constexpr int kDisplaysTried = 1000;
    static constexpr int kStarts = 3;

    void start(int from) {
        for (int number = from, starts = 0; number < from + kDisplaysTried && starts < kStarts; ++number) {
            DisplayLock lock;
            if (!lock.take(number)) continue;
            ++starts;
            if (launch(number)) {
                lock_ = std::move(lock);
                number_ = number;
                return;
            }
        }
    }

    // Xvfb on display `number`, which says on its standard output when it is ready (-displayfd;
    // so told, it takes no lock file itself: the display's lock is ours).
    bool launch(int number) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return false;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        const std::string name = ":" + std::to_string(number);
        pid_ = startChild({"Xvfb", name, "-displayfd", "1", "-screen", "0", screen_, "-nolisten", "tcp"}, env,
                          {-1, ready[1], STDERR_FILENO}, SIGTERM);
        ::close(ready[1]);
        std::string said;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (bool reading = pid_ != 0; reading;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{ready[0], POLLIN, 0};
            const int polled = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (polled < 0 && errno == EINTR) continue;
            char c = 0;
            reading = polled > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n';
            if (reading) said += c;
        }
        ::close(ready[0]);
        if (pid_ != 0 && said == std::to_string(number)) {
            display_ = name;
            return true;
        }
        stop(pid_);
        pid_ = 0;
        return false;
    }

    std::string screen_;
    DisplayLock lock_;
    int number_;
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
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    const pid_t pid = startChild(args, environmentFor(display), {in[0], out[1], STDERR_FILENO});
    ::close(out[1]);
    ::close(in[0]);
    Run run;
    if (pid == 0) {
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
