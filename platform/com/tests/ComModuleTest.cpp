/*
 * Checks how a ComModule serves its classes, decides whether its library may unload, registers
 * itself as a server and passes on constructor errors. Constructing a module adds its classes to
 * the process-wide ClassRegistry and destroying it removes them, so the fixture gives each test a
 * fresh module. Live objects, class objects handed out and server locks all hold the module, and
 * DllCanUnloadNow answers S_OK once none is left. Objects keep a reference to their module, so
 * they must be released before it ends.
 */
#include "platform/com/ComModule.h"

#include <gtest/gtest.h>

#include "platform/com/DispatchTable.h"

namespace platform {
namespace {

constexpr CLSID clsidWidget = "{0B1E0004-0000-4000-8000-000000000001}"_guid;
constexpr CLSID clsidUnknown = "{0B1E0004-0000-4000-8000-0000000000FF}"_guid;

class IWidget : public IDispatch {
public:
    static constexpr IID iid = "{0B1E0004-0000-4000-8000-000000000002}"_guid;
    using Base = IDispatch;
};

class Widget final : public DispatchObject<Widget, IWidget> {
public:
    // The lock is taken when the widget is constructed and released when it is destroyed. The
    // module thus counts objects, not references to them, and must outlive its widgets.
    explicit Widget(ComModule& module) : lock_(module) {}
    static const DispatchTable<Widget>& dispatchTable() {
        static const DispatchTable<Widget> table("Test.Widget");
        return table;
    }

private:
    ComModule::Lock lock_;
};

class ComModuleTest : public ::testing::Test {
protected:
    // The factory captures the fixture and uses the module when it is called, not here, so it does
    // not matter that the module is still being constructed at this point.
    ComModule module{{{clsidWidget, "Test.Widget", "Widget Object", "Apartment",
                       [this] { return unknownOf(makeObject<Widget>(module)); }}},
                     "1.0",
                     "{0B1E0004-0000-4000-8000-0000000000AA}"};

    // DllGetClassObject returns a pointer that already carries a reference. Adopting it takes that
    // reference over; adding another would keep the module from ever reporting S_OK. On failure
    // the pointer stays null and the caller gets an empty Ref.
    Ref<IClassFactory> classObject() {
        void* out = nullptr;
        EXPECT_EQ(module.DllGetClassObject(clsidWidget, IClassFactory::iid, &out), S_OK);
        return Ref<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
    }
};

TEST_F(ComModuleTest, CanUnloadOnlyWhenNoObjectLives) {
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK);
    Ref<IUnknown> widget = ClassRegistry::process().createInstance("Test.Widget");
    EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE);
    Ref<IUnknown> second = widget;  // more references to the same object change nothing
    widget.reset();
    EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE);
    second.reset();
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK);
}

TEST_F(ComModuleTest, ClassObjectCreatesAndLocksTheServer) {
    Ref<IClassFactory> factory = classObject();
    ASSERT_TRUE(factory);
    EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE) << "a class object handed out holds the library";

    void* out = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IDispatch::iid, &out), S_OK);
    Ref<IDispatch> widget = Ref<IDispatch>::adopt(static_cast<IDispatch*>(out));
    // A non-null outer object asks for aggregation, which is refused. The out pointer still holds
    // the widget's address from the call above, so the null check shows that a failing call clears
    // it; the widget itself is owned by its Ref.
    EXPECT_EQ(factory->CreateInstance(widget.get(), IUnknown::iid, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    widget.reset();
    factory.reset();
    EXPECT_EQ(module.DllCanUnloadNow(), S_FALSE) << "the server lock still holds";
    // The factory that took the server lock is gone, so the lock is given back directly on the
    // module instead of through LockServer(FALSE).
    module.unlock();
    EXPECT_EQ(module.DllCanUnloadNow(), S_OK);
}

TEST_F(ComModuleTest, ClassObjectOfAnUnservedClass) {
    // Starts as a non-null value that is not dereferenced, so the test can see the failing call
    // set it to null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(module.DllGetClassObject(clsidUnknown, IClassFactory::iid, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ComModuleTest, RegisterAndUnregisterTheServer) {
    // The path is just recorded in the entry; no file has to exist there.
    ASSERT_EQ(module.DllRegisterServer("/opt/lantrix/libwidget.so"), S_OK);
    const auto entry = ClassRegistry::process().findServer("test.widget");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->clsid, clsidWidget);
    EXPECT_EQ(entry->threadingModel, "Apartment");
    EXPECT_EQ(entry->description, "Widget Object");
    EXPECT_EQ(entry->file, "/opt/lantrix/libwidget.so");
    EXPECT_EQ(entry->version, "1.0");
    EXPECT_EQ(entry->typeLib, "{0B1E0004-0000-4000-8000-0000000000AA}");
    EXPECT_TRUE(ClassRegistry::process().findServer(clsidWidget.toString()));

    // Both ways to the entry must go, the ProgID and the class ID.
    ASSERT_EQ(module.DllUnregisterServer(), S_OK);
    EXPECT_FALSE(ClassRegistry::process().findServer("Test.Widget"));
    EXPECT_FALSE(ClassRegistry::process().findServer(clsidWidget.toString()));
}

TEST(ComModule, ConstructorErrorsTravelAsErrorInformation) {
    constexpr CLSID clsidBroken = "{0B1E0004-0000-4000-8000-000000000003}"_guid;
    ComModule module({{clsidBroken, "Test.Broken", "", "Apartment",
                       []() -> Ref<IUnknown> { raiseError(vberr::OutOfMemory, {}, "no room for widgets"); }}});
    void* out = nullptr;
    // Getting the class object succeeds because the factory function does not run until
    // CreateInstance.
    ASSERT_EQ(module.DllGetClassObject(clsidBroken, IClassFactory::iid, &out), S_OK);
    const auto factory = Ref<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
    // The exception does not cross this call. It comes back as a result code, and its source and
    // description wait as error information for whoever turns the code into an error again.
    const HRESULT hr = factory->CreateInstance(nullptr, IUnknown::iid, &out);
    EXPECT_EQ(hr, scodeFromErrorNumber(vberr::OutOfMemory));
    EXPECT_EQ(out, nullptr);
    try {
        // The ExcepInfo passed in is empty, so the source and text checked below come from the
        // stored error information, which this call takes.
        raiseFromResult(hr, ExcepInfo{});
        FAIL();
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), vberr::OutOfMemory);
        EXPECT_EQ(error.source(), "Test.Broken") << "the class's ProgID names an error without a source";
        EXPECT_EQ(error.description(), "no room for widgets");
    }
    EXPECT_FALSE(GetErrorInfo()) << "taking the error information clears it";
}

TEST(ComModule, ClassesLiveAsLongAsTheirModule) {
    {
        // The lambda refers to the module from within its own initializer. That is allowed because
        // it just binds the reference and does not run before construction is complete.
        ComModule module({{clsidWidget, "Test.Widget", "Widget Object", "Apartment",
                           [&module] { return unknownOf(makeObject<Widget>(module)); }}});
        EXPECT_TRUE(ClassRegistry::process().isClassLoaded("Test.Widget"));
        // The created widget is a temporary that dies with this statement, and so before the
        // module does.
        EXPECT_TRUE(ClassRegistry::process().createInstance(clsidWidget.toString()));
    }
    EXPECT_FALSE(ClassRegistry::process().isClassLoaded("Test.Widget")) << "the library unloaded";
}

}  // namespace
}  // namespace platform
