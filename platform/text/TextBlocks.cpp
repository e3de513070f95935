// The width of compares the text marking takes (TextBlocks.h), chosen once for the process.
#include "platform/text/TextBlocks.h"

#include <atomic>
#include <vector>

namespace platform {
namespace {

// The widths this processor can compare at, widest first.
std::vector<int> widthsHere() {
#if defined(__x86_64__) || defined(__i386__)
    std::vector<int> widths;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw")) widths.push_back(64);
    if (__builtin_cpu_supports("avx2")) widths.push_back(32);
    widths.push_back(16);
    widths.push_back(8);
    return widths;
#else
    return {8};
#endif
}

const std::vector<int>& widths() {
    static const std::vector<int> here = widthsHere();
    return here;
}

// The width in use: the widest, unless a test narrowed it (0).
std::atomic<int> chosen{0};

}  // namespace

int textBlockWidth() {
    const int width = chosen.load(std::memory_order_relaxed);
    return width != 0 ? width : widths().front();
}

void narrowTextBlocksTo(int bytes) {
    int narrowed = bytes <= 0 ? widths().front() : widths().back();
    for (const int width : widths()) {
        if (width <= bytes) {
            narrowed = width;
            break;
        }
    }
    chosen.store(narrowed, std::memory_order_relaxed);
}

}  // namespace platform
