// The shared library as the program meets it: loaded by class name from the program's folder,
// called late-bound, and its in-process server entry points.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "httpclient/BQsockInterface.h"
#include "httpclient/tests/LoopbackPeer.h"
#include "platform/base/Clock.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/tests/ServerEntryPoints.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/runtime/VbError.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/MessageLoop.h"

namespace nerith {
namespace {

using platform::Variant;
using testing::LoopbackPeer;

// Checks the built library from outside, through the class registry, late-bound calls and dlopen.
// Two tests register the class themselves and create it by name: one drives downloads against a
// LoopbackPeer, the other compares the type library with a written-out listing. The last loads the
// file directly and lets its own entry points register and unregister it. The registry is shared
// by the whole process, so the fixture removes the class after each test. This helper turns a
// thrown VbError into its number, with 0 for a call that succeeds; other exceptions pass through.
std::int32_t errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::VbError& error) {
        return error.number();
    }
    return 0;
}

class NerithLibrary : public ::testing::Test {
protected:
    platform::testing::LoopbackOnly loopbackOnly;

    // Runs even when an ASSERT ends a test early, so no registration leaks into the next one. The
    // entry point test has by then normally unregistered the class itself.
    ~NerithLibrary() override {
        platform::ClassRegistry::process().unregisterServer(clsidBQsock);
    }
    static std::string libraryPath() {
        // Gives the full path, while the tests that register by hand pass the bare file name.
        return (platform::ClassRegistry::process().libraryFolder() / NERITH_LIBRARY_FILE).string();
    }
    platform::VirtualClock clock;
};

TEST_F(NerithLibrary, TheProgramCreatesItByNameAndCallsItLateBound) {
    platform::ClassRegistry::process().registerServer(
        {.clsid = clsidBQsock, .progId = progIdBQsock, .description = "BQsock", .file = NERITH_LIBRARY_FILE});
    // The name leads through the registry entry to the class id and the library file, so
    // registration has to come first.
    const auto http = platform::CreateObject("Nerith.BQsock");
    EXPECT_EQ(platform::getProperty(*http, dispid::State).toLong(), CLOSED);
    EXPECT_EQ(platform::getProperty(*http, dispid::iIndex).toLong(), 0);

    std::vector<std::vector<Variant>> downloaded;
    const auto sink = platform::makeObject<platform::EventSink>(iidBQsockEvents);
    // The span only views the arguments, so they are copied to be read after the handler returns.
    sink->on(dispid::Downloaded, [&](std::span<Variant> args) { downloaded.emplace_back(args.begin(), args.end()); });
    // Callback holds an object and is assigned by reference (kind 8 in the type library), while
    // iIndex is a plain value (kind 4); hence setProperty here and letProperty below.
    platform::setProperty(*http, dispid::Callback, Variant(platform::unknownOf(sink)));
    platform::letProperty(*http, dispid::iIndex, std::int32_t{5});
    // A number is no object, so the assignment fails. The sink set before must stay connected: the
    // download further down still reports to it.
    EXPECT_EQ(errorOf([&] { platform::setProperty(*http, dispid::Callback, Variant(std::int32_t{1})); }),
              platform::vberr::ObjectRequired);

    LoopbackPeer server;
    // There is no Content-Length, so the body ends where the server closes the connection, which
    // this form of answer does. The same answer serves both downloads below.
    server.answer("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<a/>");
    const Variant url = LoopbackPeer::url("/values.xml");
    const Variant port = std::int32_t{server.port()};
    const platform::AdvanceWhileIdle idle;
    // The server runs on this thread's message loop, so the call can only return the body if it
    // lets the loop run while it waits.
    EXPECT_EQ(platform::callMethod(*http, dispid::Download, {url, port, std::int32_t{60000}}).toString(), "<a/>");

    // The optional FilePath left out.
    platform::callMethod(*http, dispid::StartDownload, {url, port, std::int32_t{60000}, true, false, std::int32_t{11}});
    // StartDownload's result arrives as an event, so the loop is pumped until the sink has it. The
    // list must still be empty here: a Downloaded event from the synchronous call would end the
    // wait too early.
    platform::MessageLoop::pumpUntil([&] { return !downloaded.empty(); });
    ASSERT_EQ(downloaded.size(), 1u);
    EXPECT_EQ(downloaded[0].at(0).toString(), "<a/>");
    // Arguments sit in the event's declared order: 0 is sData, 6 the ID passed to StartDownload
    // (11), 7 the Index, which is the iIndex of 5 set above.
    EXPECT_EQ(downloaded[0].at(6).toLong(), 11);
    EXPECT_EQ(downloaded[0].at(7).toLong(), 5);

    // Port and TimeOut are required, unlike the FilePath omitted above, so one argument of three
    // is refused.
    EXPECT_EQ(errorOf([&] { platform::callMethod(*http, dispid::Download, {url}); }),
              platform::vberr::WrongNumberOfArguments);
}

TEST_F(NerithLibrary, ALateBoundCallerReadsItsTypeLibrary) {
    platform::ClassRegistry::process().registerServer(
        {.clsid = clsidBQsock, .progId = progIdBQsock, .description = "BQsock", .file = NERITH_LIBRARY_FILE});
    const auto http = platform::CreateObject("Nerith.BQsock");
    const platform::TypeInfo* iface = platform::typeInfoOf(*http);
    // ASSERT rather than EXPECT, because the pointer is dereferenced next.
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->name(), "_BQsock");
    EXPECT_EQ(iface->guid(), iidBQsock);
    const platform::TypeLibrary& library = iface->containingLibrary();
    EXPECT_EQ(library.help(), "Borvane Socket Control v1.3.0");
    EXPECT_EQ(library.libid(), libidNerith);

    // Members in slot order with their arguments (name:type, "?" optional, "&" by reference).
    auto describe = [](const platform::TypeInfo& type) {
        std::vector<std::string> lines;
        for (const platform::FuncDesc& f : type.funcs()) {
            // The number is the invocation kind: 1 method, 2 property get, 4 property let, 8
            // property set. A method without a return type leaves its type empty, hence the two
            // spaces in "StartDownload 1  URL:String".
            std::string line = f.name + " " + std::to_string(f.invkind) + " " + f.type;
            for (const platform::ParamDesc& p : f.params)
                line += " " + p.name + ":" + p.type + (p.optional() ? "?" : "") + (p.byRef() ? "&" : "");
            lines.push_back(line);
        }
        return lines;
    };
    // The whole list is compared, so a renamed, reordered, added or retyped member fails here.
    EXPECT_EQ(describe(*iface),
              (std::vector<std::string>{
                  "Callback 2 _BQsockEvents",
                  "Callback 8 _BQsockEvents",
                  "iIndex 2 Long",
                  "iIndex 4 Long",
                  "State 2 BQSState",
                  "StartDownload 1  URL:String Port:Long TimeOut:Long SaveToString:Boolean SaveToFile:Boolean ID:Long "
                  "FilePath:String?",
                  "Download 1 String URL:String Port:Long TimeOut:Long",
                  "SendPost 1  URL:String Port:Long TimeOut:Long SaveToString:Boolean SaveToFile:Boolean "
                  "sData:String ID:Long FilePath:String?",
              }));

    const platform::TypeInfo* callbacks = library.find("_BQsockEvents");
    ASSERT_NE(callbacks, nullptr);
    EXPECT_EQ(callbacks->guid(), iidBQsockEvents);
    // The leading space follows the one after "Downloaded 1 ", giving the same double space as any
    // method without a return type.
    const std::string delivered = " sData:String sFilePath:String sSize:String sSizeUnit:String "
                                  "sTransferRate:String lElapsedTime:Long ID:Long Index:Long";
    // In "String?&" the description is both optional and by reference, in the order describe
    // appends the marks.
    EXPECT_EQ(describe(*callbacks),
              (std::vector<std::string>{
                  "ErrorR 1  iError:Long POST:Boolean ID:Long Index:Long sDescription:String?&",
                  "Downloaded 1 " + delivered,
                  "PostResponse 1 " + delivered,
              }));
    std::vector<std::pair<std::string, std::int32_t>> states;
    // Names and values are both compared, so renumbering a state fails as well as renaming it.
    for (const platform::VarDesc& v : library.find("BQSState")->vars()) states.emplace_back(v.name, v.value);
    EXPECT_EQ(states, (std::vector<std::pair<std::string, std::int32_t>>{{"CLOSED", 0}, {"OPENED", 1}}));
}

TEST_F(NerithLibrary, ExportsTheEntryPointsOfAnInProcessServer) {
    // RTLD_NOW resolves the library's functions at load, so an unresolved one fails here and not
    // in a later call. RTLD_LOCAL keeps its symbols out of the lookups of other libraries.
    void* library = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const platform::testing::ServerEntryPoints server(library);
    ASSERT_TRUE(server.complete());
    // Null is the passing result. The mangled name has to follow the method's real signature,
    // since a name that never existed gives null too.
    EXPECT_EQ(::dlsym(library, "_ZN6nerith6BQsock8DownloadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEii"),
              nullptr)
        << "internals stay hidden";

    // Here the library writes its own registry entry, which must carry the full path it was loaded
    // from.
    EXPECT_EQ(server.registerServer(), S_OK);
    const auto entry = platform::ClassRegistry::process().findServer("Nerith.BQsock");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->file, libraryPath());
    EXPECT_EQ(entry->clsid, clsidBQsock);

    platform::testing::expectALiveObjectHoldsTheLibrary(server, clsidBQsock);

    // Unregistering must remove the entry, so the lookup by name finds nothing; the library is
    // unloaded only after its last entry point has returned.
    EXPECT_EQ(server.unregisterServer(), S_OK);
    EXPECT_FALSE(platform::ClassRegistry::process().findServer("Nerith.BQsock").has_value());
    ::dlclose(library);
}

}  // namespace
}  // namespace nerith
