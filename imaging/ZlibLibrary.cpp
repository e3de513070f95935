// Loads zlib by soname with dlopen and binds its functions (see ZlibLibrary.h).
#include "imaging/ZlibLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>

namespace lantrix {
namespace {

// dlsym gives null for a name the library does not export, so a missing function becomes a null
// pointer of type Fn. Nothing checks the signature: Fn must match the C prototype of `name`.
template <typename Fn>
Fn Bind(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

const ZlibLibrary* ZlibLibrary::Shared() {
    // The static is initialised once, even with several threads calling, and a failed load is kept
    // too: after a first nullptr, a zlib installed later is not seen by this process.
    static const std::unique_ptr<ZlibLibrary> shared = Open(kSoname);
    return shared.get();
}

std::unique_ptr<ZlibLibrary> ZlibLibrary::Open(const std::string& soname) {
    // dlopen takes a name with a slash as a path and skips its library search, hence the refusal.
    if (soname.empty() || soname.find('/') != std::string::npos) return nullptr;
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    // The object owns the handle from here on, so the early return below closes the library
    // through the destructor.
    std::unique_ptr<ZlibLibrary> library(new ZlibLibrary(handle));
    library->crc32_ = Bind<Crc32Fn>(handle, "crc32");
    if (library->crc32_ == nullptr) return nullptr;
    library->uncompress_ = Bind<UncompressFn>(handle, "uncompress");
    library->compress2_ = Bind<Compress2Fn>(handle, "compress2");
    library->compress_ = Bind<CompressFn>(handle, "compress");
    return library;
}

ZlibLibrary::~ZlibLibrary() { dlclose(handle_); }

std::uint32_t ZlibLibrary::crc32(std::uint32_t crc, std::span<const std::uint8_t> data) const {
    // zlib takes a 32-bit length per call; longer data goes in pieces.
    unsigned long value = crc;
    // Empty data returns `crc` unchanged without calling zlib, whose crc32 answers a null buffer
    // with the start value 0. For 5368709120 bytes the pieces are 4294967295 and 1073741825, each
    // continuing from the previous value.
    while (!data.empty()) {
        const std::size_t piece = std::min<std::size_t>(data.size(), UINT_MAX);
        value = crc32_(value, data.data(), static_cast<unsigned int>(piece));
        data = data.subspan(piece);
    }
    return static_cast<std::uint32_t>(value);
}

int ZlibLibrary::uncompress(std::span<std::uint8_t> destination, std::size_t& produced,
                            std::span<const std::uint8_t> source) const {
    if (uncompress_ == nullptr) return kExportMissing;
    // `length` goes in as the buffer's capacity and comes back as the bytes written; `produced`
    // keeps its old value on failure.
    unsigned long length = destination.size();
    const int result = uncompress_(destination.data(), &length, source.data(), source.size());
    if (result == kOk) produced = length;
    return result;
}

int ZlibLibrary::compress2(std::span<std::uint8_t> destination, std::size_t& produced,
                           std::span<const std::uint8_t> source, int level) const {
    if (compress2_ == nullptr) return kExportMissing;
    unsigned long length = destination.size();
    const int result = compress2_(destination.data(), &length, source.data(), source.size(), level);
    if (result == kOk) produced = length;
    return result;
}

int ZlibLibrary::compress(std::span<std::uint8_t> destination, std::size_t& produced,
                          std::span<const std::uint8_t> source) const {
    if (compress_ == nullptr) return kExportMissing;
    unsigned long length = destination.size();
    const int result = compress_(destination.data(), &length, source.data(), source.size());
    if (result == kOk) produced = length;
    return result;
}

}  // namespace lantrix
