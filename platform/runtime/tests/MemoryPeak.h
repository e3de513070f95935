// How much memory a piece of work asks for, as the kernel counts this process's address space:
// the growth of its peak virtual size (VmPeak) over its size before the work (VmSize). Every
// allocation maps memory, touched or not, through any allocator (glibc's, a sanitizer's, a C
// library's own), so a decoder that allocates a picture and refuses it afterwards shows here even
// when it never writes a pixel.
//
// The peak never goes down, so a process that ran other work before has it set already: measure
// in a fresh process (a death test in the "threadsafe" style runs its statement in a new one),
// after a warm-up that loads what the work loads, with a bound well above the warm-up's leftovers.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace platform::testing {

// A size field of /proc/self/status ("VmPeak:", "VmSize:"), in bytes; 0 when it cannot be read.
inline std::uint64_t processStatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    std::uint64_t kilobytes = 0;
    while (status >> name) {
        if (name == field && status >> kilobytes) return kilobytes * 1024;
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// The bytes `work` mapped beyond what the process had mapped before it ran (see the file comment).
inline std::uint64_t peakGrowthOf(const std::function<void()>& work) {
    const std::uint64_t before = processStatusBytes("VmSize:");
    work();
    const std::uint64_t peak = processStatusBytes("VmPeak:");
    return peak > before ? peak - before : 0;
}

}  // namespace platform::testing
