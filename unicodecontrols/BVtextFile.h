// The limit of the files the text box loads (BVtext::LoadFile): a larger file is refused
// (LoadFile answers False and the text stays as it was). A setting of the library, 256 MiB
// unless the host sets another.
#pragma once

#include <cstdint>

namespace tessary {

inline constexpr std::uint64_t kDefaultLoadFileLimit = 256ull * 1024 * 1024;

std::uint64_t loadFileLimit();
void setLoadFileLimit(std::uint64_t bytes);

}  // namespace tessary
