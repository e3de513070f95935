// A control with sensors, inputs and outputs in alarm and not, drawn and compared with the
// reviewed picture in data/device-alarm.png.
//
// The comparison survives other fonts: outside the captions, where the drawing is our own code
// and the artwork, pixels must match within a small tolerance; inside each caption, where glyphs
// depend on the installed fonts and FreeType, the ink must lie in the same place and be of about
// the same amount and colour. Run with LANTRIX_UPDATE_GOLDEN=1 to rewrite the picture after an
// intended change (and look at it before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "DisplayFixture.h"
#include "devicecontrol/DeviceRenderer.h"
#include "devicecontrol/ImageBank.h"
#include "platform/display/TestDriver.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PngDump.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/AdvanceAndPump.h"

namespace dravik {
namespace {

using platform::display::WindowPicture;
using testing::input;
using testing::output;
using testing::sensor;

class DeviceRenderer : public testing::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        display.setDeviceType(hwHalcyr);
        display.setStretchedArms(true);
        setCounts(6, 4, 4);
        show({sensor("Sala", 23.5, Celsius), sensor("Estufa", 35.2, Celsius), sensor("Humidade", 45, Percent, 20, 80),
              sensor("Bateria", 12.1, Volt, 11, 14), sensor("Pressao", 99.8, Pressure, 100, 105),
              sensor("Orvalho", kNoReading, DewPoint)},
             {input("Porta", 1, AlarmOn), input("Janela", 0, AlarmOn), input("Contador", 1, NoAlarm, Pulse),
              input("Fumo", kNoReading, AlarmOn)},
             {output("Rele 1", 1), output("Rele 2", 0, true), output("Sirene", 1, false, AlarmOn),
              output("Luz", kNoReading)},
             "Armazem Norte");
        // One blink tick: the alarm picture, and the captions of the items in alarm in colour.
        platform::advanceAndPump(kBlinkInterval);
    }

    // The control drawn into a bitmap and written as a PNG file.
    WindowPicture render(const std::string& path) {
        const int width = toPixels(display.widthTwips());
        const int height = toPixels(display.heightTwips());
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
        HBITMAP previous = SelectObject(dc, bitmap);
        drawDevice(dc, display, ImageBank::shared());
        EXPECT_TRUE(platform::gdi::writePng(dc, path));
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return platform::display::readPng(path);
    }
};

int channelDistance(COLORREF a, COLORREF b) {
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

struct Ink {
    RECT box{1 << 20, 1 << 20, -1, -1};
    int amount = 0;
    COLORREF darkest = RGB(255, 255, 255);
};

// The pixels of `area` that differ from its plain background.
Ink inkOf(const WindowPicture& picture, const RECT& area, COLORREF background) {
    Ink ink;
    int darkestSum = 3 * 255;
    for (int y = area.top; y < area.bottom && y < picture.height; ++y) {
        for (int x = area.left; x < area.right && x < picture.width; ++x) {
            const COLORREF c = picture.at(x, y);
            if (channelDistance(c, background) <= 24) continue;
            ++ink.amount;
            ink.box = {std::min<LONG>(ink.box.left, x), std::min<LONG>(ink.box.top, y), std::max<LONG>(ink.box.right, x + 1),
                       std::max<LONG>(ink.box.bottom, y + 1)};
            const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
            if (sum < darkestSum) {
                darkestSum = sum;
                ink.darkest = c;
            }
        }
    }
    return ink;
}

RECT pixels(const TwipRect& r) {
    return {toPixels(r.left), toPixels(r.top), toPixels(r.right()), toPixels(r.bottom())};
}

bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST_F(DeviceRenderer, ControlInAlarmMatchesTheReviewedPicture) {
    const std::string golden = std::string(LANTRIX_TEST_DATA) + "/device-alarm.png";
    const platform::testing::TempFolder folder("dravik-device");
    const std::string actualPath = folder.file("device.png");
    const WindowPicture actual = render(actualPath);
    if (std::getenv("LANTRIX_UPDATE_GOLDEN")) {
        std::filesystem::copy_file(actualPath, golden, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << golden;
    }
    const WindowPicture stored = platform::display::readPng(golden);
    ASSERT_EQ(actual.width, 7890 / 15);
    ASSERT_EQ(actual.height, 3240 / 15);
    ASSERT_EQ(stored.width, actual.width);
    ASSERT_EQ(stored.height, actual.height);

    // Every caption that shows text, with the background it is drawn on.
    struct Caption {
        RECT rect;
        COLORREF background;
        COLORREF colour;
    };
    std::vector<Caption> captions{{pixels(kNameCaptionRect), RGB(0xEF, 0xEF, 0xEF), RGB(0x40, 0x40, 0x40)}};
    for (Arm arm : {Arm::Sensors, Arm::Inputs, Arm::Outputs})
        for (int k = 0; k < itemCapacity(arm); ++k) {
            const ItemView& item = display.item(arm, k);
            if (!item.visible || item.caption.empty()) continue;
            captions.push_back({pixels(itemCaptionRect(arm, k)), GetSysColor(COLOR_WINDOW), item.captionColor});
        }

    int differing = 0;
    int outside = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            if (std::any_of(captions.begin(), captions.end(), [&](const Caption& c) { return inside(c.rect, x, y); }))
                continue;
            ++outside;
            if (channelDistance(actual.at(x, y), stored.at(x, y)) > 8) ++differing;
        }
    EXPECT_LE(differing, outside / 500) << differing << " of " << outside << " pixels differ outside the captions";

    for (const Caption& c : captions) {
        const Ink ours = inkOf(actual, c.rect, c.background);
        const Ink reviewed = inkOf(stored, c.rect, c.background);
        SCOPED_TRACE(::testing::Message() << "caption at " << c.rect.left << ", " << c.rect.top);
        ASSERT_GT(ours.amount, 0);
        EXPECT_LE(std::abs(ours.box.left - reviewed.box.left), 3);
        EXPECT_LE(std::abs(ours.box.right - reviewed.box.right), 3);
        EXPECT_LE(std::abs(ours.box.top - reviewed.box.top), 2);
        EXPECT_LE(std::abs(ours.box.bottom - reviewed.box.bottom), 2);
        EXPECT_NEAR(ours.amount, reviewed.amount, reviewed.amount * 0.25 + 4);
        // The text takes its caption's colour (red, blue, dark or light grey).
        EXPECT_LE(channelDistance(ours.darkest, c.colour), 48);
    }
}

// Everything a control draws lies in its shown area, which a host keeps clear of other controls:
// folded or stretched, with few items or every one, each with a long name.
TEST_F(DeviceRenderer, WhatItDrawsLiesInItsShownArea) {
    const struct {
        const char* name;
        bool arms;
        std::int16_t sensors, inputs, outputs;
    } cases[] = {
        {"folded with items", false, 6, 4, 4}, {"stretched without items", true, 0, 0, 0},
        {"one sensor", true, 1, 0, 0},         {"one output", true, 0, 0, 1},
        {"a few of each", true, 4, 2, 2},      {"every item", true, 41, 28, 8},
    };
    const platform::testing::TempFolder folder("dravik-area");
    const std::string path = folder.file("area.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        display.setStretchedArms(c.arms);
        setCounts(c.sensors, c.inputs, c.outputs);
        const std::string longName = "A name far too long for its caption";
        show(std::vector<hwdSensors>(static_cast<std::size_t>(std::max<int>(c.sensors, 1)), sensor(longName, 21.5)),
             std::vector<hwdInputs>(static_cast<std::size_t>(std::max<int>(c.inputs, 1)), input(longName, 1)),
             std::vector<hwdOutputs>(static_cast<std::size_t>(std::max<int>(c.outputs, 1)), output(longName, 1)),
             longName);
        const WindowPicture drawn = render(path);
        const Ink ink = inkOf(drawn, RECT{0, 0, drawn.width, drawn.height}, GetSysColor(COLOR_WINDOW));
        ASSERT_GT(ink.amount, 0);
        const TwipRect area = shownArea(c.arms, c.sensors, c.inputs, c.outputs);
        const RECT allowed{area.left / kTwipsPerPixel, area.top / kTwipsPerPixel,
                           (area.right() + kTwipsPerPixel - 1) / kTwipsPerPixel,
                           (area.bottom() + kTwipsPerPixel - 1) / kTwipsPerPixel};
        EXPECT_GE(ink.box.left, allowed.left);
        EXPECT_GE(ink.box.top, allowed.top);
        EXPECT_LE(ink.box.right, allowed.right);
        EXPECT_LE(ink.box.bottom, allowed.bottom);
    }
}

TEST(ImageBank, EveryPictureIsCarriedAtItsSize) {
    ASSERT_EQ(artworkFiles().size(), static_cast<std::size_t>(kBankPictureCount));
    const ImageBank& bank = ImageBank::shared();
    for (int i = 1; i <= kBankPictureCount; ++i) {
        const auto picture = static_cast<BankPicture>(i);
        SCOPED_TRACE(std::string(bankPictureName(picture)));
        HBITMAP bitmap = bank.bitmap(picture);
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        ASSERT_GT(GetObject(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, bankPictureSizeTwips(picture) / 15);
        EXPECT_EQ(info.bmHeight, bankPictureSizeTwips(picture) / 15);
    }
    EXPECT_EQ(bank.bitmap(BankPicture::None), nullptr);
}

}  // namespace
}  // namespace dravik
