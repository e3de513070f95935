// Icons that the test program carries as resources, loaded the way windows load their icons.
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/thread/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/Resources.h"
#include "platform/win/SystemMetrics.h"

namespace {

// The size and the top-left and centre colours of an icon (colours as 0xAARRGGBB).
struct IconLook {
    int width = 0;
    int height = 0;
    std::uint32_t topLeft = 0;
    std::uint32_t centre = 0;
};

IconLook lookOf(HICON icon) {
    ICONINFO info;
    IconLook look;
    // On failure the look stays all zeros, so a caller's check of the width fails instead of
    // reading unset data.
    if (!GetIconInfo(icon, &info)) return look;
    BITMAP bitmap;
    GetObject(info.hbmColor, sizeof bitmap, &bitmap);
    look.width = bitmap.bmWidth;
    look.height = bitmap.bmHeight;
    BITMAPINFO header;
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = bitmap.bmWidth;
    // A negative height asks for the rows from the top down; with a positive one, pixel 0 would be
    // the bottom-left corner.
    header.bmiHeader.biHeight = -bitmap.bmHeight;
    header.bmiHeader.biPlanes = 1;
    // At 32 bits each pixel fills one element and rows need no padding, so width times height
    // elements are enough.
    header.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &header, DIB_RGB_COLORS);
    DeleteDC(dc);
    look.topLeft = pixels.at(0);
    // For a 32 x 32 icon this is 16 * 32 + 16 = 528, the pixel at row 16, column 16.
    look.centre = pixels.at(static_cast<std::size_t>(bitmap.bmHeight / 2) * bitmap.bmWidth + bitmap.bmWidth / 2);
    // GetIconInfo hands out new bitmaps that belong to the caller, so both are deleted here.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return look;
}

HICON loadIcon(const char* name, int cx, int cy, UINT flags) {
    return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_ICON, cx, cy, flags));
}

// sizes.ico, written by ImageMagick: a red 32 x 32 entry and a green 16 x 16 one whose top-left
// pixel is clear.
TEST(Resources, ProgramIconsComeInTheSystemSizes) {
    // The entry is picked by the system metrics, so the widths expected below also require these
    // to be 32 and 16.
    const HICON big = loadIcon("SIZES", GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED);
    ASSERT_NE(big, nullptr) << GetLastError();
    const IconLook bigLook = lookOf(big);
    EXPECT_EQ(bigLook.width, 32);
    EXPECT_EQ(bigLook.centre, 0xFFFF0000u);

    // The lower-case name finds the same resource: names are compared without regard to case.
    const HICON small = loadIcon("sizes", GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    ASSERT_NE(small, nullptr);
    const IconLook smallLook = lookOf(small);
    EXPECT_EQ(smallLook.width, 16);
    EXPECT_EQ(smallLook.centre, 0xFF00FF00u);
    // The shift leaves only the alpha byte: an opaque green 0xFF00FF00 would give 0xFF, a clear
    // pixel gives 0.
    EXPECT_EQ(smallLook.topLeft >> 24, 0u) << "the clear pixel stays clear";
}

TEST(Resources, SharedIconsAreTheSameEachTime) {
    const HICON first = loadIcon("SIZES", 32, 32, LR_SHARED);
    EXPECT_EQ(loadIcon("SIZES", 32, 32, LR_SHARED), first);
    // Without LR_SHARED the load makes a separate icon that the caller must destroy. The shared
    // one is not destroyed here, as later loads hand out the same handle.
    const HICON own = loadIcon("SIZES", 32, 32, 0);
    EXPECT_NE(own, first);
    EXPECT_TRUE(DestroyIcon(own));
}

TEST(Resources, NumericNamesAndDefaultSize) {
    // The number travels inside the pointer itself, and "#1001" is its text form. A size of 0
    // means the system icon size with LR_DEFAULTSIZE, and the entry's own size without it.
    const HICON byNumber = loadIcon(MAKEINTRESOURCEA(1001), 0, 0, LR_DEFAULTSIZE);
    ASSERT_NE(byNumber, nullptr);
    EXPECT_EQ(lookOf(byNumber).width, 32);
    EXPECT_NE(loadIcon("#1001", 16, 16, 0), nullptr);
    EXPECT_EQ(lookOf(loadIcon("#1001", 0, 0, 0)).width, 32) << "the largest entry at its own size";
}

struct Refusal {
    const char* name;
    HINSTANCE instance;
    const char* resource;
    UINT type;
    DWORD error;
};

TEST(Resources, RefusalsSayWhy) {
    int notAModule = 0;
    // "SIZES" loads as an icon from the program in the tests above, so the last three rows fail
    // through their module or type alone. A null module is refused and does not stand for the
    // program, which is why loadIcon asks for the program's handle.
    const Refusal cases[] = {
        {"UnknownName", GetModuleHandleA(nullptr), "MICO", IMAGE_ICON, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"UnknownNumber", GetModuleHandleA(nullptr), MAKEINTRESOURCEA(7), IMAGE_ICON, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"NotAModule", reinterpret_cast<HINSTANCE>(&notAModule), "SIZES", IMAGE_ICON, ERROR_INVALID_HANDLE},
        {"NullModule", nullptr, "SIZES", IMAGE_ICON, ERROR_INVALID_HANDLE},
        {"Bitmap", GetModuleHandleA(nullptr), "SIZES", IMAGE_BITMAP, ERROR_INVALID_PARAMETER},
    };
    for (const Refusal& c : cases) {
        // Neighbouring rows share an error code, so a leftover value could hide a call that sets
        // none.
        SetLastError(0);
        EXPECT_EQ(LoadImageA(c.instance, c.resource, c.type, 16, 16, 0), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

// A library without a table of its own has no icons.
TEST(Resources, LibraryWithoutTableHasNoIcons) {
    HMODULE z = LoadLibraryA("libz.so.1");
    ASSERT_NE(z, nullptr);
    SetLastError(0);
    EXPECT_EQ(LoadImageA(z, "SIZES", IMAGE_ICON, 16, 16, 0), nullptr);
    // The handle is valid here, so the error differs from that of an unknown name: the library
    // lacks icons altogether.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    // Gives the load back; the count test for libz.so.1 would fail in the same process if it
    // stayed.
    FreeLibrary(z);
}

}  // namespace
