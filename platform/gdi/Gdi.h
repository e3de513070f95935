// The drawing calls of the desktop platform: device contexts, bitmaps and DIB sections, pens,
// brushes, shapes, blits, alpha blending, regions and clipping, fonts and text, icons and system
// colours.
//
// This is the header that drawing code includes. The calls keep the platform's names, arguments,
// results and pixel rules, so a drawing routine reads one to one:
// - Pixels live in cairo image surfaces (32-bit premultiplied BGRA, the byte layout of a 32-bit
//   DIB). Lines, rectangles, frames, single pixels and blits are our own non-antialiased code on
//   those pixels; ellipses, rounded rectangles and gradients are rasterised by cairo; AlphaBlend
//   composites with cairo; text is laid out and drawn by pango.
// - Shapes, lines and text paint opaque pixels (alpha 255), and device bitmaps start opaque
//   black, so every surface stays a valid premultiplied image for cairo; BitBlt with SRCCOPY
//   and the 32-bit DIB transfers copy the alpha byte as it is. DIB sections start transparent.
// - A monochrome bitmap holds black (0) and white (1) pixels. Colour to monochrome blits give
//   white where the source shows the source context's background colour; monochrome to colour
//   blits give the destination's text colour for 0 and its background colour for 1.
// - Screen metrics: 96 pixels per inch, 32 bits per pixel.
// Handles of every kind come from one table; a stale handle makes a call fail, never crash.
// A device context and the objects selected into it are used by one thread at a time.
#pragma once

#include <concepts>

#include "platform/gdi/GdiTypes.h"

// ---- Device contexts --------------------------------------------------------------------------

// A memory context compatible with `hdc` (or the screen when null). It starts with a 1 x 1
// monochrome bitmap selected, the black pen, the white brush and the system font.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Selects a bitmap (memory contexts only), pen, brush or font and returns the one it replaces;
// a region handle sets the clip region and returns its complexity. Null on failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
int GetDeviceCaps(HDC hdc, int index);

int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// ---- Objects ----------------------------------------------------------------------------------

// Deletes a pen, brush, font, bitmap or region. Stock objects stay; a bitmap selected into a
// context is refused.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
DWORD GetObjectType(HGDIOBJ object);
// Describes an object into `buffer` (BITMAP or DIBSECTION, LOGPEN, LOGBRUSH, LOGFONTW/LOGFONTA)
// and returns the bytes written; with a null buffer, the bytes needed.
int GetObjectW(HGDIOBJ object, int size, void* buffer);
int GetObjectA(HGDIOBJ object, int size, void* buffer);
inline int GetObject(HGDIOBJ object, int size, void* buffer) {
    return GetObjectA(object, size, buffer);
}

// Typed forms, so that a bitmap, pen, brush, font or region handle passes without a cast.
template <class H>
concept GdiObjectHandle = std::same_as<H, HBITMAP> || std::same_as<H, HPEN> || std::same_as<H, HBRUSH> ||
    std::same_as<H, HFONT> || std::same_as<H, HRGN>;
template <GdiObjectHandle H>
H SelectObject(HDC hdc, H object) {
    return reinterpret_cast<H>(SelectObject(hdc, reinterpret_cast<HGDIOBJ>(object)));
}
template <GdiObjectHandle H>
BOOL DeleteObject(H object) {
    return DeleteObject(reinterpret_cast<HGDIOBJ>(object));
}
template <GdiObjectHandle H>
int GetObjectW(H object, int size, void* buffer) {
    return GetObjectW(reinterpret_cast<HGDIOBJ>(object), size, buffer);
}
template <GdiObjectHandle H>
int GetObjectA(H object, int size, void* buffer) {
    return GetObjectA(reinterpret_cast<HGDIOBJ>(object), size, buffer);
}
template <GdiObjectHandle H>
int GetObject(H object, int size, void* buffer) {
    return GetObjectA(reinterpret_cast<HGDIOBJ>(object), size, buffer);
}

// ---- Bitmaps and DIBs -------------------------------------------------------------------------

// Planes must be 1; 1 bit per pixel gives a monochrome bitmap, 32 a colour one. `bits` (may be
// null) holds rows padded to 16 bits.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// Colour when `hdc` is null or shows a colour bitmap; monochrome when it shows a monochrome one.
// A width or height of 0 gives a 1 x 1 monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// A DIB section of 24 or 32 bits per pixel. The caller writes the pixels at `*bits` in the
// header's row order (bottom-up for a positive height); drawing sees them at once. The pixels
// start all zero.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// A bitmap compatible with `hdc`, filled from the DIB when `init` holds CBM_INIT.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Scan lines are counted from the bottom of the bitmap for a bottom-up DIB. DIBs of 1, 4, 8, 16,
// 24 and 32 bits are read; 1, 16, 24 and 32 bits are written (a 1-bit result also fills two
// colour table entries, black and white, which `info` must have room for). With null `bits`,
// GetDIBits describes the bitmap (biBitCount 0) or sizes the image. Results: lines copied, 0 on
// failure.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// ---- Pens, brushes and system colours ---------------------------------------------------------

// PS_SOLID, PS_INSIDEFRAME (the outline of a shape stays inside its rectangle) and PS_NULL;
// the dashed styles draw solid. A width above 1 draws a stroke of that width with round ends.
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH GetSysColorBrush(int index);
COLORREF GetSysColor(int index);
// An OLE colour: an RGB value, or 0x80000000 plus a system colour index. No palettes.
HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* result);

// ---- Lines, shapes and pixels -----------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
// Draws from the current position up to, but not including, (x, y) with the selected pen.
BOOL LineTo(HDC hdc, int x, int y);
// The lines from each point to the next, each as LineTo draws it, in one call (the DC and its clip
// are looked up once); the current position stays. FALSE for fewer than two points.
BOOL Polyline(HDC hdc, const POINT* points, int count);
// Outline with the pen, inside with the brush; covers x1..x2-1 and y1..y2-1.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// `brush` may also be a system colour index plus one.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags);
// Inverts every other pixel of the rectangle's one-pixel outline; drawing it twice restores it.
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
BOOL GradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode);

// ---- Blits ------------------------------------------------------------------------------------

// Any ternary raster operation; the pattern is the destination's brush.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// Nearest-pixel stretching; a negative width or height mirrors.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop);
// Source-over compositing of a colour source, with a constant alpha and, with AC_SRC_ALPHA, the
// source's premultiplied per-pixel alpha. The source rectangle must lie inside the source.
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend);

// ---- Regions and clipping ---------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// From RDH_RECTANGLES data of `size` bytes; no transformation is supported (`xform` is null).
HRGN ExtCreateRegion(const void* xform, DWORD size, const RGNDATA* data);
// Writes the region as RDH_RECTANGLES data; returns the bytes needed when `data` is null or
// too small to hold them (then nothing is written).
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// The clip region is copied, in logical coordinates; null removes it.
int SelectClipRgn(HDC hdc, HRGN region);
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, RECT* box);
// Whether any part of the rectangle (logical coordinates) lies inside the effective clip: what
// drawing there would change. Lets a painter pass over parts outside what is repainted.
BOOL RectVisible(HDC hdc, const RECT* rect);
// 1 and a copy in `region` when a clip region is selected, 0 when none, -1 on failure.
int GetClipRgn(HDC hdc, HRGN region);

// ---- Fonts and text ---------------------------------------------------------------------------

// Faces "Arial", "Tahoma" and "MS Sans Serif" are drawn with Liberation Sans (the nearest face,
// with Arial's metrics); Liberation and DejaVu faces with themselves; every other face with DejaVu
// Sans. The face name is read up to its terminator or the end of its 32-unit field.
HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontIndirectA(const LOGFONTA* font);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
BOOL GetTextExtentPoint32W(HDC hdc, const WCHAR* text, int count, SIZE* size);
// Multi-line text drawing with the DT_ flags of GdiTypes.h; `count` -1 reads to the terminator.
// Returns the height of the text (with DT_VCENTER, the offset of its bottom from rect->top).
int DrawTextW(HDC hdc, const WCHAR* text, int count, RECT* rect, UINT format);
// As DrawTextW, for text in the "ANSI" code page (Windows-1252).
int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format);
// One line at (x, y) under the text alignment; `spacing` is not supported and must be null.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                 const int* spacing);
// round(a * b / c), -1 when c is 0 or the result does not fit.
int MulDiv(int a, int b, int c);

// ---- Icons ------------------------------------------------------------------------------------

// The icon keeps its own copies of the bitmaps; GetIconInfo hands out new copies.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
// A width or height of 0 draws at the icon's own size. 32-bit colours with alpha are blended
// (straight alpha); other icons are drawn through their masks. `flickerBrush` fills first.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerBrush,
                UINT flags);
