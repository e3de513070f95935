// UTF-8 conversion of the HTTP transfer library: POST data going out, bodies coming in.
//
// The request engine (BQsock) encodes POST data with EncodeUtf8 and decodes a body it saves to
// a string with a BodyDecoder as the body arrives (DecodeUtf8 does the same for a whole body at
// once); the others are the single steps they are built from. A "byte text" (ByteText) is a
// std::string that carries one byte per character, exactly as the transport sends and receives
// it; "text" is UTF-16 code units where code units are counted, UTF-8 elsewhere, as everywhere
// in the program.
//
// The decoder is the devices' own, narrower than UTF-8: only 0xE1 starts a three-byte sequence
// and only 0xC3 to 0xC6 start a two-byte one (the accented Latin letters and the block the
// devices use); every other byte, other UTF-8 lead and continuation bytes included, is read
// through the Windows-1252 code page on its own. A sequence cut off by the end of the bytes
// keeps everything decoded before it and drops only the cut sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nerith {

using ByteText = std::string;

// One 16-bit code unit (0..65535) as 1 to 3 UTF-8 bytes.
std::vector<std::uint8_t> EncodeCodePoint(std::int32_t code);
// The code of a sequence of 1, 2 or 3 bytes (continuation bytes are not checked); 0 for any
// other length.
std::int32_t DecodeCodePoint(const std::vector<std::uint8_t>& bytes);

// Every code unit encoded on its own (a surrogate half becomes a three-byte sequence).
ByteText TextToUtf8(std::u16string_view text);
// The devices' decoding described above.
std::u16string Utf8ToText(std::string_view bytes);

// POST data (UTF-8 text) as the bytes that are sent: every lone line feed becomes CR LF (a
// CR LF stays as it is), then each UTF-16 code unit is encoded by TextToUtf8.
ByteText EncodeUtf8(std::string_view text);

// A received body as UTF-8 text: every lone line feed becomes CR LF (as above), then the bytes are
// decoded by Utf8ToText's rules.
std::string DecodeUtf8(std::string_view body);

// DecodeUtf8 for a body that arrives in pieces: a sequence split between two pieces is joined,
// so the text is the same as DecodeUtf8 of the whole, without ever holding the bytes and the
// text at once. A piece is looked at 64 bytes at a time (platform/text/TextBlocks.h): the text
// is copied from it in runs, which end only at its lone line feeds and bytes from 0x80 up.
class BodyDecoder {
public:
    // Appends the text of the next piece to `text`.
    void feed(std::string_view bytes, std::string& text);
    // The body has ended: a sequence cut off by its end is dropped.
    void finish() {
        state_ = {};
        previousWasCr_ = false;
    }

    // A multi-byte sequence begun and not yet complete (internal to the decoder).
    struct State {
        std::uint8_t bytes[3] = {};
        int have = 0;    // bytes of the sequence seen
        int length = 0;  // bytes it needs in all; 0 outside a sequence
    };

private:
    State state_;
    bool previousWasCr_ = false;
};

}  // namespace nerith
