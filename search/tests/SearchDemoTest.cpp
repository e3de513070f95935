// The demo that ./scripts/run.sh starts: the settings its scripts/demo-settings.sh writes into an
// empty program folder let "Find devices" find the simulator's three devices, on a workstation
// whose host name the hosts file maps into loopback and that has an interface up (no resolver
// is installed: the platform answers the name from the interfaces).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/tests/SnmpWalkSupport.h"
#include "devicecontrol/HwDevice.h"
#include "mainwindow/tests/CanvasTestSupport.h"
#include "platform/display/TestDriver.h"
#include "platform/gdi/Region.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/net/IpHelper.h"
#include "platform/net/testing/InterfaceUp.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/net/testing/LoopbackPorts.h"
#include "search/tests/SearchDialogSupport.h"
#include "search/tests/SearchLanSupport.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;

// The simulator's built-in devices, which the demo plays.
const std::vector<std::string> kDemoDevices{"02:4F:53:00:00:02", "02:4F:53:00:00:03", "02:4F:53:00:00:04"};

class SearchDemoTest : public testing::SearchDialogTest {
protected:
    platform::testing::LoopbackOnly loopbackOnly;
    // Where the program listens for traps, kept from any other test for as long as it may.
    const platform::testing::ReservedPort trapPort{SOCK_DGRAM};

    // Runs the demo's settings script on the test's program folder; the simulator's options.
    // The script starts a dozen small programs (devsim, python3, crudini), which on a loaded
    // machine took longer than the usual half minute: the limit only guards against a hang.
    std::vector<std::string> demoSettings() {
        const std::string bin = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
        const auto run = devsim::testing::runProgram(
            {"bash", std::string(LANTRIX_SOURCE_DIR) + "/scripts/demo-settings.sh", bin, folder.path()}, {},
            std::chrono::minutes(2));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> options;
        std::size_t at = 0;
        for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
            options.push_back(run.out.substr(at, end - at));
        return options;
    }
    static std::string optionValue(const std::vector<std::string>& options, const std::string& name) {
        for (std::size_t i = 0; i + 1 < options.size(); ++i)
            if (options[i] == name) return options[i + 1];
        return {};
    }

    // The simulator as run.sh starts it with these options: on the UDP port and with the state
    // file that they name (its SNMP and HTTP ports are free ones here, or `httpPort`), and the
    // program's settings pointed at its SNMP port and at the test's trap port.
    std::unique_ptr<devsim::testing::DevsimProcess> startSimulator(const std::vector<std::string>& options,
                                                                  std::uint16_t httpPort = 0) {
        std::vector<std::string> arguments{"--udp-port", optionValue(options, "--udp-port"), "--http-port",
                                           std::to_string(httpPort)};
        if (const std::string state = optionValue(options, "--state"); !state.empty()) {
            arguments.push_back("--state");
            arguments.push_back(state);
        }
        auto sim = std::make_unique<devsim::testing::DevsimProcess>(std::string{}, arguments);
        WritePrivateProfileStringA("DEF", "SNMPport", std::to_string(sim->snmpPort()).c_str(), settingsFile().c_str());
        WritePrivateProfileStringA("DEF", "SNMPtrapPort", std::to_string(trapPort.port()).c_str(),
                                   settingsFile().c_str());
        return sim;
    }

    // "Find devices" as the operator clicks it, with every found flag cleared before, so that
    // what is found afterwards was found by this search.
    void findDevices() {
        for (auto& entry : gDevices) entry.Aut = false;
        clickButton(dialog.cmdPesquisar, dialog.hWnd());
        ASSERT_TRUE(testing::pumpUntilReal([&] { return !idle(); }, 10s)) << "the search starts";
        ASSERT_TRUE(testing::pumpUntilReal([&] { return idle(); }, 30s));
    }

    // The device control of the device with this MAC, or none.
    platform::forms::HostedControl* controlOf(const std::string& mac) {
        for (platform::forms::HostedControl& control : form.iDevice)
            if (control.Index() > 0 &&
                MesmoMAC(platform::getProperty(control.object(), dravik::dispid::DeviceMAC).toString(), mac))
                return &control;
        return nullptr;
    }
    // Whether the device's control shows the items of its first poll.
    bool shownWithItems(const std::string& mac) {
        platform::forms::HostedControl* control = controlOf(mac);
        return control && platform::getProperty(control->object(), dravik::dispid::NumSensors).toInteger() > 0;
    }

    // The workstation: its name in loopback (the system's resolver, no name server asked), an
    // ethernet interface up with an address of its own.
    platform::net::ScopedHostResolver systemResolver{{}, "workstation"};
    platform::net::ScopedInterfaceSource interfaces{[] {
        return std::vector<platform::net::NetworkInterface>{
            platform::testing::interfaceUp(1, "lo", {"127.0.0.1"}, IF_TYPE_SOFTWARE_LOOPBACK),
            platform::testing::interfaceUp(2, "eth0", {"192.0.2.10"})};
    }};
};

TEST_F(SearchDemoTest, FindDevicesFindsTheThreeSimulatedDevicesWithTheDemosSettings) {
    const std::vector<std::string> options = demoSettings();
    const std::string udpPort = optionValue(options, "--udp-port");
    ASSERT_FALSE(udpPort.empty()) << "the demo simulates its devices";
    EXPECT_NE(platform::testing::readFile(folder.file("Lorvik.ini")).find("QueryMarker=LANTRIX-TEST-Q01"),
              std::string::npos);
    EXPECT_EQ(readIni("DEVICES", "ND"), "3");

    const auto sim = startSimulator(options);
    testing::ClockFollowingRealTime running;

    open();
    ASSERT_TRUE(testing::pumpUntilReal([&] { return idle(); }, 30s));
    findDevices();

    for (const std::string& mac : kDemoDevices) {
        SCOPED_TRACE(mac);
        const auto index = static_cast<std::size_t>(VerificarSeJaExisteNaLista(mac));
        ASSERT_NE(index, 0u);
        EXPECT_TRUE(gDevices[index].Aut) << "found by the search";
        EXPECT_FALSE(gDevices[index].Remoto);
    }
    EXPECT_EQ(rows().size(), 3u);
}

// The operator unticks a device in the search dialog, closes it and ticks the device again: its
// control comes back where it shows nothing over the demo's other devices, whose arms and items
// are shown.
TEST_F(SearchDemoTest, ADeviceTickedAgainIsDrawnOverNoOther) {
    const std::vector<std::string> options = demoSettings();
    const auto sim = startSimulator(options);
    testing::ClockFollowingRealTime running;
    const std::string serverRoom = kDemoDevices[0], coldStore = kDemoDevices[1], greenhouse = kDemoDevices[2];
    start();
    ASSERT_TRUE(testing::pumpUntilReal(
        [&] { return shownWithItems(serverRoom) && shownWithItems(coldStore) && shownWithItems(greenhouse); }, 30s));

    open();
    ASSERT_TRUE(testing::pumpUntilReal([&] { return idle(); }, 30s));
    ASSERT_NE(rowOf(coldStore), 0);
    clickCell(rowOf(coldStore), 1);
    ASSERT_EQ(grid().CellText(rowOf(coldStore), 1), "NAO");
    close();
    ASSERT_EQ(controlOf(coldStore), nullptr) << "unticked: its control goes";

    open();
    ASSERT_TRUE(testing::pumpUntilReal([&] { return idle() && rowOf(coldStore) != 0; }, 30s)) << "found again";
    clickCell(rowOf(coldStore), 1);
    ASSERT_EQ(grid().CellText(rowOf(coldStore), 1), "SIM");
    close();
    ASSERT_TRUE(testing::pumpUntilReal([&] { return shownWithItems(coldStore); }, 30s));
    EXPECT_TRUE(platform::getProperty(controlOf(coldStore)->object(), dravik::dispid::stretchedArms).toBool())
        << "its arms as they were";

    const RECT ticked = testing::shownInk(form.hWnd(), *controlOf(coldStore));
    ASSERT_FALSE(platform::gdi::isEmpty(ticked));
    for (const std::string& other : {serverRoom, greenhouse}) {
        const RECT shown = testing::shownInk(form.hWnd(), *controlOf(other));
        ASSERT_FALSE(platform::gdi::isEmpty(shown)) << other;
        EXPECT_TRUE(platform::gdi::isEmpty(platform::gdi::intersection(ticked, shown)))
            << other << " shows in " << testing::rectText(shown) << ", the ticked device in "
            << testing::rectText(ticked);
    }
}

// A device moved to a new address with Update is found there when the demo starts again: the
// simulator keeps what its devices were told in a file beside the program's settings, and without
// that file plays them where they were configured.
TEST_F(SearchDemoTest, AMovedDeviceIsFoundAtItsNewAddressAfterARestart) {
    const std::vector<std::string> options = demoSettings();
    const std::string state = optionValue(options, "--state");
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(std::filesystem::path(state).parent_path(), std::filesystem::path(folder.path()))
        << "beside the settings";
    // One web port for every run, as run.sh gives it: kept from any other test while the
    // simulator restarts.
    const platform::testing::ReservedPort reservedHttpPort(SOCK_STREAM);
    const std::uint16_t httpPort = reservedHttpPort.port();
    const std::string greenhouse = kDemoDevices[2];
    auto sim = startSimulator(options, httpPort);
    ASSERT_EQ(sim->device(3).address, "127.0.0.4");
    testing::ClockFollowingRealTime running;

    open();
    ASSERT_TRUE(testing::pumpUntilReal([&] { return idle() && rowOf(greenhouse) != 0; }, 30s));
    clickCell(rowOf(greenhouse), 4);
    setText(dialog.txtDevIP, "127.0.0.14");
    setText(dialog.txtDevIPMask, "255.0.0.0");
    setText(dialog.txtDevGateway, "127.0.0.1");
    setText(dialog.txtDevPort, std::to_string(httpPort));
    clickButton(dialog.cmdUpdate, dialog.FrameDetails(1).hWnd());
    ASSERT_TRUE(testing::pumpUntilReal([&] { return idle() && gDevices[entryOf(greenhouse)].IP == "127.0.0.14"; }, 60s));

    // The simulator ends and starts again as the next run.sh starts it.
    sim.reset();
    sim = startSimulator(options, httpPort);
    EXPECT_EQ(sim->device(3).address, "127.0.0.14");
    findDevices();
    ASSERT_NE(entryOf(greenhouse), 0u);
    EXPECT_TRUE(gDevices[entryOf(greenhouse)].Aut) << "found by the search";
    EXPECT_EQ(gDevices[entryOf(greenhouse)].IP, "127.0.0.14");
    EXPECT_EQ(grid().CellText(rowOf(greenhouse), 3), "127.0.0.14");

    // Without the file, the device is where it was configured.
    sim.reset();
    ASSERT_TRUE(std::filesystem::remove(state));
    sim = startSimulator(options, httpPort);
    EXPECT_EQ(sim->device(3).address, "127.0.0.4");
}

// A second run keeps the operator's own Lorvik.ini, and the simulator follows its port.
TEST_F(SearchDemoTest, AnExistingLorvikIniIsKept) {
    const std::string own = "[Udps]\r\nSearchKey=0123456789ABCDEF0123456789ABCDEF\r\nPort=47123\r\n";
    platform::testing::writeFile(folder.file("Lorvik.ini"), own);
    const std::vector<std::string> options = demoSettings();
    EXPECT_EQ(optionValue(options, "--udp-port"), "47123");
    EXPECT_EQ(platform::testing::readFile(folder.file("Lorvik.ini")), own);
}

}  // namespace
}  // namespace lantrix
