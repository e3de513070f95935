// The pixel budget: the largest image, in pixels, that the image library allocates.
//
// Every allocation whose size comes from outside (a header's width and height, a caller's
// destination size, a rotation's working square, a shadow's margins) is checked here first,
// with the size computed once in 64 bits, so a hostile file or an absurd stretch is refused
// before any memory is asked for. Callers: the image object's InitializeDIB and the scaler's
// and mirror's work arrays (the transforms), the readers before they size their buffers.
//
// The budget is a setting of the program (default 64 megapixels, the same figure as the
// platform's picture loader); tests lower it to show refusals without large allocations.
#pragma once

#include <cstdint>

namespace lantrix {

constexpr std::uint64_t kDefaultPixelBudget = 64ull * 1024 * 1024;

// The budget in force, in pixels.
std::uint64_t PixelBudget();
// Sets the budget (0 restores the default).
void SetPixelBudget(std::uint64_t pixels);

// True when a width x height image (both taken as given, negative counts as refused) fits the
// budget. The product is formed in 64 bits and cannot overflow.
bool WithinPixelBudget(std::int64_t width, std::int64_t height);

// Puts a budget in force for one scope (tests).
class ScopedPixelBudget {
public:
    explicit ScopedPixelBudget(std::uint64_t pixels) : previous_(PixelBudget()) { SetPixelBudget(pixels); }
    ~ScopedPixelBudget() { SetPixelBudget(previous_); }
    ScopedPixelBudget(const ScopedPixelBudget&) = delete;
    ScopedPixelBudget& operator=(const ScopedPixelBudget&) = delete;

private:
    std::uint64_t previous_;
};

}  // namespace lantrix
