// A component library for the class registry tests: one class, "LantrixTest.Counter", that
// the library registers when it is loaded, exactly as the product libraries do.
#include "TestServer.h"

#include <optional>

#include "platform/com/ComModule.h"
#include "platform/com/DispatchTable.h"

namespace comtest {
namespace {

// Declared ahead because the two need each other: a counter locks the module, and the module's
// class entry creates counters.
platform::ComModule& module();

class ICounter : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{3F2A51C1-7D4E-4B8A-9C11-2E5F60718293}"_guid;
    using Base = platform::IDispatch;
};

class Counter final : public platform::DispatchObject<Counter, ICounter> {
public:
    static const platform::DispatchTable<Counter>& dispatchTable() {
        // Built on the first call and shared by all counters, as the entries name member
        // functions, not one object's.
        static const auto table = platform::DispatchTable<Counter>(progIdCounter)
                                      .property("Value", dispidValue, &Counter::value, &Counter::setValue)
                                      .method("Increment", dispidIncrement, &Counter::increment)
                                      .method("SetLimit", dispidSetLimit, &Counter::setLimit);
        return table;
    }

private:
    std::int32_t value() const { return value_; }
    void setValue(std::int32_t value) { value_ = value; }
    // Without an argument the step is 1: from 5 a bare call gives 6, and -2 then gives 4.
    std::int32_t increment(std::optional<std::int32_t> by) { return value_ += by.value_or(1); }

    void setLimit(std::int32_t limit) {
        // Raised before the assignment, so a refused limit leaves the old one in place; 0 is
        // accepted.
        if (limit < 0) platform::raiseError(platform::vberr::InvalidPropertyValue);
        limit_ = limit;
    }

    std::int32_t value_ = 0;
    std::int32_t limit_ = 0;
    // Held for the counter's whole life, so the library cannot be unloaded under a live object.
    platform::ComModule::Lock lock_{module()};
};

platform::ComModule& module() {
    // Created by the first call, so no use can come before its construction.
    static platform::ComModule instance(
        {{clsidCounter, progIdCounter, "Counter Object", "Apartment",
          [] { return platform::unknownOf(platform::makeObject<Counter>()); }}});
    return instance;
}

// Loading the library registers its class.
[[maybe_unused]] const bool registered = (module(), true);

}  // namespace
}  // namespace comtest
