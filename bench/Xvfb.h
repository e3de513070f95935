// A private X server for the benchmarks that run the program's windows: Xvfb on a display
// number it chooses itself (-displayfd), so benchmarks running beside each other never collide.
// display() is empty when Xvfb could not be started.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace bench {

class Xvfb {
public:
    explicit Xvfb(const char* screen = "1280x800x24") {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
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
    ~Xvfb() {
        if (pid_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }

    // Points the program's windows at this server, or at the headless backend without one.
    void useForWindows() const {
        if (!display_.empty()) {
            ::setenv("DISPLAY", display_.c_str(), 1);
            ::unsetenv("LANTRIX_HEADLESS");
        } else {
            ::setenv("LANTRIX_HEADLESS", "1", 1);
        }
    }

private:
    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace bench
