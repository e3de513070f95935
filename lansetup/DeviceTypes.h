// Device-type names and the capability tables of the device types that do not describe
// themselves. A device reports its type as a 5-bit number; only type 31 sends extension entries,
// so for every other type the search fills the record's extension fields from these tables, and
// the name table decides which devices have their name read and written over HTTP.
// All look-ups use the low 8 bits of the number.
#pragma once

#include <cstddef>

namespace lorvik {

constexpr std::size_t kTypeNameSize = 101;  // the width of qvudps_module::type_name
constexpr int kExtendedType = 31;           // a record followed by extension entries

// Copies the name of `type` ("Reserved for future devices" for unknown numbers) into `text`,
// which holds at least kTypeNameSize bytes.
void qvudps_device_type_name(char* text, int type);

bool inNameTable(int type);        // the device carries a name (read and written over HTTP)
bool inSecondPortTable(int type);  // port2_flag, and port2 = port
bool inBit2Table(int type);        // ext_bit2
bool inBit346Table(int type);      // ext_bit3, ext_bit4 and ext_bit6

}  // namespace lorvik
