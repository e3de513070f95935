// File-drop blocks and file URI lists (see DropFiles.h).
#include "platform/shell/DropFiles.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/base/ByteOrder.h"
#include "platform/com/Stream.h"
#include "platform/text/CodePage.h"

namespace platform {

namespace {



// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view text) {
    // The lead byte gives the length and the top bits, and each following byte adds six. E2 98 83
    // starts as 0x02, becomes 0x98 and ends as 0x2603.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up, starts no character.
            return false;
        }
        // Checked before the following bytes are read, so a character cut off at the end is
        // refused and not read past the text.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Refuses a value written in more bytes than it needs. C0 AF decodes to 0x2F, a "/", but
        // two bytes must give at least 0x80. In the same way ED A0 80 gives 0xD800, a surrogate.
        const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The value of one hex digit in either case, or -1, which the percent decoder takes as a broken
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The block of a global memory handle, or empty.
std::span<const std::uint8_t> blockOf(HDROP drop) {
    auto block = static_cast<HGLOBAL>(drop);
    const void* memory = GlobalLock(block);
    // An empty block reads as one without names, so the callers need no check of their own for a
    // bad handle.
    if (memory == nullptr) return {};
    const SIZE_T size = GlobalSize(block);
    GlobalUnlock(block);
    // The memory stays valid until the block is freed or resized; callers only read.
    return {static_cast<const std::uint8_t*>(memory), size};
}

// Calls `each` with every name of the block as it is stored there (UTF-16LE or code-page bytes,
// without its zero), in order, while `each` gives true. An empty name ends the list; a name
// without its zero is cut off and left out.
template <typename Each>
void forEachStoredName(std::span<const std::uint8_t> block, Each&& each) {
    if (block.size() < kDropFilesHeaderSize) return;
    // The list begins where the header says, which may be beyond byte 20. An offset inside the
    // header or past the end gives no names.
    std::size_t at = readLe32(block, 0);
    if (at < kDropFilesHeaderSize || at > block.size()) return;
    const std::size_t unit = readLe32(block, 16) != 0 ? 2 : 1;
    // Reads block[k + 1] for wide names, so it may be called only once a whole unit is known to
    // fit.
    const auto zeroAt = [&](std::size_t k) { return block[k] == 0 && (unit == 1 || block[k + 1] == 0); };
    for (;;) {
        // Steps by whole units, so a zero byte that is half of a wide character does not end the
        // name. For a wide "/a" at 20 the characters fill bytes 20 to 23, the zero is found at 24,
        // and the next name starts at 26.
        std::size_t end = at;
        while (end + unit <= block.size() && !zeroAt(end)) end += unit;
        if (end + unit > block.size() || end == at) return;
        if (!each(block.subspan(at, end - at))) return;
        at = end + unit;
    }
}

// A stored name in UTF-8.
std::string nameOf(std::span<const std::uint8_t> stored, bool wide) {
    if (!wide) return ansiToUtf8(std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()));
    // The walk moves in whole units, so a wide name has an even number of bytes. Each unit is put
    // together low byte first, whatever the byte order of the machine.
    std::u16string name(stored.size() / 2, u'\0');
    for (std::size_t k = 0; k < name.size(); ++k)
        name[k] = static_cast<char16_t>(stored[2 * k] | (stored[2 * k + 1] << 8));
    return utf16ToUtf8(name);
}

// The number of names of a block, or name `index` of it (in UTF-8), converting that name alone:
// a caller that reads a drop of many files name by name walks the block once per name.
std::size_t storedNameCount(std::span<const std::uint8_t> block) {
    std::size_t count = 0;
    forEachStoredName(block, [&](std::span<const std::uint8_t>) {
        ++count;
        return true;
    });
    return count;
}
std::optional<std::string> storedName(std::span<const std::uint8_t> block, std::size_t index) {
    std::optional<std::string> name;
    forEachStoredName(block, [&](std::span<const std::uint8_t> stored) {
        // Counts down the names to skip: for index 2 the first two calls go on and the third, at
        // 0, converts its name and stops the walk. With too few names the result stays empty.
        if (index-- > 0) return true;
        name = nameOf(stored, dropFilesWide(block));
        return false;
    });
    return name;
}

// What DragQueryFile gives for `name`: its length without a buffer, else the part that fits
// with its zero, copied.
template <typename Text>
UINT copyName(const Text& name, typename Text::value_type* buffer, UINT size) {
    // Lengths are in units of the text type and leave out the zero, so a caller allots one more
    // than it is told. This test also keeps size - 1 below from wrapping at 0.
    if (buffer == nullptr || size == 0) return static_cast<UINT>(name.size());
    // A name of 10 units and a size of 5 give 4 units, a zero in the fifth place and the answer 4.
    const std::size_t copied = std::min<std::size_t>(name.size(), size - 1);
    std::copy_n(name.begin(), copied, buffer);
    buffer[copied] = 0;
    return static_cast<UINT>(copied);
}

}  // namespace

// Writes the header fields in fixed order: list offset at byte 0, drop point at 4 and 8,
// non-client flag at 12, wide flag at 16. One name "/a" takes 20 + 4 + 2 + 2 = 28 bytes wide and
// 20 + 2 + 1 + 1 = 24 otherwise. An empty name would look like the closing zero and hide the names
// after it from readers.
std::vector<std::uint8_t> dropFilesBlock(const std::vector<std::string>& names, bool wide, POINT at) {
    std::vector<std::uint8_t> block;
    putLe32(block, static_cast<std::uint32_t>(kDropFilesHeaderSize));
    putLe32(block, static_cast<std::uint32_t>(at.x));
    putLe32(block, static_cast<std::uint32_t>(at.y));
    putLe32(block, 0);
    putLe32(block, wide ? 1 : 0);
    for (const std::string& name : names) {
        if (wide) {
            for (char16_t unit : utf8ToUtf16(name)) {
                block.push_back(static_cast<std::uint8_t>(unit & 0xFF));
                block.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
            block.insert(block.end(), {0, 0});
        } else {
            const std::string ansi = utf8ToAnsi(name);
            block.insert(block.end(), ansi.begin(), ansi.end());
            block.push_back(0);
        }
    }
    if (wide) block.insert(block.end(), {0, 0});
    else block.push_back(0);
    return block;
}

// A block too short for a header counts as not wide; the walk over its names yields none in that
// case.
bool dropFilesWide(std::span<const std::uint8_t> block) {
    return block.size() >= kDropFilesHeaderSize && readLe32(block, 16) != 0;
}

std::vector<std::string> dropFilesNames(std::span<const std::uint8_t> block) {
    std::vector<std::string> names;
    const bool wide = dropFilesWide(block);
    forEachStoredName(block, [&](std::span<const std::uint8_t> stored) {
        names.push_back(nameOf(stored, wide));
        return true;
    });
    return names;
}

HDROP makeDropFiles(const std::vector<std::string>& names, bool wide, POINT at) {
    const std::vector<std::uint8_t> block = dropFilesBlock(names, wide, at);
    // The size is that of the finished block, closing zero included, since readers take the end of
    // the memory as their limit.
    HGLOBAL memory = GlobalAlloc(GHND, block.size());
    if (memory == nullptr) return nullptr;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, block.data(), block.size());
        GlobalUnlock(memory);
    }
    return memory;
}

// Looks at the text alone, not at whether the file exists. It takes a decoded name: a percent
// escape would pass here as ordinary characters.
bool acceptableFileName(std::string_view name) {
    if (name.empty() || name.front() != '/' || !validUtf8(name)) return false;
    // The cast matters where char is signed: bytes of multi-byte characters would be negative
    // there and count as below 0x20.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::vector<std::string> fileNamesFromUriList(std::string_view uriList) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        // The last line may lack its line feed.
        if (end == std::string_view::npos) end = uriList.size();
        std::string_view line = uriList.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // file:///path or file://localhost/path; other hosts and schemes are no local files.
        std::string_view path;
        if (line.rfind("file:///", 0) == 0) path = line.substr(7);
        else if (line.rfind("file://localhost/", 0) == 0) path = line.substr(16);
        else continue;
        std::string name;
        bool bad = false;
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (path[i] != '%') {
                name.push_back(path[i]);
                continue;
            }
            // Both digits must lie inside the path. In "/a%20" the "%" is at 2 and the last digit
            // at 4 of 5 characters; "/a%2" is too short and the whole entry is left out, not half
            // decoded.
            const int high = i + 2 < path.size() ? hexValue(path[i + 1]) : -1;
            const int low = i + 2 < path.size() ? hexValue(path[i + 2]) : -1;
            if (high < 0 || low < 0) {
                bad = true;
                break;
            }
            name.push_back(static_cast<char>(high * 16 + low));
            // The loop's own step passes the "%", this one the two digits.
            i += 2;
        }
        // Tested after decoding, so a line feed written as %0A, or escapes that form broken UTF-8,
        // are caught as well.
        if (!bad && acceptableFileName(name)) names.push_back(std::move(name));
    }
    return names;
}

std::string uriListFromFileNames(const std::vector<std::string>& names) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const std::string& name : names) {
        out += "file://";
        for (char c : name) {
            // Unsigned, since the shift and mask below index the digit table: a space becomes %20,
            // and the two bytes of an e with acute become %C3%A9. "%" is encoded too, so a name
            // holding "%41" does not come back as "A".
            const auto u = static_cast<unsigned char>(c);
            const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                               c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
            if (plain) {
                out.push_back(c);
            } else {
                out.push_back('%');
                out.push_back(hex[u >> 4]);
                out.push_back(hex[u & 0xF]);
            }
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace platform

// Names pass through UTF-8 whatever the block stores, so this call reads code-page blocks too, and
// DragQueryFileA reads wide ones. A bad handle gives an empty block, hence 0 names or no name.
UINT DragQueryFileW(HDROP drop, UINT index, WCHAR* buffer, UINT size) {
    const std::span<const std::uint8_t> block = platform::blockOf(drop);
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(platform::storedNameCount(block));
    const std::optional<std::string> found = platform::storedName(block, index);
    if (!found) return 0;
    return platform::copyName(platform::utf8ToUtf16(*found), buffer, size);
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
    const std::span<const std::uint8_t> block = platform::blockOf(drop);
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(platform::storedNameCount(block));
    const std::optional<std::string> found = platform::storedName(block, index);
    if (!found) return 0;
    return platform::copyName(platform::utf8ToAnsi(*found), buffer, size);
}

// The handle, and any view of its memory, must not be used afterwards.
void DragFinish(HDROP drop) { GlobalFree(static_cast<HGLOBAL>(drop)); }
