// Small drawing steps the runtime's controls share (internal to the forms runtime): filled and
// framed rectangles, text in a font and colour, text measuring, and the fonts of menus, message
// boxes and window titles.
#pragma once

#include <string>

#include "platform/gdi/GdiTypes.h"

namespace platform::forms::drawing {

void fillRect(HDC dc, const RECT& rect, COLORREF color);
void frameRect(HDC dc, const RECT& rect, COLORREF color);
// Draws UTF-8 text inside `rect` (DT_ flags); returns the text's height.
int drawText(HDC dc, const std::string& text, RECT rect, UINT format, HFONT font, COLORREF color);
// The size the text takes (DT_CALCRECT), at most `width` wide when it breaks words.
SIZE measureText(const std::string& text, HFONT font, UINT format, int width);
// Menus, message boxes and combo boxes: Tahoma 8 points (11 pixels).
HFONT systemFont();
// Window titles: the same in bold, as title bars draw them.
HFONT captionFont();

}  // namespace platform::forms::drawing
