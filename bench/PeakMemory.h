// The most memory this process held since the last resetPeak() (Linux: VmHWM, the high-water mark
// of its resident pages, which writing 5 to clear_refs brings down to what it holds now), for the
// benchmarks that say what a download adds to the process beside how long it takes.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace lantrix::bench {

// A field of /proc/self/status given in kB ("VmRSS:", "VmHWM:"), in bytes; 0 when it is missing.
inline std::size_t statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) return std::strtoull(line.c_str() + std::strlen(name), nullptr, 10) * 1024;
    }
    return 0;
}

inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak above what the process held when it was made. The allocator first gives back what it
// keeps free, so memory an earlier run left to it counts again where a later run takes it.
class PeakAbove {
public:
    PeakAbove() : before_((malloc_trim(0), statusField("VmRSS:"))) { resetPeak(); }
    std::size_t bytes() const {
        const std::size_t peak = statusField("VmHWM:");
        return peak > before_ ? peak - before_ : 0;
    }

private:
    std::size_t before_;
};

}  // namespace lantrix::bench
