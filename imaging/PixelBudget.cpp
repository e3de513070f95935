// The pixel budget setting (see PixelBudget.h).
#include "imaging/PixelBudget.h"

#include <atomic>

namespace lantrix {
namespace {

std::atomic<std::uint64_t> budget{kDefaultPixelBudget};

}  // namespace

std::uint64_t PixelBudget() { return budget.load(std::memory_order_relaxed); }

void SetPixelBudget(std::uint64_t pixels) {
    budget.store(pixels == 0 ? kDefaultPixelBudget : pixels, std::memory_order_relaxed);
}

bool WithinPixelBudget(std::int64_t width, std::int64_t height) {
    // Both sides fit 32 bits after these checks, so the product fits 64.
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return false;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= PixelBudget();
}

}  // namespace lantrix
