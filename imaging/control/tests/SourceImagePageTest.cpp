// The image source property page, headless, in its frame for a control on a form: every button
// of the page (Browse through the open-file dialog driven by the test driver, the clipboard,
// clearing), the icon entry list of a multi-image icon file, drops on the page, Apply and OK
// handing the picture to the edited control, and Cancel leaving it alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "AlphaImageFixture.h"
#include "ExchangeTestSupport.h"
#include "imaging/control/ppgSourceImage.h"
#include "imaging/tests/IconTestSupport.h"
#include "imaging/tests/MagickReference.h"
#include "platform/forms/OpenFileDialog.h"
#include "platform/forms/PropertyPage.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DragDrop.h"
#include "platform/shell/DropFiles.h"
#include "platform/win/PostedCall.h"
#include "platform/win/WindowPosition.h"

namespace lantrix::testing {
namespace {

namespace fs = std::filesystem;
namespace driver = platform::display;
using platform::forms::PropertyPageFrame;

// An icon file of 16 x 16 at 4 bits, 32 x 32 at 32 bits and 16 x 16 at 32 bits, in that order.
Bytes threeEntryIcon() {
    using namespace lantrix::test;
    return IconFile({Entry(BitmapEntry{16, 16, 4}), Entry(BitmapEntry{32, 32, 32}), Entry(BitmapEntry{16, 16, 32})});
}

class SourceImagePage : public AlphaImageTest {
protected:
    SourceImagePage() {
        load({10, 10, 32, 32}, {200, 10, 32, 32}, true);
        putOnClipboard({});
    }
    ~SourceImagePage() override { putOnClipboard({}); }

    std::string file(const std::string& name, const Bytes& bytes) { return folder.file(name, bytes); }

    // Shows the page for control A, runs `steps` inside the frame's loop, then presses `close`
    // (OK or Cancel, through the button's window). Returns what the frame answered.
    bool inFrame(const std::function<void()>& steps, bool pressOk = true) {
        PropertyPageFrame frame(page);
        later([&] {
            steps();
            const PropertyPageFrame::View view = frame.view();
            driver::click(pressOk ? view.ok : view.cancel, POINT{10, 10});
        });
        return frame.show({form.imgA.objectRef()});
    }

    // Presses a page button with the test driver.
    void press(platform::forms::CommandButton& button) { driver::click(button.hWnd(), POINT{20, 10}); }

    // Browse: the open-file dialog comes up; the driver types `path` into its name and presses
    // Open (or Cancel when `path` is empty).
    void browse(const std::string& path) {
        whenDialogShown([this, path] {
            const auto dialog = platform::forms::shownOpenFileDialog();
            ASSERT_TRUE(dialog.has_value());
            dialogFilters = dialog->filters;
            if (path.empty()) {
                driver::click(dialog->cancel, POINT{10, 10});
                return;
            }
            driver::click(dialog->fileName, POINT{5, 5});
            driver::typeText(path);
            driver::click(dialog->open, POINT{10, 10});
        });
        press(page.cmdBrowse);
    }

    // Runs `steps` from the loop once the open-file dialog is up (the press that opens it may
    // run what is already posted first).
    // (A call made to run before painting waits until the input is served.)
    void whenDialogShown(std::function<void()> steps, int turns = 50) {
        waiters.push_back(std::make_unique<platform::PostedCall>(platform::PostedCall::When::BeforePaint));
        waiters.back()->post([this, steps, turns] {
            if (platform::forms::shownOpenFileDialog() || turns == 0) steps();
            else whenDialogShown(steps, turns - 1);
        });
    }
    std::vector<std::unique_ptr<platform::PostedCall>> waiters;

    std::vector<std::string> iconList() const {
        std::vector<std::string> items;
        for (std::int16_t i = 0; i < page.cboIcon.ListCount(); ++i) items.push_back(page.cboIcon.List(i));
        return items;
    }

    bool applyEnabled() const {
        PropertyPageFrame* frame = platform::forms::shownPropertyPageFrame();
        return frame != nullptr && frame->view().applyEnabled;
    }

    ppgSourceImage page;
    TestFolder folder{"source-page"};
    std::vector<std::string> dialogFilters;
    // The dialogs wait as the program's loops do: a wait that has nothing to do moves the clock
    // on to the next frame, where the calls that wait for the open-file dialog run.
    platform::AdvanceWhileIdle advance;
};

// The frame, shown without an owner named, belongs to the program's active form all the same:
// the desktop keeps it above the form it holds still, and shows it again when it is minimised
// alone.
TEST_F(SourceImagePage, TheFrameShownWithoutAnOwnerBelongsToTheActiveForm) {
    HWND owner = nullptr;
    inFrame([&] { owner = GetWindow(platform::forms::shownPropertyPageFrame()->view().window, GW_OWNER); }, false);
    EXPECT_EQ(owner, form.hWnd());
}

TEST_F(SourceImagePage, BrowseToAMultiImageIconListsItsEntriesInOrder) {
    const std::string icon = file("three.ico", threeEntryIcon());
    inFrame([&] {
        EXPECT_FALSE(page.cboIcon.Visible());
        EXPECT_FALSE(applyEnabled());
        browse(icon);
        EXPECT_EQ(iconList(), (std::vector<std::string>{"016x016 {4 bit, 16 colors}", "016x016 {32 bit, True Color Alpha}",
                                                        "032x032 {32 bit, True Color Alpha}"}));
        EXPECT_TRUE(page.cboIcon.Visible());
        EXPECT_FALSE(page.lblFormat.Visible());
        EXPECT_EQ(page.cboIcon.ListIndex(), 2);
        EXPECT_TRUE(page.cboIcon.Enabled());
        EXPECT_EQ(page.preview().HostDIB().Width(), 32);
        EXPECT_TRUE(page.P_BVAlphaImage1.Visible());
        EXPECT_TRUE(applyEnabled());
    });
    EXPECT_EQ(dialogFilters, (std::vector<std::string>{"All Images", "Bitmaps", "GIFs", "Icons and Cursors", "JPGs",
                                                       "Meta Files", "PNGs", "All Files"}));
    // OK applied the 32 x 32 entry with the whole file kept.
    EXPECT_EQ(controlA().HostDIB().Width(), 32);
    EXPECT_EQ(controlA().HostDIB().OriginalBytes(), threeEntryIcon());
}

TEST_F(SourceImagePage, ChoosingAnEntryReloadsThePreviewAndApplyHandsItsSizeOn) {
    const std::string icon = file("three.ico", threeEntryIcon());
    inFrame([&] {
        browse(icon);
        page.cboIcon.setListIndex(0);
        EXPECT_EQ(page.preview().HostDIB().Width(), 16);
        driver::click(platform::forms::shownPropertyPageFrame()->view().apply, POINT{10, 10});
        EXPECT_FALSE(applyEnabled());
        EXPECT_EQ(controlA().HostDIB().Width(), 16);
    });
}

TEST_F(SourceImagePage, AnIconOfOneEntryGivesOneEntryAndADisabledList) {
    using namespace lantrix::test;
    const std::string icon = file("one.ico", IconFile({Entry(BitmapEntry{32, 32, 32})}));
    inFrame([&] {
        browse(icon);
        EXPECT_EQ(iconList(), (std::vector<std::string>{"032x032 {32 bit, True Color Alpha}"}));
        EXPECT_EQ(page.cboIcon.ListIndex(), 0);
        EXPECT_FALSE(page.cboIcon.Enabled());
    });
}

TEST_F(SourceImagePage, APngShowsItsSizeAndFormatAndThePreviewFitsTheFrame) {
    const std::string png = file("wide.png", pngOf(solid(200, 100, Bgra{0, 0, 255, 255})));
    inFrame([&] {
        browse(png);
        EXPECT_TRUE(page.lblFormat.Visible());
        EXPECT_FALSE(page.cboIcon.Visible());
        EXPECT_EQ(page.lblFormat.Caption(), "200 x 100 - PNG file");
        // The preview fits the 192 x 192 frame less its border, never enlarged: 190 x 95 pixels,
        // centred in the frame.
        EXPECT_FLOAT_EQ(page.P_BVAlphaImage1.Width(), 190 * 15.0f);
        EXPECT_FLOAT_EQ(page.P_BVAlphaImage1.Height(), 95 * 15.0f);
        EXPECT_FLOAT_EQ(page.P_BVAlphaImage1.Left(), 150 + (2880 - 2850) / 2);
        EXPECT_FLOAT_EQ(page.P_BVAlphaImage1.Top(), 210 + (2880 - 1425) / 2);
    });
}

TEST_F(SourceImagePage, CancellingTheDialogChangesNothing) {
    inFrame([&] {
        browse("");
        EXPECT_FALSE(applyEnabled());
        EXPECT_FALSE(page.Changed());
    }, false);
}

TEST_F(SourceImagePage, TheClipboardsPictureLoadsAndTheFormatLabelKeepsItsText) {
    const std::string png = file("small.png", pngOf(solid(8, 8, Bgra{0, 255, 0, 255})));
    inFrame([&] {
        browse(png);
        ASSERT_EQ(page.lblFormat.Caption(), "8 x 8 - PNG file");
        platform::IconImage picture{12, 6, std::vector<std::uint32_t>(72, 0xFFFF0000u)};
        putOnClipboard({{CF_DIB, platform::packedDibOf(picture)}});
        press(page.cmdClipBoard);
        EXPECT_EQ(page.preview().HostDIB().Width(), 12);
        EXPECT_TRUE(page.P_BVAlphaImage1.Visible());
        EXPECT_EQ(page.lblFormat.Caption(), "8 x 8 - PNG file");
    });
    // Kept as BMP bytes by the preview, handed on by OK.
    EXPECT_EQ(controlA().HostDIB().Width(), 12);
}

TEST_F(SourceImagePage, CopiedFilesWithoutAPictureLoadTheFirst) {
    const std::string first = file("first.png", pngOf(solid(9, 5, Bgra{0, 0, 255, 255})));
    const std::string second = file("second.png", pngOf(solid(3, 3, Bgra{0, 0, 255, 255})));
    putOnClipboard({{CF_HDROP, platform::dropFilesBlock({first, second})}});
    inFrame([&] {
        press(page.cmdClipBoard);
        EXPECT_EQ(page.preview().HostDIB().Width(), 9);
        EXPECT_EQ(page.lblFormat.Caption(), "9 x 5 - PNG file");
        EXPECT_TRUE(applyEnabled());
    });
}

TEST_F(SourceImagePage, AClipboardWithNeitherLeavesThePageUnchanged) {
    putOnClipboard({{CF_UNICODETEXT, platform::clipboardText("words")}});
    inFrame([&] {
        press(page.cmdClipBoard);
        EXPECT_FALSE(page.Changed());
        EXPECT_FALSE(page.P_BVAlphaImage1.Visible());
    }, false);
}

TEST_F(SourceImagePage, TheEditedControlsPictureComesUpAndClearImageThenOkClearsIt) {
    const Bytes icon = threeEntryIcon();
    controlA().setKeepOriginalFormat(true);
    std::int32_t w = 16, h = 16, d = 0;
    ASSERT_TRUE(controlA().LoadImage_FromArray(icon, w, h, d));
    inFrame([&] {
        // The selection shows the control's file with its entries; the page is unchanged.
        EXPECT_EQ(iconList().size(), 3u);
        EXPECT_FALSE(page.Changed());
        EXPECT_FALSE(applyEnabled());
        EXPECT_EQ(page.editedControl(), &controlA());
        press(page.Command1);
        EXPECT_FALSE(page.P_BVAlphaImage1.Visible());
        EXPECT_TRUE(applyEnabled());
    });
    EXPECT_EQ(controlA().HostDIB().Handle(), nullptr);
}

TEST_F(SourceImagePage, CancelLeavesTheEditedControlAlone) {
    const std::string png = file("other.png", pngOf(solid(7, 7, Bgra{255, 0, 0, 255})));
    ASSERT_TRUE(controlA().LoadImage_FromArray(pngOf(solid(10, 10, Bgra{0, 255, 0, 255}))));
    EXPECT_FALSE(inFrame([&] { browse(png); }, false));
    EXPECT_EQ(controlA().HostDIB().Width(), 10);
}

TEST_F(SourceImagePage, AFileDroppedOnThePageLoadsAndBadDropsAreRefused) {
    const Bytes png = pngOf(solid(6, 4, Bgra{0, 0, 255, 255}));
    const std::string good = file("drop.png", png);
    Bytes corrupt(png.begin(), png.begin() + 33);
    corrupt.resize(80, 0xEE);
    ASSERT_TRUE(controlA().LoadImage_FromArray(pngOf(solid(10, 10, Bgra{0, 255, 0, 255}))));
    auto dropOnPage = [&](const std::string& name) {
        platform::Ref<platform::forms::DataObject> data = platform::makeObject<platform::forms::DataObject>();
        data->fileNames() = {name};
        POINT at{30, 30};
        ClientToScreen(page.hWnd(), &at);
        platform::detail::desktopDragOver(*data, at, DROPEFFECT_COPY);
        platform::detail::desktopDrop(*data, at, DROPEFFECT_COPY);
    };
    inFrame([&] {
        for (const std::string& bad : {folder.path().string(), (folder.path() / "missing.png").string(), file("corrupt.png", corrupt),
                                       file("new\nline.png", png), file("\xFF\xFE.png", png)}) {
            SCOPED_TRACE(bad);
            dropOnPage(bad);
            EXPECT_EQ(page.preview().HostDIB().Handle(), nullptr);
            EXPECT_FALSE(page.P_BVAlphaImage1.Visible());
        }
        dropOnPage(good);
        EXPECT_EQ(page.preview().HostDIB().Width(), 6);
        EXPECT_EQ(page.lblFormat.Caption(), "6 x 4 - PNG file");
    }, false);
    // The edited control is never touched before Apply.
    EXPECT_EQ(controlA().HostDIB().Width(), 10);
    EXPECT_TRUE(messageBoxes.calls().empty());
}

TEST_F(SourceImagePage, TheFormatLabelNamesEachKindOfPicture) {
    if (!lantrix::test::MagickAvailable()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    struct Case {
        const char* name;
        std::vector<std::string> convert;  // ImageMagick's arguments before the output file
        const char* caption;
    };
    const Case cases[] = {
        {"clear.gif", {"-size", "40x30", "xc:none", "-fill", "red", "-draw", "rectangle 5,5 20,20"}, "40 x 30 - Transparent GIF"},
        {"plain.gif", {"-size", "40x30", "gradient:red-blue"}, "40 x 30 - GIF file"},
        {"plain.bmp", {"-size", "6x3", "xc:blue", "-type", "TrueColor", "BMP3:"}, "6 x 3 - Bitmap or JPG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.convert;
        std::string target = (folder.path() / c.name).string();
        if (!args.empty() && args.back().back() == ':') {
            target = args.back() + target;
            args.pop_back();
        }
        args.push_back(target);
        ASSERT_TRUE(lantrix::test::MagickConvert(args));
        inFrame([&] {
            browse((folder.path() / c.name).string());
            EXPECT_EQ(page.lblFormat.Caption(), c.caption);
            EXPECT_FALSE(page.cboIcon.Visible());
        }, false);
    }
}

TEST(SourceImagePageTexts, IconEntriesReadAsThePageShowsThem) {
    struct Case {
        cAlphaDIB::IconSize entry;
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {{32, 32, 32, -1}, "032x032 {32 bit, True Color Alpha}", 1056},
        {{16, 16, 24, static_cast<std::int32_t>(0xFF000000u)}, "016x016 {24 bit, True Color}", 280},
        {{48, 48, 16, 0xFFFF00}, "048x048 {16 bit, High Color}", 2320},
        {{256, 256, 8, 256}, "256x256 {8 bit, 256 colors}", 65544},
        {{16, 16, 1, 2}, "016x016 {1 bit, 2 colors}", 257},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ppgSourceImage::iconEntryText(c.entry), c.text);
        EXPECT_EQ(ppgSourceImage::iconEntryValue(c.entry), c.value);
    }
}

}  // namespace
}  // namespace lantrix::testing
