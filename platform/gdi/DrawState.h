// DrawState for icons: drawn as they are, or embossed in the 3-D colours as a disabled command's
// icon looks (a highlight copy one pixel down and right under a shadow copy).
#pragma once

#include "platform/gdi/Gdi.h"

constexpr UINT DST_ICON = 0x0003;
constexpr UINT DSS_NORMAL = 0x0000;
constexpr UINT DSS_DISABLED = 0x0020;

using DRAWSTATEPROC = BOOL (*)(HDC hdc, LPARAM data, WPARAM wData, int cx, int cy);

// Only DST_ICON is offered: `data` is the HICON, drawn at (x, y) in cx x cy (0: its own size).
// `brush` and `callback` are not used by icons.
BOOL DrawStateA(HDC hdc, HBRUSH brush, DRAWSTATEPROC callback, LPARAM data, WPARAM wData, int x, int y, int cx,
                int cy, UINT flags);
