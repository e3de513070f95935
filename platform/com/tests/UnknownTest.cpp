/*
 * Tests reference counting, interface queries and object identity through Square, an object with
 * two unrelated interfaces and the object safety one. squaresAlive is raised and lowered by its
 * constructor and destructor, which makes the moment of destruction visible. The other tests
 * follow the query paths up and across the interfaces, and check that failing calls clear their
 * outputs and that a call through an empty reference becomes a runtime error.
 */
#include "platform/com/Unknown.h"

#include <gtest/gtest.h>

#include "platform/com/Dispatch.h"
#include "platform/com/ObjectSafety.h"

namespace platform {
namespace {

class IShape : public IDispatch {
public:
    static constexpr IID iid = "{0B1E0001-0000-4000-8000-000000000001}"_guid;
    using Base = IDispatch;
    virtual int sides() = 0;
};

class IColoured : public IUnknown {
public:
    static constexpr IID iid = "{0B1E0001-0000-4000-8000-000000000002}"_guid;
    using Base = IUnknown;
    virtual int colour() = 0;
};

constexpr IID iidUnrelated = "{0B1E0001-0000-4000-8000-000000000003}"_guid;

// Counts the squares alive, so the tests see when the last reference ends one.
int squaresAlive = 0;

// IDispatch is reached through IShape, so it is not listed itself; IObjectSafety comes with
// SafeForScripting.
class Square final : public ComObject<IShape, IColoured, SafeForScripting> {
public:
    Square() { ++squaresAlive; }
    ~Square() override { --squaresAlive; }

    int sides() override { return 4; }
    int colour() override { return 7; }
    HRESULT GetIDsOfNames(std::string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, WORD, std::span<Variant>, Variant*, ExcepInfo*) override { return DISP_E_MEMBERNOTFOUND; }
};

TEST(Unknown, LastReferenceEndsTheObject) {
    {
        Ref<Square> square = makeObject<Square>();
        EXPECT_EQ(squaresAlive, 1);
        Ref<IShape> shape = square.query<IShape>();
        // Gives up the first of two references, so the object now lives only through shape, which
        // was obtained by a query.
        square.reset();
        EXPECT_EQ(squaresAlive, 1) << "the interface reference still holds it";
        EXPECT_EQ(shape->sides(), 4);
    }
    EXPECT_EQ(squaresAlive, 0);
}

// An empty reference is an object variable set to Nothing: a call through it raises error 91,
// which the caller's handler catches, never a crash.
TEST(Unknown, ACallThroughAnEmptyReferenceRaisesError91) {
    const Ref<Square> nothing;
    const Ref<IDispatch> noObject;
    // Turns a call into the number of the error it raised, with 0 for none, so a call that wrongly
    // succeeds fails the comparison with 91.
    const auto number = [](auto&& call) {
        try {
            call();
        } catch (const VbError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { nothing->sides(); }), 91);
    EXPECT_EQ(number([&] { (*nothing).colour(); }), 91);
    EXPECT_EQ(number([&] { callMethod(*noObject, 1); }), 91);
    EXPECT_EQ(number([&] { getProperty(*noObject, 1); }), 91);
    EXPECT_EQ(nothing.get(), nullptr) << "get() only looks";
}

TEST(Unknown, QueryFindsEveryInterfaceUpTheChain) {
    const Ref<Square> square = makeObject<Square>();
    EXPECT_TRUE(square.query<IShape>());
    EXPECT_TRUE(square.query<IDispatch>()) << "IShape extends IDispatch";
    EXPECT_TRUE(square.query<IColoured>());
    EXPECT_TRUE(square.query<IObjectSafety>());
    EXPECT_EQ(square.query<IColoured>()->colour(), 7);

    // A non-null start value, so that the null below proves the failing query wrote its output.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(square->QueryInterface(iidUnrelated, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST(Unknown, EveryInterfaceAnswersTheSameIdentity) {
    const Ref<Square> square = makeObject<Square>();
    // IShape and IColoured are separate bases with their own IUnknown parts. Comparing references
    // for identity works only if a query for IUnknown gives the same pointer from either side.
    const Ref<IUnknown> viaShape = square.query<IShape>().query<IUnknown>();
    const Ref<IUnknown> viaColour = square.query<IColoured>().query<IUnknown>();
    EXPECT_EQ(viaShape, viaColour);
    EXPECT_EQ(viaShape, unknownOf(square));
}

TEST(ObjectSafety, AnswersOnlyForTheInterfacesTheObjectHas) {
    const Ref<IObjectSafety> safety = makeObject<Square>().query<IObjectSafety>();
    // Includes the inherited IDispatch and IUnknown, not just the interfaces Square names.
    const IID owned[] = {IDispatch::iid, IShape::iid, IColoured::iid, IObjectSafety::iid, IUnknown::iid};
    for (const IID& iid : owned) {
        DWORD supported = 0, enabled = 0;
        EXPECT_EQ(safety->GetInterfaceSafetyOptions(iid, &supported, &enabled), S_OK) << iid.toString();
        EXPECT_EQ(supported, 3u);
        EXPECT_EQ(enabled, 3u);
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(iid, 3, 3), S_OK);
    }
    // Starting at 9 shows that a refusal sets both outputs to 0.
    DWORD supported = 9, enabled = 9;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(iidUnrelated, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(iidUnrelated, 3, 3), E_NOINTERFACE);
}

}  // namespace
}  // namespace platform
