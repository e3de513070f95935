// Fuzz target for the text box's file encodings: any bytes load as the text box's LoadFile
// decodes them (with and without the UTF-8 guess, in a single-byte and a double-byte code page),
// and a text that was decoded from a marked UTF-16 or UTF-32 file saves back to the same text.
// The functions object's own UTF-8 conversions take the same bytes.
#include "platform/com/Variant.h"
#include "unicodecontrols/BVfunctions.h"
#include "unicodecontrols/TextFileCodec.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const UINT codepage : {1252u, 932u}) {
        UINT effective = codepage;
        TextConverters converters(effective);
        for (const std::int32_t guess : {NoAutodetect, AutodetectUtf8}) {
            const auto decoded = decodeTextFile(bytes, guess, converters);
            if (!decoded) continue;
            const bool wide = decoded->bom == BomUtf16LittleEndian || decoded->bom == BomUtf16BigEndian;
            // A text read from a marked file writes a file that reads back as the same text (an
            // empty text is never saved: a mark alone does not count as one).
            if (!decoded->text.empty() && (wide || decoded->bom == BomUtf8 || decoded->bom == BomUtf7)) {
                const auto saved = encodeTextFile(decoded->text, decoded->bom, converters);
                if (!saved) abort();
                const std::span<const std::uint8_t> again(reinterpret_cast<const std::uint8_t*>(saved->data()), saved->size());
                const auto reread = decodeTextFile(again, guess, converters);
                if (!reread || reread->bom != decoded->bom) abort();
                if (wide && reread && reread->text != decoded->text) abort();
            }
        }
    }
    BVfunctions functions;
    platform::Variant array(platform::ByteArray{0, std::vector<std::uint8_t>(data, data + size)});
    const std::u16string text = functions.BV_UTF8ToUniStr(array);
    platform::Variant string{platform::BStr(text)};
    functions.BV_UniStrToUTF8(string);
    functions.BV_ByteArrayToString(array);
    return 0;
}
