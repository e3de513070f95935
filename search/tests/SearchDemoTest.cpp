// The demo that ./scripts/run.sh starts: the settings its scripts/demo-settings.sh writes into an
// empty program folder let "Find devices" find the simulator's three devices, on a workstation
// whose host name the hosts file maps into loopback and that has an interface up (no resolver
// is installed: the platform answers the name from the interfaces).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/tests/SnmpWalkSupport.h"
#include "platform/display/TestDriver.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/net/IpHelper.h"
#include "platform/net/testing/FreePort.h"
#include "platform/net/testing/InterfaceUp.h"
#include "platform/net/testing/LoopbackOnly.h"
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

    // The simulator as run.sh starts it, on the UDP port of Lorvik.ini (its SNMP and HTTP ports
    // are free ones here; the polls go there).
    devsim::testing::DevsimProcess sim({}, {"--udp-port", udpPort});
    WritePrivateProfileStringA("DEF", "SNMPport", std::to_string(sim.snmpPort()).c_str(), settingsFile().c_str());
    const std::string trapPort = std::to_string(platform::testing::freeLoopbackPort(SOCK_DGRAM));
    WritePrivateProfileStringA("DEF", "SNMPtrapPort", trapPort.c_str(), settingsFile().c_str());
    testing::ClockFollowingRealTime running;

    open();
    const auto idle = [&] { return dialog.isLoaded() && dialog.TimerAntenaBlink.Tag().empty() && dialog.Enabled(); };
    ASSERT_TRUE(testing::pumpUntilReal(idle, 30s));
    for (auto& entry : gDevices) entry.Aut = false;  // whatever the opening's search found
    const RECT button = dialog.cmdPesquisar.pixelRect();
    platform::display::click(dialog.hWnd(), POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    ASSERT_TRUE(testing::pumpUntilReal([&] { return !idle(); }, 10s)) << "the search starts";
    ASSERT_TRUE(testing::pumpUntilReal(idle, 30s));

    for (const std::string& mac : kDemoDevices) {
        SCOPED_TRACE(mac);
        const auto index = static_cast<std::size_t>(VerificarSeJaExisteNaLista(mac));
        ASSERT_NE(index, 0u);
        EXPECT_TRUE(gDevices[index].Aut) << "found by the search";
        EXPECT_FALSE(gDevices[index].Remoto);
    }
    EXPECT_EQ(rows().size(), 3u);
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
