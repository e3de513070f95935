// The zlib probe and the PNG reader's zlib calls (see ZlibBinding.h).
#include "imaging/ZlibBinding.h"

#include <cstdint>

namespace lantrix {

bool modAlphaImages::ProbeZlib(ZlibProbe& probe, bool skipTest) {
    const ZlibLibrary* zlib = ZlibLibrary::Shared();
    probe.libraryName = ZlibLibrary::kSoname;
    probe.libraryIndex = zlib != nullptr ? kZlibFound : 0;
    probe.compress2Flag = zlib != nullptr && zlib->hasCompress2();
    if (zlib != nullptr && !skipTest) probe.cdeclFlag = true;
    return zlib != nullptr;
}

bool PngReaderZlib::InitZlib() {
    zlib_ = ZlibLibrary::Shared();
    return zlib_ != nullptr;
}

bool PngReaderZlib::ChunkCRC(std::span<const std::uint8_t> typeAndData, std::uint32_t expected) const {
    if (zlib_ == nullptr) return false;
    const std::uint32_t crc = zlib_->crc32(0, typeAndData);
    // The chunk stores the CRC big-endian; `expected` holds those bytes read little-endian.
    return crc != 0 && __builtin_bswap32(crc) == expected;
}

bool PngReaderZlib::ZlibUncompress(std::span<std::uint8_t> destination, std::size_t& produced,
                                   std::span<const std::uint8_t> source) const {
    return zlib_ != nullptr && zlib_->uncompress(destination, produced, source) == ZlibLibrary::kOk;
}

}  // namespace lantrix
