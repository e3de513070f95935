// The empty implementation of the callback interface.
#include "httpclient/BQsockEvents.h"

namespace nerith {
namespace {

platform::Variant ignore(BQsockEvents&, std::span<platform::Variant>) { return {}; }

}  // namespace

const platform::DispatchTable<BQsockEvents>& BQsockEvents::dispatchTable() {
    static const auto table = platform::DispatchTable<BQsockEvents>("Nerith.BQsockEvents")
                                  .method("ErrorR", dispid::ErrorR, ignore)
                                  .method("Downloaded", dispid::Downloaded, ignore)
                                  .method("PostResponse", dispid::PostResponse, ignore);
    return table;
}

}  // namespace nerith
