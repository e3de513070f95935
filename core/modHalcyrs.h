// Address and key-filter helpers shared by the main window and the device search dialog.
//
// The operator types device addresses as URLs: an optional "http://" (in any letter case, as a
// URL's scheme is), a host,
// an optional ":" and port, an optional trailing "/". These routines take such a text apart and
// check dotted IPv4 addresses; the key filters let only digits (and ".") into numeric and
// address fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lantrix {

// True when the text begins with "http://" in any letter case.
bool TemPrefixoHTTP(std::string_view address);
// The text without such a prefix.
std::string_view SemPrefixoHTTP(std::string_view address);

// The host part: "http://" and one trailing "/" dropped, the rest split at ":", the part before
// the last one taken (the whole rest without ":"). With `withPrefix`, "http://" is put in front.
// A path stays ("10.0.0.5/dir"). An address with nothing left gives "".
std::string TratarEndereco(std::string_view address, bool withPrefix);

// The text with "http://" in front; a prefix it already has (in any letter case) is written
// "http://", so the result is always a plain lower-case http address.
std::string TratarEnderecoHTTP(std::string_view address);

// The port after the last ":" when that part is a number, else 80 (also without ":").
std::int32_t TratarPortaDoEndereco(std::string_view address);

// True for four fields of digits joined by exactly three dots, each field (an empty one reads
// as 0) from 0 to 255, with no dot at either end and nothing else in the text.
bool ValidarEnderecoIP(std::string_view address);

// The key code for backspace (8) and the digits, else 0 (the field drops the key).
std::int16_t FiltrarTeclaNumerica(std::int16_t keyAscii);
// The same, and "." (46) passes too.
std::int16_t FiltrarTeclaIP(std::int16_t keyAscii);

}  // namespace lantrix
