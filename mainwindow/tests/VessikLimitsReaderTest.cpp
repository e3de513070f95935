// The reader of Vessik limits against devsim's devices: the limits of the device asked for are
// stored; a document of another device (another MAC, another family), a device that left the
// list meanwhile and an address where nothing answers store nothing; a host name whose name
// server never answers fails the read instead of holding it; a read the device never answers
// ends when the reader goes, without waiting for its time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "core/DeviceModel.h"
#include "core/tests/CoreTestSupport.h"
#include "core/tests/SnmpWalkSupport.h"
#include "mainwindow/ProgramComponents.h"
#include "mainwindow/VessikLimitsReader.h"
#include "platform/base/Clock.h"
#include "platform/net/HostLookup.h"
#include "platform/net/HostNameCache.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/net/WinsockErrors.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntilReal;

class VessikLimitsReaderTest : public testing::ProgramFolderTest {
protected:
    platform::testing::LoopbackOnly loopbackOnly;

    VessikLimitsReaderTest() { registerProgramComponents(); }
    void SetUp() override {
        ProgramFolderTest::SetUp();
        gDevices.clear();
        gMaxMinVessik.clear();
    }
    void TearDown() override {
        ProgramFolderTest::TearDown();
    }

    // A device in the list, and a request for its limits at `ip` (the device's own address unless
    // given); true once the read has ended.
    bool read(const std::string& mac, const std::string& ip, std::uint16_t port) {
        const std::uint64_t before = reader->leiturasTerminadas();
        reader->pedir(mac, ip, port);
        return pumpUntilReal([&] { return reader->leiturasTerminadas() > before; });
    }
    static void addDevice(const std::string& mac, const std::string& ip, std::int16_t model) {
        AdicionarNovoDispositivo(ip, mac, 80, "", "", model, "Device", "1.0", false, true, 0, 0, false, false);
    }

    // Time does not move: no time-out ends a read here.
    platform::VirtualClock clock;
    devsim::testing::DevsimProcess sim;
    std::unique_ptr<LeitorDeLimitesVessik> reader = std::make_unique<LeitorDeLimitesVessik>();
};

TEST_F(VessikLimitsReaderTest, StoresTheLimitsOfTheDeviceAskedFor) {
    const auto& vessik = sim.device(3);
    addDevice(vessik.mac, vessik.address, 33);
    ASSERT_TRUE(read(vessik.mac, vessik.address, vessik.httpPort));
    ASSERT_EQ(gMaxMinVessik.upperBound(), 3u);
    const struct {
        const char* id;
        double max;
        double min;
    } expected[] = {{"1", 35, 10}, {"2", 90, 30}, {"3", 30, 5}};
    for (const auto& e : expected) {
        EXPECT_DOUBLE_EQ(BuscarMaxMinSensorVessik(vessik.mac, e.id, true), e.max) << e.id;
        EXPECT_DOUBLE_EQ(BuscarMaxMinSensorVessik(vessik.mac, e.id, false), e.min) << e.id;
    }
    // A second read replaces them, it adds none.
    ASSERT_TRUE(read(vessik.mac, "http://" + vessik.address, vessik.httpPort));
    EXPECT_EQ(gMaxMinVessik.upperBound(), 3u);
}

TEST_F(VessikLimitsReaderTest, OtherDocumentsStoreNothing) {
    const auto& vessik = sim.device(3);
    const auto& halcyr = sim.device(1);
    const struct {
        const char* name;
        std::string mac;
        std::string address;
        std::uint16_t port;
        std::function<void()> meanwhile;
    } cases[] = {
        {"another device now answers at the address", "02:4F:53:00:00:99", vessik.address, vessik.httpPort, {}},
        {"a device of another family", halcyr.mac, halcyr.address, halcyr.httpPort, {}},
        {"nothing answers", "02:4F:53:00:00:98", "127.0.0.77", vessik.httpPort, {}},
        {"the device left the list", vessik.mac, vessik.address, vessik.httpPort,
         [] { gDevices[1].MAC.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDevices.clear();
        gMaxMinVessik.clear();
        addDevice(c.mac, c.address, 33);
        const std::uint64_t before = reader->leiturasTerminadas();
        reader->pedir(c.mac, c.address, c.port);
        if (c.meanwhile) c.meanwhile();
        ASSERT_TRUE(pumpUntilReal([&] { return reader->leiturasTerminadas() > before; }));
        EXPECT_TRUE(gMaxMinVessik.holdsNothing());
    }
}

// The worker asks the name cache, which waits a moment for a name server and then lets the read
// fail: the next request (search or start) tries again.
TEST_F(VessikLimitsReaderTest, ANameThatNeverResolvesFailsTheRead) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    {
        const platform::net::ScopedHostResolver silent([released](const std::string&) {
            released.wait();
            return platform::net::HostLookup{WSAHOST_NOT_FOUND, {}, {}};
        });
        const auto& vessik = sim.device(3);
        addDevice(vessik.mac, "greenhouse.example", 33);
        EXPECT_TRUE(read(vessik.mac, "greenhouse.example", vessik.httpPort));
        EXPECT_TRUE(gMaxMinVessik.holdsNothing());
        release.set_value();
        EXPECT_TRUE(platform::net::waitForHostLookUps());
    }
}

// A device that holds the connection open and never answers: the window's closing takes the
// reader down at once; the read's 3 s time-out never ran, since time stands still here.
TEST_F(VessikLimitsReaderTest, GoingAwayEndsAReadUnderWay) {
    const auto& vessik = sim.device(3);
    sim.command("fault 3 http-silent");
    addDevice(vessik.mac, vessik.address, 33);
    reader->pedir(vessik.mac, vessik.address, vessik.httpPort);
    testing::pumpAWhile(300ms);
    EXPECT_EQ(reader->leiturasTerminadas(), 0u) << "still waiting for the device";
    reader.reset();
    EXPECT_TRUE(gMaxMinVessik.holdsNothing());
}

}  // namespace
}  // namespace lantrix
