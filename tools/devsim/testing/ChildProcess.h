// Test helpers that run other programs: a one-shot run with its output captured (snmpwalk,
// curl, xmllint...) and a long-running child read line by line (devsim, snmptrapd).
//
// Header-only and free of the project's code, so the tests of any folder can use it. No shell
// is involved: arguments go to the program as they are. A long-running child is ended with
// SIGTERM when its object goes, and also when the test process dies (PR_SET_PDEATHSIG).
//
// A test that must stop a child at an exact moment of its work names system calls at which the
// kernel ends it (a seccomp filter set between fork and exec: the program runs unchanged until
// its first such call, which ends it with SIGSYS before the call does anything).
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace devsim::testing {

struct ProgramResult {
    int exitCode = -1;  // -1 when the program did not start, did not end in time or was killed by a signal
    std::string out;
    std::string err;
    // How the run ended, for a test's message: "exit code 4", "ended by signal 9 (Killed)",
    // "timed out after 30000 ms", "not started: No such file or directory".
    std::string ending;
};

namespace detail {

inline std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// The current environment with NAME=VALUE entries added or replaced.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const std::string& change : changes) {
            const auto name = change.substr(0, change.find('=') + 1);
            replaced = replaced || text.substr(0, name.size()) == name;
        }
        if (!replaced) entries.emplace_back(text);
    }
    entries.insert(entries.end(), changes.begin(), changes.end());
    return entries;
}

// A seccomp program that ends the process at any of the system calls (of this machine's own
// calling convention) and lets every other call through.
inline std::vector<sock_filter> filterEndingAt(const std::vector<long>& syscalls) {
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    constexpr std::uint32_t kArch = 0;
#endif
    if (syscalls.empty()) return {};
    if (kArch == 0) throw std::runtime_error("no seccomp filter for this architecture");
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // Each match jumps over the matches after it and the final allow, to the end.
    for (std::size_t i = 0; i < syscalls.size(); ++i)
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(syscalls[i]),
                                   static_cast<std::uint8_t>(syscalls.size() - i), 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    return program;
}

inline void makePipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

enum class Waited { Ended, Running, Lost };

// Waits at most `timeout` for the child to end; `status` is its wait status once it has.
inline Waited waitForStatus(pid_t pid, std::chrono::milliseconds timeout, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return Waited::Ended;
        if (done < 0) return Waited::Lost;
        if (std::chrono::steady_clock::now() >= deadline) return Waited::Running;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The exit code; -1 after a signal or when the child cannot be waited for, -2 while it runs.
inline int waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    int status = 0;
    switch (waitForStatus(pid, timeout, status)) {
        case Waited::Ended:
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        case Waited::Running:
            return -2;
        case Waited::Lost:
            break;
    }
    return -1;
}

}  // namespace detail

// Runs a program to its end (at most timeout) with input on its standard input; PATH is
// searched for it. environment holds NAME=VALUE changes to the current environment.
inline ProgramResult runProgram(const std::vector<std::string>& arguments, std::string_view input = {},
                                std::chrono::milliseconds timeout = std::chrono::seconds(30),
                                const std::vector<std::string>& environment = {}) {
    int in[2];
    int out[2];
    int err[2];
    detail::makePipe(in);
    detail::makePipe(out);
    detail::makePipe(err);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const std::vector<std::string> environmentEntries = detail::environmentWith(environment);
    std::vector<char*> argv = detail::argumentVector(arguments);
    std::vector<char*> envp = detail::argumentVector(environmentEntries);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ProgramResult result;
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        result.err = "cannot start " + arguments.front() + ": " + std::strerror(spawned);
        result.ending = std::string("not started: ") + std::strerror(spawned);
        return result;
    }

    // Feed the input and gather both outputs without letting any pipe fill up.
    std::size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool outOpen = true;
    bool errOpen = true;
    while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}, {inFd, POLLOUT, 0}};
        ::poll(fds, 3, 50);
        char buffer[4096];
        if (fds[0].revents != 0) {
            const ssize_t count = ::read(out[0], buffer, sizeof buffer);
            if (count <= 0) outOpen = false; else result.out.append(buffer, static_cast<std::size_t>(count));
        }
        if (fds[1].revents != 0) {
            const ssize_t count = ::read(err[0], buffer, sizeof buffer);
            if (count <= 0) errOpen = false; else result.err.append(buffer, static_cast<std::size_t>(count));
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t count = ::write(inFd, input.data() + written, input.size() - written);
            if (count > 0) written += static_cast<std::size_t>(count);
            if (count < 0 || written == input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) ::close(inFd);
    ::close(out[0]);
    ::close(err[0]);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    int status = 0;
    switch (detail::waitForStatus(pid, std::max(left, std::chrono::milliseconds(100)), status)) {
        case detail::Waited::Ended:
            if (WIFEXITED(status)) {
                result.exitCode = WEXITSTATUS(status);
                result.ending = "exit code " + std::to_string(result.exitCode);
            } else {
                result.ending = "ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                                ::strsignal(WTERMSIG(status)) + ")";
            }
            break;
        case detail::Waited::Running:
            ::kill(pid, SIGKILL);
            detail::waitForExit(pid, std::chrono::seconds(5));
            result.ending = "timed out after " + std::to_string(timeout.count()) + " ms";
            break;
        case detail::Waited::Lost:
            result.ending = std::string("lost: ") + std::strerror(errno);
            break;
    }
    return result;
}

// A program that runs beside the test: its standard input is written line by line, its
// standard output read line by line; its standard error goes to the test's.
class ChildProcess {
public:
    // The program is a path (no PATH search for the path case) or a name found on PATH.
    // endAtSyscalls: system calls (SYS_...) at which the kernel ends the child with SIGSYS.
    explicit ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                          const std::vector<long>& endAtSyscalls = {}) {
        std::vector<sock_filter> filter = detail::filterEndingAt(endAtSyscalls);
        const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        int in[2];
        int out[2];
        detail::makePipe(in);
        detail::makePipe(out);
        const std::vector<std::string> environmentEntries = detail::environmentWith(environment);
        std::vector<char*> argv = detail::argumentVector(arguments);
        std::vector<char*> envp = detail::argumentVector(environmentEntries);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        if (pid_ == 0) {
            // Only async-signal-safe calls from here on.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            if (!filter.empty()) {
                const rlimit noCore{0, 0};  // an end by SIGSYS leaves no core file
                if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                    ::_exit(126);
            }
            ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    void writeLine(std::string_view line) {
        std::string text(line);
        text += '\n';
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t count = ::write(in_, text.data() + written, text.size() - written);
            if (count <= 0) throw std::runtime_error("the child's input is closed");
            written += static_cast<std::size_t>(count);
        }
    }

    // The next line of output (without its line feed); nothing when the output ends or no line
    // comes within the timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            const auto end = buffered_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || out_ < 0) return std::nullopt;
            pollfd fd{out_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t count = ::read(out_, buffer, sizeof buffer);
            if (count <= 0) {
                ::close(out_);
                out_ = -1;
                continue;
            }
            buffered_.append(buffer, static_cast<std::size_t>(count));
        }
    }

    // Lines until one contains the text (that line included); nothing when it does not come.
    std::optional<std::vector<std::string>> readUntil(std::string_view text, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<std::string> lines;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            auto line = readLine(std::max(left, std::chrono::milliseconds(0)));
            if (!line) return std::nullopt;
            lines.push_back(*line);
            if (line->find(text) != std::string::npos) return lines;
        }
    }

    // Waits at most `timeout` for the child to end by itself: its wait status (WIFSIGNALED,
    // WTERMSIG...), or nothing while it still runs. Its output can still be read.
    std::optional<int> waitForEnd(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return status;
            }
            if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    // Sends the signal and waits for the end; the exit code, or -1 after a signal or a kill.
    int stop(int signal = SIGTERM, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, signal);
            exitCode_ = detail::waitForExit(pid_, timeout);
            if (exitCode_ == -2) {
                ::kill(pid_, SIGKILL);
                detail::waitForExit(pid_, timeout);
                exitCode_ = -1;
            }
            pid_ = -1;
        }
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        return exitCode_;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int exitCode_ = -1;
    std::string buffered_;
};

}  // namespace devsim::testing
