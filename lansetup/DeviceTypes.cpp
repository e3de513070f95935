// Type names and capability tables of the vendor's device types; the reply parser and the
// name exchange over HTTP look them up.
#include "lansetup/DeviceTypes.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace lorvik {
namespace {

// Maps a device type number to its name and to the capabilities assumed for it. The names sit in
// an array indexed by the number, and each capability is a 32-bit set built at compile time, so
// the functions at the end only read constants. Names and sets both look at the low 8 bits of the
// number alone.
constexpr const char* kTypeNames[] = {
    "Unspecified device",    // 0
    "Development version",   // 1
    "Tarvos model 5172",     // 2
    "Halcyr",                // 3
    "Halcyr model 7816",     // 4
    "Kestrune industrial",   // 5
    "Halcyr model reserved", // 6
    "Velmora",               // 7
    "Kestrune lite",         // 8
    "Velmora2",              // 9
    "Halcyr model 6934",     // 10
    "Halcyr model 8417",     // 11
    "Halcyr model 8439",     // 12
    "Halcyr model 8451",     // 13
    "Halcyr model 8473",     // 14
    "Tarvos model MINI",     // 15
    "Tarvos",                // 16
    "Tarvos model 0572",     // 17
    "I/O Controller",        // 18
    "Drusket",               // 19
    "Velmora4",              // 20
    "Ombrel MINI",           // 21
    "Fossary, Quorle a.s.",  // 22
    "Grantel",               // 23
    "Halcyr 8620",           // 24
    "Halcyr 9306",           // 25
    "Halcyr 9318",           // 26
};
// Types 27 to 31 get this name, and so does any larger low byte.
constexpr const char* kReservedName = "Reserved for future devices";

// A set of type numbers 0-31 as bits.
struct TypeSet {
    std::uint32_t bits = 0;
    constexpr TypeSet(std::initializer_list<int> members) {
        for (int m : members) bits |= std::uint32_t{1} << m;
    }
    // Both ends are included, and the set itself is changed and returned so that calls can be
    // chained in an initialiser.
    constexpr TypeSet& range(int first, int last) {
        for (int m = first; m <= last; ++m) bits |= std::uint32_t{1} << m;
        return *this;
    }
    constexpr bool has(int type) const {
        // 258 is looked up as 2, while -1 becomes 255 and belongs to no set; the test against 32
        // keeps the shift in range.
        const int low = type & 0xFF;
        return low < 32 && (bits >> low) & 1;
    }
};

// Types 5 and 20 are absent here, though both are in the second-port table below.
constexpr TypeSet kNameTable = TypeSet{2, 3, 4, 6}.range(10, 17).range(21, 26);
constexpr TypeSet kSecondPortTable = TypeSet{8}.range(2, 6).range(10, 17).range(20, 26);
constexpr TypeSet kBit2Table = TypeSet{2, 20}.range(13, 17).range(22, 26);
constexpr TypeSet kBit346Table = TypeSet{0, 7, 9, 18, 19};

}  // namespace

void qvudps_device_type_name(char* text, int type) {
    const int low = type & 0xFF;
    constexpr int known = sizeof kTypeNames / sizeof kTypeNames[0];
    const char* name = low < known ? kTypeNames[low] : kReservedName;
    std::memcpy(text, name, std::strlen(name) + 1);  // every name is far below kTypeNameSize
}

bool inNameTable(int type) { return kNameTable.has(type); }
bool inSecondPortTable(int type) { return kSecondPortTable.has(type); }
bool inBit2Table(int type) { return kBit2Table.has(type); }
bool inBit346Table(int type) { return kBit346Table.has(type); }

}  // namespace lorvik
