// BQsockEvents: the callback interface an owner of a BQsock implements, and the library's own
// implementation of it, whose members do nothing and return nothing.
//
// The request engine calls the owner's object late-bound by the DISPIDs in BQsockInterface.h;
// any object that answers the interface id and those DISPIDs serves (a platform::EventSink made
// with iidBQsockEvents, for one). This class is the empty one: a callback that takes every
// result and ignores it, as the search dialog's does.
#pragma once

#include "httpclient/BQsockInterface.h"
#include "platform/com/DispatchTable.h"

namespace nerith {

class _BQsockEvents : public platform::IDispatch {
public:
    static constexpr platform::IID iid = iidBQsockEvents;
    using Base = platform::IDispatch;

protected:
    ~_BQsockEvents() = default;
};

class BQsockEvents final : public platform::DispatchObject<BQsockEvents, _BQsockEvents> {
public:
    static const platform::DispatchTable<BQsockEvents>& dispatchTable();
};

}  // namespace nerith
