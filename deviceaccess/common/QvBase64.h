// Base64 (RFC 4648 section 4, "=" fill, no line breaks) as the vendor SDK uses it for the HTTP
// Basic authorization value. Outputs are not NUL-terminated; an output buffer that is too small
// gives 0 and nothing is written.
#pragma once

#include <cstddef>

// Encodes `length` bytes. With a null `out` answers the number of characters needed; otherwise
// writes them and answers that number (0 when `out_size` is too small).
std::size_t qv_b64_encode(const unsigned char* source, std::size_t length, char* out,
                          std::size_t out_size);

// Decodes `length` characters. With a null `out` answers an upper bound of the bytes needed;
// `out_size` below that bound gives 0. Characters outside the alphabet (line breaks, blanks) are
// skipped; a group holding "=" ends the decoding; values that do not fill a group are dropped.
// Answers the number of bytes written.
std::size_t qv_b64_decode(const char* source, std::size_t length, unsigned char* out,
                          std::size_t out_size);
