// Traps sent by net-snmp's snmptrap and by devsim reach the SNMP control on loopback and are
// applied to the device model: sensor values and input states, the graph feed, the refill of
// the device's control and the redraw, and the traps that change nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "RecordedServices.h"
#include "SnmpWalkSupport.h"
#include "core/DeviceModel.h"
#include "core/MainWindowServices.h"
#include "core/TrafficCounters.h"
#include "core/Traps.h"
#include "platform/controls/SnmpC.h"
#include "platform/runtime/Conversions.h"
#include "platform/net/HostLookup.h"
#include "platform/net/HostNameCache.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/net/WinsockErrors.h"
#include "platform/win/AdvanceAndPump.h"
#include "tools/devsim/testing/ChildProcess.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntilReal;

constexpr const char* kHalcyrMac = "02:4F:53:00:00:02";
constexpr const char* kTarvosMac = "02:4F:53:00:00:03";
// The control indexes differ from the list positions 1 and 2 of the two devices, so a mix-up of
// the two numbers shows in the recorded displays.
constexpr std::int16_t kHalcyrControl = 4;
constexpr std::int16_t kTarvosControl = 5;

const std::string kHalcyr = ".1.3.6.1.4.1.21796.3.3.";
const std::string kTarvos = ".1.3.6.1.4.1.21796.3.4.";

// Sends real trap packets to an SNMP control listening on loopback and hands them to
// SnmpC_ReceivedSNMPTrap as the control raises them. The outcome is read from gDevices, a global
// list refilled by SetUp, and from the recorded calls to the main window services. A trap is not
// handled until the test runs the message loop.
class TrapTest : public ::testing::Test {
protected:
    platform::testing::LoopbackOnly loopbackOnly;

    void SetUp() override {
        control = std::make_unique<platform::SnmpC>();
        // Port 0 leaves the choice to the system, so that runs side by side do not collide;
        // senders ask ListeningTrapPort for the result. Port and handler are set before the
        // control is made active.
        control->setTrapPort(0);
        control->onReceivedSNMPTrap = [this](platform::tTrapSNMP& trap) {
            ++trapsArrived;
            SnmpC_ReceivedSNMPTrap(trap);
        };
        control->setActive(true);

        recorded = std::make_unique<testing::RecordedServices>(
            [](const std::string& mac) -> std::int16_t {
                // The look-up gives the index of the control that shows a device; 0 means that
                // none does.
                if (mac == kHalcyrMac) return kHalcyrControl;
                if (mac == kTarvosMac) return kTarvosControl;
                return 0;
            },
            control.get());

        gDevices.clear();
        // The order fixes the positions: Halcyr becomes gDevices[1] and Tarvos gDevices[2], which
        // the tests index directly.
        addDevice("127.0.0.2", kHalcyrMac, 10);
        addDevice("127.0.0.3", kTarvosMac, 2);
        gdblBytesTraps = 0;
    }

    void TearDown() override {
        // Goes first because it was given the control's bare pointer.
        recorded.reset();
        control.reset();
        gDevices.clear();
    }

    // A device with sensors 1..3 at 20.0 and inputs with IDs 1 and 2, both off.
    static void addDevice(const std::string& ip, const std::string& mac, std::int16_t model) {
        AdicionarNovoDispositivo(ip, mac, 80, "", "", model, "Dev " + mac, "1.0", true, true, 0, 0, true, true);
        tDispositivo& device = gDevices[gDevices.upperBound()];
        for (int n = 1; n <= 3; ++n) {
            tSensor& sensor = device.Sensores.grow();
            sensor.ID = std::to_string(n);
            sensor.Nome = "T" + std::to_string(n);
            // The list holds the plain value, whereas a trap carries tenths: 20 here equals 200 in
            // a trap.
            sensor.Valor = 20;
        }
        for (int n = 1; n <= 2; ++n) {
            tEntradaSaida& input = device.Entradas.grow();
            input.ID = std::to_string(n);
            input.Nome = "In" + std::to_string(n);
        }
    }

    // Sends one SNMPv1 trap from `sender` with these objects (identifier, type, value, ...),
    // waits until the control has raised it and lets the loop run what the trap left to it.
    void sendTrap(const std::string& sender, const std::vector<std::string>& objects) {
        sendTrapUnseen(sender, objects);
        // Reading the count after the send is still in time: the trap waits in the socket and is
        // counted only once the loop runs below.
        const int before = trapsArrived;
        ASSERT_TRUE(pumpUntilReal([&] { return trapsArrived > before; }));
        platform::pumpUntilPainted();
    }

    // Sends the trap without pumping: it waits in the control's socket.
    void sendTrapUnseen(const std::string& sender, const std::vector<std::string>& objects) {
        // The sender is given twice, as the packet's source address and as the agent address
        // within the trap. Generic type 6 marks an enterprise trap, and the empty last argument
        // leaves the uptime to snmptrap. The paths that do not exist, here and in the environment,
        // keep MIB files and settings of the machine from changing the outcome.
        std::vector<std::string> command{"snmptrap", "-On", "-M", "/nonexistent", "-m", "",
                                         "--clientaddr=" + sender, "-v1", "-c", "public",
                                         "127.0.0.1:" + std::to_string(control->ListeningTrapPort()),
                                         ".1.3.6.1.4.1.21796.3.3", sender, "6", "1", ""};
        // The objects must come in threes of identifier, type letter and value, as snmptrap takes
        // them from its command line.
        command.insert(command.end(), objects.begin(), objects.end());
        const auto result = devsim::testing::runProgram(command, {}, 10s,
                                                        {"SNMP_PERSISTENT_DIR=/nonexistent", "SNMPCONFPATH=/nonexistent"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    std::vector<double> sensors(std::size_t device) const {
        std::vector<double> values;
        for (const tSensor& s : gDevices[device].Sensores) values.push_back(s.Valor);
        return values;
    }
    std::vector<std::int32_t> inputs(std::size_t device) const {
        std::vector<std::int32_t> values;
        for (const tEntradaSaida& e : gDevices[device].Entradas) values.push_back(e.Valor);
        return values;
    }

    platform::VirtualClock clock;
    std::unique_ptr<platform::SnmpC> control;
    int trapsArrived = 0;
    std::unique_ptr<testing::RecordedServices> recorded;
};

struct TrapCase {
    const char* name;
    const char* sender;
    std::vector<std::string> objects;
    // The lists hold the complete expected state, not the change, so a value written to the wrong
    // row or device fails the case as well.
    std::vector<double> halcyrSensors;
    std::vector<std::int32_t> halcyrInputs;
    std::vector<double> tarvosSensors;
    std::vector<std::string> feeds;
    std::vector<std::string> displays;
    int redraws;

    // Lets the test output name the case; otherwise googletest would print the bytes of the
    // struct.
    friend void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.name; }
};

class TrapCases : public TrapTest, public ::testing::WithParamInterface<TrapCase> {};

TEST_P(TrapCases, AppliedAsTheTrapSays) {
    const TrapCase& c = GetParam();
    ASSERT_TRUE(control->TrapsListening());
    sendTrap(c.sender, c.objects);

    EXPECT_EQ(sensors(1), c.halcyrSensors);
    EXPECT_EQ(inputs(1), c.halcyrInputs);
    EXPECT_EQ(sensors(2), c.tarvosSensors);
    EXPECT_EQ(recorded->feeds, c.feeds);
    EXPECT_EQ(recorded->displays, c.displays);
    EXPECT_EQ(recorded->redraws, c.redraws);
    EXPECT_GT(gdblBytesTraps, 0) << "every trap's bytes are counted";
}

const std::vector<double> kUnchanged{20, 20, 20};
const std::vector<std::int32_t> kInputsOff{0, 0};
const std::string kHalcyrDisplay = "Halcyr 4 1 " + std::string(kHalcyrMac);

// A value of 235 is stored and fed to the graph as 23.5, one that is no number as -999.9. With 100
// for sensor 1 and 300 for sensor 2 in one trap, sensor 1 stays at 20 and sensor 2 becomes 30. Row
// 9 is a legal row that the list of three lacks, so no feed or display follows but the redraw
// still does. Rows 0 and 40000 cause no redraw either, and the same goes for a missing or unknown
// MAC, a Vessik trap and a foreign sender.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrapCases,
    ::testing::Values(
        TrapCase{"SensorValueInTenths", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.3", "i", "235"},
                 {20, 20, 23.5}, kInputsOff, kUnchanged,
                 {std::string(kHalcyrMac) + " 3 kind 0 23.5"}, {kHalcyrDisplay}, 1},
        TrapCase{"NegativeSensorValue", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.1", "i", "-45"},
                 {-4.5, 20, 20}, kInputsOff, kUnchanged,
                 {std::string(kHalcyrMac) + " 1 kind 0 -4.5"}, {kHalcyrDisplay}, 1},
        TrapCase{"SensorValueThatIsNoNumber", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.3", "s", "n/a"},
                 {20, 20, -999.9}, kInputsOff, kUnchanged,
                 {std::string(kHalcyrMac) + " 3 kind 0 -999.9"}, {kHalcyrDisplay}, 1},
        TrapCase{"InputSwitchedOn", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "1.1.2.2", "i", "1"},
                 kUnchanged, {0, 1}, kUnchanged,
                 {std::string(kHalcyrMac) + " 2 kind 1 1"}, {kHalcyrDisplay}, 1},
        TrapCase{"InputStateOtherThanOneIsOff", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "1.1.2.1", "s", "on"},
                 kUnchanged, kInputsOff, kUnchanged,
                 {std::string(kHalcyrMac) + " 1 kind 1 0"}, {kHalcyrDisplay}, 1},
        TrapCase{"OnlyTheLastSensorObjectCounts", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.1", "i", "100", kHalcyr + "3.1.6.2", "i", "300"},
                 {20, 30, 20}, kInputsOff, kUnchanged,
                 {std::string(kHalcyrMac) + " 2 kind 0 30"}, {kHalcyrDisplay}, 1},
        TrapCase{"TarvosMacWithAValueOfTheOtherSubtree", "127.0.0.3",
                 {kTarvos + "70.1.0", "s", kTarvosMac, kHalcyr + "3.1.6.2", "i", "-10"},
                 kUnchanged, kInputsOff, {20, -1, 20},
                 {std::string(kTarvosMac) + " 2 kind 0 -1"}, {"Tarvos 5 2 " + std::string(kTarvosMac)}, 1},
        TrapCase{"SensorBeyondTheList", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.9", "i", "235"},
                 kUnchanged, kInputsOff, kUnchanged, {}, {}, 1},
        TrapCase{"NoMacObject", "127.0.0.2", {kHalcyr + "3.1.6.3", "i", "235"},
                 kUnchanged, kInputsOff, kUnchanged, {}, {}, 0},
        TrapCase{"UnknownMac", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", "02:4F:53:00:00:99", kHalcyr + "3.1.6.3", "i", "235"},
                 kUnchanged, kInputsOff, kUnchanged, {}, {}, 0},
        TrapCase{"VessikTrap", "127.0.0.2",
                 {".1.3.6.1.4.1.21796.4.1.70.1.0", "s", kHalcyrMac, ".1.3.6.1.4.1.21796.4.1.3.1.4.1", "i", "235"},
                 kUnchanged, kInputsOff, kUnchanged, {}, {}, 0},
        TrapCase{"RowZero", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.0", "i", "235"},
                 kUnchanged, kInputsOff, kUnchanged, {}, {}, 0},
        TrapCase{"RowBeyond16Bits", "127.0.0.2",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.40000", "i", "235"},
                 kUnchanged, kInputsOff, kUnchanged, {}, {}, 0},
        TrapCase{"AnotherSenderThanTheDevice", "127.0.0.9",
                 {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.3", "i", "235"},
                 kUnchanged, kInputsOff, kUnchanged, {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrapTest, InputWhoseIdIsNoNumberEndsTheWalkButTheGraphsAreRedrawn) {
    // Entradas counts from 1, so the letter is met before the input with ID 2 that the trap names.
    // The walk needs IDs that are numbers and stops at it, which leaves input 2 off.
    gDevices[1].Entradas[1].ID = "A";
    sendTrap("127.0.0.2", {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "1.1.2.2", "i", "1"});
    EXPECT_EQ(inputs(1), kInputsOff);
    EXPECT_TRUE(recorded->feeds.empty());
    EXPECT_TRUE(recorded->displays.empty());
    EXPECT_EQ(recorded->redraws, 1);
}

// Traps that arrive together are all applied, each with its graph feed and its control's
// refill, before the graphs are redrawn once: a burst costs one drawing, not one per trap.
TEST_F(TrapTest, ABurstIsAppliedWholeAndRedrawnOnce) {
    // Sent without running the loop, so the four traps pile up in the control's socket and are
    // then taken together.
    sendTrapUnseen("127.0.0.2", {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.1", "i", "210"});
    sendTrapUnseen("127.0.0.2", {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.2", "i", "220"});
    sendTrapUnseen("127.0.0.3", {kTarvos + "70.1.0", "s", kTarvosMac, kTarvos + "3.1.6.3", "i", "230"});
    sendTrapUnseen("127.0.0.2", {kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "1.1.2.2", "i", "1"});
    EXPECT_EQ(recorded->redraws, 0) << "nothing is drawn before the loop runs";
    // Waits on the count alone and so ends before the deferred redraw has run, which the checks
    // below rely on.
    ASSERT_TRUE(pumpUntilReal([&] { return trapsArrived == 4; }));
    EXPECT_EQ(recorded->feeds.size(), 4u) << "every trap's data is applied as it is taken";
    EXPECT_EQ(recorded->displays.size(), 4u);
    EXPECT_EQ(recorded->redraws, 0) << "the graphs wait until every waiting trap is applied";
    // Now the deferred redraw runs; four traps have called for it and it happens once.
    platform::pumpUntilIdle();
    EXPECT_EQ(sensors(1), (std::vector<double>{21, 22, 20}));
    EXPECT_EQ(inputs(1), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(sensors(2), (std::vector<double>{20, 20, 23}));
    EXPECT_EQ(recorded->redraws, 1);
}

TEST_F(TrapTest, DeviceKnownByHostNameIsResolvedForTheSenderCheck) {
    gDevices[1].IP = "localhost";
    gDevices[1].MAC = "02:4F:53:00:00:42";
    // The look-up runs on a thread of its own; a loaded machine may take longer than the trap
    // waits for it.
    platform::net::cachedHostAddress("localhost");
    ASSERT_TRUE(platform::net::waitForHostLookUps());
    sendTrap("127.0.0.1", {kHalcyr + "70.1.0", "s", "02:4F:53:00:00:42", kHalcyr + "3.1.6.1", "i", "215"});
    EXPECT_EQ(sensors(1), (std::vector<double>{21.5, 20, 20}));
}

// A name that failed to resolve is tried again after a while: the device's traps apply again
// once its name server answers.
TEST_F(TrapTest, ADeviceWhoseNameFailedOnceHasItsTrapsAppliedLater) {
    // Atomic because the resolver runs on the look-up's own thread while the test changes the
    // flag.
    std::atomic<bool> nameServerUp{false};
    const platform::net::ScopedHostResolver names([&](const std::string& name) {
        platform::net::HostLookup found;
        if (name == "sala.example" && nameServerUp) found.addresses.push_back(htonl(0x7F000002));  // 127.0.0.2
        else found.error = WSAHOST_NOT_FOUND;
        return found;
    });
    gDevices[1].IP = "sala.example";
    const std::vector<std::string> trap{kHalcyr + "70.1.0", "s", kHalcyrMac, kHalcyr + "3.1.6.1", "i", "215"};
    platform::net::cachedHostAddress("sala.example");
    ASSERT_TRUE(platform::net::waitForHostLookUps());
    // The sender is the device's true address, yet the trap is dropped, since an unresolved name
    // cannot be matched with it.
    sendTrap("127.0.0.2", trap);
    EXPECT_EQ(sensors(1), (std::vector<double>{20, 20, 20})) << "the name did not resolve";

    // The server would answer from here on, but the stored failure is still used, so the next trap
    // is dropped too.
    nameServerUp = true;
    sendTrap("127.0.0.2", trap);
    EXPECT_EQ(sensors(1), (std::vector<double>{20, 20, 20})) << "the failure is kept for a while";

    // Moves the virtual clock on by the waiting time instead of sleeping; after that the name may
    // be looked up again.
    platform::VirtualClock::advance(platform::net::kRetryHostFailure);
    platform::net::cachedHostAddress("sala.example");  // as the next trap would; waited for here
    ASSERT_TRUE(platform::net::waitForHostLookUps());
    sendTrap("127.0.0.2", trap);
    EXPECT_EQ(sensors(1), (std::vector<double>{21.5, 20, 20}));
}

// devsim sends a device's own trap from the device's address.
TEST_F(TrapTest, TrapOfTheSimulatedDeviceUpdatesItsSensorAndInput) {
    devsim::testing::DevsimProcess sim;
    const auto& device = sim.device(1);
    // The model's device 1 was set up as a Halcyr, so the simulator's first device has to be one
    // too.
    ASSERT_EQ(device.family, "Halcyr");
    // Takes over the address and MAC address of the simulated device, by which the trap is checked
    // and assigned. The sensors and inputs from SetUp stay, so sensor 1 and input 2 exist.
    gDevices[1].IP = device.address;
    gDevices[1].MAC = device.mac;
    const std::string to = " to=127.0.0.1:" + std::to_string(control->ListeningTrapPort());

    sim.command("trap 1 sensor 1 value=31.5" + to);
    ASSERT_TRUE(pumpUntilReal([&] { return trapsArrived == 1; }));
    // Lets the redraw of the first trap run before the second is sent; without it both could share
    // one drawing and the count of 2 would fail.
    platform::pumpUntilPainted();
    sim.command("trap 1 input 2 state=on" + to);
    ASSERT_TRUE(pumpUntilReal([&] { return trapsArrived == 2; }));
    platform::pumpUntilPainted();

    EXPECT_EQ(sensors(1), (std::vector<double>{31.5, 20, 20}));
    EXPECT_EQ(inputs(1), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(recorded->redraws, 2);
}

}  // namespace
}  // namespace lantrix
