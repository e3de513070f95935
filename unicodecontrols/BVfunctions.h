// BVfunctions, the library's creatable object without state ("Tessary.BVfunctions"): three
// conversions between byte arrays and strings for any host. Its two UTF-8 conversions are the
// library's own, one byte or one UTF-16 unit at a time: they decode only the two-byte sequences
// of U+00C0 to U+01BF and the three-byte ones of U+1000 to U+1FFF (every other byte becomes its
// ANSI character) and encode each UTF-16 unit by itself (a character beyond U+FFFF becomes two
// three-byte sequences). The third conversion reads the bytes in the ANSI code page. Failures
// give fixed answers, never errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/DispatchTable.h"

namespace tessary {

using platform::operator""_guid;

inline constexpr std::string_view kBVfunctionsProgId = "Tessary.BVfunctions";
inline constexpr platform::CLSID kBVfunctionsClsid = "{E7C41B28-3F6D-4A95-8B02-5D9A1E6C3F47}"_guid;

namespace functionsid {
inline constexpr DISPID BV_UTF8ToUniStr = 0x60030000;
inline constexpr DISPID BV_UniStrToUTF8 = 0x60030001;
inline constexpr DISPID BV_ByteArrayToString = 0x60030004;
}  // namespace functionsid

class _BVfunctions : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{1B8F3D56-A4E2-4C71-9F0B-6E2D8C5A7B13}"_guid;
    using Base = platform::IDispatch;
};

class BVfunctions final : public platform::DispatchObject<BVfunctions, _BVfunctions> {
public:
    static const platform::DispatchTable<BVfunctions>& dispatchTable();

    // The bytes of a byte array (a Variant holding one) as text; empty when the argument is no
    // array of bytes. A sequence cut off by the end keeps what was converted before it.
    std::u16string BV_UTF8ToUniStr(platform::Variant& BArray);
    // A string's UTF-16 units as UTF-8 bytes, each unit by itself; Null gives the one byte 0.
    platform::ByteArray BV_UniStrToUTF8(platform::Variant& UniString);
    // The bytes in the ANSI code page, cut before the first zero character.
    std::u16string BV_ByteArrayToString(platform::Variant& bytArray);
};

}  // namespace tessary
