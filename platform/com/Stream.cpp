// Global memory blocks and streams on them (Stream.h).
#include "platform/com/Stream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/runtime/VbError.h"
#include "platform/thread/LastError.h"

namespace {

// The memory behind one HGLOBAL. The mutex guards `bytes` against streams and Global calls that
// share the handle. Users hold the block by shared_ptr, so one that has already found it can
// finish even if GlobalFree removes the handle meanwhile.
struct Block {
    std::mutex mutex;
    std::vector<std::uint8_t> bytes;
};

// Maps handles to blocks. A handle is a running number and not an address, so a freed or invented
// one is simply not found. The table's mutex is released before a block's mutex is taken, so the
// two are never held together.
class BlockTable {
public:
    HGLOBAL add(std::shared_ptr<Block> block) {
        std::lock_guard lock(mutex_);
        const std::uintptr_t id = ++lastId_;
        blocks_.emplace(id, std::move(block));
        return reinterpret_cast<HGLOBAL>(id);
    }
    std::shared_ptr<Block> find(HGLOBAL handle) const {
        std::lock_guard lock(mutex_);
        const auto it = blocks_.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == blocks_.end() ? nullptr : it->second;
    }
    bool remove(HGLOBAL handle) {
        std::lock_guard lock(mutex_);
        return blocks_.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::uintptr_t, std::shared_ptr<Block>> blocks_;
    // Incremented before use, so the first handle is 0x10001. Numbers of freed blocks are not put
    // back into use.
    std::uintptr_t lastId_ = 0x10000;  // never a small integer that looks like a resource id
};

// Created on first use, so it is ready even for calls made while other static objects are being
// set up.
BlockTable& blocks() {
    static BlockTable table;
    return table;
}

// For the Global functions, which report failure through the last error. The stream methods call
// find directly and answer with an HRESULT.
std::shared_ptr<Block> findOrFail(HGLOBAL handle) {
    std::shared_ptr<Block> block = blocks().find(handle);
    if (!block) SetLastError(ERROR_INVALID_HANDLE);
    return block;
}

// A stream reading and writing a global block at its own position.
class BlockStream final : public platform::ComObject<platform::IStream> {
public:
    BlockStream(HGLOBAL handle, bool deleteOnRelease) : handle_(handle), deleteOnRelease_(deleteOnRelease) {}
    ~BlockStream() override {
        // Frees the block for everyone: another stream on the same handle gets STG_E_INVALIDHANDLE
        // from then on.
        if (deleteOnRelease_) GlobalFree(handle_);
    }

    HGLOBAL handle() const { return handle_; }

    // Reading short is no error: with 10 bytes and position 8, a count of 4 copies 2 and returns
    // S_OK. At or past the end it copies 0, so callers must look at `read`.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        const std::shared_ptr<Block> block = blocks().find(handle_);
        if (!block) return STG_E_INVALIDHANDLE;
        std::lock_guard lock(block->mutex);
        const std::uint64_t size = block->bytes.size();
        const std::uint64_t available = position_ < size ? size - position_ : 0;
        const ULONG n = static_cast<ULONG>(std::min<std::uint64_t>(count, available));
        if (n > 0) std::memcpy(buffer, block->bytes.data() + position_, n);
        position_ += n;
        if (read) *read = n;
        return S_OK;
    }

    // Overwrites in place and grows the block as needed. A gap left by seeking past the end is
    // filled with zeros: size 10, position 12 and count 4 give size 16, with bytes 10 and 11 zero.
    // Growth can move the bytes, so fetch pointers from GlobalLock again.
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
        const std::shared_ptr<Block> block = blocks().find(handle_);
        if (!block) return STG_E_INVALIDHANDLE;
        std::lock_guard lock(block->mutex);
        try {
            if (position_ + count > block->bytes.size()) block->bytes.resize(position_ + count);
        } catch (const std::exception&) {
            // A failed resize leaves bytes and position as they were.
            return STG_E_MEDIUMFULL;
        }
        if (count > 0) std::memcpy(block->bytes.data() + position_, buffer, count);
        position_ += count;
        if (written) *written = count;
        return S_OK;
    }

    // Positions past the end are allowed; Read then finds nothing and Write fills the gap. With
    // size 10, a move of -4 from the end gives 6. A move to before the start is refused and leaves
    // the position alone.
    HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) override {
        std::uint64_t size = 0;
        // Also serves as the handle check, whatever the origin.
        if (const HRESULT hr = Size(&size); FAILED(hr)) return hr;
        std::int64_t base = 0;
        switch (origin) {
            case STREAM_SEEK_SET: base = 0; break;
            case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(position_); break;
            case STREAM_SEEK_END: base = static_cast<std::int64_t>(size); break;
            default: return STG_E_INVALIDFUNCTION;
        }
        if (move < 0 ? base < -move : false) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<std::uint64_t>(base + move);
        if (newPosition) *newPosition = position_;
        return S_OK;
    }

    // New bytes are zero. The position is not adjusted, so after shrinking it may lie past the
    // end.
    HRESULT SetSize(std::uint64_t size) override {
        const std::shared_ptr<Block> block = blocks().find(handle_);
        if (!block) return STG_E_INVALIDHANDLE;
        std::lock_guard lock(block->mutex);
        try {
            block->bytes.resize(size);
        } catch (const std::exception&) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }

    HRESULT Size(std::uint64_t* size) override {
        const std::shared_ptr<Block> block = blocks().find(handle_);
        if (!block) return STG_E_INVALIDHANDLE;
        std::lock_guard lock(block->mutex);
        if (size) *size = block->bytes.size();
        return S_OK;
    }

private:
    // The stream keeps the handle, not the block, and looks it up on each call, so it notices when
    // the block has been freed.
    HGLOBAL handle_;
    bool deleteOnRelease_;
    // Each stream has its own position, even when several share one block.
    std::uint64_t position_ = 0;
};

}  // namespace

// The flags are ignored and the memory is always zeroed. Size 0 gives a valid handle to an empty
// block.
HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    try {
        auto block = std::make_shared<Block>();
        block->bytes.resize(bytes);
        return blocks().add(std::move(block));
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// No lock count is kept, and the mutex is held only while the pointer is fetched. An empty block
// also gives null, but without setting the last error.
void* GlobalLock(HGLOBAL handle) {
    const std::shared_ptr<Block> block = findOrFail(handle);
    if (!block) return nullptr;
    std::lock_guard lock(block->mutex);
    return block->bytes.empty() ? nullptr : block->bytes.data();
}

// Only checks that the handle exists, as there is no lock to release.
BOOL GlobalUnlock(HGLOBAL handle) { return findOrFail(handle) ? TRUE : FALSE; }

// Returns 0 for an empty block and for a bad handle; only the latter sets the last error.
SIZE_T GlobalSize(HGLOBAL handle) {
    const std::shared_ptr<Block> block = findOrFail(handle);
    if (!block) return 0;
    std::lock_guard lock(block->mutex);
    return block->bytes.size();
}

// Null means success, as does freeing null; on failure the handle itself comes back.
HGLOBAL GlobalFree(HGLOBAL handle) {
    if (handle == nullptr) return nullptr;
    if (blocks().remove(handle)) return nullptr;
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL handle, BOOL deleteOnRelease, platform::IStream** stream) {
    if (stream == nullptr) return E_POINTER;
    *stream = nullptr;
    // Without a handle the stream gets a new empty block that grows as it is written. If
    // deleteOnRelease is false, the caller has to fetch the handle with GetHGlobalFromStream and
    // free it.
    if (handle == nullptr) {
        handle = GlobalAlloc(GHND, 0);
        if (handle == nullptr) return E_OUTOFMEMORY;
    } else if (!blocks().find(handle)) {
        return E_INVALIDARG;
    }
    *stream = platform::makeObject<BlockStream>(handle, deleteOnRelease != FALSE).detach();
    return S_OK;
}

// Ownership does not change: a stream made with deleteOnRelease still frees the block when it
// goes.
HRESULT GetHGlobalFromStream(platform::IStream* stream, HGLOBAL* handle) {
    if (stream == nullptr || handle == nullptr) return E_INVALIDARG;
    // Only streams of this file know their block; the object's identity tells them apart.
    auto* own = dynamic_cast<BlockStream*>(stream);
    if (own == nullptr) return E_INVALIDARG;
    *handle = own->handle();
    return S_OK;
}

namespace platform {

// Copies the bytes, so the caller's buffer may go at once. The stream starts at position 0 and
// frees the block with its last reference.
Ref<IStream> createMemoryStream(const void* bytes, std::size_t count) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, count);
    if (handle == nullptr) raiseError(vberr::OutOfMemory);
    // Skipped for count 0, where GlobalLock returns null.
    if (count > 0) std::memcpy(GlobalLock(handle), bytes, count);
    GlobalUnlock(handle);
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(handle, TRUE, &stream);
    return Ref<IStream>::adopt(stream);
}

}  // namespace platform
