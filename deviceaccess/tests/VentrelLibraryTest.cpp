// The shared library as other programs meet it: SnmpTraps created by name and called late-bound,
// the four entry points of an in-process server with the registration they write, and the
// unloading that ends the trap receiver whatever its callers still hold.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <span>
#include <thread>

#include "deviceaccess/QvSnmp.h"
#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/SnmpTraps.h"
#include "deviceaccess/common/QvThreads.h"
#include "deviceaccess/tests/TrapTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/tests/ServerEntryPoints.h"
#include "platform/win/AdvanceAndPump.h"

namespace ventrel::testing {
namespace {

namespace dispid = snmptraps_dispid;
using platform::Variant;

std::string libraryPath() {
    return (platform::ClassRegistry::process().libraryFolder() / VENTREL_LIBRARY_FILE).string();
}

// The library opened by path; closed (and so unloaded, when nothing else holds it) at the end.
class OpenedLibrary {
public:
    OpenedLibrary() : handle_(::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~OpenedLibrary() { close(); }
    void close() {
        if (handle_ != nullptr) ::dlclose(handle_);
        handle_ = nullptr;
    }
    explicit operator bool() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }
    template <class Function>
    Function get(const char* name) const {
        return reinterpret_cast<Function>(::dlsym(handle_, name));
    }
    static bool loaded() {
        void* again = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (again != nullptr) ::dlclose(again);
        return again != nullptr;
    }

private:
    void* handle_;
};

class VentrelLibrary : public ::testing::Test {
protected:
    ~VentrelLibrary() override { platform::ClassRegistry::process().unregisterServer(clsidSnmpTraps); }
    platform::VirtualClock clock;
};

TEST_F(VentrelLibrary, AProgramCreatesSnmpTrapsByNameAndTakesItsTrapsAsEvents) {
    platform::ClassRegistry::process().registerServer(
        {.clsid = clsidSnmpTraps, .progId = progIdSnmpTraps, .description = "SnmpTraps Object", .file = VENTREL_LIBRARY_FILE});
    const auto traps = platform::CreateObject("Ventrel.SnmpTraps");
    EXPECT_EQ(platform::getProperty(*traps, dispid::IP).toString(), "0.0.0.0");
    EXPECT_EQ(platform::getProperty(*traps, dispid::Port).toLong(), 162);

    std::vector<std::pair<std::int32_t, std::int32_t>> statuses;
    std::vector<std::vector<Variant>> sensors;
    const auto sink = platform::makeObject<platform::EventSink>(ISnmpTrapsEvents::iid);
    sink->on(dispid::OnStatus, [&](std::span<Variant> a) { statuses.emplace_back(a[0].toLong(), a[1].toLong()); });
    sink->on(dispid::OnSensor, [&](std::span<Variant> a) { sensors.emplace_back(a.begin(), a.end()); });
    platform::EventConnection connection(traps.get(), ISnmpTrapsEvents::iid, platform::unknownOf(sink).get());
    ASSERT_EQ(connection.result(), S_OK);

    const int port = freeUdpPort();
    platform::letProperty(*traps, dispid::IP, std::string("127.0.0.1"));
    platform::letProperty(*traps, dispid::Port, std::int32_t{port});
    platform::callMethod(*traps, dispid::Start, {Variant()});
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], std::make_pair(std::int32_t{SNMPTRAPS_STATUS_STARTING}, std::int32_t{SNMPTRAPS_CODE_NONE}));
    // The library's own receiver says when it runs; the start poll then sees it at its next tick.
    OpenedLibrary library;
    const auto finished = library.get<int (*)()>("qvsnmp_trap_recv_create_finish");
    ASSERT_NE(finished, nullptr);
    ASSERT_TRUE(waitUntil([&] { return finished() == 0; }));
    platform::advanceAndPump(std::chrono::milliseconds(200));
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[1], std::make_pair(std::int32_t{SNMPTRAPS_STATUS_RUNNING}, std::int32_t{SNMPTRAPS_CODE_NONE}));
    EXPECT_EQ(platform::callMethod(*traps, dispid::GetStatus).toLong(), SNMPTRAPS_STATUS_RUNNING);

    ASSERT_EQ(snmptrap(port, kTarvos, 6, 1,
                       {kTarvos + ".3.1.2.2", "s", "Freezer", kTarvos + ".3.1.6.2", "i", "-185", kTarvos + ".3.1.9.2",
                        "i", "0"})
                  .exitCode,
              0);
    ASSERT_TRUE(pumpUntil([&] { return !sensors.empty(); }));
    EXPECT_EQ(sensors[0].at(0).toString(), "Freezer");
    EXPECT_DOUBLE_EQ(sensors[0].at(3).toDouble(), -18.5);
    EXPECT_EQ(sensors[0].at(6).toString(), "127.0.0.1");

    platform::callMethod(*traps, dispid::Stop);
    EXPECT_EQ(statuses.back(), std::make_pair(std::int32_t{SNMPTRAPS_STATUS_STOPPED}, std::int32_t{SNMPTRAPS_CODE_NONE}));
}

TEST_F(VentrelLibrary, ExportsTheEntryPointsOfAnInProcessServer) {
    OpenedLibrary library;
    ASSERT_TRUE(library) << ::dlerror();
    const platform::testing::ServerEntryPoints server(library.handle());
    ASSERT_TRUE(server.complete());
    for (const char* name : {"qvsnmp_error", "qvsnmp_error_print", "qvsnmp_set_mibs_dir", "qvsnmp_get_mibs_dir",
                             "qvsnmp_init", "qvsnmp_uninit", "qvsnmp_count_ref2zero", "qvsnmp_close",
                             "qvsnmp_trap_recv_create_finish", "qvsnmp_trap_recv_create", "qvsnmp_trap_recv_destroy",
                             "qvsnmp_clr_traps_callback", "qvsnmp_traps2callback"}) {
        EXPECT_NE(library.get<void*>(name), nullptr) << name;
    }
    EXPECT_EQ(library.get<void*>("_ZN7ventrel20joinStoppedReceiversEi"), nullptr) << "internals stay hidden";

    EXPECT_EQ(server.registerServer(), S_OK);
    const auto entry = platform::ClassRegistry::process().findServer("Ventrel.SnmpTraps");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->clsid, clsidSnmpTraps);
    EXPECT_EQ(entry->clsid.toString(), "{7BAF0114-A41F-48AC-A1D4-A997FE32F9FC}");
    EXPECT_EQ(entry->description, "SnmpTraps Object");
    EXPECT_EQ(entry->threadingModel, "Apartment");
    EXPECT_EQ(entry->file, libraryPath());
    EXPECT_EQ(entry->version, "1.0");
    EXPECT_EQ(entry->typeLib, "{7A30EBA0-3A78-457D-91AB-1597CA9024A0}");

    platform::testing::expectALiveObjectHoldsTheLibrary(server, clsidSnmpTraps);
    void* out = nullptr;
    EXPECT_NE(server.getClassObject("{00000000-0000-0000-0000-000000000001}"_guid, platform::IClassFactory::iid, &out), S_OK);

    EXPECT_EQ(server.unregisterServer(), S_OK);
    EXPECT_FALSE(platform::ClassRegistry::process().findServer("Ventrel.SnmpTraps").has_value());
}

std::atomic<int> sensorTraps{0};

TEST_F(VentrelLibrary, UnloadingEndsTheReceiverThatItsCallersStillHold) {
    if (OpenedLibrary::loaded()) GTEST_SKIP() << "an earlier test of this process holds the library";
    const int port = freeUdpPort();
    {
        OpenedLibrary library;
        ASSERT_TRUE(library) << ::dlerror();
        const auto init = library.get<int (*)()>("qvsnmp_init");
        const auto create = library.get<int (*)(const char*, int)>("qvsnmp_trap_recv_create");
        const auto finished = library.get<int (*)()>("qvsnmp_trap_recv_create_finish");
        ASSERT_TRUE(init && create && finished);
        EXPECT_EQ(init(), 0);
        EXPECT_EQ(init(), -1);
        EXPECT_EQ(init(), -1);
        ASSERT_EQ(create("127.0.0.1", port), 0);
        ASSERT_TRUE(waitUntil([&] { return finished() == 0; }));
        EXPECT_FALSE(udpPortIsFree(port));
        // A decoded trap leaves the receiver thread's own buffers behind, which its end frees.
        const auto install = library.get<int (*)(const qvsnmp_callbacks*)>("qvsnmp_traps2callback");
        ASSERT_NE(install, nullptr);
        qvsnmp_callbacks callbacks{};
        callbacks.sensor = [](qvsnmp_sensor*) { return ++sensorTraps, 0; };
        ASSERT_EQ(install(&callbacks), 0);
        ASSERT_EQ(snmptrap(port, kHalcyr, 6, 1, {kHalcyr + ".3.1.2.1", "s", "x"}).exitCode, 0);
        ASSERT_TRUE(waitUntil([] { return sensorTraps == 1; }));
    }
    ASSERT_FALSE(OpenedLibrary::loaded()) << "the library was unloaded";
    EXPECT_TRUE(udpPortIsFree(port)) << "its receiver closed the port before the code went";
}

// The threads of this process that the libraries' thread layer started, told by their name: a
// sanitizer's own threads (ThreadSanitizer starts one with the first thread) are not counted.
std::size_t threadCount() {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == QV_THREAD_NAME) ++count;
    }
    return count;
}

TEST_F(VentrelLibrary, UnloadingClosesTheXmlModulesItsCallersLeftOpen) {
    if (OpenedLibrary::loaded()) GTEST_SKIP() << "an earlier test of this process holds the library";
    const std::size_t threadsBefore = threadCount();
    {
        OpenedLibrary library;
        ASSERT_TRUE(library) << ::dlerror();
        // Called through their own types: a call through any other is undefined.
        const auto init = library.get<decltype(&qvxml_init)>("qvxml_init");
        const auto open = library.get<decltype(&qvxml_open)>("qvxml_open");
        const auto waitFinish = library.get<decltype(&qvxml_wait_finish)>("qvxml_wait_finish");
        ASSERT_TRUE(init && open && waitFinish);
        ASSERT_EQ(init(), 0);
        EXPECT_EQ(init(), -1);  // a second holder that never lets go
        for (int n = 0; n < 3; ++n) {
            const int id = open("127.0.0.2", 80, nullptr, nullptr);
            ASSERT_GT(id, 0);
            ASSERT_EQ(waitFinish(id, 0, 5), 0);  // its worker runs
        }
        EXPECT_EQ(threadCount(), threadsBefore + 4);  // the watcher and three workers
    }
    ASSERT_FALSE(OpenedLibrary::loaded()) << "the library was unloaded";
    EXPECT_EQ(threadCount(), threadsBefore) << "every thread of the engine ended before its code went";
}

TEST_F(VentrelLibrary, LoadingAndUnloadingWithoutUseDoesNothing) {
    if (OpenedLibrary::loaded()) GTEST_SKIP() << "an earlier test of this process holds the library";
    {
        OpenedLibrary library;
        ASSERT_TRUE(library) << ::dlerror();
    }
    EXPECT_FALSE(OpenedLibrary::loaded());
}

}  // namespace
}  // namespace ventrel::testing
