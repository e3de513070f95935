// Rate and elapsed time of a transfer.
#include "httpclient/TransferFigures.h"

#include "platform/runtime/Conversions.h"

#include <cmath>
#include <limits>

namespace nerith {

double TransferRate(std::int64_t byteCount, std::uint64_t ms) {
    if (ms == 0 || byteCount <= 0) return 0;
    const double bytesPerSecond = std::floor(static_cast<double>(byteCount) * 1000.0 / static_cast<double>(ms));
    // bytesPerSecond / 10 has one decimal at most, so rounding it is exact: two decimals of kB/s.
    return std::round(bytesPerSecond / 10.0) / 100.0;
}

std::string RateText(double rate) { return platform::CStr(rate); }

std::int32_t ElapsedMs(std::uint64_t startMs, std::uint64_t endMs) {
    if (endMs < startMs) return -1;
    const std::uint64_t elapsed = endMs - startMs;
    if (elapsed > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
    return static_cast<std::int32_t>(elapsed);
}

}  // namespace nerith
