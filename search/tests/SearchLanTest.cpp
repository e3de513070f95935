// The search dialog against simulated devices on loopback: the LAN search merges known devices
// and tests new ones over HTTP (a healthy one added, one without SNMP access refused, a Vessik
// device bringing its sensor limits), a ticked device is polled once the dialog closes, adding
// by URL, Update's checks and a network setup that moves a device to a new address; a known
// device found at another address is polled there at once, and the limits of a stored Vessik
// device come back after a restart (and after a failed read, at the next search).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/GraphList.h"
#include "core/PollScheduler.h"
#include "devicecontrol/HwDevice.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/MsgBox.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Focus.h"
#include "platform/win/Window.h"
#include "search/tests/SearchDialogSupport.h"
#include "search/tests/SearchLanSupport.h"
#include "core/tests/SnmpWalkSupport.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;
namespace driver = platform::display;
using platform::Variant;
using testing::SearchDialogTest;

using testing::kKnown;
using testing::kNew;
using testing::kNoSnmp;
using testing::kVessik;

class SearchLanTest : public SearchDialogTest {
protected:
    void SetUp() override {
        SearchDialogTest::SetUp();
        platform::testing::writeFile(folder.file("Lorvik.ini"), testing::lorvikSettings(sim));
        writeSettingsFile(testing::knownDeviceSettings(sim));
    }

    // Pumps until `done`, for at most `limit` of real time. The simulator answers from its own
    // process, so the clock runs meanwhile (see `running`).
    bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        return testing::pumpUntilReal(done, limit);
    }

    platform::testing::LoopbackOnly loopbackOnly;
    devsim::testing::DevsimProcess sim{testing::kLanDevices};
    testing::ClockFollowingRealTime running;
    platform::net::ScopedHostResolver online{platform::net::fixedHostResolver({"127.0.0.1", "192.0.2.10"}), "workstation"};
};

TEST_F(SearchLanTest, TheSearchMergesKnownDevicesAndTestsNewOnes) {
    open();
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    ASSERT_NE(rowOf(kKnown), 0);
    EXPECT_EQ(grid().CellText(rowOf(kKnown), 2), "") << "found by the search: no longer remote";
    EXPECT_FALSE(gDevices[entryOf(kKnown)].Remoto);
    EXPECT_TRUE(gDevices[entryOf(kKnown)].Aut);
    ASSERT_NE(rowOf(kNew), 0) << "a new healthy device is added";
    EXPECT_EQ(grid().CellText(rowOf(kNew), 1), "NAO") << "unselected";
    EXPECT_TRUE(gDevices[entryOf(kNew)].Aut);
    EXPECT_EQ(gDevices[entryOf(kNew)].IP, "127.0.0.23");
    EXPECT_EQ(rowOf(kNoSnmp), 0) << "a device without SNMP access is refused";
    EXPECT_EQ(entryOf(kNoSnmp), 0u);
    ASSERT_NE(rowOf(kVessik), 0);
    // The Vessik device's limits, by sensor.
    ASSERT_EQ(gMaxMinVessik.upperBound(), 2u);
    EXPECT_EQ(gMaxMinVessik[1].MAC, kVessik);
    EXPECT_EQ(gMaxMinVessik[1].ID, "1");
    EXPECT_DOUBLE_EQ(gMaxMinVessik[1].Max, 25);
    EXPECT_DOUBLE_EQ(gMaxMinVessik[1].Min, 10);

    // Ticked and closed: the main window makes its control and polls it.
    clickCell(rowOf(kNew), 1);
    clickCell(rowOf(kVessik), 1);
    close();
    ASSERT_TRUE(waitFor([&] {
        const std::size_t n = entryOf(kNew), v = entryOf(kVessik);
        return n && v && gDevices[n].Sensores.upperBound() > 0 && gDevices[v].Sensores.upperBound() > 0;
    }));
    EXPECT_DOUBLE_EQ(gDevices[entryOf(kNew)].Sensores[1].Valor, 4);
    // The Vessik sensor's limits are those of its document: above 25 it is in alarm.
    const tSensor& air = gDevices[entryOf(kVessik)].Sensores[1];
    EXPECT_DOUBLE_EQ(air.Max, 25);
    EXPECT_DOUBLE_EQ(air.Min, 10);

    // Its control shows the sensor at those limits, in alarm (humidity, inside its own, is not).
    std::int16_t shown = 0;
    for (const platform::forms::HostedControl& control : form.iDevice)
        if (control.Index() > 0 &&
            MesmoMAC(platform::getProperty(control.object(), dravik::dispid::DeviceMAC).toString(), kVessik))
            shown = control.Index();
    ASSERT_NE(shown, 0);
    const auto record =
        platform::getProperty(form.iDevice(shown).object(), dravik::dispid::Values).toRecord<dravik::hwdHalcyr>();
    EXPECT_DOUBLE_EQ(record.Sensors.at(0).Max, 25);
    EXPECT_DOUBLE_EQ(record.Sensors.at(0).Min, 10);
    EXPECT_EQ(static_cast<const dravik::hwDevice&>(form.iDevice(shown).control()).display().alarmCount(), 1);
    // A graph of the sensor takes its value axis from them (a quarter of the top above the reading,
    // a quarter of the new top below the lower limit), where the defaults would give 999.9.
    form.AdicionarGrafico(static_cast<std::int32_t>(entryOf(kVessik)), 1, kGraficoSensor, 0);
    ASSERT_GE(Graficos.upperBound(), 1u);
    const tGrafico& graph = Graficos[Graficos.upperBound()];
    EXPECT_EQ(graph.DevMac, kVessik);
    EXPECT_DOUBLE_EQ(graph.EscalaMax, 37.5);
    EXPECT_DOUBLE_EQ(graph.EscalaMin, 10 - 37.5 / 4);
}

TEST_F(SearchLanTest, AddingByUrl) {
    platform::net::ScopedHostResolver offline(platform::net::fixedHostResolver({"127.0.0.1"}), "workstation");
    open();  // off the network: no search
    platform::net::ScopedHostResolver online2(platform::net::fixedHostResolver({"127.0.0.1", "192.0.2.10"}), "workstation");
    const auto add = [&](const std::string& url) {
        setText(dialog.txtURL, url);
        clickButton(dialog.cmdConectar, dialog.hWnd());
        return waitFor([&] { return idle(); });
    };
    const std::string port = std::to_string(sim.device(2).httpPort);
    ASSERT_TRUE(add("127.0.0.23:" + port));
    ASSERT_NE(rowOf(kNew), 0);
    EXPECT_EQ(grid().CellText(rowOf(kNew), 2), "R") << "added by URL: remote";
    EXPECT_EQ(text(dialog.txtURL), "") << "a good add empties the box";
    EXPECT_EQ(grid().SelectedRow(), grid().RowCount()) << "the last row is selected";

    // The same device again adds nothing and says nothing.
    ASSERT_TRUE(add("http://127.0.0.23:" + port + "/"));
    EXPECT_EQ(grid().RowCount(), 2);
    EXPECT_FALSE(dialog.lblURLnotValid.Visible());

    // A device without SNMP access; then an address where nothing answers.
    ASSERT_TRUE(add("http://127.0.0.24:" + std::to_string(sim.device(3).httpPort)));
    EXPECT_TRUE(dialog.lblURLnotValid.Visible());
    EXPECT_EQ(dialog.lblURLnotValid.Caption(), "( device doesn't support SNMP )");
    EXPECT_EQ(entryOf(kNoSnmp), 0u);
    ASSERT_TRUE(add("127.0.0.99:" + port));
    EXPECT_EQ(dialog.lblURLnotValid.Caption(), "( Device not accessible or the URL not valid )");
    EXPECT_TRUE(form.Enabled());
    EXPECT_TRUE(GetFocus() == dialog.txtURL.hWnd() || IsChild(dialog.txtURL.hWnd(), GetFocus()))
        << "the URL box takes the focus";
    EXPECT_EQ(platform::getProperty(dialog.txtURL.object(), tessary::textid::SelLength).toLong(),
              static_cast<std::int32_t>(text(dialog.txtURL).size()))
        << "with its whole text selected";
    platform::advanceAndPump(5000ms);
    EXPECT_FALSE(dialog.lblURLnotValid.Visible()) << "the red line goes after 5 s";

    // Ticked and closed: polled.
    clickCell(rowOf(kNew), 1);
    close();
    ASSERT_TRUE(waitFor([&] { return entryOf(kNew) && gDevices[entryOf(kNew)].Sensores.upperBound() > 0; }));
}

TEST_F(SearchLanTest, UpdateChecksTheBoxesThenMovesTheDevice) {
    open();
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    clickCell(rowOf(kKnown), 4);
    ASSERT_TRUE(dialog.cmdUpdate.Enabled());

    // A short address: its message, and the box's whole text selected with the focus.
    setText(dialog.txtDevIP, "1.2.3");
    {
        platform::forms::MsgBoxHook ok({platform::forms::vbOK});
        clickButton(dialog.cmdUpdate, dialog.FrameDetails(1).hWnd());
        ASSERT_EQ(ok.calls().size(), 1u);
        EXPECT_EQ(ok.calls()[0].prompt, "Device IP not valid");
    }
    EXPECT_EQ(platform::getProperty(dialog.txtDevIP.object(), tessary::textid::SelStart).toLong(), 0);
    EXPECT_EQ(platform::getProperty(dialog.txtDevIP.object(), tessary::textid::SelLength).toLong(), 5);
    EXPECT_TRUE(GetFocus() == dialog.txtDevIP.hWnd() || IsChild(dialog.txtDevIP.hWnd(), GetFocus()));

    // The boxes in order, the first that fails speaks; a port is 1 to 65535.
    const tDispositivo before = gDevices[entryOf(kKnown)];
    const struct {
        const char* name;
        platform::forms::HostedControl* box;
        const char* text;
        const char* message;
    } refused[] = {
        {"three dots, a field too large", &dialog.txtDevIP, "127.0.0.256", "Device IP not valid"},
        {"a mask of letters", &dialog.txtDevIPMask, "255.x.0.0", "Device Mask IP not valid"},
        {"an empty gateway", &dialog.txtDevGateway, "", "Device gateway IP not valid"},
        {"an empty port", &dialog.txtDevPort, "", "Device Port not valid"},
        {"port zero", &dialog.txtDevPort, "0", "Device Port not valid"},
        {"a port above 16 bits", &dialog.txtDevPort, "65536", "Device Port not valid"},
        {"a port with a letter", &dialog.txtDevPort, "8o", "Device Port not valid"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        setText(dialog.txtDevIP, "127.0.0.22");
        setText(dialog.txtDevIPMask, "255.0.0.0");
        setText(dialog.txtDevGateway, "127.0.0.1");
        setText(dialog.txtDevPort, "80");
        setText(*c.box, c.text);
        platform::forms::MsgBoxHook ok({platform::forms::vbOK});
        clickButton(dialog.cmdUpdate, dialog.FrameDetails(1).hWnd());
        ASSERT_EQ(ok.calls().size(), 1u);
        EXPECT_EQ(ok.calls()[0].prompt, c.message);
        EXPECT_TRUE(dialog.Enabled()) << "no setup started";
    }
    EXPECT_EQ(gDevices[entryOf(kKnown)].IPmask, before.IPmask) << "nothing taken from refused boxes";
    EXPECT_EQ(gDevices[entryOf(kKnown)].Gateway, before.Gateway);

    // A valid setup: the simulator moves the device, the next search finds it there, and the
    // entry and the device control take the new address.
    setText(dialog.txtDevPort, std::to_string(sim.device(1).httpPort));
    setText(dialog.txtDevIP, "127.0.0.32");
    setText(dialog.txtDevIPMask, "255.0.0.0");
    setText(dialog.txtDevGateway, "127.0.0.1");
    clickButton(dialog.cmdUpdate, dialog.FrameDetails(1).hWnd());
    EXPECT_FALSE(dialog.Enabled()) << "busy";
    EXPECT_EQ(dialog.lblEstado.Caption(), "Updating Device...");
    EXPECT_EQ(gDevices[entryOf(kKnown)].IP, "127.0.0.22") << "the address changes once the device reports it";
    ASSERT_TRUE(waitFor([&] { return idle(); }, 60s));
    EXPECT_EQ(gDevices[entryOf(kKnown)].IP, "127.0.0.32");
    EXPECT_EQ(grid().CellText(grid().SelectedRow(), 4), kKnown) << "the updated device's row is selected";
    EXPECT_EQ(grid().CellText(rowOf(kKnown), 3), "127.0.0.32");
    // The device control of the main window.
    for (platform::forms::HostedControl& control : form.iDevice) {
        if (control.Index() == 0) continue;
        EXPECT_EQ(platform::getProperty(control.object(), dravik::dispid::DeviceIP).toString(), "127.0.0.32");
        EXPECT_EQ(platform::getProperty(control.object(), dravik::dispid::DevicePort).toLong(), sim.device(1).httpPort);
    }
}

// Find devices from a device's details: the logo frame comes back, both windows wait with
// "Searching Devices..." on the status line while every found flag is cleared, and the results
// set them again and rewrite the known entry with what its device reports; the busy state then
// ends with the status line hidden.
TEST_F(SearchLanTest, FindDevicesSearchesAgain) {
    open();
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    const std::int32_t rows = grid().RowCount();
    const std::string reportedName = gDevices[entryOf(kKnown)].Nome;
    clickCell(rowOf(kKnown), 4);
    ASSERT_TRUE(dialog.FrameDetails(1).Visible());
    gDevices[entryOf(kKnown)].Nome = "Renamed here";

    clickButton(dialog.cmdPesquisar, dialog.hWnd());
    EXPECT_FALSE(dialog.Enabled()) << "busy";
    EXPECT_FALSE(form.Enabled());
    EXPECT_EQ(dialog.lblEstado.Caption(), "Searching Devices...");
    EXPECT_EQ(dialog.lblEstado.ForeColor(), frmPesquisaDispositivos::kAzulEstado);
    EXPECT_TRUE(dialog.FrameDetails(0).Visible()) << "the logo";
    EXPECT_FALSE(dialog.FrameDetails(1).Visible());
    for (const tDispositivo& d : gDevices) EXPECT_FALSE(d.Aut) << d.MAC << " is found again or not at all";

    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_TRUE(form.Enabled());
    for (const char* mac : {kKnown, kNew, kVessik}) {
        SCOPED_TRACE(mac);
        ASSERT_NE(entryOf(mac), 0u);
        EXPECT_TRUE(gDevices[entryOf(mac)].Aut);
        EXPECT_NE(rowOf(mac), 0);
    }
    EXPECT_EQ(entryOf(kNoSnmp), 0u) << "still refused";
    EXPECT_EQ(grid().RowCount(), rows);
    EXPECT_EQ(gDevices[entryOf(kKnown)].Nome, reportedName) << "the device's own name";
    EXPECT_EQ(dialog.lblEstado.Caption(), "");
    EXPECT_FALSE(dialog.lblEstado.Visible());
}

// The settings of one stored, selected device (section DEVICES), as a run of the program left it.
std::string storedDevice(const std::string& ip, const std::string& mac, std::int32_t port, int model,
                         const std::string& name) {
    return "\r\n[DEVICES]\r\nND=1\r\nD1_IP=" + ip + "\r\nD1_MAC=" + mac + "\r\nD1_Port=" + std::to_string(port) +
           "\r\nD1_Gateway=\r\nD1_IPmask=\r\nD1_DevType=" + std::to_string(model) + "\r\nD1_Name=" + name +
           "\r\nD1_Firmware=1.0\r\nD1_Arms=True\r\nD1_Aut=False\r\nD1_Top=300\r\nD1_Left=450\r\n";
}

// A search finds the known device at another address and port than the stored ones (it was
// moved while the program did not run): the entry and its device control both take them, so
// polling reaches the device at once, not only after a restart. Find devices again says so on
// the status line while it runs.
TEST_F(SearchLanTest, ADeviceFoundAtANewAddressIsPolledThere) {
    writeSettingsFile("[DEF]\r\nSNMPport=" + std::to_string(sim.snmpPort()) +
                      storedDevice("127.0.0.42", kKnown, 1, 10, "Known"));
    start();
    const auto control = [&]() -> platform::forms::HostedControl& {
        for (platform::forms::HostedControl& c : form.iDevice)
            if (c.Index() > 0) return c;
        throw std::logic_error("no device control");
    };
    ASSERT_EQ(platform::getProperty(control().object(), dravik::dispid::DeviceIP).toString(), "127.0.0.42");

    open();
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(gDevices[entryOf(kKnown)].IP, "127.0.0.22");
    EXPECT_EQ(platform::getProperty(control().object(), dravik::dispid::DeviceIP).toString(), "127.0.0.22");
    EXPECT_EQ(platform::getProperty(control().object(), dravik::dispid::DevicePort).toLong(), sim.device(1).httpPort);

    clickButton(dialog.cmdPesquisar, dialog.hWnd());
    EXPECT_FALSE(dialog.Enabled()) << "busy";
    EXPECT_EQ(dialog.lblEstado.Caption(), "Searching Devices...");
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(grid().CellText(rowOf(kKnown), 3), "127.0.0.22");

    close();
    ASSERT_TRUE(waitFor([&] { return gDevices[entryOf(kKnown)].Sensores.upperBound() > 0; }))
        << "polled at the address the search found";
    EXPECT_DOUBLE_EQ(gDevices[entryOf(kKnown)].Sensores[1].Valor, 22.5);
}

// The limits table is empty at every start: the program reads a stored Vessik device's limits
// from its document when it starts monitoring it, so its sensor above its upper limit shows the
// limits and the alarm without the dialog (before, 999.9 / -999.9 and no alarm until an Add).
TEST_F(SearchLanTest, VessikLimitsComeBackAfterARestart) {
    writeSettingsFile("[DEF]\r\nSNMPport=" + std::to_string(sim.snmpPort()) +
                      storedDevice("127.0.0.25", kVessik, sim.device(4).httpPort, 33, "Greenhouse"));
    start();
    ASSERT_TRUE(waitFor([&] {
        const std::size_t v = entryOf(kVessik);
        return v && gDevices[v].Sensores.upperBound() > 0 && gDevices[v].Sensores[1].Max == 25;
    })) << "limits read and polled";
    const tSensor& air = gDevices[entryOf(kVessik)].Sensores[1];
    EXPECT_DOUBLE_EQ(air.Min, 10);
    EXPECT_DOUBLE_EQ(air.Valor, 30);
    ASSERT_TRUE(waitFor([&] {
        for (const platform::forms::HostedControl& control : form.iDevice)
            if (control.Index() > 0 &&
                static_cast<const dravik::hwDevice&>(control.control()).display().alarmCount() == 1)
                return true;
        return false;
    })) << "the air sensor is in alarm";
}

// A read that fails (the device serves no XML for a while) keeps the defaults; the next search
// that finds the device reads its limits again.
TEST_F(SearchLanTest, AFailedLimitsReadIsTriedAgainAtTheNextSearch) {
    ASSERT_NE(sim.command("fault 4 http-not-xml path=/values.xml"), "");
    writeSettingsFile("[DEF]\r\nSNMPport=" + std::to_string(sim.snmpPort()) +
                      storedDevice("127.0.0.25", kVessik, sim.device(4).httpPort, 33, "Greenhouse"));
    start();
    ASSERT_TRUE(waitFor([&] {
        return form.leitorDeLimitesVessik() && form.leitorDeLimitesVessik()->leiturasTerminadas() >= 1;
    }));
    EXPECT_TRUE(gMaxMinVessik.holdsNothing()) << "a failed read stores nothing";
    EXPECT_DOUBLE_EQ(BuscarMaxMinSensorVessik(kVessik, "1", true), 999.9);

    ASSERT_NE(sim.command("fault 4 clear"), "");
    open();
    ASSERT_TRUE(waitFor([&] { return idle() && BuscarMaxMinSensorVessik(kVessik, "1", true) == 25; }))
        << "the search read them again";
    EXPECT_DOUBLE_EQ(BuscarMaxMinSensorVessik(kVessik, "1", false), 10);
    close();
    ASSERT_TRUE(waitFor([&] {
        const std::size_t v = entryOf(kVessik);
        return v && gDevices[v].Sensores.upperBound() > 0 && gDevices[v].Sensores[1].Max == 25;
    })) << "kept by the closing, and polled with them";
}

// The device control of the updated device takes its new address wherever it stands among the
// main window's loaded controls, also past a gap in their indices; the others keep theirs.
TEST_F(SearchLanTest, TheUpdatedDevicesControlIsFoundPastAGap) {
    // The known device stored last, after a device whose control goes and one whose stays.
    std::string known = testing::knownDeviceSettings(sim);
    for (std::size_t at = known.find("D1_"); at != std::string::npos; at = known.find("D1_", at)) known[at + 1] = '3';
    known.replace(known.find("ND=1"), 4, "ND=3");
    const std::string others =
        "D1_IP=127.0.0.62\r\nD1_MAC=02:4F:53:00:00:62\r\nD1_Port=80\r\nD1_Gateway=\r\nD1_IPmask=\r\nD1_DevType=10\r\n"
        "D1_Name=Stays\r\nD1_Firmware=1.0\r\nD1_Arms=True\r\nD1_Aut=False\r\nD1_Top=1500\r\nD1_Left=450\r\n"
        "D2_IP=127.0.0.61\r\nD2_MAC=02:4F:53:00:00:61\r\nD2_Port=80\r\nD2_Gateway=\r\nD2_IPmask=\r\nD2_DevType=10\r\n"
        "D2_Name=Gone\r\nD2_Firmware=1.0\r\nD2_Arms=True\r\nD2_Aut=False\r\nD2_Top=900\r\nD2_Left=450\r\n";
    writeSettingsFile(known + others);
    start();
    const auto controlOf = [&](const std::string& mac) -> platform::forms::HostedControl* {
        for (platform::forms::HostedControl& control : form.iDevice)
            if (control.Index() > 0 &&
                MesmoMAC(platform::getProperty(control.object(), dravik::dispid::DeviceMAC).toString(), mac))
                return &control;
        return nullptr;
    };
    ASSERT_NE(controlOf(kKnown), nullptr);
    ASSERT_NE(controlOf("02:4F:53:00:00:61"), nullptr);
    ASSERT_NE(controlOf("02:4F:53:00:00:62"), nullptr);
    ASSERT_GT(controlOf(kKnown)->Index(), controlOf("02:4F:53:00:00:61")->Index());
    form.iDevice.Unload(controlOf("02:4F:53:00:00:61")->Index());

    open();
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    clickCell(rowOf(kKnown), 4);
    setText(dialog.txtDevIP, "127.0.0.34");
    setText(dialog.txtDevIPMask, "255.0.0.0");
    setText(dialog.txtDevGateway, "127.0.0.1");
    setText(dialog.txtDevPort, std::to_string(sim.device(1).httpPort));
    clickButton(dialog.cmdUpdate, dialog.FrameDetails(1).hWnd());
    ASSERT_TRUE(waitFor([&] { return idle() && gDevices[entryOf(kKnown)].IP == "127.0.0.34"; }, 60s));
    ASSERT_NE(controlOf(kKnown), nullptr);
    EXPECT_EQ(platform::getProperty(controlOf(kKnown)->object(), dravik::dispid::DeviceIP).toString(), "127.0.0.34");
    EXPECT_EQ(platform::getProperty(controlOf(kKnown)->object(), dravik::dispid::DevicePort).toLong(),
              sim.device(1).httpPort);
    ASSERT_NE(controlOf("02:4F:53:00:00:62"), nullptr);
    EXPECT_EQ(platform::getProperty(controlOf("02:4F:53:00:00:62")->object(), dravik::dispid::DeviceIP).toString(),
              "127.0.0.62");
}

// A setup the device never heard: the search after it finds the device where it was, and the
// entry and its control keep the address they had; the name, mask and gateway typed stay.
TEST_F(SearchLanTest, ALostSetupLeavesTheDeviceWhereItIs) {
    ASSERT_NE(sim.command("fault 1 udp-drop-setup"), "");
    open();
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    clickCell(rowOf(kKnown), 4);
    setText(dialog.txtDevIP, "127.0.0.33");
    setText(dialog.txtDevIPMask, "255.0.0.0");
    setText(dialog.txtDevGateway, "127.0.0.1");
    setText(dialog.txtDevPort, std::to_string(sim.device(1).httpPort));
    clickButton(dialog.cmdUpdate, dialog.FrameDetails(1).hWnd());
    ASSERT_TRUE(waitFor([&] { return idle(); }, 60s));
    EXPECT_EQ(gDevices[entryOf(kKnown)].IP, "127.0.0.22");
    EXPECT_EQ(grid().CellText(rowOf(kKnown), 3), "127.0.0.22");
    EXPECT_EQ(dialog.strMacActualizacaoPendente, "") << "the search after the setup ended the update";
    for (platform::forms::HostedControl& control : form.iDevice) {
        if (control.Index() == 0) continue;
        EXPECT_EQ(platform::getProperty(control.object(), dravik::dispid::DeviceIP).toString(), "127.0.0.22");
    }
}

// Searches that fail (no search key here, so every one does): a failed search gives back the
// found flags it cleared, so a local device it did not see is not dropped; while an update is
// pending, its errors start the search again a few times only, then the busy state ends.
TEST_F(SearchDialogTest, FailedSearchesKeepTheFoundAndEndTheUpdate) {
    start();
    AdicionarNovoDispositivo("127.0.0.40", "02:4F:53:00:00:40", 80, "", "", 10, "Local", "1.0", true, false, 0, 0,
                             false, false);
    platform::net::ScopedHostResolver online(platform::net::fixedHostResolver({"127.0.0.1", "192.0.2.10"}),
                                             "workstation");
    // The refusal comes from the LAN library's worker; the end of the busy state at the next tick.
    const auto untilIdle = [&] {
        for (int turn = 0; turn < 500 && !dialog.Enabled(); ++turn) {
            platform::advanceAndPump(150ms);
            if (!dialog.Enabled()) std::this_thread::sleep_for(10ms);
        }
        return dialog.Enabled();
    };
    const platform::testing::LoopbackOnly loopbackOnly;
    open();
    ASSERT_TRUE(untilIdle());
    EXPECT_NE(VerificarSeJaExisteNaLista("02:4F:53:00:00:40"), 0) << "kept: the search failed";
    EXPECT_EQ(grid().RowCount(), 1);

    dialog.strMacActualizacaoPendente = "02:4F:53:00:00:40";
    dialog.EntrarEmOcupado("Updating Device...");
    dialog.UdpSetupC_OnError(2);
    EXPECT_TRUE(untilIdle()) << "the busy state ended";
    EXPECT_TRUE(form.Enabled());
    EXPECT_EQ(dialog.TimerAntenaBlink.Tag(), "");
    EXPECT_EQ(dialog.strMacActualizacaoPendente, "");
    EXPECT_NE(VerificarSeJaExisteNaLista("02:4F:53:00:00:40"), 0);
}

// What a search reports of a known device: its entry takes address, port, gateway, mask and
// firmware and becomes found and local; the type number only within the device's family (a UDP
// type number of another family is not its model); a search without a name keeps the stored one.
TEST_F(SearchDialogTest, AKnownDeviceTakesWhatTheSearchReportsButKeepsItsFamily) {
    open();
    const struct {
        const char* name;
        std::int16_t stored;
        std::int16_t reported;
        std::int16_t kept;
    } cases[] = {
        {"Tarvos reported as Vessik", 2, 33, 2},
        {"Halcyr reported as Tarvos", 10, 2, 10},
        {"Vessik reported as Halcyr", 33, 10, 33},
        {"another Tarvos model", 2, 15, 15},
        {"the other Vessik model", 33, 52, 52},
        {"no model stored", 0, 52, 52},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mac = "02:4F:53:00:01:" + std::to_string(10 + n++);
        AdicionarNovoDispositivo("127.0.0.50", mac, 80, "", "", c.stored, "Stored", "1.0", false, true, 0, 0, false,
                                 false);
        const std::int16_t index = VerificarSeJaExisteNaLista(mac);
        ASSERT_NE(index, 0);
        std::string reportedMac = mac;
        for (char& ch : reportedMac) ch = ch == ':' ? '-' : ch;
        dialog.EditarNovoDispositivo("127.0.0.51", reportedMac, 81, "127.0.0.1", "255.0.0.0", c.reported, "", "2.0",
                                     true, index);
        const tDispositivo& d = gDevices[static_cast<std::size_t>(index)];
        EXPECT_EQ(d.TipoDispositivo, c.kept);
        EXPECT_EQ(d.MAC, mac) << "kept in the list's form";
        EXPECT_EQ(d.IP, "127.0.0.51");
        EXPECT_EQ(d.Porta, 81);
        EXPECT_EQ(d.Gateway, "127.0.0.1");
        EXPECT_EQ(d.IPmask, "255.0.0.0");
        EXPECT_EQ(d.Firmware, "2.0");
        EXPECT_EQ(d.Nome, "Stored");
        EXPECT_TRUE(d.Aut);
        EXPECT_FALSE(d.Remoto);
        EXPECT_TRUE(d.Activo) << "the tick is not the search's";
    }
}

}  // namespace
}  // namespace lantrix
