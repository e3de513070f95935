// The fixture of the device canvas tests: the started main window (MainWindowTest), devices
// added to gDevices as the device list loader adds them, and the device controls read through
// their dispatch interface, as the window itself reads them.
#pragma once

#include <algorithm>
#include <string>

#include "core/DeviceModel.h"
#include "devicecontrol/HwDevice.h"
#include "devicecontrol/HwdRecords.h"
#include "mainwindow/tests/MainWindowTestSupport.h"
#include "platform/controls/WebPageOpener.h"
#include "platform/display/TestDriver.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/Input.h"

namespace lantrix::testing {

// The box of the pixels of window `form` that a device control paints, in the form's picture:
// where the form looks different without the control, inside the control's window (the rest of
// which shows what lies under it).
inline RECT shownInk(HWND form, platform::forms::HostedControl& control) {
    RECT window{}, area{};
    GetWindowRect(form, &window);
    GetWindowRect(control.hWnd(), &area);
    area = {area.left - window.left, area.top - window.top, area.right - window.left, area.bottom - window.top};
    platform::pumpUntilIdle();
    const platform::display::WindowPicture with = platform::display::renderWindow(form);
    control.setVisible(false);
    platform::pumpUntilIdle();
    const platform::display::WindowPicture without = platform::display::renderWindow(form);
    control.setVisible(true);
    platform::pumpUntilIdle();
    RECT box{area.right, area.bottom, area.left, area.top};
    for (LONG y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, with.height); ++y)
        for (LONG x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, with.width); ++x)
            if (with.at(x, y) != without.at(x, y))
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    return box;
}

// "left, top - right, bottom", for a failure's message.
inline std::string rectText(const RECT& r) {
    return std::to_string(r.left) + ", " + std::to_string(r.top) + " - " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom);
}

struct DeviceEntry {
    std::string ip = "127.0.0.2";
    std::string mac;
    std::int16_t model = 10;  // Halcyr
    std::string name = "Device";
    bool active = true;
    std::int32_t top = 0;
    std::int32_t left = 0;
    bool arms = true;
    std::int32_t port = 8080;
};

class CanvasTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        platform::clearRecordedWebPages();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        ClipCursor(nullptr);
        gDevices.clear();
        platform::clearRecordedWebPages();
    }

    // Adds a device as the settings loader does; its position in gDevices.
    static std::size_t addDevice(const DeviceEntry& d) {
        AdicionarNovoDispositivo(d.ip, d.mac, d.port, "", "", d.model, d.name, "", false, d.active, d.top,
                                 d.left, d.arms, true);
        return static_cast<std::size_t>(VerificarSeJaExisteNaLista(d.mac));
    }

    platform::forms::HostedControl& device(std::int16_t index) { return form.iDevice(index); }
    platform::Variant member(std::int16_t index, DISPID id) {
        return platform::getProperty(device(index).object(), id);
    }
    dravik::hwdHalcyr record(std::int16_t index) {
        return member(index, dravik::dispid::Values).toRecord<dravik::hwdHalcyr>();
    }
    // The indexes of the loaded device controls, the template 0 included.
    std::vector<std::int16_t> indexes() const { return form.iDevice.indexes(); }
    // The index of the control showing the device with this MAC (-1: none).
    std::int16_t indexOf(const std::string& mac) {
        for (const std::int16_t index : indexes())
            if (index > 0 && member(index, dravik::dispid::DeviceMAC).toString() == mac) return index;
        return -1;
    }
};

}  // namespace lantrix::testing
