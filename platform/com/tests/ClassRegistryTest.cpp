/*
 * Exercises class registration, object creation by ProgID or class ID text, and loading a class
 * from a shared library. registerClass returns a handle that keeps the class registered while it
 * lives, so the tests hold it in a named variable as long as they create objects. Cases that need
 * isolation use a local ClassRegistry; those that go through CreateObject use the process-wide one
 * and take their entries out again at the end. The library cases register a server entry instead
 * of a class and let creation load the file, and the last fixture checks which paths are accepted
 * for that.
 */
#include "platform/com/ClassRegistry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "TestServer.h"
#include "platform/com/DispatchTable.h"
#include "platform/runtime/tests/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr CLSID clsidLamp = "{0B1E0005-0000-4000-8000-000000000001}"_guid;
constexpr CLSID clsidPlain = "{0B1E0005-0000-4000-8000-000000000002}"_guid;
constexpr CLSID clsidNowhere = "{0B1E0005-0000-4000-8000-0000000000FF}"_guid;

class ILamp : public IDispatch {
public:
    static constexpr IID iid = "{0B1E0005-0000-4000-8000-000000000011}"_guid;
    using Base = IDispatch;
};

class Lamp final : public DispatchObject<Lamp, ILamp> {
public:
    explicit Lamp(std::int32_t watts) : watts_(watts) {}
    static const DispatchTable<Lamp>& dispatchTable() {
        // The table is built on the first call and shared by all lamps; C++ makes the
        // initialization of a local static thread-safe. The DISPID given here, 1, is the one
        // wattsOf reads.
        static const auto table = DispatchTable<Lamp>("Test.Lamp").get("Watts", 1, &Lamp::watts);
        return table;
    }

private:
    std::int32_t watts() const { return watts_; }
    std::int32_t watts_;
};

// An object without a dispatch interface.
class IPlain : public IUnknown {
public:
    static constexpr IID iid = "{0B1E0005-0000-4000-8000-000000000012}"_guid;
    using Base = IUnknown;
};
// Creating a Plain succeeds, so it separates "cannot be created" from "created, but not usable
// through IDispatch".
class Plain final : public ComObject<IPlain> {};

// The factory captures watts by copy because it runs long after this call has returned. The
// wattage shows which registration made a lamp when two of them share the class ID and ProgID, as
// with 60 and 100 below.
ClassInfo lampClass(std::int32_t watts) {
    return {clsidLamp, "Test.Lamp", "Lamp Object", "Apartment", [watts] { return unknownOf(makeObject<Lamp>(watts)); }};
}

// Gives 0 when nothing was raised, so a test that expects an error number also fails if the
// statement succeeds. Exceptions of other types pass through and fail the test.
std::int32_t errorOf(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const VbError& error) {
        return error.number();
    }
    return 0;
}

// The registry hands out IUnknown, so the lamp is first asked for IDispatch. The temporary Ref
// from query lives until the end of the full expression, which keeps the dereferenced interface
// valid during the call.
std::int32_t wattsOf(const Ref<IUnknown>& lamp) { return getProperty(*lamp.query<IDispatch>(), 1).toLong(); }

TEST(ClassRegistry, CreatesByProgIdOrClassId) {
    ClassRegistry registry;
    // The handle must be kept: if it were dropped here, the class would be withdrawn before the
    // first createInstance.
    const auto registration = registry.registerClass(lampClass(60));
    EXPECT_EQ(wattsOf(registry.createInstance("Test.Lamp")), 60);
    EXPECT_EQ(wattsOf(registry.createInstance("TEST.LAMP")), 60) << "ProgIDs ignore letter case";
    EXPECT_EQ(wattsOf(registry.createInstance("{0B1E0005-0000-4000-8000-000000000001}")), 60);
    // The hexadecimal digits of a class ID match without letter case too.
    EXPECT_EQ(wattsOf(registry.createInstance("{0b1e0005-0000-4000-8000-000000000001}")), 60);
    // Both temporaries live until the comparison is done, so the second object cannot reuse the
    // address of the first and look equal by accident.
    EXPECT_NE(registry.createInstance("Test.Lamp"), registry.createInstance("Test.Lamp")) << "a new object each time";
}

TEST(ClassRegistry, UnknownClassRaises429) {
    ClassRegistry registry;
    const auto registration = registry.registerClass(lampClass(60));
    // The names are a longer form of a registered ProgID, empty text, a well-formed class ID that
    // nobody registered, and braced text that is no class ID. A class is registered meanwhile, so
    // the failures do not come from an empty registry.
    for (const char* name : {"Test.Lampshade", "", "{0B1E0005-0000-4000-8000-0000000000FF}", "{not-a-class-id-at-all-0000000000000}"}) {
        try {
            registry.createInstance(name);
            FAIL() << name;
        } catch (const VbError& error) {
            EXPECT_EQ(error.number(), vberr::CantCreateObject) << name;
            EXPECT_EQ(error.description(), "ActiveX component can't create object");
        }
    }
}

TEST(ClassRegistry, WithdrawnClassesAndLaterRegistrations) {
    ClassRegistry registry;
    // Not const, because it is withdrawn by hand below, while the second registration ends with
    // its scope. Both carry the same class ID and ProgID.
    auto first = registry.registerClass(lampClass(60));
    {
        const auto second = registry.registerClass(lampClass(100));
        EXPECT_EQ(wattsOf(registry.createInstance("Test.Lamp")), 100) << "the latest registration serves";
    }
    EXPECT_EQ(wattsOf(registry.createInstance("Test.Lamp")), 60) << "the earlier one serves again";
    // With the second registration already gone, this removes the last one, so the name is unknown
    // again. The handle's destructor still runs at the end of the test, after the withdrawal.
    first.withdraw();
    EXPECT_FALSE(registry.isClassLoaded("Test.Lamp"));
    EXPECT_EQ(errorOf([&] { registry.createInstance("Test.Lamp"); }), vberr::CantCreateObject);
}

TEST(ClassRegistry, ErrorsOfTheConstructorReachTheCaller) {
    ClassRegistry registry;
    // The lambda needs its explicit return type: its body has no return statement, so the type
    // would otherwise be deduced as void.
    const auto failing = registry.registerClass(
        {clsidLamp, "Test.Lamp", "", "Apartment", []() -> Ref<IUnknown> { raiseError(7, "Test.Lamp", "no bulbs"); }});
    // A factory that returns an empty reference counts as a failed creation; the caller gets an
    // error and not a null object.
    const auto empty = registry.registerClass({clsidPlain, "Test.Empty", "", "Apartment", [] { return Ref<IUnknown>(); }});
    EXPECT_EQ(errorOf([&] { registry.createInstance("Test.Lamp"); }), 7);
    EXPECT_EQ(errorOf([&] { registry.createInstance("Test.Empty"); }), vberr::CantCreateObject);
}

TEST(ClassRegistry, CreateObjectWantsADispatchInterface) {
    const auto lamp = ClassRegistry::process().registerClass(lampClass(40));
    const auto plain = ClassRegistry::process().registerClass(
        {clsidPlain, "Test.Plain", "", "Apartment", [] { return unknownOf(makeObject<Plain>()); }});
    EXPECT_EQ(getProperty(*CreateObject("Test.Lamp"), 1).toLong(), 40);
    // Here the object is made but does not answer IDispatch, hence NoAutomation; the name on the
    // next line has no class at all, hence CantCreateObject.
    EXPECT_EQ(errorOf([] { CreateObject("Test.Plain"); }), vberr::NoAutomation);
    EXPECT_EQ(errorOf([] { CreateObject("Test.Nothing"); }), vberr::CantCreateObject);
}

// The library file lies beside the test program, as the product's libraries lie beside it.
fs::path testServerPath() { return ClassRegistry::process().libraryFolder() / COM_TEST_SERVER_FILE; }

// Adds a server entry to the process registry without loading anything. The entry outlives the
// test that adds it, so callers pair this with unregisterServer.
void registerTestServer(const std::string& file) {
    ClassRegistry::process().registerServer({.clsid = comtest::clsidCounter,
                                             .progId = comtest::progIdCounter,
                                             .description = "Counter Object",
                                             .file = file});
}

TEST(ClassRegistryLibraries, LoadsTheLibraryOfARegisteredClassByName) {
    ASSERT_TRUE(fs::exists(testServerPath())) << testServerPath();
    registerTestServer(COM_TEST_SERVER_FILE);
    const Ref<IDispatch> counter = CreateObject("LantrixTest.Counter");
    EXPECT_TRUE(ClassRegistry::process().isClassLoaded("LantrixTest.Counter")) << "loading registered the class";

    // The counter goes from 40 to 42 with a step of 2, then to 43, because an omitted step counts
    // as 1.
    letProperty(*counter, comtest::dispidValue, 40);
    EXPECT_EQ(callMethod(*counter, comtest::dispidIncrement, {2}).toLong(), 42);
    EXPECT_EQ(callMethod(*counter, comtest::dispidIncrement).toLong(), 43);

    // An error raised inside the library reaches this program as the same error.
    try {
        callMethod(*counter, comtest::dispidSetLimit, {-1});
        FAIL();
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), vberr::InvalidPropertyValue);
        EXPECT_EQ(error.source(), comtest::progIdCounter);
        EXPECT_EQ(error.description(), "Invalid property value");
    }
    ClassRegistry::process().unregisterServer(comtest::clsidCounter);
}

TEST(ClassRegistryLibraries, LoadsTheLibraryOfARegisteredClassById) {
    registerTestServer(testServerPath().string());  // an absolute path inside the folder is fine too
    const Ref<IDispatch> counter = CreateObject(comtest::clsidCounter.toString());
    // A new counter starts at 0, so the first increment gives 1 whatever an earlier test did to
    // its own counter in the same library.
    EXPECT_EQ(callMethod(*counter, comtest::dispidIncrement).toLong(), 1);
    ClassRegistry::process().unregisterServer(comtest::clsidCounter);
}

// A scratch folder tree for the library-path rules.
class LibraryFolder : public ::testing::Test {
protected:
    // The folders come first because opening a file for writing does not create its parent folder.
    // The files hold one letter and are no real libraries, which is enough for tests that judge
    // the path alone.
    void SetUp() override {
        fs::create_directories(program / "sub");
        fs::create_directories(root / "program2");
        for (const fs::path& file : {program / "lib.so", program / "sub" / "lib.so", root / "outside.so",
                                     root / "program2" / "lib.so"})
            std::ofstream(file) << "x";
        fs::create_symlink(root / "outside.so", program / "link.so");
    }
    // Members are initialized in the order of their declaration and each path is built from the
    // one before, so these three lines must keep their order.
    const platform::testing::TempFolder scratch{"lantrix-com"};
    const fs::path root = scratch.path();
    const fs::path program = root / "program";
};

TEST_F(LibraryFolder, OnlyFilesInsideTheProgramFolderLoad) {
    struct Case {
        const char* name;
        std::string file;
        bool allowed;
    };
    // The prefix case matters because the text of root/program2/lib.so begins with root/program: a
    // plain string comparison would accept it, a comparison by path components does not. The link
    // case has a path inside the folder and a target outside it, so the link has to be resolved
    // before the check.
    const Case cases[] = {
        {"file name in the folder", "lib.so", true},
        {"file in a sub-folder", "sub/lib.so", true},
        {"absolute path inside", (program / "lib.so").string(), true},
        {"missing file", "missing.so", false},
        {"climbing out", "../outside.so", false},
        {"absolute path outside", (root / "outside.so").string(), false},
        {"link pointing outside", "link.so", false},
        {"folder sharing a prefix", (root / "program2" / "lib.so").string(), false},
        {"the folder itself", program.string(), false},
        {"a folder inside", "sub", false},
        {"empty name", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(libraryPathInFolder(c.file, program).has_value(), c.allowed) << c.name;
    // A relative program folder is refused even with a file name that is accepted above.
    EXPECT_FALSE(libraryPathInFolder("lib.so", "relative/folder"));
}

TEST_F(LibraryFolder, ALibraryOutsideTheFolderIsNeverLoaded) {
    // A real, loadable library is copied, so that the refusals below come from its place and not
    // from its content.
    const fs::path copy = root / "copy-of-server.so";
    fs::copy_file(testServerPath(), copy);

    ClassRegistry registry;
    // Relative names are resolved against this folder, so "../copy-of-server.so" leads to the same
    // copy as the absolute path.
    registry.setLibraryFolder(program);
    registry.registerServer({.clsid = clsidNowhere, .progId = "Test.Outside", .file = copy.string()});
    registry.registerServer({.clsid = clsidPlain, .progId = "Test.Climbing", .file = "../copy-of-server.so"});
    EXPECT_EQ(errorOf([&] { registry.createInstance("Test.Outside"); }), vberr::CantCreateObject);
    EXPECT_EQ(errorOf([&] { registry.createInstance("Test.Climbing"); }), vberr::CantCreateObject);
    // RTLD_NOLOAD makes dlopen return a handle just when the library is already in the process,
    // and load nothing itself. A null result therefore shows that neither attempt above brought
    // the copy in.
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the copy outside was not loaded";
}

}  // namespace
}  // namespace platform
