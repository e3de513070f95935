// Nerith's own settings: "Nerith.ini" in the program's folder, read at the start of each request.
//
//   [BQsock]
//   MaxStringBody=67108864   the largest body a request saves to a string, in bytes (64 MiB);
//                            a longer answer fails with 1008 and its text is not kept
//
// A value that is missing, no number or outside 1,024 .. 2^31 - 1 gives the default. The cap
// keeps a server that sends without end (or a body far larger than any document) from taking
// the workstation's memory: the text of a body takes more memory than its bytes.
#pragma once

#include <cstdint>
#include <string>

namespace nerith {

inline constexpr std::int64_t kDefaultMaxStringBody = std::int64_t{64} << 20;

std::string nerithSettingsFile();

// [BQsock] MaxStringBody.
std::int64_t maxStringBody();

}  // namespace nerith
