/*
 * Converts between byte arrays and strings and publishes the conversions to hosts through a
 * dispatch table. Both conversions that take bytes first pass their argument through bytesOf,
 * which turns it into a plain vector or reports that it holds no bytes; one then decodes sequence
 * by sequence, the other hands the whole run to the ANSI code page. The encoding direction takes
 * the argument's string form and emits bytes unit by unit. Nothing is kept between calls, so they
 * may come in any order.
 */
#include "unicodecontrols/BVfunctions.h"
#include "unicodecontrols/TessaryTypeLibrary.h"

#include <optional>
#include <vector>

#include "platform/text/MultiByte.h"

namespace tessary {

namespace {

using platform::Variant;

// The bytes a Variant holds: a byte array, or an array of values that each fit a byte.
std::optional<std::vector<std::uint8_t>> bytesOf(const Variant& value) {
    if (const platform::ByteArray* array = value.byteArray()) return array->bytes;
    const platform::VariantArray* items = value.variantArray();
    if (!items) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    // One item that does not convert to a byte rejects the whole array, and the bytes gathered so
    // far are dropped. An empty array is different: it gives an empty vector, not nullopt.
    try {
        for (const Variant& item : items->items) bytes.push_back(item.toByte());
    } catch (...) {
        return std::nullopt;
    }
    return bytes;
}

// The character the system ANSI code page gives one byte.
char16_t ansiCharacter(std::uint8_t byte) {
    WCHAR unit = 0;
    const char in = static_cast<char>(byte);
    // The byte is converted alone, so in a double-byte code page a lead byte is not joined with
    // the trail byte after it.
    return MultiByteToWideChar(CP_ACP, 0, &in, 1, &unit, 1) == 1 ? unit : u'?';
}

// EncodeUtf8Unit: one UTF-16 unit as one to three bytes.
void EncodeUtf8Unit(std::uint16_t v, std::vector<std::uint8_t>& out) {
    if (v < 0x80) {
        out.push_back(static_cast<std::uint8_t>(v));
    } else if (v < 0x800) {
        // Example: U+00E9 is 233; 233 / 64 = 3 gives 0xC3, and the low six bits, 0x29, give 0xA9.
        out.push_back(static_cast<std::uint8_t>(0xC0 + ((v / 64) & 0x1F)));
        out.push_back(static_cast<std::uint8_t>(0x80 + (v & 0x3F)));
    } else {
        // Example: U+20AC gives 0xE2 (8364 / 4096 = 2), 0x82 and 0xAC.
        out.push_back(static_cast<std::uint8_t>(0xE0 + ((v / 4096) & 0xF)));
        out.push_back(static_cast<std::uint8_t>(0x80 + ((v / 64) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 + (v & 0x3F)));
    }
}

// DecodeUtf8Sequence: the code of one to three bytes (0 for any other count).
char16_t DecodeUtf8Sequence(const std::uint8_t* bytes, std::size_t count) {
    // The caller must make sure that count bytes can be read. Example: 0xC3 0xA9 gives 3 * 64 + 41
    // = 233, which is U+00E9.
    switch (count) {
        case 1: return bytes[0];
        case 2: return static_cast<char16_t>((bytes[0] & 0x1F) * 64 + (bytes[1] & 0x3F));
        case 3: return static_cast<char16_t>((bytes[0] & 0xF) * 4096 + (bytes[1] & 0x3F) * 64 + (bytes[2] & 0x3F));
        default: return 0;
    }
}

}  // namespace

std::u16string BVfunctions::BV_UTF8ToUniStr(Variant& BArray) {
    const auto bytes = bytesOf(BArray);
    if (!bytes) return {};
    std::u16string text;
    for (std::size_t i = 0; i < bytes->size();) {
        const std::uint8_t b = (*bytes)[i];
        // The first byte alone decides the length. Example: 0xE1 0xBB 0x87 is taken as three bytes
        // and gives 4096 + 59 * 64 + 7 = 7879, U+1EC7.
        const std::size_t length = b == 0xE1 ? 3 : (b >= 0xC3 && b <= 0xC6) ? 2 : 1;
        if (length > 1 && i + length > bytes->size()) break;  // a cut sequence: keep what came before
        text += length == 1 ? ansiCharacter(b) : DecodeUtf8Sequence(bytes->data() + i, length);
        i += length;
    }
    return text;
}

platform::ByteArray BVfunctions::BV_UniStrToUTF8(Variant& UniString) {
    platform::ByteArray result;
    std::u16string text;
    try {
        // The throw leads into the handler below, so Null, an object and a failed string
        // conversion share one answer, the single byte 0. An empty string is not a failure and
        // gives an empty array.
        if (UniString.isNull() || UniString.isObject()) throw 0;
        text = UniString.toBStr().units();
    } catch (...) {
        result.bytes = {0};
        return result;
    }
    for (char16_t unit : text) EncodeUtf8Unit(static_cast<std::uint16_t>(unit), result.bytes);
    return result;
}

std::u16string BVfunctions::BV_ByteArrayToString(Variant& bytArray) {
    const auto bytes = bytesOf(bytArray);
    if (!bytes || bytes->empty()) return {};
    // The buffer has one unit per byte. A double-byte character yields fewer units than bytes, so
    // the text is built from the returned count, not from the buffer's size.
    std::vector<WCHAR> units(bytes->size());
    const int count = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes->data()),
                                          static_cast<int>(bytes->size()), units.data(), static_cast<int>(units.size()));
    if (count <= 0) return {};
    std::u16string text(units.data(), static_cast<std::size_t>(count));
    // Example: the bytes 0x41 0x42 0x00 0x43 give "AB".
    if (const auto zero = text.find(u'\0'); zero != std::u16string::npos) text.resize(zero);
    return text;
}

const platform::DispatchTable<BVfunctions>& BVfunctions::dispatchTable() {
    using T = platform::DispatchTable<BVfunctions>;
    // Built once, on the first call, and shared by all objects afterwards. In the chain, as and
    // params describe the method named just before them.
    static const T table =
        T(std::string(kBVfunctionsProgId), &typeLibrary)
            .method("BV_UTF8ToUniStr", functionsid::BV_UTF8ToUniStr,
                    [](BVfunctions& self, std::span<Variant> a) {
                        // Stands in for an argument the host left out. It has to be a named
                        // variable because the conversions take their argument by non-const
                        // reference.
                        Variant missing;
                        return Variant(platform::BStr(self.BV_UTF8ToUniStr(a.empty() ? missing : a[0])));
                    })
            .as("String")
            .params({{"BArray", "Variant", {}, PARAMFLAG_FOUT}})
            .method("BV_UniStrToUTF8", functionsid::BV_UniStrToUTF8,
                    [](BVfunctions& self, std::span<Variant> a) {
                        Variant missing;
                        return Variant(self.BV_UniStrToUTF8(a.empty() ? missing : a[0]));
                    })
            .as("Byte()")
            .params({{"UniString", "Variant", {}, PARAMFLAG_FOUT}})
            .method("BV_ByteArrayToString", functionsid::BV_ByteArrayToString,
                    [](BVfunctions& self, std::span<Variant> a) {
                        Variant missing;
                        return Variant(platform::BStr(self.BV_ByteArrayToString(a.empty() ? missing : a[0])));
                    })
            .as("String")
            .params({{"bytArray", "Byte()", {}, PARAMFLAG_FOUT}});
    return table;
}

}  // namespace tessary
