// zlib, bound at run time. The image library never links zlib: it loads the system's copy by
// its soname when one is installed and calls it through typed function pointers, and works on
// without it (the own inflate decodes, no chunk CRCs are checked). Callers: the PNG reader's
// binding (ZlibBinding.h) and the PNG writer.
//
// The library is loaded once per process and stays loaded. It is looked for only by soname,
// through the system loader's search path, so never from the working directory. A library
// that does not export `crc32` is not taken for zlib; `uncompress`, `compress2` and `compress`
// may each be missing, and a call to a missing one answers kExportMissing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace lantrix {

class ZlibLibrary {
public:
    static constexpr const char* kSoname = "libz.so.1";
    static constexpr int kOk = 0;               // zlib's Z_OK
    static constexpr int kExportMissing = -100;  // not a zlib code: the library lacks the function

    // The process's zlib, loaded on first use; nullptr when it is not installed.
    static const ZlibLibrary* Shared();

    // Loads the library `soname` (a plain file name: anything with a '/' is refused) and binds
    // the four functions. nullptr when it cannot be loaded or does not export crc32.
    static std::unique_ptr<ZlibLibrary> Open(const std::string& soname);

    ~ZlibLibrary();
    ZlibLibrary(const ZlibLibrary&) = delete;
    ZlibLibrary& operator=(const ZlibLibrary&) = delete;

    bool hasUncompress() const { return uncompress_ != nullptr; }
    bool hasCompress2() const { return compress2_ != nullptr; }
    bool hasCompress() const { return compress_ != nullptr; }

    // CRC-32 (the PNG and zlib one) of `data`, continuing from `crc` (start with 0).
    std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> data) const;

    // zlib's own results: kOk, and then `produced` holds the bytes written to `destination`;
    // otherwise zlib's error code (-5 buffer too small, -3 bad data...) or kExportMissing.
    int uncompress(std::span<std::uint8_t> destination, std::size_t& produced,
                   std::span<const std::uint8_t> source) const;
    int compress2(std::span<std::uint8_t> destination, std::size_t& produced, std::span<const std::uint8_t> source,
                  int level) const;
    int compress(std::span<std::uint8_t> destination, std::size_t& produced,
                 std::span<const std::uint8_t> source) const;

private:
    // zlib's signatures (uLong is unsigned long, uInt unsigned int, Bytef unsigned char).
    using Crc32Fn = unsigned long (*)(unsigned long crc, const unsigned char* buf, unsigned int len);
    using UncompressFn = int (*)(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                                 unsigned long sourceLen);
    using Compress2Fn = int (*)(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                                unsigned long sourceLen, int level);
    using CompressFn = UncompressFn;

    explicit ZlibLibrary(void* handle) : handle_(handle) {}

    void* handle_;
    Crc32Fn crc32_ = nullptr;
    UncompressFn uncompress_ = nullptr;
    Compress2Fn compress2_ = nullptr;
    CompressFn compress_ = nullptr;
};

}  // namespace lantrix
