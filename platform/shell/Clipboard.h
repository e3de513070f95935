// The clipboard: OpenClipboard, EmptyClipboard, SetClipboardData, GetClipboardData,
// IsClipboardFormatAvailable and CloseClipboard with the formats the program exchanges, text
// (CF_UNICODETEXT, CF_TEXT), pictures (CF_BITMAP, CF_DIB) and file lists (CF_HDROP), and the
// formats registered by name (RegisterClipboardFormatA), whose bytes the clipboard keeps as they
// are: "PNG" holds a PNG file, as the desktop's "image/png" does.
//
// The process keeps one clipboard. What the program puts there becomes the desktop's clipboard
// when it is closed (under X11 the CLIPBOARD selection, offered to other programs as
// UTF8_STRING, image/png and text/uri-list; see platform/display/X11Clipboard.h); while another
// program holds the desktop's clipboard, reads fetch its content in the program's formats.
// Without a desktop (headless) the clipboard is the process's own.
//
// Data handles follow the platform's rules: SetClipboardData takes over the handle (a global
// memory block, or a bitmap for CF_BITMAP); GetClipboardData's handle belongs to the clipboard
// and stays valid until the clipboard's content changes. Texts are zero-terminated; a DIB is a
// packed DIB (BITMAPINFOHEADER and pixels); a file list is a file-drop block (DropFiles.h).
// A bitmap and a DIB stand in for each other, as do the two text formats. User-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/win/IconFile.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;

// FALSE (ERROR_ACCESS_DENIED) while another window has the clipboard open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Empties the open clipboard; the program's content replaces the desktop's at CloseClipboard.
BOOL EmptyClipboard();
// The clipboard takes over `data` (null: refused); returns it, or null when the clipboard is not
// open or the format is not one of those above.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's data in `format`; null when it is not open or holds no such data.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The number of the format named `name` (case-insensitive), the same for the whole process; from
// 0xC000 on. 0 for an empty name.
UINT RegisterClipboardFormatA(const char* name);

namespace platform {

// Clipboard content as bytes: CF_UNICODETEXT (UTF-16 with its zero), CF_TEXT, CF_DIB (a packed
// DIB), CF_HDROP (a file-drop block), a registered format's bytes.
using ClipboardFormats = std::map<UINT, std::vector<std::uint8_t>>;

// The desktop's clipboard, which the display backend offers (none headless).
class DesktopClipboard {
public:
    virtual ~DesktopClipboard() = default;
    // The program's clipboard changed: the desktop's clipboard is the program's now.
    virtual void publish(const ClipboardFormats& content) = 0;
    // Whether another program holds the desktop's clipboard.
    virtual bool heldElsewhere() = 0;
    // The formats (of those above) that program offers, and one of them as bytes; nothing when
    // it does not answer in time or the data does not convert.
    virtual std::vector<UINT> offered() = 0;
    virtual std::optional<std::vector<std::uint8_t>> fetch(UINT format) = 0;
};

// A text as the clipboard keeps it (UTF-16 with its zero), and back (up to the first zero).
std::vector<std::uint8_t> clipboardText(std::string_view utf8);
std::string utf8OfClipboardText(std::span<const std::uint8_t> bytes);

// The display backend's desktop clipboard (null: the process's own clipboard only).
void setDesktopClipboard(DesktopClipboard* desktop);

// Pictures as packed DIBs: 32 bits per pixel, straight alpha, bottom-up rows.
std::vector<std::uint8_t> packedDibOf(const IconImage& image);
// A packed DIB of 24 or 32 bits (or what GetDIBits reads) as pixels; nothing for a malformed
// one or one above the picture size limit.
std::optional<IconImage> imageOfPackedDib(std::span<const std::uint8_t> dib);
// A bitmap's pixels as a packed DIB, and a bitmap made of a packed DIB (null on failure).
std::vector<std::uint8_t> packedDibOfBitmap(HBITMAP bitmap);
HBITMAP bitmapOfPackedDib(std::span<const std::uint8_t> dib);

// The registered format of PNG files ("PNG").
UINT pngClipboardFormat();

namespace detail {
// Another program took the desktop's clipboard: the program's content is no longer there.
void desktopClipboardTaken();
}  // namespace detail

}  // namespace platform
