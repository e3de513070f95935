// The vendor SDK's small object framework, on which the wrapper classes of both vendor libraries
// stand (TIoXml, THalLog, TUdps and their automation objects):
// - TSdkObject remembers the wrapper's owner (the automation object);
// - TEventArgs and its descendants carry an event's arguments, with the wrapper as Sender;
// - an event slot owns one delegate (TEventCustom); EventHandler<Owner, Args> calls one member
//   function of its owner. raiseEvent builds the arguments only when the slot holds a delegate;
// - TSdkError holds a copy of a last-error record for a wrapper's GetLastError.
// Events raised this way run synchronously on the calling thread; results of the engines'
// worker threads reach the wrapper's thread through its notification window (SdkWindow.h).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "deviceaccess/common/QvErrors.h"

namespace zerakapi {

class TSdkObject {
public:
    explicit TSdkObject(void* owner = nullptr) : Owner(owner) {}
    void* Owner;  // the object that created the wrapper
};

class TEventArgs {
public:
    explicit TEventArgs(TSdkObject* sender) : Sender(sender) {}
    TSdkObject* Sender;
};

class TSdkSimpleEventArgs : public TEventArgs {
public:
    using TEventArgs::TEventArgs;
};

// A failed operation: `Code` names it in the wrapper's error enumeration; the rest is a copy of
// the engine's last-error record, each text up to its terminating NUL.
class TSdkErrorEventArgs : public TEventArgs {
public:
    TSdkErrorEventArgs(TSdkObject* sender, std::uint8_t code, const qv_last_error& error);
    std::uint8_t Code;
    std::int32_t SdkCode;
    std::int32_t SysCode;
    std::string SdkDesc;
    std::string SysDesc;
};

// What a wrapper's GetLastError fills.
class TSdkError {
public:
    TSdkError() = default;
    explicit TSdkError(const qv_last_error& error) { assign(error); }
    void assign(const qv_last_error& error);
    std::int32_t SdkCode = 0;
    std::int32_t SysCode = 0;
    std::string SdkDesc;
    std::string SysDesc;
};

// A delegate: something to call with an event's arguments.
class TEventCustom {
public:
    virtual void Invoke(TEventArgs* args) = 0;
    virtual ~TEventCustom() = default;
};

// Calls one member function of its owner, which outlives it; owns nothing.
template <class Owner, class Args>
class EventHandler final : public TEventCustom {
public:
    using Method = void (Owner::*)(Args*);
    EventHandler(Owner* owner, Method method) : Owner_(owner), Method_(method) {}
    void Invoke(TEventArgs* args) override { (Owner_->*Method_)(static_cast<Args*>(args)); }

private:
    Owner* Owner_;
    Method Method_;
};

// One event of a wrapper: empty, or owning its delegate. Setting a new delegate deletes the one
// held before; the wrapper's destruction deletes the last.
using TEventSlot = std::unique_ptr<TEventCustom>;

template <class Owner, class Args>
TEventSlot makeHandler(Owner* owner, void (Owner::*method)(Args*)) {
    return std::make_unique<EventHandler<Owner, Args>>(owner, method);
}

// Raises the event of `slot`: builds the arguments on the stack and invokes the delegate; an
// empty slot builds nothing.
template <class Args, class... Params>
void raiseEvent(const TEventSlot& slot, Params&&... params) {
    if (!slot) return;
    Args args(std::forward<Params>(params)...);
    slot->Invoke(&args);
}

}  // namespace zerakapi
