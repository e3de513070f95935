// The main window with devices from its settings file: the device list read at start-up and
// written on closing, and a trap that reaches its SNMP control and shows on the device's
// control.
#include <gtest/gtest.h>

#include "core/DeviceModel.h"
#include "core/tests/SnmpWalkSupport.h"
#include "devicecontrol/ArmLayout.h"
#include "mainwindow/tests/CanvasTestSupport.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Painting.h"
#include "platform/win/Window.h"
#include "tools/devsim/testing/ChildProcess.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;
using testing::CanvasTest;
using testing::kStoredDevices;

class DeviceUpdates : public CanvasTest {
protected:
    // The first device gets a sensor reading 20, loaded into its control.
    void showRackSensor() {
        tSensor& sensor = gDevices[1].Sensores.grow();
        sensor.ID = "1";
        sensor.Nome = "Rack";
        sensor.Estado = "1";
        sensor.Unidade = "0";
        sensor.Valor = 20;
        form.CarregarComponente_Halcyr(1, 1, "02:4F:53:00:00:02");
    }
};

TEST_F(DeviceUpdates, StoredDevicesGetControlsAndAreWrittenBackOnClosing) {
    writeSettingsFile(kStoredDevices);
    start();

    ASSERT_EQ(indexes(), (std::vector<std::int16_t>{0, 1, 2}));
    EXPECT_EQ(member(1, dravik::dispid::DeviceMAC).toString(), "02:4F:53:00:00:02");
    EXPECT_EQ(member(2, dravik::dispid::DeviceIP).toString(), "127.0.0.3");
    EXPECT_TRUE(form.lblNextReading.Visible());

    gDevices[2].Activo = false;  // as the device search dialog leaves a device it dropped
    closeWith(platform::forms::vbYes);

    EXPECT_EQ(readIni("DEVICES", "ND"), "1");
    EXPECT_EQ(readIni("DEVICES", "D1_Name"), "Server room");
    EXPECT_EQ(readIni("DEVICES", "D1_Aut"), "False");
    EXPECT_EQ(readIni("DEVICES", "D2_MAC"), "<missing>");
}

TEST_F(DeviceUpdates, AnswerNoOnClosingKeepsTheStoredDevices) {
    writeSettingsFile(kStoredDevices);
    start();
    gDevices[1].Activo = false;
    const std::string before = readSettingsFile();
    closeWith(platform::forms::vbNo);
    EXPECT_EQ(readSettingsFile(), before);
    closeWith(platform::forms::vbYes);
}

TEST_F(DeviceUpdates, ANewValueRepaintsOnlyItsCaptionOnTheControl) {
    writeSettingsFile(kStoredDevices);
    start();
    showRackSensor();
    platform::pumpUntilPainted();
    const HWND window = device(1).hWnd();
    ASSERT_FALSE(GetUpdateRect(window, nullptr, FALSE));

    // What a trap with the sensor's new value leads to.
    gDevices[1].Sensores[1].Valor = 23.5;
    form.CarregarComponente_Halcyr(1, 1, "02:4F:53:00:00:02");
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
    const dravik::TwipRect caption = dravik::itemCaptionRect(dravik::Arm::Sensors, 0);
    EXPECT_EQ(update, (RECT{dravik::toPixels(caption.left), dravik::toPixels(caption.top),
                            dravik::toPixels(caption.right()), dravik::toPixels(caption.bottom())}));
    EXPECT_FALSE(GetUpdateRect(GetParent(window), nullptr, FALSE)) << "the canvas under the control repaints";
}

TEST_F(DeviceUpdates, TrapFromTheDeviceShowsOnItsControl) {
    writeSettingsFile(kStoredDevices);
    start();
    // Traps on a free port rather than the setting's 162, which tests running beside may hold.
    form.SnmpC->setActive(false);
    form.SnmpC->setTrapPort(0);
    form.SnmpC->setActive(true);
    ASSERT_TRUE(form.SnmpC->TrapsListening());
    showRackSensor();
    ASSERT_EQ(record(1).Sensors.at(0).Value, 20);

    const auto sent = devsim::testing::runProgram(
        {"snmptrap", "-On", "-M", "/nonexistent", "-m", "", "--clientaddr=127.0.0.2", "-v1", "-c", "public",
         "127.0.0.1:" + std::to_string(form.SnmpC->ListeningTrapPort()), ".1.3.6.1.4.1.21796.3.3", "127.0.0.2", "6",
         "1", "", ".1.3.6.1.4.1.21796.3.3.70.1.0", "s", "02:4F:53:00:00:02", ".1.3.6.1.4.1.21796.3.3.3.1.6.1", "i",
         "235"},
        {}, 10s, {"SNMP_PERSISTENT_DIR=/nonexistent", "SNMPCONFPATH=/nonexistent"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;

    EXPECT_TRUE(testing::pumpUntilReal([&] { return gDevices[1].Sensores[1].Valor == 23.5; }));
    EXPECT_EQ(record(1).Sensors.at(0).Value, 23.5);
}

}  // namespace
}  // namespace lantrix
