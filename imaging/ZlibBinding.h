// How the image library finds zlib and what the PNG reader asks of it.
//
// - modAlphaImages::ProbeZlib tells whether zlib is there and what it offers. The PNG writer
//   calls it at every save, and the image object's isZlibEnabled reads it.
// - PngReaderZlib is the PNG reader's binding for one parse: InitZlib finds zlib, ChunkCRC
//   checks a chunk's stored CRC with it, ZlibUncompress decompresses the image data (on any
//   failure the reader falls back to the own Inflate, Inflate.h).
//
// zlib is the system's "libz.so.1", loaded once per process (ZlibLibrary.h) and called through
// typed pointers: there is one calling convention here, so the convention test of the probe
// always answers "C calls" and no call thunks exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "imaging/ZlibLibrary.h"

namespace lantrix {

namespace modAlphaImages {

// Library index of the probe result when zlib was found (0: not found). Callers only tell
// found from not found; the value is the one for the C-calling build.
constexpr std::int32_t kZlibFound = 2;

struct ZlibProbe {
    std::string libraryName = ZlibLibrary::kSoname;  // the name that was looked for
    std::int32_t libraryIndex = 0;                   // kZlibFound or 0
    bool cdeclFlag = false;       // C calling convention; written only when the test runs
    bool compress2Flag = false;   // the library exports compress2
};

// True when zlib is present. `skipTest` leaves `cdeclFlag` as it was.
bool ProbeZlib(ZlibProbe& probe, bool skipTest = false);

}  // namespace modAlphaImages

// The PNG reader's zlib for one parse.
class PngReaderZlib {
public:
    PngReaderZlib() = default;
    // A reader bound to a given library, or to none (tests stand in a missing zlib this way).
    explicit PngReaderZlib(const ZlibLibrary* library) : zlib_(library) {}

    // Binds the process's zlib; True when it is present.
    bool InitZlib();
    bool present() const { return zlib_ != nullptr; }

    // True when zlib's CRC-32 of `typeAndData` (a chunk's type and data) matches `expected`,
    // the chunk's four stored CRC bytes read as a little-endian number. A computed CRC of 0
    // counts as a failed check, and so does a missing zlib.
    bool ChunkCRC(std::span<const std::uint8_t> typeAndData, std::uint32_t expected) const;

    // zlib's uncompress of `source` into `destination`; True exactly when zlib reports success,
    // and then `produced` holds the bytes written.
    bool ZlibUncompress(std::span<std::uint8_t> destination, std::size_t& produced,
                        std::span<const std::uint8_t> source) const;

private:
    const ZlibLibrary* zlib_ = nullptr;
};

}  // namespace lantrix
