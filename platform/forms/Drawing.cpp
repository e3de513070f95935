// Shared drawing steps of the runtime's controls (Drawing.h).
#include "platform/forms/Drawing.h"

#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"

namespace platform::forms::drawing {

// Wraps GDI calls so that a caller's device context comes back as it was: brushes live for one
// call, and font, text colour and background mode are restored after drawing. Text arrives as
// UTF-8 and is converted to UTF-16 for DrawTextW. The two fonts are made on first use and shared
// from then on, so callers must not delete them.
void fillRect(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void frameRect(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

int drawText(HDC dc, const std::string& text, RECT rect, UINT format, HFONT font, COLORREF color) {
    if (text.empty()) return 0;
    const std::u16string wide = utf8ToUtf16(text);
    HFONT previous = font ? SelectObject(dc, font) : nullptr;
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF before = SetTextColor(dc, color);
    const int height = DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, format);
    SetTextColor(dc, before);
    SetBkMode(dc, mode);
    if (previous) SelectObject(dc, previous);
    return height;
}

SIZE measureText(const std::string& text, HFONT font, UINT format, int width) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT previous = font ? SelectObject(dc, font) : nullptr;
    // Empty text is measured as one space, so it still gives the height of a line; the width is
    // set back to 0 in the result.
    const std::u16string wide = utf8ToUtf16(text.empty() ? std::string(" ") : text);
    RECT rect{0, 0, width, 0};
    // DT_CALCRECT draws nothing and fits `rect` to the text instead.
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, format | DT_CALCRECT);
    if (previous) SelectObject(dc, previous);
    DeleteDC(dc);
    return SIZE{text.empty() ? 0 : rect.right - rect.left, rect.bottom - rect.top};
}

namespace {

HFONT tahoma(LONG weight) {
    LOGFONTW description;
    // A negative height asks for characters 11 pixels high, not for a line cell of that height.
    description.lfHeight = -11;
    description.lfWeight = weight;
    const std::u16string face = u"Tahoma";
    face.copy(description.lfFaceName, face.size());
    return CreateFontIndirectW(&description);
}

}  // namespace

HFONT systemFont() {
    static HFONT font = tahoma(400);
    return font;
}

HFONT captionFont() {
    static HFONT font = tahoma(700);
    return font;
}

}  // namespace platform::forms::drawing
