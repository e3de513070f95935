// The image budget setting (see PixelBudget.h).
#include "imaging/PixelBudget.h"

#include <atomic>
#include <cstdint>

namespace lantrix {
namespace {

std::atomic<std::uint64_t> budget{kDefaultImageByteBudget};

}  // namespace

std::uint64_t ImageByteBudget() { return budget.load(std::memory_order_relaxed); }

void SetImageByteBudget(std::uint64_t bytes) {
    budget.store(bytes == 0 ? kDefaultImageByteBudget : bytes, std::memory_order_relaxed);
}

bool WithinImageByteBudget(std::uint64_t bytes) { return bytes <= ImageByteBudget(); }

std::uint64_t PixelBudget() { return ImageByteBudget() / kBytesPerBudgetPixel; }

void SetPixelBudget(std::uint64_t pixels) {
    // A pixel count too large to be counted in bytes is no limit at all.
    SetImageByteBudget(pixels > UINT64_MAX / kBytesPerBudgetPixel ? UINT64_MAX : pixels * kBytesPerBudgetPixel);
}

bool WithinPixelBudget(std::int64_t width, std::int64_t height) {
    // Both sides fit 32 bits after these checks, so the product (times 4) fits 64.
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return false;
    return WithinImageByteBudget(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                                 kBytesPerBudgetPixel);
}

}  // namespace lantrix
