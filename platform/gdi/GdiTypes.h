// Records and constants of the drawing interface: bitmap headers, pens, brushes, fonts, regions,
// blending, gradients, icons, raster operations and the text-drawing flags.
//
// Code written against the desktop platform's drawing calls passes these records and constants
// unchanged, so their layouts and numeric values are the platform's. Where a record is also a
// file format (the 40-byte bitmap information header), its size is checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/WinTypes.h"

// Plain records and constants without behaviour, shared by callers and the drawing calls. Default
// member values let a freshly declared record start out defined, mostly as zero, though callers
// still fill in sizes and counts. Several records are only the fixed head of a longer block, with
// a colour table or rectangles following in the same allocation. Some constants are bit flags to
// be combined, others are plain numbers to be compared whole.
LANTRIX_DECLARE_HANDLE(HPALETTE);
using COLOR16 = USHORT;
using OLE_COLOR = DWORD;

// ---- Bitmaps ----------------------------------------------------------------------------------

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    // Bytes from one row to the next, padding included. With CreateBitmap's 16-bit padding, a
    // monochrome row of 17 pixels takes 4 bytes, not 3.
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// DIB rows are padded to 4 bytes: ((width * bits + 31) / 32) * 4. At 24 bits, a row of 5 pixels
// has 15 bytes of colour and takes 16, so 3 rows need 48. A negative biHeight must be made
// positive before it enters such a sum.
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;  // positive: rows stored bottom-up; negative: top-down
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
// Stops the build if a field or a base type changes size, which would shift every field read from
// DIB data.
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the bitmap information header is a 40-byte record");

// Blue comes first, the reverse of a COLORREF, whose lowest byte is red. Pure red is 0x000000FF as
// a COLORREF but the bytes 00 00 FF 00 here, so the two cannot be copied into each other.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

// The colour table follows the header; callers allocate room for as many entries as they pass.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // One entry is only a placeholder. An 8-bit DIB with a full table needs 40 + 256 * 4 = 1064
    // bytes, and even a 1-bit DIB needs 48, while sizeof gives 44.
    RGBQUAD bmiColors[1];
};

// Starts with the BITMAP, so code that wants only the common part can read the leading bytes as
// one.
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    // The red, green and blue masks, meaningful with BI_BITFIELDS.
    DWORD dsBitfields[3] = {0, 0, 0};
    HANDLE dshSection = nullptr;
    DWORD dsOffset = 0;
};

constexpr DWORD BI_RGB = 0;
// Three DWORD masks (red, green, blue) follow the 40-byte header where the colour table would
// otherwise start.
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// ---- Pens and brushes -------------------------------------------------------------------------

struct LOGPEN {
    UINT lopnStyle = 0;
    // Only x carries the width; y is unused.
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    // Pointer-sized because some brush styles keep a handle here; solid and null brushes ignore
    // it.
    std::uintptr_t lbHatch = 0;
};

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;

// ---- Stock objects and object types -----------------------------------------------------------

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
// The same number as NULL_BRUSH, so a switch can list only one of the two.
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// ObjectType takes its values from these constants, and GetObjectType returns them by a plain
// cast.
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_MEMDC = 10;

// ---- Device context attributes ----------------------------------------------------------------

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_RIGHT = 2;
// Contains the bit of TA_RIGHT (6 & 2 is 2), as TA_BASELINE contains that of TA_BOTTOM. Mask out
// the whole group and compare; testing for TA_RIGHT alone also matches centred text.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
// Zero cannot signal failure for a text alignment, because it is the valid TA_LEFT with TA_TOP.
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
// At 96 pixels per inch, 8 points are MulDiv(8, 96, 72) = 11 pixels, written as an lfHeight of
// -11.
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Cannot be mistaken for an RGB colour, whose top byte is 0.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// ---- Raster operations ------------------------------------------------------------------------

constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 of a raster operation are its truth table: the result for pattern P, source S and
// destination D is bit 4P + 2S + D. Here 0xEE has only bits 0 and 4 clear, the two cases where S
// and D are both 0, so the result is S OR D.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// Table byte 0x22 has bits 1 and 5 set: D is 1 and S is 0, whatever the pattern.
constexpr DWORD DSna = 0x00220326;  // destination AND NOT source: blackens where a mask is white

// ---- Regions ----------------------------------------------------------------------------------

constexpr int ERROR = 0;
// An empty region is still a success; only ERROR, which is 0, reports failure.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
// The first region minus the second, so unlike AND, OR and XOR the order of the sources matters.
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
    DWORD dwSize = 0;  // 32
    DWORD iType = 0;   // RDH_RECTANGLES
    DWORD nCount = 0;
    // Bytes of rectangles after the header, 16 for each: three make 48, and the whole block 80.
    DWORD nRgnSize = 0;
    RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32, "the region data header is a 32-byte record");

// The rectangles (RECT, in bands from top to bottom) follow the header.
struct RGNDATA {
    RGNDATAHEADER rdh;
    // Placeholder for the first byte of the rectangles. Size a block as 32 plus the rectangle
    // bytes, since sizeof(RGNDATA) also counts this byte and its padding.
    char Buffer[1];
};

// ---- Alpha blending and gradients -------------------------------------------------------------

struct BLENDFUNCTION {
    BYTE BlendOp = 0;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    // With AC_SRC_ALPHA the source colours must already be multiplied by their alpha:
    // half-transparent red is red 128 with alpha 128, not red 255.
    BYTE AlphaFormat = 0;
};

constexpr BYTE AC_SRC_OVER = 0;
constexpr BYTE AC_SRC_ALPHA = 1;

struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    // An 8-bit channel goes in the high byte, so 0x80 becomes 0x8000.
    COLOR16 Red = 0;  // 0x0000 .. 0xFF00
    COLOR16 Green = 0;
    COLOR16 Blue = 0;
    COLOR16 Alpha = 0;
};

// Holds indices into the vertex array passed to GradientFill, not coordinates.
struct GRADIENT_RECT {
    ULONG UpperLeft = 0;
    ULONG LowerRight = 0;
};

struct GRADIENT_TRIANGLE {
    ULONG Vertex1 = 0;
    ULONG Vertex2 = 0;
    ULONG Vertex3 = 0;
};

// The mode tells which record the mesh holds: GRADIENT_RECT for the two rectangle modes,
// GRADIENT_TRIANGLE for the third. The mesh is passed as void*, so the compiler does not catch a
// mismatch.
constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;

// ---- Edges and focus rectangles ---------------------------------------------------------------

constexpr UINT BDR_RAISEDOUTER = 0x1;
constexpr UINT BDR_SUNKENOUTER = 0x2;
constexpr UINT BDR_RAISEDINNER = 0x4;
constexpr UINT BDR_SUNKENINNER = 0x8;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
// An edge is two nested lines, and each EDGE_ value joins one outer with one inner style: sunken
// outside and raised inside make a groove.
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

constexpr UINT BF_LEFT = 0x1;
constexpr UINT BF_TOP = 0x2;
constexpr UINT BF_RIGHT = 0x4;
constexpr UINT BF_BOTTOM = 0x8;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x800;
// Shrinks the caller's rectangle to the area inside the edge, which is why DrawEdge takes it as
// non-const.
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

// ---- System colours ---------------------------------------------------------------------------

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
// Passed as a brush this is 6, the index plus one; without the added one, COLOR_SCROLLBAR would be
// a null handle.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
// Index 25 is not used, so a table indexed by these constants has a hole there and needs 31 slots.
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;

// ---- Fonts and text ---------------------------------------------------------------------------

constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight = 0;  // negative: character height in pixels; positive: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;  // 400 normal, 700 bold, 0 default
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    // A name that fills all 32 units has no terminator, so read it with faceNameOf and not as a
    // terminated string.
    WCHAR lfFaceName[LF_FACESIZE] = {};
};

// Matches LOGFONTW up to the face name but is shorter after it. The unsuffixed GetObject forwards
// to GetObjectA, so it goes with this record.
struct LOGFONTA {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};  // Windows-1252
};

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    // Part of tmHeight, not added to it: tmHeight minus this is the character height that a
    // negative lfHeight asks for.
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    WCHAR tmFirstChar = 0;
    WCHAR tmLastChar = 0;
    WCHAR tmDefaultChar = 0;
    WCHAR tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;

constexpr UINT DT_TOP = 0x0;
// Zero, like DT_TOP, so it cannot be tested with &; left means that neither DT_CENTER nor DT_RIGHT
// is set.
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOCLIP = 0x100;
// Measures without drawing and writes the result into the rectangle.
constexpr UINT DT_CALCRECT = 0x400;
// Without it, & underlines the next character and && draws a single ampersand.
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

constexpr UINT ETO_OPAQUE = 0x2;
constexpr UINT ETO_CLIPPED = 0x4;

// ---- Icons ------------------------------------------------------------------------------------

struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    // Without colour, a 32 x 32 icon has a 32 x 64 mask: the AND half on top, the XOR half below
    // it. GetIconInfo fills both handles with new copies, which the caller must delete.
    HBITMAP hbmMask = nullptr;   // monochrome: AND mask (twice as high when there is no colour)
    HBITMAP hbmColor = nullptr;  // XOR colours, or 32 bits with straight alpha; may be null
};

constexpr UINT DI_MASK = 0x1;
constexpr UINT DI_IMAGE = 0x2;
constexpr UINT DI_NORMAL = DI_MASK | DI_IMAGE;
