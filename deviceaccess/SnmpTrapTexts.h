// Reading the texts that net-snmp prints for a trap's objects, with its default output options:
// an identifier as "HALCYR-MIB::sensName.3" (module, "::", object name, "." and index), a
// value as "INTEGER: 245", "INTEGER: alarm(3)" or "STRING: \"Door\"", and the sender of a
// datagram as "UDP: [127.0.0.2]:1161->[127.0.0.1]:162".
//
// Used by the trap decoder (SnmpTrapDecoder.h) and the receiver's pre-parse hook. Every
// destination is a fixed field written with its bound; numbers that do not fit 32 bits are held
// at the nearest end of the range.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ventrel {

// The decimal number after the last "." of an identifier text; -1 when there is no ".".
std::int32_t qvsnmp_oid_index(const char* oid);

// The decimal number (optional sign, up to the first non-digit) after the last blank of a value
// text; -1 when there is no blank.
std::int32_t qvsnmp_value_number(const char* value);

// The enumeration label of a value text: from after the last blank up to the last "(" after it,
// or to the end ("INTEGER: alarm(3)" gives "alarm", "INTEGER: 1" gives "1"). The destination
// (`size` bytes) is cleared first; -1 and an empty text when there is no blank, else 0.
int qvsnmp_value_label(const char* value, char* destination, std::size_t size);

// The text between the first and the last double quote of a value text. The destination is
// cleared first; -1 and an empty text when there are fewer than two quotes, else 0.
int qvsnmp_value_quoted(const char* value, char* destination, std::size_t size);

// The sender in a transport's address text: the text between the first "[" and the first "]"
// when it has at most 15 characters (copied zero-filled into `address`, 16 bytes) and the
// decimal port from the second character after "]". False, with nothing changed, otherwise.
bool qvsnmp_sender_from_text(const char* text, char* address, std::int32_t* port);

// Copies at most size - 1 bytes of `source` and zero-fills the rest of the field.
void copyField(char* destination, std::size_t size, const char* source);

}  // namespace ventrel
