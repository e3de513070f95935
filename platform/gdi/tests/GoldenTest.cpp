// A button-like scene drawn with every kind of call, compared with a stored PNG; and our PNG
// dumps read back by ImageMagick.
//
// The comparison survives another machine: outside the caption, where all drawing is our own
// integer code (and cairo's rasterising of curves), pixels must match within a small tolerance;
// the caption, whose glyphs depend on the installed font and FreeType versions, is compared by
// where its ink lies and how much of it there is. Run with LANTRIX_UPDATE_GOLDEN=1 to rewrite
// the stored picture after an intended change.
#include <cairo.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gdi/PngDump.h"
#include "platform/gdi/tests/GdiTestSupport.h"

extern char** environ;

using namespace gditest;

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 40;
constexpr COLORREF kKey = RGB(255, 0, 255);

void line(HDC dc, int x1, int y1, int x2, int y2, int width, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, width, color);
    HPEN old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The masked copy the button uses for its pictures.
void maskedCopy(HDC target, int x, int y, int w, int h, HDC picture) {
    Canvas background(w, h);
    Canvas source(w, h);
    HDC maskDc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP oldMask = SelectObject(maskDc, mask);
    BitBlt(background.dc(), 0, 0, w, h, target, x, y, SRCCOPY);
    BitBlt(source.dc(), 0, 0, w, h, picture, 0, 0, SRCCOPY);
    SetBkColor(source.dc(), kKey);
    BitBlt(maskDc, 0, 0, w, h, source.dc(), 0, 0, SRCCOPY);
    SetTextColor(source.dc(), kBlack);
    SetBkColor(source.dc(), kWhite);
    BitBlt(source.dc(), 0, 0, w, h, maskDc, 0, 0, DSna);
    BitBlt(background.dc(), 0, 0, w, h, maskDc, 0, 0, SRCAND);
    BitBlt(background.dc(), 0, 0, w, h, source.dc(), 0, 0, SRCPAINT);
    BitBlt(target, x, y, w, h, background.dc(), 0, 0, SRCCOPY);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}

// Draws the scene and returns the caption's rectangle.
RECT drawScene(HDC dc, bool withCaption = true) {
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
    // A gradient band, one line per row as the button's looks draw them.
    for (int y = 2; y < kHeight - 2; ++y)
        line(dc, 2, y, kWidth - 2, y, 1, RGB(250 - 3 * y, 240 - 2 * y, 255 - y));
    // The rounded frame.
    HBRUSH frame = CreateSolidBrush(RGB(0, 60, 116));
    FrameRect(dc, &all, frame);
    DeleteObject(frame);
    for (auto [px, py] : {std::pair{1, 1}, {1, kHeight - 2}, {kWidth - 2, 1}, {kWidth - 2, kHeight - 2}}) {
        SetPixelV(dc, px, py, RGB(0, 60, 116));
    }
    for (auto [px, py] : {std::pair{0, 0}, {0, kHeight - 1}, {kWidth - 1, 0}, {kWidth - 1, kHeight - 1}}) {
        SetPixelV(dc, px, py, GetSysColor(COLOR_BTNFACE));
    }
    // Shapes: an inside-frame rounded rectangle and an ellipse.
    HPEN pen = CreatePen(PS_INSIDEFRAME, 2, RGB(120, 30, 30));
    HBRUSH brush = CreateSolidBrush(RGB(240, 200, 120));
    HPEN oldPen = SelectObject(dc, pen);
    HBRUSH oldBrush = SelectObject(dc, brush);
    RoundRect(dc, 4, 4, 24, 20, 6, 6);
    Ellipse(dc, 4, 22, 24, 36);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    // A picture with a transparent key colour.
    Canvas picture(12, 12, kKey);
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    const RECT cross1{4, 0, 8, 12};
    const RECT cross2{0, 4, 12, 8};
    FillRect(picture.dc(), &cross1, red);
    FillRect(picture.dc(), &cross2, red);
    DeleteObject(red);
    maskedCopy(dc, 28, 6, 12, 12, picture.dc());
    // A premultiplied image blended over it all.
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 12, 12, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < 144; ++i) {
        const std::uint32_t a = static_cast<std::uint32_t>(i % 12 * 20 + 15);
        pixels[i] = (a << 24) | ((a * 40 / 255) << 16) | ((a * 160 / 255) << 8) | a;
    }
    HDC imageDc = CreateCompatibleDC(dc);
    HBITMAP oldImage = SelectObject(imageDc, image);
    AlphaBlend(dc, 28, 22, 24, 12, imageDc, 0, 0, 12, 12, BLENDFUNCTION{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA});
    SelectObject(imageDc, oldImage);
    DeleteDC(imageDc);
    DeleteObject(image);
    // A gradient fill and the drop-down arrow.
    TRIVERTEX v[2];
    v[0].x = 100;
    v[0].y = 4;
    v[0].Green = 0x8000;
    v[1].x = 116;
    v[1].y = 12;
    v[1].Blue = 0xFF00;
    GRADIENT_RECT gr{0, 1};
    GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
    for (int i = 0; i < 4; ++i) line(dc, 104 + i, 24 + i, 111 - i, 24 + i, 1, kBlack);
    line(dc, 100, 16, 100, 36, 2, RGB(0, 0, 128));
    // The caption, and the focus rectangle around everything.
    LOGFONTW lf;
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    std::u16string face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HFONT oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(20, 20, 90));
    RECT caption{56, 12, 98, 30};
    if (withCaption) DrawTextW(dc, u"&Save", -1, &caption, DT_CENTER | DT_WORDBREAK);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    const RECT focus{3, 3, kWidth - 3, kHeight - 3};
    DrawFocusRect(dc, &focus);
    return caption;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    COLORREF at(int x, int y) const {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

std::optional<Image> readPng(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    Image image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        image.pixels.insert(image.pixels.end(), row, row + image.width);
    }
    cairo_surface_destroy(surface);
    return image;
}

bool inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The ink of the caption: its bounding box and its amount (summed darkening against the scene
// drawn without it).
struct Ink {
    RECT box{kWidth, kHeight, 0, 0};
    double amount = 0;
};

Ink inkOf(const Image& image, const Image& blank, const RECT& area) {
    Ink ink;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const int d = channelDistance(image.at(x, y), blank.at(x, y));
            if (d < 40) continue;
            ink.amount += d;
            ink.box = RECT{std::min<LONG>(ink.box.left, x), std::min<LONG>(ink.box.top, y),
                           std::max<LONG>(ink.box.right, x + 1), std::max<LONG>(ink.box.bottom, y + 1)};
        }
    }
    return ink;
}

// Runs a program (no shell) and returns what it wrote to standard output.
std::optional<std::string> runProgram(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while (rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    if (rc != 0) return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

}  // namespace

TEST(Golden, ButtonSceneMatchesTheStoredPicture) {
    Canvas canvas(kWidth, kHeight);
    const RECT caption = drawScene(canvas.dc());
    const std::string actualPath = tempPath("scene.png");
    ASSERT_TRUE(platform::gdi::writePng(canvas.dc(), actualPath));
    const std::string goldenPath = std::string(LANTRIX_TEST_DATA) + "/button-scene.png";
    if (std::getenv("LANTRIX_UPDATE_GOLDEN")) {
        ASSERT_TRUE(platform::gdi::writePng(canvas.dc(), goldenPath));
        GTEST_SKIP() << "rewrote " << goldenPath;
    }
    const std::optional<Image> actual = readPng(actualPath);
    const std::optional<Image> golden = readPng(goldenPath);
    std::remove(actualPath.c_str());
    ASSERT_TRUE(actual && golden) << goldenPath;
    ASSERT_EQ(golden->width, kWidth);
    ASSERT_EQ(golden->height, kHeight);

    // Outside the caption: (nearly) the same pixels.
    int differing = 0;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (inside(caption, x, y)) continue;
            ++outside;
            if (channelDistance(actual->at(x, y), golden->at(x, y)) > 8) ++differing;
        }
    }
    EXPECT_LE(differing, outside / 200) << differing << " of " << outside << " pixels differ";

    // The caption: its ink in the same place and of about the same amount, against the scene
    // drawn without it.
    Canvas withoutCaption(kWidth, kHeight);
    drawScene(withoutCaption.dc(), false);
    const std::string basePath = tempPath("scene-base.png");
    ASSERT_TRUE(platform::gdi::writePng(withoutCaption.dc(), basePath));
    const std::optional<Image> base = readPng(basePath);
    std::remove(basePath.c_str());
    ASSERT_TRUE(base);
    const Ink ours = inkOf(*actual, *base, caption);
    const Ink stored = inkOf(*golden, *base, caption);
    EXPECT_GT(ours.amount, 0);
    EXPECT_LE(std::abs(ours.box.left - stored.box.left), 2);
    EXPECT_LE(std::abs(ours.box.right - stored.box.right), 2);
    EXPECT_LE(std::abs(ours.box.top - stored.box.top), 2);
    EXPECT_LE(std::abs(ours.box.bottom - stored.box.bottom), 2);
    EXPECT_NEAR(ours.amount, stored.amount, stored.amount * 0.2);
}

TEST(Golden, ImageMagickReadsOurPngDumps) {
    Canvas canvas(7, 5, RGB(10, 20, 30));
    SetPixelV(canvas.dc(), 3, 4, RGB(200, 100, 50));
    const std::string path = tempPath("magick.png");
    ASSERT_TRUE(platform::gdi::writePng(canvas.dc(), path));
    const std::optional<std::string> out =
        runProgram({"convert", path, "-format",
                    "%w %h %[fx:int(255*p{3,4}.r+0.5)] %[fx:int(255*p{3,4}.g+0.5)] "
                    "%[fx:int(255*p{3,4}.b+0.5)] %[fx:int(255*p{0,0}.b+0.5)]",
                    "info:"});
    std::remove(path.c_str());
    if (!out) GTEST_SKIP() << "ImageMagick's convert is not available";
    EXPECT_EQ(*out, "7 5 200 100 50 30");
}
