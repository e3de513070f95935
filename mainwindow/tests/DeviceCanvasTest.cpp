// The device canvas of the started main window: one control per selected device, kept in line
// with gDevices at the lowest free index, placed from the stored position or automatically;
// dragging with the pointer held on the canvas, the double click that folds the arms, and the
// web-page menu with ExecLink, all driven with injected pointer input; what a move uncovers is
// painted again, and a covered control paints under the one above it.
#include <gtest/gtest.h>

#include "core/SnmpWalk.h"
#include "mainwindow/tests/CanvasTestSupport.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Menu.h"
#include "platform/gdi/Region.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Painting.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace {

namespace driver = platform::display;
namespace dispid = dravik::dispid;
using testing::DeviceEntry;

// The middle of the device picture, in pixels of the control's window.
constexpr POINT kPicture{(dravik::kDevicePictureRect.left + dravik::kDevicePictureRect.width / 2) / 15,
                         (dravik::kDevicePictureRect.top + dravik::kDevicePictureRect.height / 2) / 15};

RECT windowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

RECT clipRect() {
    RECT r{};
    GetClipCursor(&r);
    return r;
}

class CanvasTest : public testing::CanvasTest {
protected:
    // What the display assembly gives a control at a device's update: counts, then a record of
    // named items whose readings raise no alarm.
    void fill(std::int16_t index, std::int16_t sensors, std::int16_t inputs, std::int16_t outputs) {
        platform::IDispatch& control = device(index).object();
        platform::letProperty(control, dispid::NumSensors, sensors);
        platform::letProperty(control, dispid::NumInputs, inputs);
        platform::letProperty(control, dispid::NumOutputs, outputs);
        dravik::hwdHalcyr shown = record(index);
        for (int i = 0; i < sensors; ++i) {
            dravik::hwdSensors& s = shown.Sensors.at(static_cast<std::size_t>(i));
            s.Name = "Sensor " + std::to_string(i + 1);
            s.Value = 20;
            s.Min = 10;
            s.Max = 30;
        }
        for (int i = 0; i < inputs; ++i) shown.Inputs.at(static_cast<std::size_t>(i)).Name = "Input " + std::to_string(i + 1);
        for (int i = 0; i < outputs; ++i)
            shown.Outputs.at(static_cast<std::size_t>(i)).Name = "Output " + std::to_string(i + 1);
        platform::letProperty(control, dispid::ValueSet, platform::Variant::record(std::move(shown)));
        platform::pumpUntilIdle();
    }
};

TEST_F(CanvasTest, EverySelectedDeviceGetsAControlSetUpFromItsEntry) {
    start();
    EXPECT_EQ(indexes(), std::vector<std::int16_t>{0}) << "no device: only the template";
    EXPECT_FALSE(form.iDevice(0).Visible());
    EXPECT_FALSE(form.lblNextReading.Visible());

    addDevice({.ip = "127.0.0.2",
               .mac = "02:4F:53:00:00:02",
               .model = 10,
               .name = "Server room",
               .top = 300,
               .left = 450,
               .arms = true,
               .port = 8080});
    addDevice({.ip = "127.0.0.3",
               .mac = "02:4F:53:00:00:03",
               .model = 15,
               .name = "Cold store",
               .arms = false,
               .port = 81});
    addDevice(
        {.ip = "127.0.0.4", .mac = "02:4F:53:00:00:04", .model = 52, .name = "Greenhouse", .active = false});
    addDevice({.ip = "127.0.0.5", .mac = "02:4F:53:00:00:05", .model = 33, .name = "Orchard"});
    form.CarregarDispositivosNaMascara();

    EXPECT_EQ(indexes(), (std::vector<std::int16_t>{0, 1, 2, 3})) << "the deselected device gets none";
    const struct {
        std::int16_t index;
        std::int32_t family;
        const char* mac;
        const char* ip;
        std::int32_t port;
        bool arms;
        const char* name;
    } expected[] = {
        {1, hwHalcyr, "02:4F:53:00:00:02", "127.0.0.2", 8080, true, "Server room"},
        {2, hwTarvos, "02:4F:53:00:00:03", "127.0.0.3", 81, false, "Cold store"},
        {3, hwVessik, "02:4F:53:00:00:05", "127.0.0.5", 8080, true, "Orchard"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(member(e.index, dispid::DeviceType).toLong(), e.family);
        EXPECT_EQ(member(e.index, dispid::DeviceMAC).toString(), e.mac);
        EXPECT_EQ(member(e.index, dispid::DeviceIP).toString(), e.ip);
        EXPECT_EQ(member(e.index, dispid::DevicePort).toLong(), e.port);
        EXPECT_TRUE(member(e.index, dispid::DisabledIconWhenNoSensors).toBool());
        EXPECT_EQ(member(e.index, dispid::stretchedArms).toBool(), e.arms);
        EXPECT_EQ(member(e.index, dispid::NumSensors).toInteger(), 0);
        EXPECT_EQ(member(e.index, dispid::NumInputs).toInteger(), 0);
        EXPECT_EQ(member(e.index, dispid::NumOutputs).toInteger(), 0);
        EXPECT_FALSE(member(e.index, dispid::InactiveSensorAlarm).toBool());
        EXPECT_EQ(member(e.index, dispid::GDevicesPos).toLong(), 0) << "set by the first update, not here";
        EXPECT_EQ(record(e.index).DeviceName, e.name);
        EXPECT_TRUE(device(e.index).Visible());
    }
    // The stored place of the Halcyr device; the others go down the diagonal from its start, past
    // the places it covers.
    EXPECT_FLOAT_EQ(device(1).Top(), 300);
    EXPECT_FLOAT_EQ(device(1).Left(), 450);
    EXPECT_FLOAT_EQ(device(2).Top(), 3200);
    EXPECT_FLOAT_EQ(device(2).Left(), 3400);
    EXPECT_FLOAT_EQ(device(3).Top(), 4800);
    EXPECT_FLOAT_EQ(device(3).Left(), 5100);

    EXPECT_TRUE(form.lblNextReading.Visible());
    EXPECT_TRUE(form.TimerSNMP.Enabled());
    EXPECT_TRUE(form.TimerSNMP.running());
}

// Folded controls, whose pictures and names fit between the places of the diagonal.
TEST_F(CanvasTest, DevicesWithoutAPlaceRunDownTheCanvasAndStartOver) {
    start();
    form.imgImagemFundo.Move(0, 0, 7665, 6945);
    // A Tarvos or Vessik device stored at (-1000, -2500) has no place yet; a Halcyr device has.
    addDevice({.mac = "M1", .model = 10, .arms = false});
    addDevice({.mac = "M2", .model = 2, .top = -1000, .left = -2500, .arms = false});
    addDevice({.mac = "M3", .model = 10, .top = -1000, .left = -2500, .arms = false});
    addDevice({.mac = "M4", .model = 33, .top = -1000, .left = -2500, .arms = false});
    addDevice({.mac = "M5", .model = 10, .arms = false});
    addDevice({.mac = "M6", .model = 52, .arms = false});
    form.CarregarDispositivosNaMascara();

    const struct {
        const char* mac;
        float top;
        float left;
    } expected[] = {
        {"M1", 0, 0},       {"M2", 1600, 1700}, {"M3", -1000, -2500},  // stored
        {"M4", 3200, 3400}, {"M5", 4800, 5100}, {"M6", 0, 0},          // starts over
    };
    for (const auto& e : expected) {
        const std::int16_t index = indexOf(e.mac);
        ASSERT_GT(index, 0) << e.mac;
        EXPECT_FLOAT_EQ(device(index).Top(), e.top) << e.mac;
        EXPECT_FLOAT_EQ(device(index).Left(), e.left) << e.mac;
    }
}

// Devices ticked one after the other (each pass places one) never land on one another: each
// takes the first automatic place where it meets no control, also one the operator moved away
// from (folded controls here; stretched arms below).
TEST_F(CanvasTest, ADeviceAddedLaterTakesTheFirstPlaceNoOtherDeviceCovers) {
    start();
    form.imgImagemFundo.Move(0, 0, 14000, 9000);
    addDevice({.mac = "M1", .arms = false});
    form.CarregarDispositivosNaMascara();
    addDevice({.mac = "M2", .arms = false});
    form.CarregarDispositivosNaMascara();
    addDevice({.mac = "M3", .top = 1700, .left = 1500, .arms = false});  // stored near the second place
    form.CarregarDispositivosNaMascara();
    addDevice({.mac = "M4", .arms = false});
    form.CarregarDispositivosNaMascara();
    const auto placeOf = [&](const char* mac) {
        const std::int16_t index = indexOf(mac);
        return std::vector<float>{device(index).Top(), device(index).Left()};
    };
    EXPECT_EQ(placeOf("M1"), (std::vector<float>{0, 0}));
    EXPECT_EQ(placeOf("M2"), (std::vector<float>{1600, 1700}));
    EXPECT_EQ(placeOf("M4"), (std::vector<float>{3200, 3400})) << "past M2 and M3, which cover the second place";

    // M1 is dragged away: its place is free for the next device.
    device(indexOf("M1")).Move(9000, 5000);
    addDevice({.mac = "M5", .arms = false});
    form.CarregarDispositivosNaMascara();
    EXPECT_EQ(placeOf("M5"), (std::vector<float>{0, 0}));
}

// A device placed automatically shows nothing over what another control shows, once both show
// their items: stretched arms take the room of their items, folded ones only that of the
// picture and name.
TEST_F(CanvasTest, ADevicePlacedAutomaticallyShowsNothingOverAnother) {
    const struct {
        const char* name;
        bool placedArms;  // of the control already on the canvas
        bool newArms;
        std::vector<float> expected;  // the new control's top and left
    } cases[] = {
        {"stretched next to stretched", true, true, {3200, 3400}},
        {"folded next to stretched", true, false, {3200, 3400}},
        {"stretched next to folded", false, true, {1600, 1700}},
        {"folded next to folded", false, false, {1600, 1700}},
    };
    start();
    form.imgImagemFundo.Move(0, 0, 14000, 9000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addDevice({.mac = "M1", .name = "Server room", .arms = c.placedArms});
        form.CarregarDispositivosNaMascara();
        fill(indexOf("M1"), 4, 2, 2);
        addDevice({.mac = "M2", .model = 2, .name = "Cold store", .arms = c.newArms});
        form.CarregarDispositivosNaMascara();
        const std::int16_t placed = indexOf("M2");
        EXPECT_EQ((std::vector<float>{device(placed).Top(), device(placed).Left()}), c.expected);
        fill(placed, 2, 2, 1);  // its first update

        const RECT below = testing::shownInk(form.hWnd(), device(indexOf("M1")));
        const RECT above = testing::shownInk(form.hWnd(), device(placed));
        ASSERT_FALSE(platform::gdi::isEmpty(below));
        ASSERT_FALSE(platform::gdi::isEmpty(above));
        EXPECT_TRUE(platform::gdi::isEmpty(platform::gdi::intersection(below, above)))
            << "Server room shows in " << testing::rectText(below) << ", Cold store in " << testing::rectText(above);
        for (tDispositivo& entry : gDevices) entry.Activo = false;
        form.CarregarDispositivosNaMascara();
        gDevices.clear();
    }
}

// A control moved over another and away again leaves the other as it was: what the move
// uncovers is painted again.
TEST_F(CanvasTest, WhatAMoveUncoversIsPaintedAgain) {
    start();
    addDevice({.mac = "M1", .name = "Below", .top = 1500, .left = 1500});
    addDevice({.mac = "M2", .name = "Above", .top = 6000, .left = 6000});
    form.CarregarDispositivosNaMascara();
    platform::pumpUntilIdle();
    const RECT below = windowRect(device(indexOf("M1")).hWnd());
    RECT window{};
    GetWindowRect(form.hWnd(), &window);
    const auto pixelsOfBelow = [&] {
        const driver::WindowPicture shown = driver::renderWindow(form.hWnd());
        std::vector<COLORREF> out;
        for (LONG y = below.top; y < below.bottom; ++y)
            for (LONG x = below.left; x < below.right; ++x) out.push_back(shown.at(x - window.left, y - window.top));
        return out;
    };
    const std::vector<COLORREF> alone = pixelsOfBelow();

    platform::forms::HostedControl& above = device(indexOf("M2"));
    above.Move(1700, 1600);
    platform::pumpUntilIdle();
    EXPECT_NE(pixelsOfBelow(), alone) << "the moved control covers it";
    above.Move(6000, 6000);
    platform::pumpUntilIdle();
    EXPECT_EQ(pixelsOfBelow(), alone);
}

// A control that another covers paints under it: when the covered one paints itself again (as
// on a new reading), the control above stays in front.
TEST_F(CanvasTest, ACoveredControlPaintsUnderTheOneAboveIt) {
    start();
    addDevice({.mac = "M1", .name = "Below", .top = 1500, .left = 1500});
    addDevice({.mac = "M2", .name = "Above", .top = 1700, .left = 1600});
    form.CarregarDispositivosNaMascara();
    platform::pumpUntilIdle();
    const HWND below = device(indexOf("M1")).hWnd();
    ASSERT_EQ(GetWindow(GetParent(below), GW_CHILD), device(indexOf("M2")).hWnd()) << "the later one is above";
    const auto shown = [&] { return driver::renderWindow(form.hWnd()).pixels; };
    const auto before = shown();

    InvalidateRect(below, nullptr, TRUE);
    platform::pumpUntilIdle();
    EXPECT_TRUE(shown() == before) << "the covered control painted over the one above it";
}

TEST_F(CanvasTest, ControlsFollowTheListAndTakeTheLowestFreeIndex) {
    start();
    std::vector<std::size_t> positions;
    for (const char* mac : {"M1", "M2", "M3", "M4"})
        positions.push_back(addDevice({.mac = mac, .top = 100, .left = 100}));
    form.CarregarDispositivosNaMascara();
    ASSERT_EQ(indexes(), (std::vector<std::int16_t>{0, 1, 2, 3, 4}));

    // Device 2's control is moved and folded by the operator; a pass leaves it as it is.
    device(2).Move(2000, 3000);
    platform::letProperty(device(2).object(), dispid::stretchedArms, false);
    gDevices[positions[2]].Activo = false;  // M3 is deselected
    form.CarregarDispositivosNaMascara();
    EXPECT_EQ(indexes(), (std::vector<std::int16_t>{0, 1, 2, 4}));
    EXPECT_FLOAT_EQ(device(2).Left(), 2000);
    EXPECT_FLOAT_EQ(device(2).Top(), 3000);
    EXPECT_FALSE(member(2, dispid::stretchedArms).toBool());

    addDevice({.mac = "M5", .top = 100, .left = 100});
    form.CarregarDispositivosNaMascara();
    EXPECT_EQ(indexes(), (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(indexOf("M5"), 3);

    // A device that left the list (its entry freed) loses its control too.
    gDevices[positions[0]].MAC.clear();
    gDevices[positions[0]].Activo = false;
    form.CarregarDispositivosNaMascara();
    EXPECT_EQ(indexes(), (std::vector<std::int16_t>{0, 2, 3, 4}));
}

TEST_F(CanvasTest, TheCountdownLineHidesWithTheLastControlAndThePollTimerKeepsItsState) {
    start();
    const std::size_t p = addDevice({.mac = "M1"});
    form.CarregarDispositivosNaMascara();
    EXPECT_TRUE(form.lblNextReading.Visible());
    EXPECT_TRUE(form.TimerSNMP.Enabled());

    gDevices[p].Activo = false;
    form.CarregarDispositivosNaMascara();
    EXPECT_EQ(indexes(), std::vector<std::int16_t>{0});
    EXPECT_FALSE(form.lblNextReading.Visible());
    EXPECT_TRUE(form.TimerSNMP.Enabled()) << "only the poll scheduler stops it";
}

TEST_F(CanvasTest, ADragMovesTheControlAndStoresItsPlaceOnRelease) {
    start();
    const std::size_t p = addDevice({.mac = "M1", .top = 1500, .left = 1500, .arms = false});
    form.CarregarDispositivosNaMascara();
    const HWND window = device(1).hWnd();
    const RECT screen = clipRect();

    driver::moveMouse(window, kPicture);
    driver::pressButton();
    EXPECT_EQ(form.glngIndiceArrasto, 1);
    EXPECT_EQ(form.glngArrastoX, (kPicture.x * 15) - dravik::kDevicePictureRect.left);
    EXPECT_EQ(form.glngArrastoY, (kPicture.y * 15) - dravik::kDevicePictureRect.top);
    EXPECT_EQ(clipRect(), windowRect(form.imgImagemFundo.hWnd())) << "the pointer stays on the canvas";

    POINT at{};
    GetCursorPos(&at);
    driver::moveMouse(POINT{at.x + 20, at.y + 10});
    driver::moveMouse(POINT{at.x + 40, at.y + 20});
    EXPECT_FLOAT_EQ(device(1).Left(), 1500 + 40 * 15);
    EXPECT_FLOAT_EQ(device(1).Top(), 1500 + 20 * 15);
    EXPECT_EQ(gDevices[p].Left, 1500) << "stored only on release";

    driver::releaseButton();
    EXPECT_EQ(form.glngIndiceArrasto, 0);
    EXPECT_EQ(clipRect(), screen) << "the pointer is free again";
    EXPECT_EQ(gDevices[p].Left, 2100);
    EXPECT_EQ(gDevices[p].Top, 1800);
}

TEST_F(CanvasTest, ThePointerCannotDragAControlPastTheCanvasEdge) {
    start();
    const std::size_t p = addDevice({.mac = "M1", .top = 1500, .left = 1500, .arms = false});
    form.CarregarDispositivosNaMascara();
    const RECT canvas = windowRect(form.imgImagemFundo.hWnd());
    const RECT before = windowRect(device(1).hWnd());
    const POINT start{before.left + kPicture.x, before.top + kPicture.y};

    // Far beyond the canvas's top-left corner: the pointer stops at the corner.
    driver::drag(device(1).hWnd(), kPicture, POINT{kPicture.x - 2000, kPicture.y - 2000});
    const int dx = canvas.left - start.x;
    const int dy = canvas.top - start.y;
    EXPECT_FLOAT_EQ(device(1).Left(), 1500 + dx * 15);
    EXPECT_FLOAT_EQ(device(1).Top(), 1500 + dy * 15);
    EXPECT_EQ(gDevices[p].Left, 1500 + dx * 15);
    EXPECT_EQ(gDevices[p].Top, 1500 + dy * 15);
}

TEST_F(CanvasTest, ADoubleClickFoldsAndUnfoldsTheArms) {
    start();
    const std::size_t p = addDevice({.mac = "M1", .top = 1500, .left = 1500, .arms = true});
    form.CarregarDispositivosNaMascara();
    form.CarregarComponente_Halcyr(1, static_cast<std::int32_t>(p),
                                   "M1");  // the first update names the entry
    const HWND window = device(1).hWnd();

    driver::doubleClick(window, kPicture);
    EXPECT_FALSE(member(1, dispid::stretchedArms).toBool());
    EXPECT_FALSE(gDevices[p].Arms);
    clock.advance(std::chrono::seconds(2));
    driver::doubleClick(window, kPicture);
    EXPECT_TRUE(member(1, dispid::stretchedArms).toBool());
    EXPECT_TRUE(gDevices[p].Arms);
    EXPECT_EQ(gDevices[p].Left, 1500) << "the clicks moved nothing";

    // A control before its first update names no entry: only the control changes.
    const std::size_t q = addDevice({.mac = "M2", .top = 1500, .left = 7000, .arms = true});
    form.CarregarDispositivosNaMascara();
    clock.advance(std::chrono::seconds(2));
    driver::doubleClick(device(2).hWnd(), kPicture);
    EXPECT_FALSE(member(2, dispid::stretchedArms).toBool());
    EXPECT_TRUE(gDevices[q].Arms);
}

// Releases the right button and lets the popup menu it opens take `keys` as its next input.
void releaseRightButtonThenPress(std::initializer_list<UINT> keys) {
    driver::queueButton(driver::MouseButton::Right, false);
    for (const UINT key : keys) {
        driver::queueKeyDown(key);
        driver::queueKeyUp(key);
    }
    platform::pumpUntilIdle();
}

TEST_F(CanvasTest, TheRightButtonMovesNothingAndOpensTheWebPageMenu) {
    start();
    const std::size_t p =
        addDevice({.ip = "127.0.0.2", .mac = "M1", .top = 1500, .left = 1500, .port = 8080});
    addDevice({.ip = "http://127.0.0.3:81/", .mac = "M2", .top = 1500, .left = 7000, .port = 81});
    form.CarregarDispositivosNaMascara();
    EXPECT_FALSE(form.mnuOpenIE.Visible());
    EXPECT_EQ(form.mnuOpenIE_Func.Caption(), "Open in the Web Browser");
    const RECT screen = clipRect();

    // A right drag: nothing moves; its release opens the menu, which Esc closes.
    driver::moveMouse(device(1).hWnd(), kPicture);
    driver::pressButton(driver::MouseButton::Right);
    driver::moveMouse(device(1).hWnd(), POINT{kPicture.x + 40, kPicture.y + 40});
    releaseRightButtonThenPress({VK_ESCAPE});
    EXPECT_FALSE(platform::forms::shownPopup());
    EXPECT_FLOAT_EQ(device(1).Left(), 1500);
    EXPECT_EQ(gDevices[p].Left, 1500);
    EXPECT_EQ(clipRect(), screen);
    EXPECT_EQ(form.glngIndiceWeb, 1);
    EXPECT_TRUE(platform::recordedWebPages().empty());

    // Choosing the item opens the device's page.
    clock.advance(std::chrono::seconds(2));
    driver::moveMouse(device(1).hWnd(), kPicture);
    driver::pressButton(driver::MouseButton::Right);
    releaseRightButtonThenPress({VK_DOWN, VK_RETURN});
    EXPECT_EQ(platform::recordedWebPages(), std::vector<std::string>{"http://127.0.0.2:8080"});

    // The right button chooses it too: the menu opens at the pointer, its first row just below.
    clock.advance(std::chrono::seconds(2));
    driver::moveMouse(device(2).hWnd(), kPicture);
    driver::pressButton(driver::MouseButton::Right);
    POINT pointer{};
    GetCursorPos(&pointer);
    driver::queueButton(driver::MouseButton::Right, false);
    driver::queueMouseMove(POINT{pointer.x + 20, pointer.y + 8});
    driver::queueButton(driver::MouseButton::Right, true);
    driver::queueButton(driver::MouseButton::Right, false);
    platform::pumpUntilIdle();
    EXPECT_FALSE(platform::forms::shownPopup());
    EXPECT_EQ(form.glngIndiceWeb, 2);
    EXPECT_EQ(platform::recordedWebPages(),
              (std::vector<std::string>{"http://127.0.0.2:8080", "http://127.0.0.3:81"}));
}

TEST_F(CanvasTest, ExecLinkOpensOnlyHttpAddresses) {
    start();
    for (const char* url :
         {"http://127.0.0.2:8080", "https://127.0.0.2", "file:///etc/passwd", "http://a b", ""})
        form.ExecLink(url);
    EXPECT_EQ(platform::recordedWebPages(), std::vector<std::string>{"http://127.0.0.2:8080"});
}

}  // namespace
}  // namespace lantrix
