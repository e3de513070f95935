// The device log over HTTP: curl fetches the binary and text forms of the records the "log"
// command and the drift add, deletes what was fetched or everything, and needs the user when one
// is set; the HTTP fault switches apply to the log paths as to the documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/tests/TestTimeZone.h"
#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/tests/TestConfig.h"
#include "tools/devsim/tests/TestTools.h"

namespace devsim::testing {
namespace {

std::string hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char c : bytes) text += std::string{kDigits[c >> 4], kDigits[c & 15]};
    return text;
}

// The first test device at 1970-01-01 00:00:00: its valid sensor (21.5 within its limits), its
// door input (on, an alarm when on) and its two outputs (off, on); the invalid sensor is left out.
TEST(DeviceLog, RecordsAreServedAsBinaryRecordsAndCsvLines) {
    const platform::testing::InTimeZone zone("UTC0");  // devsim writes the text log in local time
    DevsimProcess sim(kTestConfig);
    EXPECT_EQ(sim.command("log 1 add time=0"), "ok records=3 served=0");
    const DevsimDevice& device = sim.device(1);
    EXPECT_EQ(hex(fetch(device.url("/spilog.bin"))),
              "0C"  "00" "00000000" "00" "01" "0100" "D700"                  // sensors: id 1, 215 tenths
              "0C"  "01" "00000000" "03" "01" "0200" "0100"                  // inputs: an alarm, row 2 on
              "10"  "00" "00000000" "04" "02" "9700" "0000" "9A00" "0100");  // outputs 151 off, 154 on
    EXPECT_EQ(fetch(device.url("/spilog.txt")),
              "1970/01/01;00:00:00;0;0;1;1;215;\r\n"
              "1970/01/01;00:00:00;1;3;1;2;1;\r\n"
              "1970/01/01;00:00:00;0;4;2;151;0;154;1;\r\n");
    EXPECT_EQ(sim.command("log 1"), "ok records=3 served=3");
    EXPECT_EQ(sim.command("log 2"), "ok records=0 served=0") << "each device keeps its own log";
}

TEST(DeviceLog, DeletesTakeWhatWasServedOrEverything) {
    DevsimProcess sim(kTestConfig);
    const DevsimDevice& device = sim.device(1);
    sim.command("log 1 add count=2 time=100");
    fetch(device.url("/spilog.bin"));
    sim.command("log 1 add time=200");
    EXPECT_EQ(fetch(device.url("/spilog.del")), "OK\r\n");
    EXPECT_EQ(sim.command("log 1"), "ok records=3 served=0") << "the round after the download stays";
    EXPECT_EQ(fetch(device.url("/spilog.del")), "OK\r\n");
    EXPECT_EQ(sim.command("log 1"), "ok records=3 served=0") << "nothing was served since";
    EXPECT_EQ(fetch(device.url("/spilog.delall")), "OK\r\n");
    EXPECT_EQ(sim.command("log 1"), "ok records=0 served=0");
    EXPECT_EQ(fetch(device.url("/spilog.txt")), "");
}

TEST(DeviceLog, TheDriftLogsEveryStep) {
    DevsimProcess sim(kTestConfig);
    sim.command("step 2");
    EXPECT_EQ(sim.command("log 1"), "ok records=6 served=0");
    EXPECT_EQ(sim.command("log 3"), "ok records=2 served=0") << "a device without inputs or outputs logs its sensors";
    EXPECT_EQ(sim.command("log 1 clear"), "ok records=0 served=0");
}

TEST(DeviceLog, TheLogNeedsTheUserAndTheFaultsApply) {
    TempFolder folder;
    DevsimProcess sim(kTestConfig, {"--user", "admin", "--password-file", folder.write("password", "s3cret\n")});
    const DevsimDevice& device = sim.device(1);
    sim.command("log 1 add time=0");
    for (const char* path : {"/spilog.bin", "/spilog.txt", "/spilog.del", "/spilog.delall"}) {
        EXPECT_EQ(statusOf(device.url(path)), "401") << path;
        EXPECT_EQ(statusOf(device.url(path), {"--user", "admin:wrong"}), "401") << path;
    }
    EXPECT_EQ(statusOf(device.url("/spilog.bin"), {"--user", "admin:s3cret"}), "200");
    sim.command("fault 1 http-status code=503 path=/spilog.bin");
    EXPECT_EQ(statusOf(device.url("/spilog.bin"), {"--user", "admin:s3cret"}), "503");
    EXPECT_EQ(statusOf(device.url("/spilog.txt"), {"--user", "admin:s3cret"}), "200");
    EXPECT_EQ(statusOf(device.url("/spilog.other"), {"--user", "admin:s3cret"}), "404");
}

TEST(DeviceLog, TheLogCommandChecksItsWords) {
    DevsimProcess sim(kTestConfig);
    EXPECT_THROW(sim.command("log 9"), std::runtime_error);
    EXPECT_THROW(sim.command("log 1 add count=0"), std::runtime_error);
    EXPECT_THROW(sim.command("log 1 add colour=red"), std::runtime_error);
    EXPECT_THROW(sim.command("log 1 remove"), std::runtime_error);
    EXPECT_EQ(sim.command("log 1 add count=3 time=2147483646"), "ok records=9 served=0") << "times stop at the last second";
}

}  // namespace
}  // namespace devsim::testing
