// Image lists of the common controls: a row of equal-sized images with transparency masks,
// drawn by index. Command bars take one by handle for their button icons; the main window's
// cImageList wraps one.
//
// Each image keeps its pixels (straight alpha when the source had alpha of its own) and a mask
// of the pixels that are transparent. Drawing composes the image into premultiplied pixels and
// blends them onto the target, so masks and alpha both work on any device context. Calls with a
// handle that is not a live list, or an index outside the list, fail (FALSE, -1 or null).
#pragma once

#include "platform/gdi/Gdi.h"

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_BLEND = ILD_BLEND50;

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

constexpr UINT ILCF_MOVE = 0x0000;
constexpr UINT ILCF_SWAP = 0x0001;

// A list of cx x cy images; null for sizes of 0 or less. `flags` holds the colour depth and
// ILC_MASK (without it masks are ignored and images are opaque); `initial` and `grow` only
// reserve room.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);

// Adds the images of a bitmap (one per cx pixels of its width) and gives the index of the first,
// or -1. `mask` (monochrome, 1 = transparent) may be null. AddMasked makes every pixel of
// `maskColor` transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
// Puts an icon (scaled to the list's size) at index `i`, or appends it when `i` is -1. Gives its
// index, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int i, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Removes image `i`, or every image for -1.
BOOL ImageList_Remove(HIMAGELIST list, int i);

// Draws image `i` at (x, y). ILD_TRANSPARENT leaves masked pixels alone; ILD_BLEND50 and
// ILD_BLEND25 mix the image with `fg` (CLR_DEFAULT: the highlight colour; CLR_NONE: the target).
// Masked pixels are painted with `bk` only without ILD_TRANSPARENT and with a colour given.
// `dx` and `dy` (0: the whole image) draw part of the image.
BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);
BOOL ImageList_Draw(HIMAGELIST list, int i, HDC hdc, int x, int y, UINT style);

// A new icon of image `i`, which the caller destroys.
HICON ImageList_GetIcon(HIMAGELIST list, int i, UINT flags);
// Within one list: ILCF_MOVE copies image `source` onto `target`, ILCF_SWAP swaps the two.
BOOL ImageList_Copy(HIMAGELIST targetList, int target, HIMAGELIST sourceList, int source, UINT flags);

namespace platform {
// A list's handle as the 32-bit number that controls take for it (handles are small numbers),
// and the handle a number names.
std::int32_t imageListNumber(HIMAGELIST list);
HIMAGELIST imageListFromNumber(std::int32_t number);
}  // namespace platform
