// The figures a finished transfer reports besides its body: rate and elapsed time. Times are
// milliseconds of the monotonic process clock, so a clock set back or a long uptime changes
// nothing.
#pragma once

#include <cstdint>
#include <string>

namespace nerith {

// Thousands of bytes per second with two decimals: the whole bytes per second over `ms`,
// divided by 1000 and rounded. 0 when no time has passed.
double TransferRate(std::int64_t byteCount, std::uint64_t ms);

// The rate as the callbacks carry it: a plain decimal number without trailing zeros, with the
// locale's decimal separator.
std::string RateText(double rate);

// Milliseconds from `startMs` to `endMs`; -1 when that is negative or does not fit 32 bits.
std::int32_t ElapsedMs(std::uint64_t startMs, std::uint64_t endMs);

}  // namespace nerith
