// Byte streams of the component platform and the global memory blocks they may live in.
//
// Who calls it: code that hands bytes to the picture loader (OleLoadPicture reads an IStream)
// and the image library, which builds a stream on a block of global memory the way the desktop
// platform does (GlobalAlloc, GlobalLock, CreateStreamOnHGlobal).
//
// A global block is a resizable byte buffer named by a handle; a stale or freed handle is
// refused (null or 0 with ERROR_INVALID_HANDLE), never dereferenced. A stream on a block reads
// and writes at its own position and grows the block as it writes past the end. Handles may be
// used from any thread; one stream is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/Unknown.h"

LANTRIX_DECLARE_HANDLE(HGLOBAL);
using SIZE_T = std::size_t;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A new block of `bytes` bytes (zero-filled); null when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's memory, valid until the block is resized or freed; null for a stale handle.
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Null on success, the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL block);

// Seek origins.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_INVALIDHANDLE = static_cast<HRESULT>(0x80030006u);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

namespace platform {

class IStream : public IUnknown {
public:
    static constexpr IID iid = "{0000000C-0000-0000-C000-000000000046}"_guid;
    using Base = IUnknown;

    // Reads up to `count` bytes; *read gets how many came (fewer at the end). S_OK.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    // Moves the position; a result before the start is refused (STG_E_INVALIDFUNCTION).
    virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(std::uint64_t size) = 0;
    // The stream's length in bytes.
    virtual HRESULT Size(std::uint64_t* size) = 0;

protected:
    ~IStream() = default;
};

// A stream over its own copy of `bytes`, positioned at the start.
Ref<IStream> createMemoryStream(const void* bytes, std::size_t count);

}  // namespace platform

// A stream on `block` (null: a new empty block). With deleteOnRelease the block is freed with
// the stream's last reference.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, platform::IStream** stream);
// The block under a stream made by CreateStreamOnHGlobal or createMemoryStream.
HRESULT GetHGlobalFromStream(platform::IStream* stream, HGLOBAL* block);
