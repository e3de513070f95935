// The alpha image control and its property page against real peers on a test X server: xclip
// puts PNGs (small, damaged, megabytes large) and file lists on the CLIPBOARD selection, or owns
// it and is stopped, and a small GTK drag source (python3 with GObject introspection), driven by
// xdotool, drags a file onto the control and onto the page. A binary of its own, since the
// display is chosen before the first window; skipped when Xvfb, xclip, xdotool or the GTK
// bindings are missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "AlphaImageFixture.h"
#include "ExchangeTestSupport.h"
#include "imaging/PictureLoader.h"
#include "imaging/PixelBudget.h"
#include "imaging/control/ppgSourceImage.h"
#include "imaging/tests/PngTestSupport.h"
#include "platform/display/Display.h"
#include "platform/display/X11DataExchange.h"
#include "platform/display/tests/XvfbServer.h"
#include "platform/forms/PropertyPage.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DropFiles.h"
#include "platform/win/PostedCall.h"
#include "platform/win/WindowPosition.h"

namespace lantrix::testing {
namespace {

namespace fs = std::filesystem;
using platform::forms::PropertyPageFrame;

// The form of the control tests on the real display; the clock is the real one, since the
// peers (xclip, the GTK program) run in real time.
class SourceImageOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = xtest::missingPrograms({"Xvfb", "xclip"})) GTEST_SKIP() << *reason;
        display = xtest::sharedDisplay();
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        registerAlphaImageControl();
        platform::forms::registerDesign("frmAlphaImage", formDesign({200, 120, 32, 32}, {250, 120, 32, 32}));
        form.imgA.on(alphaimage::OLEDragDrop, [this](std::span<Variant> args) {
            if (onDrop) onDrop(args);
        });
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
        ASSERT_TRUE(controlA().LoadImage_FromArray(pngOf(solid(10, 10, Bgra{0, 255, 0, 255}))));
        green = Read(controlA().HostDIB());
    }
    void TearDown() override {
        if (display.empty()) return;
        takeClipboardBack();
        form.Unload();
        platform::forms::unregisterDesign("frmAlphaImage");
        platform::pumpUntilIdle();
    }

    // Taking the clipboard back ends an xclip that still serves it.
    void takeClipboardBack() {
        if (OpenClipboard(form.hWnd())) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    P_BVAlphaImage& controlA() { return static_cast<P_BVAlphaImage&>(form.imgA.control()); }
    // Runs `action` from the loop's next turn (inside a modal loop the test then waits in).
    void later(std::function<void()> action) { posted.post(std::move(action)); }

    std::string file(const std::string& name, const Bytes& bytes) { return folder.file(name, bytes); }

    // xclip serves `bytes` as `type` on the clipboard until the program takes it back (which it
    // does first, so that the format offered is the new xclip's).
    void xclipPuts(const std::string& type, const Bytes& bytes, UINT format) {
        takeClipboardBack();
        const std::string path = file("clip-" + std::to_string(++clips), bytes);
        ASSERT_EQ(xtest::run({"xclip", "-selection", "clipboard", "-t", type, "-i", path}, display), 0);
        ASSERT_TRUE(xtest::waitFor([format] { return IsClipboardFormatAvailable(format) != FALSE; }));
    }

    void skipWithoutGtk() {
        if (auto reason = xtest::missingPrograms({"xdotool"})) GTEST_SKIP() << *reason;
        if (xtest::run({"/usr/bin/python3", "-c", "import gi; gi.require_version('Gtk', '3.0')"}, display) != 0)
            GTEST_SKIP() << "python3 with the GTK bindings is not installed (scripts/setup.sh installs them)";
    }

    std::string uriOf(const std::string& path) {
        std::string uri = platform::uriListFromFileNames({path});
        uri.resize(uri.size() - 2);  // without the line's end
        return uri;
    }

    void expectGreenKept() { EXPECT_EQ(Read(controlA().HostDIB()), green); }

    std::string display;
    TestFolder folder{"source-x11"};
    AlphaImageForm form;
    Picture green;
    int clips = 0;
    std::function<void(std::span<Variant>)> onDrop;
    platform::PostedCall posted;
};

TEST_F(SourceImageOnX11, APngThatXclipPutsLoadsIntoTheControl) {
    xclipPuts("image/png", pngOf(solid(9, 7, Bgra{0, 0, 255, 255})), CF_DIB);
    EXPECT_TRUE(controlA().LoadImage_FromClipboard());
    EXPECT_EQ(controlA().HostDIB().Width(), 9);
    EXPECT_EQ(controlA().HostDIB().Height(), 7);
    EXPECT_EQ(PixelAt(controlA().HostDIB(), 4, 3), (Bgra{0, 0, 255, 255}));
}

TEST_F(SourceImageOnX11, ACorruptPngOrOneOverTheBudgetIsRefused) {
    Bytes corrupt = pngOf(solid(9, 7, Bgra{0, 0, 255, 255}));
    corrupt.resize(40);
    corrupt.resize(90, 0x55);
    // xclip offers the broken file as a PNG, and it reaches the reader: the refusal is the
    // reader's (which names what it found), not an empty clipboard's.
    xclipPuts("image/png", corrupt, platform::pngClipboardFormat());
    cAlphaDIB image;
    PictureLoader loader(image);
    EXPECT_FALSE(loader.LoadPicture_ClipBoard());
    EXPECT_NE(loader.error(), PictureError::None);
    EXPECT_FALSE(controlA().LoadImage_FromClipboard());
    expectGreenKept();

    xclipPuts("image/png", pngOf(solid(64, 64, Bgra{0, 0, 255, 255})), CF_DIB);
    const std::uint64_t budget = PixelBudget();
    SetPixelBudget(32 * 32);
    EXPECT_FALSE(controlA().LoadImage_FromClipboard());
    SetPixelBudget(budget);
    expectGreenKept();
}

// PNG files whose checksums all hold, with image data that is sound or not, and whether the
// library's reader takes them.
struct ClipboardPng {
    const char* name;
    Bytes file;
    bool loads;
};

std::vector<ClipboardPng> checksummedPngs() {
    using namespace lantrix::test;
    const Header rgb{.width = 8, .height = 8, .colorType = 2};
    std::vector<Bytes> rows(8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) rows[y].push_back(static_cast<std::uint8_t>(x * 9 + y * 17));
    const std::vector<Bytes> half(rows.begin(), rows.begin() + 4);
    std::vector<Bytes> twice = rows;
    twice.insert(twice.end(), rows.begin(), rows.end());
    return {
        {"sound", SimplePng(rgb, rows), true},
        {"rows beyond the header's height", PngFile({Ihdr(rgb), Idat(Scanlines(twice)), Iend()}), false},
        {"half of the rows", PngFile({Ihdr(rgb), Idat(Scanlines(half)), Iend()}), true},
        {"filter type 7", PngFile({Ihdr(rgb), Idat(Scanlines(rows, 7)), Iend()}), true},
    };
}

TEST_F(SourceImageOnX11, APngOnTheClipboardDecodesAsTheSameFileDoes) {
    // The clipboard's PNG goes through the library's own reader: whatever it makes of a file, it
    // makes of the same bytes on the clipboard. The platform's decoder would take the rows beyond
    // the header's height (which the reader refuses), fill missing rows with grey and refuse an
    // unknown filter type.
    for (const ClipboardPng& png : checksummedPngs()) {
        SCOPED_TRACE(png.name);
        cAlphaDIB fromFile;
        const bool fileLoads = PictureLoader(fromFile).LoadPicture_Stream(png.file);
        ASSERT_EQ(fileLoads, png.loads);
        ASSERT_TRUE(controlA().LoadImage_FromArray(pngOf(solid(10, 10, Bgra{0, 255, 0, 255}))));
        xclipPuts("image/png", png.file, platform::pngClipboardFormat());
        EXPECT_EQ(controlA().LoadImage_FromClipboard(), fileLoads);
        if (fileLoads) {
            EXPECT_TRUE(Read(controlA().HostDIB()) == Read(fromFile));
        } else {
            expectGreenKept();
        }
    }
}

TEST_F(SourceImageOnX11, AMegabytesLargePngArrivesInPiecesAndLoads) {
    Picture noise(1200, std::vector<Bgra>(1200));
    std::uint32_t seed = 1;
    for (auto& row : noise)
        for (Bgra& p : row) {
            seed = seed * 1664525u + 1013904223u;
            p = Bgra{static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed >> 16),
                     static_cast<std::uint8_t>(seed >> 24), 255};
        }
    const Bytes png = pngOf(noise);
    ASSERT_GT(png.size(), 4u << 20);
    xclipPuts("image/png", png, CF_DIB);
    EXPECT_TRUE(controlA().LoadImage_FromClipboard());
    EXPECT_TRUE(Read(controlA().HostDIB()) == noise);
}

TEST_F(SourceImageOnX11, AStoppedClipboardOwnerCostsOneDeadline) {
    const std::string path = file("stopped.png", pngOf(solid(9, 7, Bgra{0, 0, 255, 255})));
    // xclip in the foreground, so that its process is the one that owns the clipboard.
    const pid_t owner = xtest::spawn({"xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path}, display);
    ASSERT_NE(owner, 0);
    ASSERT_TRUE(xtest::waitFor([] { return IsClipboardFormatAvailable(CF_DIB) != FALSE; }));
    ::kill(owner, SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(controlA().LoadImage_FromClipboard());
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              platform::display::X11DataExchange::kAnswerWait + std::chrono::milliseconds(1500));
    expectGreenKept();
    ::kill(owner, SIGCONT);
    takeClipboardBack();  // which ends the xclip
    ::waitpid(owner, nullptr, 0);
}

TEST_F(SourceImageOnX11, AFileListThatXclipPutsGivesThePastedNames) {
    const std::string a = file("a picture.png", pngOf(solid(3, 3, Bgra{1, 2, 3, 255})));
    const std::string b = file("\xC3\xAD" "cone.ico", pngOf(solid(3, 3, Bgra{1, 2, 3, 255})));
    const std::string list = platform::uriListFromFileNames({a, b}) + "file:///tmp/bad%0Aname\r\n";
    xclipPuts("text/uri-list", Bytes(list.begin(), list.end()), CF_HDROP);
    std::vector<std::string> names;
    EXPECT_EQ(PictureLoader::GetPastedFileNames(names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{a, b}));
}

TEST_F(SourceImageOnX11, ThePagesClipboardButtonTakesXclipsPng) {
    xclipPuts("image/png", pngOf(solid(11, 5, Bgra{0, 0, 255, 255})), CF_DIB);
    ppgSourceImage page;
    PropertyPageFrame frame(page);
    later([&] {
        platform::display::click(page.cmdClipBoard.hWnd(), POINT{20, 10});
        EXPECT_EQ(page.preview().HostDIB().Width(), 11);
        EXPECT_TRUE(page.P_BVAlphaImage1.Visible());
        frame.ok();
    });
    EXPECT_TRUE(frame.show({form.imgA.objectRef()}));
    EXPECT_EQ(controlA().HostDIB().Width(), 11);
}

TEST_F(SourceImageOnX11, AFileDraggedFromGtkOntoTheControlArrivesWithItsFullName) {
    skipWithoutGtk();
    const std::string path = file("dropped picture \xC3\xA9.png", pngOf(solid(6, 4, Bgra{0, 0, 255, 255})));
    form.imgA.let("OLEDropMode", Variant(std::int32_t{1}));
    std::vector<std::string> dropped;
    onDrop = [&](std::span<Variant> args) {
        auto* data = dynamic_cast<platform::forms::DataObject*>(args[0].toDispatch().get());
        if (data == nullptr) return;
        dropped = data->fileNames();
        if (!dropped.empty()) {
            std::int32_t w = 0, h = 0, d = 0;
            controlA().LoadImage_FromFile(dropped.front(), w, h, d);
        }
    };
    POINT to{16, 16};
    ClientToScreen(controlA().hWnd(), &to);
    ASSERT_TRUE(xtest::dragFromGtk({uriOf(path)}, to, display, [&] { return !dropped.empty(); }));
    EXPECT_EQ(dropped, (std::vector<std::string>{path}));
    EXPECT_EQ(controlA().HostDIB().Width(), 6);
}

TEST_F(SourceImageOnX11, AFileDraggedFromGtkOntoThePageLoadsIntoThePreview) {
    skipWithoutGtk();
    const std::string path = file("page drop \xC3\xA9.png", pngOf(solid(8, 3, Bgra{0, 0, 255, 255})));
    ppgSourceImage page;
    PropertyPageFrame frame(page);
    later([&] {
        POINT to{40, 40};
        ClientToScreen(page.hWnd(), &to);
        EXPECT_TRUE(xtest::dragFromGtk({uriOf(path)}, to, display,
                                       [&] { return page.preview().HostDIB().Handle() != nullptr; }));
        EXPECT_EQ(page.preview().HostDIB().Width(), 8);
        EXPECT_EQ(page.lblFormat.Caption(), "8 x 3 - PNG file");
        frame.cancel();
    });
    EXPECT_FALSE(frame.show({form.imgA.objectRef()}));
    expectGreenKept();
}

}  // namespace
}  // namespace lantrix::testing
