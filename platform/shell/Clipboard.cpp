// The process's clipboard and its meeting with the desktop's (see Clipboard.h).
#include "platform/shell/Clipboard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/ByteOrder.h"
#include "platform/com/PictureFile.h"
#include "platform/com/Stream.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"
#include "platform/thread/LastError.h"

namespace platform {

namespace {

// One instance serves the whole process. The helpers that take it expect the caller to hold its
// mutex. Content is kept twice: `own` has the bytes for publishing and converting, `handles` the
// blocks and bitmaps that callers see.
struct ClipboardState {
    // Recursive, so a desktop that calls desktopClipboardTaken from inside fetch, on the same
    // thread, does not deadlock.
    std::recursive_mutex mutex;
    bool open = false;
    // May be null for an open clipboard, so `open` tells whether it is open, not this field.
    HWND openBy = nullptr;
    // The program's own content (when it holds the desktop's clipboard, or there is no desktop).
    ClipboardFormats own;
    // Also the CF_BITMAP entry in `handles`: code that frees the handles skips that entry and
    // deletes this one, or the object would be deleted twice.
    HBITMAP ownBitmap = nullptr;
    bool ours = true;      // the content above is the clipboard's (no other program took it)
    bool changed = false;  // emptied or set since the clipboard was opened
    // Handles given out by GetClipboardData or taken by SetClipboardData, freed when the content
    // changes.
    std::map<UINT, HANDLE> handles;
    // Handles of content that went while the clipboard was open: freed when it closes.
    std::vector<std::pair<UINT, HANDLE>> retired;
    DesktopClipboard* desktop = nullptr;
};

ClipboardState& state() {
    static auto* s = new ClipboardState;  // lives for the process: windows may close at exit
    return *s;
}

constexpr UINT kFirstRegisteredFormat = 0xC000;

// Names of the registered formats, in the order of their numbers (lower case).
std::vector<std::string>& registeredFormats() {
    static auto* names = new std::vector<std::string>;  // lives for the process, as the numbers do
    return *names;
}

// With two names registered, 0xC000 and 0xC001 are known and 0xC002 is not. The lower bound is
// tested first because the unsigned subtraction would wrap for smaller numbers.
bool knownFormat(UINT format) {
    return format == CF_TEXT || format == CF_BITMAP || format == CF_DIB || format == CF_UNICODETEXT ||
           format == CF_HDROP ||
           (format >= kFirstRegisteredFormat && format - kFirstRegisteredFormat < registeredFormats().size());
}

// Bitmaps are graphics objects and the other formats are memory blocks, so the format must travel
// with the handle to pick the right release call.
void freeHandle(UINT format, HANDLE handle) {
    if (handle == nullptr) return;
    if (format == CF_BITMAP) DeleteObject(static_cast<HBITMAP>(handle));
    else GlobalFree(static_cast<HGLOBAL>(handle));
}

// Frees at once, retired handles included, so handles that callers got earlier are dead
// afterwards. `own` is left alone; callers that replace the content clear it themselves.
void dropHandles(ClipboardState& s) {
    for (const auto& [format, handle] : s.handles)
        if (!(format == CF_BITMAP && handle == s.ownBitmap)) freeHandle(format, handle);
    s.handles.clear();
    if (s.ownBitmap) DeleteObject(s.ownBitmap);
    s.ownBitmap = nullptr;
    for (const auto& [format, handle] : s.retired) freeHandle(format, handle);
    s.retired.clear();
}

// While the clipboard is open its handles stay valid: they are freed when it closes.
void retireHandles(ClipboardState& s) {
    // Handles are moved, not freed. This happens when `ours` is false, and in that state
    // CloseClipboard, EmptyClipboard and SetClipboardData each call dropHandles, which releases
    // them.
    for (const auto& [format, handle] : s.handles)
        if (!(format == CF_BITMAP && handle == s.ownBitmap)) s.retired.emplace_back(format, handle);
    s.handles.clear();
    if (s.ownBitmap) s.retired.emplace_back(CF_BITMAP, s.ownBitmap);
    s.ownBitmap = nullptr;
}

// The caller owns the new block; null when the allocation fails.
HGLOBAL globalOf(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    if (block == nullptr) return nullptr;
    if (void* memory = GlobalLock(block)) {
        if (!bytes.empty()) std::memcpy(memory, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

std::vector<std::uint8_t> bytesOf(HGLOBAL block) {
    const void* memory = GlobalLock(block);
    if (memory == nullptr) return {};
    const auto* begin = static_cast<const std::uint8_t*>(memory);
    std::vector<std::uint8_t> bytes(begin, begin + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// The text ends at its first zero or, without one, at the end of the bytes: 48 69 00 7A reads as
// "Hi".
std::string utf8OfAnsi(const std::vector<std::uint8_t>& bytes) {
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    const void* zero = std::memchr(text, 0, bytes.size());
    return ansiToUtf8(std::string_view(text, zero ? static_cast<const char*>(zero) - text : bytes.size()));
}

// The content in `format` as bytes, made from what the content holds in a format that stands in
// for it.
std::optional<std::vector<std::uint8_t>> bytesIn(const ClipboardFormats& content, UINT format) {
    // Stored bytes win over converted ones. Pictures are not converted here: GetClipboardData asks
    // for CF_DIB when a bitmap is wanted.
    if (const auto it = content.find(format); it != content.end()) return it->second;
    if (format == CF_UNICODETEXT) {
        if (const auto it = content.find(CF_TEXT); it != content.end()) return clipboardText(utf8OfAnsi(it->second));
    } else if (format == CF_TEXT) {
        if (const auto it = content.find(CF_UNICODETEXT); it != content.end()) {
            // The zero that utf8OfClipboardText cut off is put back below: 48 00 69 00 00 00
            // becomes 48 69 00.
            std::string ansi = utf8ToAnsi(utf8OfClipboardText(it->second));
            std::vector<std::uint8_t> bytes(ansi.begin(), ansi.end());
            bytes.push_back(0);
            return bytes;
        }
    }
    return std::nullopt;
}

bool holds(const std::vector<UINT>& formats, UINT format) {
    auto has = [&](UINT f) { return std::find(formats.begin(), formats.end(), f) != formats.end(); };
    if (has(format)) return true;
    if (format == CF_BITMAP) return has(CF_DIB);
    if (format == CF_DIB) return has(CF_BITMAP);
    if (format == CF_TEXT) return has(CF_UNICODETEXT);
    if (format == CF_UNICODETEXT) return has(CF_TEXT);
    return false;
}

std::vector<UINT> formatsOf(const ClipboardFormats& content) {
    std::vector<UINT> formats;
    for (const auto& entry : content) formats.push_back(entry.first);
    return formats;
}

// Whether another program holds the desktop's clipboard now; the program's own content is gone
// then (asked each time, so a change another program made is seen before its notice arrives).
bool desktopHasIt(ClipboardState& s) {
    if (s.desktop == nullptr || !s.desktop->heldElsewhere()) return false;
    // The loss is handled once, while `ours` is still true. With the clipboard open the handles
    // are retired instead of freed, since a caller may still be reading one.
    if (s.ours) {
        s.ours = false;
        s.own.clear();
        if (s.open) retireHandles(s);
        else dropHandles(s);
    }
    return true;
}


}  // namespace

// Units are written low byte first: "A" gives 41 00 00 00, and an empty text gives 00 00.
std::vector<std::uint8_t> clipboardText(std::string_view utf8) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : utf8ToUtf16(utf8)) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

std::string utf8OfClipboardText(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    // Stepping by pairs leaves a lone last byte unread instead of running past the end.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return utf16ToUtf8(text);
}

void setDesktopClipboard(DesktopClipboard* desktop) {
    ClipboardState& s = state();
    std::lock_guard lock(s.mutex);
    // Only the pointer is kept, so the desktop must stay alive until another one or null is set
    // here.
    s.desktop = desktop;
    // A desktop met later may hold another program's clipboard.
    if (desktop && s.own.empty()) s.ours = false;
}

UINT pngClipboardFormat() {
    static const UINT format = RegisterClipboardFormatA("PNG");
    return format;
}

namespace detail {
// Clears as desktopHasIt does, but without asking the desktop. If that loss was already seen,
// handles cached since then are let go as well, so the next read fetches again.
void desktopClipboardTaken() {
    ClipboardState& s = state();
    std::lock_guard lock(s.mutex);
    s.ours = false;
    s.own.clear();
    if (s.open) retireHandles(s);
    else dropHandles(s);
}
}  // namespace detail

// ---- Pictures as packed DIBs ------------------------------------------------------------------

std::vector<std::uint8_t> packedDibOf(const IconImage& image) {
    // Writes a 40-byte header field by field, then the pixels. The positive height announces
    // bottom-up rows, which is why the loop starts at the last row.
    std::vector<std::uint8_t> dib;
    putLe32(dib, 40);
    putLe32(dib, static_cast<std::uint32_t>(image.width));
    putLe32(dib, static_cast<std::uint32_t>(image.height));
    dib.insert(dib.end(), {1, 0, 32, 0});
    putLe32(dib, BI_RGB);
    putLe32(dib, static_cast<std::uint32_t>(image.width * image.height * 4));
    for (int i = 0; i < 4; ++i) putLe32(dib, 0);
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t argb = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            putLe32(dib, argb);  // 0xAARRGGBB is blue, green, red, alpha in memory
        }
    return dib;
}

std::optional<IconImage> imageOfPackedDib(std::span<const std::uint8_t> dib) {
    // The fields are read at fixed offsets, so anything shorter than the basic header is refused
    // first.
    if (dib.size() < 40) return std::nullopt;
    const std::uint32_t headerSize = readLe32(dib, 0);
    const auto width = static_cast<std::int32_t>(readLe32(dib, 4));
    const auto height = static_cast<std::int32_t>(readLe32(dib, 8));
    const std::uint16_t planes = static_cast<std::uint16_t>(dib[12] | (dib[13] << 8));
    const std::uint16_t bits = static_cast<std::uint16_t>(dib[14] | (dib[15] << 8));
    const std::uint32_t compression = readLe32(dib, 16);
    if (headerSize < 40 || headerSize > dib.size() || planes != 1 || width <= 0 || height == 0 ||
        height == INT32_MIN || (bits != 24 && bits != 32))
        return std::nullopt;
    // A negative height means top-down rows; it is widened before the sign is dropped, so -2 gives
    // 2 rows without overflow.
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    // The limits come before the pixel buffer is sized, so an oversized header is refused before
    // memory is asked for.
    if (width > picturefile::kMaxPictureSide || rows > picturefile::kMaxPictureSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows) > picturefile::kMaxPicturePixels)
        return std::nullopt;
    std::size_t offset = headerSize;
    if (compression == BI_BITFIELDS && bits == 32) {
        // Three masks after a 40-byte header; the usual 8-bit fields are the only ones taken.
        if (headerSize == 40) offset += 12;
        // The masks are at bytes 40 to 51 in both cases: after a 40-byte header, or inside a
        // longer one. The pixel offset moves, from 40 to 52, just in the first case.
        if (dib.size() < 52 || readLe32(dib, 40) != 0x00FF0000 || readLe32(dib, 44) != 0x0000FF00 || readLe32(dib, 48) != 0x000000FF)
            return std::nullopt;
    } else if (compression != BI_RGB) {
        return std::nullopt;
    }
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) & ~std::size_t{3};
    // Dividing the remaining bytes avoids an overflow in rows times stride. The stride cannot be
    // zero, as the width is positive.
    if (offset > dib.size() || (dib.size() - offset) / stride < static_cast<std::size_t>(rows)) return std::nullopt;
    IconImage image;
    image.width = width;
    image.height = static_cast<int>(rows);
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    bool anyAlpha = false;
    for (std::int64_t r = 0; r < rows; ++r) {
        // Pixels are held top-down, so bottom-up rows are mirrored: of 3 rows, stored row 0 goes
        // to y = 2.
        const std::int64_t y = height > 0 ? rows - 1 - r : r;
        const std::uint8_t* row = dib.data() + offset + static_cast<std::size_t>(r) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
            const std::uint32_t alpha = bits == 32 ? p[3] : 255;
            if (bits == 32 && alpha != 0) anyAlpha = true;
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                (alpha << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        }
    }
    // A 32-bit DIB whose alpha bytes are all zero carries no alpha: it is opaque.
    if (bits == 32 && !anyAlpha)
        for (std::uint32_t& pixel : image.pixels) pixel |= 0xFF000000u;
    return image;
}

// Has GetDIBits convert the bitmap to 32 bits, whatever its own depth, and puts the header in
// front. The result is empty when the bitmap cannot be described or not all its lines are read.
std::vector<std::uint8_t> packedDibOfBitmap(HBITMAP bitmap) {
    BITMAP info{};
    if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return {};
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = info.bmWidth;
    // Positive, so the rows arrive bottom-up.
    request.bmiHeader.biHeight = info.bmHeight;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    // Rows of 32-bit pixels need no padding, so this is the exact size.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &request, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines != info.bmHeight) return {};
    std::vector<std::uint8_t> dib(reinterpret_cast<const std::uint8_t*>(&request.bmiHeader),
                                  reinterpret_cast<const std::uint8_t*>(&request.bmiHeader) + sizeof(BITMAPINFOHEADER));
    dib.insert(dib.end(), pixels.begin(), pixels.end());
    return dib;
}

HBITMAP bitmapOfPackedDib(std::span<const std::uint8_t> dib) {
    const std::optional<IconImage> image = imageOfPackedDib(dib);
    if (!image) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image->width;
    info.bmiHeader.biHeight = -image->height;  // top-down, as the pixels are held
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) return bitmap;
    // Both sides are top-down 32-bit rows without padding, so a single copy fills the bitmap.
    std::memcpy(bits, image->pixels.data(), image->pixels.size() * 4);
    return bitmap;
}

}  // namespace platform

using platform::ClipboardState;

BOOL OpenClipboard(HWND owner) {
    ClipboardState& s = platform::state();
    std::lock_guard lock(s.mutex);
    // The same owner may open again, but opens are not counted: one CloseClipboard ends them.
    if (s.open && s.openBy != owner) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.open = true;
    s.openBy = owner;
    s.changed = false;
    // Another program's data may have changed since it was last read.
    if (!s.ours) platform::dropHandles(s);
    return TRUE;
}

BOOL CloseClipboard() {
    ClipboardState& s = platform::state();
    platform::ClipboardFormats published;
    platform::DesktopClipboard* desktop = nullptr;
    {
        // The lock ends with this block, so publish runs without it; the content is copied because
        // `own` may change from then on.
        std::lock_guard lock(s.mutex);
        if (!s.open) return FALSE;
        s.open = false;
        s.openBy = nullptr;
        if (!s.ours) platform::dropHandles(s);
        // Nothing is published after mere reading, or when another program took the clipboard in
        // the meantime.
        if (s.changed && s.ours) {
            published = s.own;
            desktop = s.desktop;
        }
        s.changed = false;
    }
    if (desktop) desktop->publish(published);
    return TRUE;
}

BOOL EmptyClipboard() {
    ClipboardState& s = platform::state();
    std::lock_guard lock(s.mutex);
    if (!s.open) return FALSE;
    platform::dropHandles(s);
    s.own.clear();
    s.ours = true;
    // Makes CloseClipboard publish even if nothing is set afterwards.
    s.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    ClipboardState& s = platform::state();
    std::lock_guard lock(s.mutex);
    // A refused handle is not stored or freed, so it stays the caller's.
    if (!s.open || data == nullptr || !platform::knownFormat(format)) return nullptr;
    if (!s.ours) {
        // Setting without emptying first still makes the program's content the clipboard's.
        platform::dropHandles(s);
        s.own.clear();
        s.ours = true;
    }
    if (const auto old = s.handles.find(format); old != s.handles.end()) {
        if (!(format == CF_BITMAP && old->second == s.ownBitmap)) platform::freeHandle(format, old->second);
        s.handles.erase(old);
    }
    if (format == CF_BITMAP) {
        if (s.ownBitmap) DeleteObject(s.ownBitmap);
        s.ownBitmap = static_cast<HBITMAP>(data);
        s.handles[CF_BITMAP] = data;
        // Bitmaps are kept as DIB bytes, so `own` has no CF_BITMAP entry. A DIB handle made from
        // earlier pixels is dropped below, and the next CF_DIB read is built from these.
        s.own[CF_DIB] = platform::packedDibOfBitmap(s.ownBitmap);
        if (const auto dib = s.handles.find(CF_DIB); dib != s.handles.end()) {
            platform::freeHandle(CF_DIB, dib->second);
            s.handles.erase(dib);
        }
    } else {
        // The bytes are copied now, so later writes into the block do not reach what is published.
        s.own[format] = platform::bytesOf(static_cast<HGLOBAL>(data));
        s.handles[format] = data;
        if (format == CF_DIB && s.ownBitmap) {
            // This entry is the same object as ownBitmap, so it is erased without freeing and the
            // bitmap is deleted once. A later CF_BITMAP read is built from the new DIB.
            s.handles.erase(CF_BITMAP);
            DeleteObject(s.ownBitmap);
            s.ownBitmap = nullptr;
        }
    }
    s.changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    ClipboardState& s = platform::state();
    std::lock_guard lock(s.mutex);
    if (!s.open || !platform::knownFormat(format)) return nullptr;
    // Repeated reads return the same handle, without another fetch or conversion.
    if (const auto it = s.handles.find(format); it != s.handles.end()) return it->second;
    std::optional<std::vector<std::uint8_t>> bytes;
    const UINT wanted = format == CF_BITMAP ? CF_DIB : format;
    if (platform::desktopHasIt(s)) {
        bytes = s.desktop->fetch(wanted);
        if (!bytes && (wanted == CF_TEXT || wanted == CF_UNICODETEXT)) {
            // The desktop may offer just the other text format. It is put into a one-entry content
            // so that bytesIn converts it as it does the program's own.
            if (auto other = s.desktop->fetch(wanted == CF_TEXT ? CF_UNICODETEXT : CF_TEXT)) {
                platform::ClipboardFormats one{{wanted == CF_TEXT ? CF_UNICODETEXT : CF_TEXT, *other}};
                bytes = platform::bytesIn(one, wanted);
            }
        }
    } else {
        bytes = platform::bytesIn(s.own, wanted);
    }
    if (!bytes) return nullptr;
    HANDLE handle = format == CF_BITMAP ? static_cast<HANDLE>(platform::bitmapOfPackedDib(*bytes))
                                        : static_cast<HANDLE>(platform::globalOf(*bytes));
    // Remembering the handle makes the clipboard its owner: dropHandles frees it later, and the
    // caller must not.
    if (handle != nullptr) s.handles[format] = handle;
    return handle;
}

// Works without opening the clipboard. The question itself may reveal that another program took
// over, and desktopHasIt then drops the program's content.
BOOL IsClipboardFormatAvailable(UINT format) {
    ClipboardState& s = platform::state();
    std::lock_guard lock(s.mutex);
    if (!platform::knownFormat(format)) return FALSE;
    if (platform::desktopHasIt(s)) return platform::holds(s.desktop->offered(), format) ? TRUE : FALSE;
    return platform::holds(platform::formatsOf(s.own), format) ? TRUE : FALSE;
}

UINT RegisterClipboardFormatA(const char* name) {
    if (name == nullptr || *name == 0) return 0;
    std::string key(name);
    // Lower case makes "PNG" and "png" the same format.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ClipboardState& s = platform::state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string>& names = platform::registeredFormats();
    auto it = std::find(names.begin(), names.end(), key);
    if (it == names.end()) it = names.insert(names.end(), std::move(key));
    // The number is the name's place in the list: the first is 0xC000, the second 0xC001. Names
    // may therefore only be appended; removing or sorting them would change numbers already given
    // out.
    return platform::kFirstRegisteredFormat + static_cast<UINT>(it - names.begin());
}
