// Running a program for a test in a mount namespace of its own, where the test may mount a small
// tmpfs (a full disk, a read-only file system) or lay its own files over system files, without
// touching the machine's mounts: they go when the program ends.
//
// privateMounts() gives the command prefix that works here: `unshare --mount` for root, else
// `unshare --user --map-root-user --mount` where unprivileged user namespaces are allowed, else
// nothing (the caller then skips, or runs the program as it is).
//
// hostsFromFilesOnly() wraps a command so that its host-name look-ups read /etc/hosts and never
// ask a name server: a peer such as snmptrapd looks up the name of every sender (tcp-wrappers),
// and no test may send a query off the machine.
#pragma once

#include <string>
#include <vector>

#include "tools/devsim/testing/ChildProcess.h"

namespace devsim::testing {

inline const std::vector<std::string>& privateMounts() {
    static const std::vector<std::string> prefix = [] {
        const std::vector<std::vector<std::string>> candidates{
            {"unshare", "--mount", "--propagation", "private"},
            {"unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"}};
        for (const auto& candidate : candidates) {
            std::vector<std::string> probe = candidate;
            probe.insert(probe.end(), {"sh", "-c", "mount -t tmpfs -o size=16k tmpfs /mnt"});
            if (runProgram(probe, {}, std::chrono::seconds(10)).exitCode == 0) return candidate;
        }
        return std::vector<std::string>{};
    }();
    return prefix;
}

// `command` run with a name-service switch that answers host names from /etc/hosts alone
// (`nsswitchFile` is written by the caller: "hosts: files\n"); the command itself when no
// private mount namespace can be had.
inline std::vector<std::string> hostsFromFilesOnly(const std::vector<std::string>& command,
                                                   const std::string& nsswitchFile) {
    if (privateMounts().empty()) return command;
    std::vector<std::string> wrapped = privateMounts();
    wrapped.insert(wrapped.end(),
                   {"sh", "-c", "mount --bind \"$1\" /etc/nsswitch.conf || exit 125; shift; exec \"$@\"", "sh",
                    nsswitchFile});
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

}  // namespace devsim::testing
