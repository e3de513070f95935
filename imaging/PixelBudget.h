// The image budget: the most memory, in bytes, that one picture may cost the image library.
//
// Every allocation whose size comes from outside (a header's width and height, a caller's
// destination size, a rotation's working square, a shadow's margins) is checked here first,
// with the size computed once in 64 bits, so a hostile file or an absurd stretch is refused
// before any memory is asked for. What a picture costs depends on its format, not only on its
// pixel count: a 32-bit image is 4 bytes a pixel (WithinPixelBudget); a reader adds what it
// makes besides the image (a PNG its decompressed scanlines, up to 8 bytes a pixel at 16 bits;
// a GIF its colour indexes) and asks WithinImageByteBudget for the sum. Callers: the image
// object's InitializeDIB, the scaler's and mirror's work arrays (the transforms), the readers
// before they size anything.
//
// The budget is a setting of the library (SetImageByteBudget; default 512 MiB: every 8-bit PNG
// the header test lets through, a 64-megapixel image for the transforms); tests and fuzz
// targets lower it to show refusals without large allocations.
#pragma once

#include <cstdint>

namespace lantrix {

constexpr std::uint64_t kDefaultImageByteBudget = 512ull * 1024 * 1024;

// The budget in force, in bytes.
std::uint64_t ImageByteBudget();
// Sets the budget in bytes (0 restores the default).
void SetImageByteBudget(std::uint64_t bytes);
// True when a picture that costs `bytes` fits the budget.
bool WithinImageByteBudget(std::uint64_t bytes);

// The same budget seen in 32-bit pixels (4 bytes each), for the code that sizes images.
constexpr std::uint64_t kBytesPerBudgetPixel = 4;
constexpr std::uint64_t kDefaultPixelBudget = kDefaultImageByteBudget / kBytesPerBudgetPixel;
std::uint64_t PixelBudget();
// Sets the budget to `pixels` 32-bit pixels (0 restores the default).
void SetPixelBudget(std::uint64_t pixels);

// True when a width x height 32-bit image (both taken as given, negative counts as refused)
// fits the budget. The product is formed in 64 bits and cannot overflow.
bool WithinPixelBudget(std::int64_t width, std::int64_t height);

// Puts a budget in force for one scope (tests, fuzz targets).
class ScopedImageByteBudget {
public:
    explicit ScopedImageByteBudget(std::uint64_t bytes) : previous_(ImageByteBudget()) { SetImageByteBudget(bytes); }
    ~ScopedImageByteBudget() { SetImageByteBudget(previous_); }
    ScopedImageByteBudget(const ScopedImageByteBudget&) = delete;
    ScopedImageByteBudget& operator=(const ScopedImageByteBudget&) = delete;

private:
    std::uint64_t previous_;
};

// The same, counted in 32-bit pixels.
class ScopedPixelBudget : public ScopedImageByteBudget {
public:
    explicit ScopedPixelBudget(std::uint64_t pixels) : ScopedImageByteBudget(pixels * kBytesPerBudgetPixel) {}
};

}  // namespace lantrix
