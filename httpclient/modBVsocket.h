// URL, header and size helpers of the HTTP transfer library, used by the request engine
// (BQsock): the host and the last path segment of a URL, one field of a response head, and a
// byte count as the text and unit shown to the operator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nerith {

// Splits `url` (an empty one changes nothing): `full` becomes the URL; after the scheme's
// "://" (if any) the host is the text up to the first "/" and the segment the text after the
// last "/", cut before a ":". Without a "/" after the scheme, host and segment stay as they were.
void SplitUrl(const std::string& url, std::string& full, std::string& segment, std::string& host);

// The value of field `name` (with its colon; letter case counts) in a response head: the text
// from the second character after the name up to the next CR LF or the end. Empty when the
// head lacks the name.
std::string GetHeaderValue(std::string_view head, std::string_view name);

// A byte count for the operator, with the locale's separators: below 1024 the plain number in
// "Bytes", up to 1048576 (1024 included) kilobytes with two decimals in "KB", above that
// megabytes with two decimals and thousands grouped in "MB".
std::string FormatSize(std::int64_t byteCount, std::string& unit);

}  // namespace nerith
