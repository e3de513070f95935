// Traps sent on request reach net-snmp's snmptrapd, run by the test on a reserved loopback port
// with its own configuration, with the device's MAC object and the row's value object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/net/testing/LoopbackPorts.h"
#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/testing/PrivateMounts.h"
#include "tools/devsim/tests/TestConfig.h"
#include "tools/devsim/tests/TestTools.h"

namespace devsim::testing {
namespace {

// snmptrapd in the foreground, printing every trap on its standard output.
class TrapReceiver {
public:
    // Returns only after the daemon has printed its start banner, and throws if that takes over 10
    // s, so no test sends a trap to a daemon that is not up. The folder must outlive the receiver:
    // the tests declare it first, so it is destroyed last.
    explicit TrapReceiver(const TempFolder& folder) {
        // Without this line snmptrapd drops traps from communities it has no access rule for.
        const std::string config = folder.write("snmptrapd.conf", "disableAuthorization yes\n");
        // snmptrapd asks for the name of every sender (tcp-wrappers): from /etc/hosts only.
        const std::string names = folder.write("nsswitch.conf", "hosts: files\n");
        // -C with -c reads this configuration alone, -Lo logs to standard output, where readUntil
        // looks, and -n, -On and the empty -m keep addresses and object identifiers numeric, as
        // the tests search for them.
        daemon_ = std::make_unique<ChildProcess>(
            hostsFromFilesOnly({"snmptrapd", "-f", "-Lo", "-C", "-c", config, "-n", "-On", "-m", "",
                                "udp:127.0.0.1:" + std::to_string(port_.port())},
                               names),
            snmpEnvironment(folder));
        if (!daemon_->readUntil("NET-SNMP version", std::chrono::seconds(10)))
            throw std::runtime_error("snmptrapd did not start");
    }

    std::string destination() const { return "127.0.0.1:" + std::to_string(port_.port()); }

    // The trap's lines, up to the one that holds the text.
    std::string waitFor(const std::string& text) {
        // Lines after the matching one are not in the result, so callers can check only what is
        // printed on or before it.
        const auto lines = daemon_->readUntil(text, std::chrono::seconds(10));
        // An empty result means the text did not come within 10 s, which is why callers check for
        // it first.
        if (!lines) return {};
        std::string all;
        for (const std::string& line : *lines) all += line + "\n";
        return all;
    }

private:
    // Declared before daemon_, so the port exists when the constructor builds the command line and
    // is released only after the daemon object is gone.
    const ::platform::testing::ReservedPort port_{SOCK_DGRAM};
    std::unique_ptr<ChildProcess> daemon_;
};

// The value 23.5 must arrive as the integer 235. The configured 21.5 would give 215, so the number
// can only come from the command.
TEST(Trap, HalcyrSensorTrapCarriesMacAndValueInTenths) {
    TempFolder folder;
    TrapReceiver receiver(folder);
    DevsimProcess sim(kTestConfig);
    EXPECT_EQ(sim.command("trap 1 sensor 1 value=23.5 to=" + receiver.destination()),
              "ok trap sent to " + receiver.destination());
    const std::string trap = receiver.waitFor(".1.3.6.1.4.1.21796.3.3.3.1.6.1 = INTEGER: 235");
    ASSERT_FALSE(trap.empty());
    EXPECT_NE(trap.find("127.0.0.2"), std::string::npos) << trap;  // sent from the device's address
    EXPECT_NE(trap.find("TRAP, SNMP v1, community public"), std::string::npos) << trap;
    // The number in brackets is the trap's specific code: 1 for this sensor, 2 for the input in
    // the Tarvos test.
    EXPECT_NE(trap.find(".1.3.6.1.4.1.21796.3.3 Enterprise Specific Trap (1)"), std::string::npos) << trap;
    // The configuration has this MAC in lower case; the object carries it in upper case.
    EXPECT_NE(trap.find(".1.3.6.1.4.1.21796.3.3.70.1.0 = STRING: \"02:4F:53:0A:00:02\""), std::string::npos) << trap;
    EXPECT_NE(trap.find(".1.3.6.1.2.1.1.5.0 = STRING: \"Lab Halcyr\""), std::string::npos) << trap;
    EXPECT_NE(trap.find(".1.3.6.1.4.1.21796.3.3.3.1.2.1 = STRING: \"Temperature\""), std::string::npos) << trap;
    // The MAC object comes before the row's objects.
    EXPECT_LT(trap.find(".70.1.0 = "), trap.find(".3.1.2.1 = "));
}

TEST(Trap, TarvosInputTrapCarriesMacAndState) {
    TempFolder folder;
    TrapReceiver receiver(folder);
    DevsimProcess sim(kTestConfig);
    // The compressor input is configured as off, so a 1 in the trap shows the state this command
    // set.
    sim.command("trap 2 input 1 state=on to=" + receiver.destination());
    const std::string trap = receiver.waitFor(".1.3.6.1.4.1.21796.3.4.1.1.2.1 = INTEGER: 1");
    ASSERT_FALSE(trap.empty());
    EXPECT_NE(trap.find(".1.3.6.1.4.1.21796.3.4 Enterprise Specific Trap (2)"), std::string::npos) << trap;
    EXPECT_NE(trap.find(".1.3.6.1.4.1.21796.3.4.70.1.0 = STRING: \"02:4F:53:0A:00:03\""), std::string::npos) << trap;
    EXPECT_NE(trap.find(".1.3.6.1.4.1.21796.3.4.1.1.3.1 = STRING: \"Compressor\""), std::string::npos) << trap;
    // The row really changed: the agent reports the new state too.
    const ProgramResult get = snmp(folder, "snmpget", "1", sim.device(2).snmpTarget(), {".1.3.6.1.4.1.21796.3.4.1.1.2.1"});
    // Comparing the whole list also makes sure that exactly one object came back.
    EXPECT_EQ(objectLines(get.out), std::vector<std::string>{".1.3.6.1.4.1.21796.3.4.1.1.2.1 = INTEGER: 1"});
}

TEST(Trap, VessikTrapHasNoMacObject) {
    TempFolder folder;
    TrapReceiver receiver(folder);
    DevsimProcess sim(kTestConfig);
    sim.command("trap 3 sensor 2 value=51.2 to=" + receiver.destination());
    // Here the value travels as the text 51.2, not as an integer in tenths.
    const std::string trap = receiver.waitFor(".1.3.6.1.4.1.21796.4.1.3.1.4.2 = STRING: \"51.2\"");
    ASSERT_FALSE(trap.empty());
    // The absence counts only because the text was just shown not to be empty.
    EXPECT_EQ(trap.find(".70.1.0"), std::string::npos) << trap;
}

TEST(Trap, ConfiguredDestinationIsTheDefault) {
    TempFolder folder;
    TrapReceiver receiver(folder);
    // The receiver has to exist before the simulator, whose start option needs its port.
    DevsimProcess sim(kTestConfig, {"--trap-destination", receiver.destination()});
    sim.command("trap 1 input 2 state=off");
    EXPECT_FALSE(receiver.waitFor(".1.3.6.1.4.1.21796.3.3.1.1.2.2 = INTEGER: 0").empty());
}

TEST(Trap, RefusedTrapCommands) {
    // Started without --trap-destination, so the first case has nowhere to send its trap.
    DevsimProcess sim(kTestConfig);
    struct Case {
        const char* name;
        const char* command;
        const char* answer;  // the beginning of the answer
    };
    const Case cases[] = {
        {"no destination", "trap 1 sensor 1", "error no trap destination"},
        {"not loopback", "trap 1 sensor 1 to=192.168.1.10:162", "error '192.168.1.10' is not a loopback address"},
        {"no such row", "trap 1 sensor 2 to=127.0.0.1:9", "error no sensor row 2"},
        {"outputs send no traps", "trap 1 output 1 to=127.0.0.1:9", "error traps are sent for a sensor or an input"},
        {"Vessik has no inputs", "trap 3 input 1 to=127.0.0.1:9", "error no input row 1"},
        {"no such device", "trap 9 sensor 1 to=127.0.0.1:9", "error no device \"9\""},
    };
    for (const Case& c : cases) {
        // rfind from position 0 matches only at the very start, so this is a prefix test. The
        // message is built only on failure, and then sends the command a second time.
        EXPECT_EQ(sim.tryCommand(c.command).rfind(c.answer, 0), 0u) << c.name << ": " << sim.tryCommand(c.command);
    }
}

}  // namespace
}  // namespace devsim::testing
