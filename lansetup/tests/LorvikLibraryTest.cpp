// The shared library as the program meets it: "Lorvik.Udps" created by name from the program's
// folder, its engine configured by Lorvik.ini in the program's folder, called late-bound, and
// the entry points of an in-process server.
#include "lansetup/UdpsInterface.h"

#include "platform/base/Clock.h"
#include "platform/base/tests/ClockFollowingRealTime.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/tests/ServerEntryPoints.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/MessageLoop.h"
#include "tools/devsim/testing/DevsimProcess.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace lorvik {
namespace {

using platform::Variant;

// The program's folder of this test process, holding a copy of the library. A library the class
// registry loads stays loaded for the rest of the process, and so does its engine, which runs on
// when its last object goes: every test uses the one copy, so that it can reach that engine
// and stop it. (A folder per test left each later test with the first test's library, whose
// engine no test could stop, still searching with the settings of an earlier test.)
class ProgramFolder {
public:
    ProgramFolder() {
        const std::filesystem::path built =
            platform::ClassRegistry::process().libraryFolder() / LORVIK_LIBRARY_FILE;  // the build's own folder
        std::filesystem::copy_file(built, folder_.path() / LORVIK_LIBRARY_FILE);
    }
    const std::filesystem::path& path() const { return folder_.path(); }

    static const ProgramFolder& process() {
        static const ProgramFolder folder;
        return folder;
    }

private:
    const platform::testing::TempFolder folder_{"lorvik-library"};
};

class LorvikLibrary : public ::testing::Test {
protected:
    LorvikLibrary() : folder_(ProgramFolder::process().path()) {
        // The program's folder holds the library and its settings file.
        std::ofstream(folder_ / "Lorvik.ini") << "[Udps]\nBroadcastAddress=127.255.255.255\nBindAddress=127.0.0.1\n"
                                              << "Port=" << devsim_.device(1).udpPort << "\n"
                                              << "SearchKey=4C414E545249582D544553542D4B4559\n"
                                              << "QueryMarker=LANTRIX-TEST-Q01\n";
        ::setenv("LANTRIX_APP_PATH", folder_.c_str(), 1);
    }
    ~LorvikLibrary() override {
        platform::ClassRegistry::process().unregisterServer(clsidUdps);
        // The library's engine runs on when its last object goes: stop it before the test ends,
        // so that the next test starts it afresh with its own settings.
        if (void* library = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            if (auto uninit = reinterpret_cast<int (*)()>(::dlsym(library, "qvudps_uninit"))) uninit();
            ::dlclose(library);
        }
        ::unsetenv("LANTRIX_APP_PATH");
        std::filesystem::remove(folder_ / "Lorvik.ini");
    }
    std::string libraryPath() const { return (folder_ / LORVIK_LIBRARY_FILE).string(); }

    platform::VirtualClock clock_;
    // The engine's worker waits on the clock for the simulator, whose answers no test step marks.
    platform::testing::ClockFollowingRealTime following_;
    devsim::testing::DevsimProcess devsim_;
    std::filesystem::path folder_;
};

TEST_F(LorvikLibrary, TheProgramCreatesItByNameAndSearches) {
    platform::ClassRegistry::process().registerServer(
        {.clsid = clsidUdps, .progId = progIdUdps, .description = "UDP Setup COM object", .file = LORVIK_LIBRARY_FILE});
    const auto udps = platform::CreateObject(progIdUdps);

    std::vector<std::string> events;
    const auto sink = platform::makeObject<platform::EventSink>(iidIUdpsEvents);
    sink->on(dispid::OnSearching, [&](auto) { events.push_back("OnSearching"); });
    sink->on(dispid::OnSearch, [&](auto) { events.push_back("OnSearch"); });
    sink->on(dispid::OnError, [&](auto) { events.push_back("OnError"); });
    platform::EventConnection connection(udps.get(), iidIUdpsEvents, sink->identity());
    ASSERT_TRUE(connection.connected());

    Variant retVal[] = {Variant(std::int32_t{99})};
    platform::invoke(*udps, dispid::Search, DISPATCH_METHOD, retVal);
    ASSERT_EQ(retVal[0].toLong(), 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (events.size() < 2 && std::chrono::steady_clock::now() < giveUp) {
        if (platform::MessageLoop::doEvents() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(events, (std::vector<std::string>{"OnSearching", "OnSearch"}));

    platform::invoke(*udps, dispid::GetCount, DISPATCH_METHOD, retVal);
    EXPECT_EQ(retVal[0].toLong(), 3);
    Variant index[] = {Variant(std::int32_t{2}), Variant(std::int32_t{99})};
    platform::invoke(*udps, dispid::GetDevice, DISPATCH_METHOD, index);
    EXPECT_EQ(index[1].toLong(), 0);
    EXPECT_EQ(platform::getProperty(*udps, dispid::MAC).toString(), devsim_.device(3).mac);
    EXPECT_EQ(platform::getProperty(*udps, dispid::Name).toString(), "Greenhouse");
    EXPECT_EQ(platform::CallByName(*udps, "ip", DISPATCH_PROPERTYGET).toString(), devsim_.device(3).address)
        << "names are found whatever their letter case";
}

// IUdps as the library's table lists it, in slot order: name, DISPID, kinds of access, type.
struct UdpsMember {
    const char* name;
    DISPID id;
    const char* access;  // "m" method, "g" get, "gl" get and let
    const char* type;
};
constexpr UdpsMember kUdpsMembers[] = {
    {"Search", 2, "m", ""},          {"Setup", 4, "m", ""},           {"SetDefault", 22, "m", ""},
    {"GetDevice", 19, "m", ""},      {"GetLastError", 3, "m", ""},    {"Firmware", 23, "g", "String"},
    {"Name", 24, "gl", "String"},    {"MAC", 25, "g", "String"},      {"Mask", 27, "gl", "String"},
    {"Gateway", 28, "gl", "String"}, {"FilterIP", 29, "gl", "String"}, {"FilterMask", 30, "gl", "String"},
    {"NvtEnable", 31, "gl", "Long"}, {"TcpSetupEnable", 32, "gl", "Long"}, {"DhcpEnable", 34, "gl", "Long"},
    {"DhcpSupport", 35, "g", "Long"}, {"DevType", 36, "g", "String"}, {"DevTypeNum", 37, "g", "Long"},
    {"TeaEnable", 5, "gl", "Long"},  {"Port", 6, "gl", "Long"},      {"IP", 7, "gl", "String"},
    {"GetCount", 8, "m", ""},        {"GetStatus", 9, "m", ""},
};

TEST_F(LorvikLibrary, ALateBoundCallerReadsItsTypeLibrary) {
    platform::ClassRegistry::process().registerServer(
        {.clsid = clsidUdps, .progId = progIdUdps, .description = "UDP Setup COM object", .file = LORVIK_LIBRARY_FILE});
    const auto udps = platform::CreateObject(progIdUdps);
    const platform::TypeInfo* iface = platform::typeInfoOf(*udps);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->name(), "IUdps");
    EXPECT_EQ(iface->guid(), iidIUdps);
    EXPECT_EQ(iface->help(), "Dispatch interface for UdpSetup Object");
    EXPECT_NE(iface->flags() & TYPEFLAG_FDUAL, 0);

    std::vector<std::string> listed, expected;
    for (const platform::FuncDesc& f : iface->funcs())
        listed.push_back(f.name + " " + std::to_string(f.memid) + " " + std::to_string(f.invkind) + " " + f.type);
    for (const UdpsMember& m : kUdpsMembers) {
        const std::string head = std::string(m.name) + " " + std::to_string(m.id) + " ";
        if (m.access[0] == 'm') expected.push_back(head + std::to_string(INVOKE_FUNC) + " ");
        else expected.push_back(head + std::to_string(INVOKE_PROPERTYGET) + " " + m.type);
        if (std::string(m.access) == "gl") expected.push_back(head + std::to_string(INVOKE_PROPERTYPUT) + " " + m.type);
    }
    EXPECT_EQ(listed, expected);
    const platform::FuncDesc& getLastError = *iface->findFunc("GetLastError", INVOKE_FUNC);
    ASSERT_EQ(getLastError.params.size(), 4u);
    EXPECT_EQ(getLastError.params[2].name, "ASdkDesc");
    EXPECT_EQ(getLastError.params[2].type, "String");
    EXPECT_TRUE(getLastError.params[2].byRef());
    EXPECT_EQ(iface->findFunc("GetStatus", INVOKE_FUNC)->params.at(0).type, "UdpsStatusT");

    const platform::TypeLibrary& library = iface->containingLibrary();
    EXPECT_EQ(library.help(), "Ostrel UDP Setup ActiveX Library");
    EXPECT_EQ(library.libid(), libidLorvik);
    EXPECT_EQ(library.majorVersion(), 1);
    EXPECT_EQ(library.minorVersion(), 0);
    const platform::TypeLibrary* registered = nullptr;
    ASSERT_EQ(LoadRegTypeLib(libidLorvik, 1, 0, 0, &registered), S_OK);
    EXPECT_EQ(registered, &library);

    const platform::TypeInfo* udpsClass = library.classOf(*iface);
    ASSERT_NE(udpsClass, nullptr);
    EXPECT_EQ(udpsClass->name(), "Udps");
    EXPECT_EQ(udpsClass->guid(), clsidUdps);
    EXPECT_EQ(udpsClass->help(), "UdpSetup Object");
    const platform::TypeInfo* events = udpsClass->defaultInterface(true);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->guid(), iidIUdpsEvents);
    EXPECT_EQ(events->help(), "Events interface for UdpSetup Object");
    std::vector<std::string> eventNames;
    for (const platform::FuncDesc& e : events->funcs()) eventNames.push_back(e.name + " " + std::to_string(e.memid));
    EXPECT_EQ(eventNames, (std::vector<std::string>{"OnSearch 1", "OnSearching 2", "OnSetupRunning 3", "OnSetup 4",
                                                    "OnError 5"}));
    ASSERT_EQ(events->funcs()[4].params.size(), 1u);
    EXPECT_EQ(events->funcs()[4].params[0].name, "Code");
    EXPECT_EQ(events->funcs()[4].params[0].type, "UdpsErrorT");

    struct Enumeration {
        const char* name;
        platform::Guid guid;
        std::vector<std::pair<std::string, std::int32_t>> members;
    } enumerations[] = {
        {"UdpsErrorT", "{97213EF9-06B3-4F8D-841B-A16728B3F7E2}"_guid, {{"UDPS_ERROR_SEARCH", 0}, {"UDPS_ERROR_SETUP", 1}}},
        {"UdpsStatusT",
         "{7AC578FA-8B49-4875-A6F5-E2B4425729BA}"_guid,
         {{"UDPS_STATUS_READY", 0}, {"UDPS_STATUS_SEARCH", 1}, {"UDPS_STATUS_SETUP", 2}}},
    };
    for (const Enumeration& e : enumerations) {
        SCOPED_TRACE(e.name);
        const platform::TypeInfo* found = library.find(e.guid);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name(), e.name);
        EXPECT_EQ(found->kind(), TKIND_ENUM);
        std::vector<std::pair<std::string, std::int32_t>> members;
        for (const platform::VarDesc& v : found->vars()) members.emplace_back(v.name, v.value);
        EXPECT_EQ(members, e.members);
    }
    EXPECT_EQ(library.typeInfoCount(), 5u) << "one class, two interfaces, two enumerations";
}

TEST_F(LorvikLibrary, ExportsTheEntryPointsOfAnInProcessServer) {
    void* library = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const platform::testing::ServerEntryPoints server(library);
    ASSERT_TRUE(server.complete());

    EXPECT_EQ(server.registerServer(), S_OK);
    const auto entry = platform::ClassRegistry::process().findServer(progIdUdps);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->clsid, clsidUdps);
    EXPECT_EQ(entry->description, "UDP Setup COM object");

    platform::testing::expectALiveObjectHoldsTheLibrary(server, clsidUdps);
    EXPECT_EQ(server.unregisterServer(), S_OK);
    EXPECT_FALSE(platform::ClassRegistry::process().findServer(progIdUdps).has_value());
    ::dlclose(library);
}

}  // namespace
}  // namespace lorvik
