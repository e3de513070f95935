// The shared library as other programs meet it: SnmpTraps, IoXml and HalLog created by name and
// called late-bound, the four entry points of an in-process server with the registration they write,
// and the unloading that ends the trap receiver, the XML modules and the device-log downloads
// whatever its callers still hold.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <span>
#include <thread>

#include "deviceaccess/HalLogInterface.h"
#include "deviceaccess/IoXmlInterface.h"
#include "deviceaccess/QvPld.h"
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
#include "platform/thread/Thread.h"
#include "platform/win/AdvanceAndPump.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace ventrel::testing {
namespace {

namespace dispid = snmptraps_dispid;
using platform::Variant;

// The path joins the process registry's library folder with the file name the build supplies.
// ExportsTheEntryPointsOfAnInProcessServer expects the server's own registration to write exactly
// this string as the file of its class.
std::string libraryPath() {
    return (platform::ClassRegistry::process().libraryFolder() / VENTREL_LIBRARY_FILE).string();
}

// The library opened by path; closed (and so unloaded, when nothing else holds it) at the end.
class OpenedLibrary {
public:
    // RTLD_NOW resolves the symbols during the load, so an unresolved one fails here and not at
    // some later call. RTLD_LOCAL keeps the library's names out of the global lookup, which leaves
    // dlsym on this handle as the way the tests reach them. A failed load leaves the handle null,
    // and the tests then print dlerror.
    OpenedLibrary() : handle_(::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~OpenedLibrary() { close(); }
    // Drops one reference only; the code leaves the process when the last reference has gone.
    // Clearing the handle makes a second call, such as the destructor's after an explicit close,
    // do nothing.
    void close() {
        if (handle_ != nullptr) ::dlclose(handle_);
        handle_ = nullptr;
    }
    explicit operator bool() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }
    // Gives null for a name the library does not export. The cast checks nothing, so Function has
    // to match the real signature, and the pointer must not be called once the library is
    // unloaded.
    template <class Function>
    Function get(const char* name) const {
        return reinterpret_cast<Function>(::dlsym(handle_, name));
    }
    // RTLD_NOLOAD returns a handle only when the library is already in the process and does not
    // load it otherwise. A successful probe still adds a reference, so it is closed at once; left
    // open, the probe itself would keep the library loaded.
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
    // Registrations belong to the whole process and would reach the next test. The destructor also
    // runs after an ASSERT has left the test body early, and it removes all three classes
    // whichever of them the test registered.
    ~VentrelLibrary() override {
        platform::ClassRegistry::process().unregisterServer(clsidSnmpTraps);
        platform::ClassRegistry::process().unregisterServer(clsidHalLog);
        platform::ClassRegistry::process().unregisterServer(clsidIoXml);
    }
    // As a fixture member it is made before the test body starts and outlives every local object
    // of that body.
    platform::VirtualClock clock;
};

TEST_F(VentrelLibrary, AProgramCreatesSnmpTrapsByNameAndTakesItsTrapsAsEvents) {
    // The entry has to exist before CreateObject looks the name up. The test writes it directly
    // here; the library's own registration is covered by the entry point test.
    platform::ClassRegistry::process().registerServer(
        {.clsid = clsidSnmpTraps, .progId = progIdSnmpTraps, .description = "SnmpTraps Object", .file = VENTREL_LIBRARY_FILE});
    const auto traps = platform::CreateObject("Ventrel.SnmpTraps");
    EXPECT_EQ(platform::getProperty(*traps, dispid::IP).toString(), "0.0.0.0");
    EXPECT_EQ(platform::getProperty(*traps, dispid::Port).toLong(), 162);

    // Declared before the sink and the connection because the handlers hold references to these
    // vectors: locals are destroyed in reverse order, so the connection ends while the vectors
    // still exist.
    std::vector<std::pair<std::int32_t, std::int32_t>> statuses;
    std::vector<std::vector<Variant>> sensors;
    const auto sink = platform::makeObject<platform::EventSink>(ISnmpTrapsEvents::iid);
    // The span is only a view of the caller's arguments, so each handler copies what the test
    // needs before it returns.
    sink->on(dispid::OnStatus, [&](std::span<Variant> a) { statuses.emplace_back(a[0].toLong(), a[1].toLong()); });
    sink->on(dispid::OnSensor, [&](std::span<Variant> a) { sensors.emplace_back(a.begin(), a.end()); });
    platform::EventConnection connection(traps.get(), ISnmpTrapsEvents::iid, platform::unknownOf(sink).get());
    ASSERT_EQ(connection.result(), S_OK);

    // SNMP traps travel over UDP, hence a datagram port. The default of 162 lies in the range
    // below 1024 that an ordinary Linux process normally may not bind.
    const ReservedPort trapPort(SOCK_DGRAM);
    const int port = trapPort.port();
    platform::letProperty(*traps, dispid::IP, std::string("127.0.0.1"));
    platform::letProperty(*traps, dispid::Port, std::int32_t{port});
    platform::callMethod(*traps, dispid::Start, {Variant()});
    // STARTING is reported from within Start itself: nothing has been pumped yet, and the sink
    // already has its first status.
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], std::make_pair(std::int32_t{SNMPTRAPS_STATUS_STARTING}, std::int32_t{SNMPTRAPS_CODE_NONE}));
    // The library's own receiver says when it runs; the start poll then sees it at its next tick.
    OpenedLibrary library;
    // Opening a file that is already loaded yields the same instance, so this function reports on
    // the very receiver that the object started.
    const auto finished = library.get<int (*)()>("qvsnmp_trap_recv_create_finish");
    ASSERT_NE(finished, nullptr);
    // The wait comes before the clock is advanced. A tick taken before the receiver runs would
    // find it still starting, and the second status would not be there to check.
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
    // The trap carries tenths as an integer: -185 arrives as -18.5.
    EXPECT_DOUBLE_EQ(sensors[0].at(3).toDouble(), -18.5);
    EXPECT_EQ(sensors[0].at(6).toString(), "127.0.0.1");

    platform::callMethod(*traps, dispid::Stop);
    // Stop reports its status before it returns, since nothing is pumped in between. Looking at
    // the last entry keeps the check independent of how many statuses came before.
    EXPECT_EQ(statuses.back(), std::make_pair(std::int32_t{SNMPTRAPS_STATUS_STOPPED}, std::int32_t{SNMPTRAPS_CODE_NONE}));
}

TEST_F(VentrelLibrary, AProgramCreatesHalLogByNameAndReadsADeviceLog) {
    devsim::testing::DevsimProcess sim;
    sim.command("log 1 add count=2 time=1300089909");
    platform::ClassRegistry::process().registerServer(
        {.clsid = clsidHalLog, .progId = progIdHalLog, .description = "HalLog Object", .file = VENTREL_LIBRARY_FILE});
    const auto log = platform::CreateObject("Ventrel.HalLog");
    namespace hl = hallog_dispid;
    EXPECT_EQ(platform::getProperty(*log, hl::IP).toString(), "192.168.1.99");
    EXPECT_EQ(platform::getProperty(*log, hl::Port).toLong(), 80);

    std::vector<std::pair<std::int32_t, std::int32_t>> downloads;
    std::vector<DWORD> threads;
    const auto sink = platform::makeObject<platform::EventSink>(iidIHalLogEvents);
    sink->on(hl::OnDownload, [&](std::span<Variant> a) {
        downloads.emplace_back(a[0].toLong(), a[1].toLong());
        threads.push_back(GetCurrentThreadId());
    });
    platform::EventConnection connection(log.get(), iidIHalLogEvents, platform::unknownOf(sink).get());
    ASSERT_EQ(connection.result(), S_OK);

    platform::letProperty(*log, hl::IP, sim.device(1).address);
    platform::letProperty(*log, hl::Port, std::int32_t{sim.device(1).httpPort});
    platform::letProperty(*log, hl::Csv, std::int32_t{1});
    // The argument starts at -9 so that an Open which left it untouched could not pass for
    // success. The method writes its result back into this array.
    Variant retVal[] = {std::int32_t{-9}};
    platform::invoke(*log, hl::Open, DISPATCH_METHOD, retVal);
    ASSERT_EQ(retVal[0].toLong(), 0);
    platform::invoke(*log, hl::GetLogFile, DISPATCH_METHOD, retVal);
    ASSERT_EQ(retVal[0].toLong(), 0);
    // The zero from GetLogFile says only that the download was started. The lines can be read once
    // OnDownload has arrived, and that needs this thread to pump its messages while the simulator
    // answers in real time.
    ASSERT_TRUE(pumpUntil([&] { return !downloads.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(downloads[0].first, 1) << "a text log";
    EXPECT_EQ(threads[0], GetCurrentThreadId()) << "on the thread that made the object";
    Variant line[] = {Variant()};
    platform::invoke(*log, hl::ReadLnStr, DISPATCH_METHOD, line);
    // 1300089909 seconds after the epoch is 08:05:09 UTC on 14 March 2011. The first eleven
    // characters are the ten of the date and the separator, so the time of day is left out of the
    // comparison.
    EXPECT_EQ(line[0].toString().substr(0, 11), "2011/03/14;");
}

// The threads of this process that the libraries' thread layer started, told by their name: a
// sanitizer's own threads (ThreadSanitizer starts one with the first thread) are not counted.
std::size_t threadCount() {
    std::size_t count = 0;
    // Linux lists one directory per thread here, and its comm file holds the thread's name cut to
    // 15 characters. The comparison is for equality, so QV_THREAD_NAME has to fit in that length.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread that ends between the listing and this read makes getline fail and is simply
        // not counted.
        if (std::getline(comm, name) && name == QV_THREAD_NAME) ++count;
    }
    return count;
}

// The count before a test starts threads: a sanitizer starts a thread of its own along with the
// first thread the process makes, so one thread is made and ended first.
std::size_t settledThreadCount() {
    std::thread([] {}).join();
    return threadCount();
}

// Whether the count comes back to `count` once a library has joined its threads. A joined thread
// has returned from its procedure, but the system still lists it for the moment it takes to
// reap it, longer on a busy machine: the count is looked at until it fits, for a bounded time. A
// thread that was left running stays listed and fails the wait.
bool threadCountFallsTo(std::size_t count) {
    // The match is exact: a count below the starting value fails the wait just as one above it
    // does.
    return waitUntil([count] { return threadCount() == count; }, std::chrono::seconds(10));
}

TEST_F(VentrelLibrary, AProgramCreatesIoXmlByNameAndReleasesItWhileARequestRuns) {
    devsim::testing::DevsimProcess sim;
    platform::ClassRegistry::process().registerServer(
        {.clsid = clsidIoXml, .progId = progIdIoXml, .description = "IoXml Object", .file = VENTREL_LIBRARY_FILE});
    namespace ix = ioxml_dispid;
    // Taken before the object exists, since a thread of the library already running now would
    // become part of the baseline and its end would upset the later comparison.
    const std::size_t threadsBefore = settledThreadCount();
    // Not const, unlike the objects of the other tests, because this test drops its reference by
    // hand while a request is under way.
    auto xml = platform::CreateObject("Ventrel.IoXml");
    EXPECT_EQ(platform::getProperty(*xml, ix::IP).toString(), "192.168.1.99");
    EXPECT_EQ(platform::getProperty(*xml, ix::Port).toLong(), 80);

    std::vector<std::int32_t> counts;
    std::vector<DWORD> threads;
    const auto sink = platform::makeObject<platform::EventSink>(iidIIoXmlEvents);
    sink->on(ix::OnValuesXml, [&](std::span<Variant> a) {
        counts.push_back(a[0].toLong());
        threads.push_back(GetCurrentThreadId());
    });
    // Held by pointer so that the connection can be ended in the middle of the test, ahead of the
    // object.
    auto connection = std::make_unique<platform::EventConnection>(xml.get(), iidIIoXmlEvents, platform::unknownOf(sink).get());
    ASSERT_EQ(connection->result(), S_OK);

    platform::letProperty(*xml, ix::IP, sim.device(1).address);
    platform::letProperty(*xml, ix::Port, std::int32_t{sim.device(1).httpPort});
    Variant retVal[] = {std::int32_t{-9}};
    platform::invoke(*xml, ix::Open, DISPATCH_METHOD, retVal);
    ASSERT_EQ(retVal[0].toLong(), 0);
    platform::invoke(*xml, ix::GetValuesXml, DISPATCH_METHOD, retVal);
    ASSERT_EQ(retVal[0].toLong(), 0);
    ASSERT_TRUE(pumpUntil([&] { return !counts.empty(); }, std::chrono::seconds(30)));
    // Here the argument brings back a count and not a result code. It has to agree with the count
    // that the event carried.
    platform::invoke(*xml, ix::GetValuesCount, DISPATCH_METHOD, retVal);
    EXPECT_EQ(counts[0], retVal[0].toLong());
    EXPECT_GT(counts[0], 0);
    EXPECT_EQ(threads[0], GetCurrentThreadId()) << "on the thread that made the object";

    // A request under way when the last reference goes: the module and the engine end with the
    // object, and nothing reaches it afterwards.
    sim.command("fault 1 http-delay ms=500");
    platform::invoke(*xml, ix::GetValuesXml, DISPATCH_METHOD, retVal);
    ASSERT_EQ(retVal[0].toLong(), 0);
    connection.reset();
    xml = nullptr;
    EXPECT_TRUE(threadCountFallsTo(threadsBefore)) << "the module's worker and the engine's watcher ended";
    // The predicate is false throughout, so this pumps for the full 700 ms. That is longer than
    // the 500 ms delay, so an answer that still found its way to the sink would show up as a
    // second entry in counts.
    pumpUntil([] { return false; }, std::chrono::milliseconds(700));
    EXPECT_EQ(counts.size(), 1u);
}

TEST_F(VentrelLibrary, ExportsTheEntryPointsOfAnInProcessServer) {
    OpenedLibrary library;
    ASSERT_TRUE(library) << ::dlerror();
    // Works on the handle of the opened library, so it is declared after it and goes first.
    const platform::testing::ServerEntryPoints server(library.handle());
    ASSERT_TRUE(server.complete());
    // Asked for as plain addresses because only their presence matters here; nothing is called
    // through them. These names are what a program binds to when it uses the library without COM.
    for (const char* name : {"qvsnmp_error", "qvsnmp_error_print", "qvsnmp_set_mibs_dir", "qvsnmp_get_mibs_dir",
                             "qvsnmp_init", "qvsnmp_uninit", "qvsnmp_count_ref2zero", "qvsnmp_close",
                             "qvsnmp_trap_recv_create_finish", "qvsnmp_trap_recv_create", "qvsnmp_trap_recv_destroy",
                             "qvsnmp_clr_traps_callback", "qvsnmp_traps2callback"}) {
        EXPECT_NE(library.get<void*>(name), nullptr) << name;
    }
    for (const char* name : {"qvpld_error", "qvpld_error_print", "qvpld_init", "qvpld_uninit", "qvpld_count_ref2zero",
                             "qvpld_close", "qvpld_open", "qvpld_clr_settings_struct", "qvpld_get_spilog_csv",
                             "qvpld_get_spilog_bin", "qvpld_get_spilog_del", "qvpld_get_spilog_delall", "qvpld_bin2csv",
                             "qvpld_duplicate_seek", "qv_error_i2s"}) {
        EXPECT_NE(library.get<void*>(name), nullptr) << name;
    }
    // This is the mangled form of ventrel::joinStoppedReceivers(int), a C++ function that is not
    // part of the interface. A rename has to be carried over here, since dlsym also returns null
    // for a name that exists nowhere.
    EXPECT_EQ(library.get<void*>("_ZN7ventrel20joinStoppedReceiversEi"), nullptr) << "internals stay hidden";

    // One call registers all three classes, which are then looked up by name.
    EXPECT_EQ(server.registerServer(), S_OK);
    const auto entry = platform::ClassRegistry::process().findServer("Ventrel.SnmpTraps");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->clsid, clsidSnmpTraps);
    // Checked against the literal as well as the constant: programs store the published
    // identifier, so changing the constant alone must fail here.
    EXPECT_EQ(entry->clsid.toString(), "{7BAF0114-A41F-48AC-A1D4-A997FE32F9FC}");
    EXPECT_EQ(entry->description, "SnmpTraps Object");
    // Apartment is COM's promise that an object is used on the thread that made it, which the
    // event tests check through their thread ids.
    EXPECT_EQ(entry->threadingModel, "Apartment");
    // The server registers its full path, where the other tests hand the registry the bare file
    // name.
    EXPECT_EQ(entry->file, libraryPath());
    EXPECT_EQ(entry->version, "1.0");
    EXPECT_EQ(entry->typeLib, "{7A30EBA0-3A78-457D-91AB-1597CA9024A0}");

    const auto halLog = platform::ClassRegistry::process().findServer("Ventrel.HalLog");
    ASSERT_TRUE(halLog.has_value());
    EXPECT_EQ(halLog->clsid.toString(), "{34994B15-652D-4E09-972B-E28EAD97E3F9}");
    EXPECT_EQ(halLog->description, "HalLog Object");
    EXPECT_EQ(halLog->threadingModel, "Apartment");

    const auto ioXml = platform::ClassRegistry::process().findServer("Ventrel.IoXml");
    ASSERT_TRUE(ioXml.has_value());
    EXPECT_EQ(ioXml->clsid.toString(), "{A24090D2-7FC4-43CC-BD5B-3180D4D52843}");
    EXPECT_EQ(ioXml->description, "IoXml Object");
    EXPECT_EQ(ioXml->threadingModel, "Apartment");

    platform::testing::expectALiveObjectHoldsTheLibrary(server, clsidSnmpTraps);
    platform::testing::expectALiveObjectHoldsTheLibrary(server, clsidIoXml);
    platform::testing::expectALiveObjectHoldsTheLibrary(server, clsidHalLog);
    void* out = nullptr;
    // An unknown class has to be refused, but the test does not pin the exact error code.
    EXPECT_NE(server.getClassObject("{00000000-0000-0000-0000-000000000001}"_guid, platform::IClassFactory::iid, &out), S_OK);

    // Takes all three entries away again. The fixture's destructor repeats this for the case that
    // an ASSERT ended the test before this point.
    EXPECT_EQ(server.unregisterServer(), S_OK);
    EXPECT_FALSE(platform::ClassRegistry::process().findServer("Ventrel.SnmpTraps").has_value());
    EXPECT_FALSE(platform::ClassRegistry::process().findServer("Ventrel.HalLog").has_value());
    EXPECT_FALSE(platform::ClassRegistry::process().findServer("Ventrel.IoXml").has_value());
}

// At namespace scope because the callback is a plain function pointer and its lambda can capture
// nothing. Atomic because the receiver's thread counts while the test's thread reads.
std::atomic<int> sensorTraps{0};

TEST_F(VentrelLibrary, UnloadingEndsTheReceiverThatItsCallersStillHold) {
    // The test has to hold the only reference. With another one left in the process, closing the
    // library would not unload it and there would be nothing to observe.
    if (OpenedLibrary::loaded()) GTEST_SKIP() << "an earlier test of this process holds the library";
    const ReservedPort trapPort(SOCK_DGRAM);
    const int port = trapPort.port();
    {
        // The inner block is the point of the test: its end destroys this object and thereby
        // unloads the library, while the port number outside remains for the checks afterwards.
        OpenedLibrary library;
        ASSERT_TRUE(library) << ::dlerror();
        const auto init = library.get<int (*)()>("qvsnmp_init");
        const auto create = library.get<int (*)(const char*, int)>("qvsnmp_trap_recv_create");
        const auto finished = library.get<int (*)()>("qvsnmp_trap_recv_create_finish");
        ASSERT_TRUE(init && create && finished);
        EXPECT_EQ(init(), 0);
        // Only the first call returns 0; later ones return -1 and still have to be matched by
        // qvsnmp_uninit. This test makes three calls and no such match, so the unload itself has
        // to end the receiver.
        EXPECT_EQ(init(), -1);
        EXPECT_EQ(init(), -1);
        ASSERT_EQ(create("127.0.0.1", port), 0);
        // A zero from create does not yet mean that the receiver is listening; the finish function
        // returns 0 once it is.
        ASSERT_TRUE(waitUntil([&] { return finished() == 0; }));
        // Shows that the receiver really holds the port, without which finding it free after the
        // unload would prove nothing.
        EXPECT_FALSE(udpPortIsFree(port));
        // A decoded trap leaves the receiver thread's own buffers behind, which its end frees.
        const auto install = library.get<int (*)(const qvsnmp_callbacks*)>("qvsnmp_traps2callback");
        ASSERT_NE(install, nullptr);
        qvsnmp_callbacks callbacks{};
        // The comma counts the trap first and then returns 0. The callback comes straight from the
        // receiver's thread, so the test waits for it without pumping messages.
        callbacks.sensor = [](qvsnmp_sensor*) { return ++sensorTraps, 0; };
        ASSERT_EQ(install(&callbacks), 0);
        ASSERT_EQ(snmptrap(port, kHalcyr, 6, 1, {kHalcyr + ".3.1.2.1", "s", "x"}).exitCode, 0);
        ASSERT_TRUE(waitUntil([] { return sensorTraps == 1; }));
    }
    ASSERT_FALSE(OpenedLibrary::loaded()) << "the library was unloaded";
    EXPECT_TRUE(udpPortIsFree(port)) << "its receiver closed the port before the code went";
}

TEST_F(VentrelLibrary, UnloadingClosesTheXmlModulesItsCallersLeftOpen) {
    if (OpenedLibrary::loaded()) GTEST_SKIP() << "an earlier test of this process holds the library";
    const std::size_t threadsBefore = settledThreadCount();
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
        // The modules are not closed and their ids are dropped with each round, so only the unload
        // can end the workers. No request is made, which is why no simulated device is needed
        // behind the address.
        for (int n = 0; n < 3; ++n) {
            const int id = open("127.0.0.2", 80, nullptr, nullptr);
            ASSERT_GT(id, 0);
            ASSERT_EQ(waitFinish(id, 0, 5), 0);  // its worker runs
        }
        // One watcher serves all the modules and each module has its own worker: 1 + 3 = 4 above
        // the baseline.
        EXPECT_EQ(threadCount(), threadsBefore + 4);  // the watcher and three workers
    }
    ASSERT_FALSE(OpenedLibrary::loaded()) << "the library was unloaded";
    EXPECT_TRUE(threadCountFallsTo(threadsBefore)) << "every thread of the engine ended before its code went";
}

TEST_F(VentrelLibrary, UnloadingEndsTheDeviceLogDownloadsItsCallersLeftRunning) {
    if (OpenedLibrary::loaded()) GTEST_SKIP() << "an earlier test of this process holds the library";
    // Declared outside the block so that the device is still there, and still silent, while the
    // library unloads. Were it gone first, the downloads could end with a connection error
    // instead.
    devsim::testing::DevsimProcess sim;
    sim.command("log 1 add count=1 time=0");
    sim.command("fault 1 http-silent");  // every download waits for an answer that never comes
    const std::size_t threadsBefore = settledThreadCount();
    // Static so that the captureless callbacks below can reach the counters, and atomic because
    // the workers change them. Statics keep their values between runs of the test, hence the
    // reset.
    static std::atomic<int> connected{0};
    static std::atomic<int> ended{0};
    connected = 0;
    ended = 0;
    {
        OpenedLibrary library;
        ASSERT_TRUE(library) << ::dlerror();
        const auto init = library.get<int (*)()>("qvpld_init");
        const auto clear = library.get<int (*)(qvpld_settings*)>("qvpld_clr_settings_struct");
        const auto open = library.get<int (*)(const qvpld_settings*)>("qvpld_open");
        const auto get = library.get<int (*)(int)>("qvpld_get_spilog_bin");
        ASSERT_TRUE(init && clear && open && get);
        ASSERT_EQ(init(), 0);
        EXPECT_EQ(init(), -1);  // a second holder that never lets go
        qvpld_settings settings;
        // The structure is declared without initial values, so this has to come before the fields
        // are set.
        clear(&settings);
        settings.ip = sim.device(1).address.c_str();
        settings.port = sim.device(1).httpPort;
        settings.callbacks.cb_connect = [](int, void*) { ++connected; };
        // A finished download and a failed one raise the same counter, so the zero checked at the
        // end rules out both.
        settings.callbacks.cb_bin = [](int, void*, char*, int) { ++ended; };
        settings.callbacks.cb_bin_error = [](int, void*, qv_last_error*) { ++ended; };
        for (int n = 0; n < 2; ++n) {
            const int id = open(&settings);
            ASSERT_GT(id, 0);
            ASSERT_EQ(get(id), 0);
        }
        // Both downloads must have connected before the block ends; otherwise the unload might
        // meet a worker that has not begun to wait for its answer.
        ASSERT_TRUE(waitUntil([] { return connected == 2; }, std::chrono::seconds(30)));
        EXPECT_EQ(threadCount(), threadsBefore + 2) << "two workers";
    }
    ASSERT_FALSE(OpenedLibrary::loaded()) << "the library was unloaded";
    EXPECT_TRUE(threadCountFallsTo(threadsBefore)) << "both workers ended before the code went";
    EXPECT_EQ(ended, 0) << "a download stopped by the unload calls nothing back";
}

TEST_F(VentrelLibrary, LoadingAndUnloadingWithoutUseDoesNothing) {
    if (OpenedLibrary::loaded()) GTEST_SKIP() << "an earlier test of this process holds the library";
    {
        // No init function is called, so loading and unloading have to cope with modules that were
        // never started.
        OpenedLibrary library;
        ASSERT_TRUE(library) << ::dlerror();
    }
    EXPECT_FALSE(OpenedLibrary::loaded());
}

}  // namespace
}  // namespace ventrel::testing
