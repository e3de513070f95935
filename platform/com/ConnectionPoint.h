// Events: connection points and their lists of sinks.
//
// An object that raises events keeps an EventSinks list for its event interface. A host
// connects by asking the object's IConnectionPointContainer for the connection point of that
// interface and calling Advise with its sink (an object answering the event interface or
// IDispatch); the cookie it gets back undoes the connection with Unadvise. A list may have a
// maximum count: an Advise beyond it fails with CONNECT_E_ADVISELIMIT.
//
// Raising an event calls IDispatch::Invoke (DISPATCH_METHOD) with the event's DISPID on every
// sink in connection order, synchronously on the raising thread; a sink's result is not looked
// at. The arguments are shared by the sinks in turn, so a by-reference argument that a sink
// changes is what the next sink and finally the raiser see.
//
// Objects derive from EventSource (one event interface), which is their connection point
// container. Hosts use EventSink (handlers per DISPID) and EventConnection (advise now,
// unadvise when it ends).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "platform/com/Dispatch.h"

namespace platform {

class IConnectionPoint : public IUnknown {
public:
    static constexpr IID iid = "{B196B286-BAB4-101A-B69C-00AA00341D07}"_guid;
    using Base = IUnknown;

    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    // S_OK and a cookie; CONNECT_E_ADVISELIMIT when the list is full; CONNECT_E_CANNOTCONNECT
    // when the sink answers neither the event interface nor IDispatch.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    // S_OK, or CONNECT_E_NOCONNECTION for a cookie that names no connection.
    virtual HRESULT Unadvise(DWORD cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr IID iid = "{B196B284-BAB4-101A-B69C-00AA00341D07}"_guid;
    using Base = IUnknown;

    // The connection point of event interface riid, or CONNECT_E_NOCONNECTION.
    virtual HRESULT FindConnectionPoint(const IID& riid, Ref<IConnectionPoint>& point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// The sinks connected to one event interface of an object. Thread-safe: sinks may connect and
// disconnect from any thread, also from inside an event.
class EventSinks {
public:
    // maxSinks 0: no limit.
    explicit EventSinks(const IID& eventIid, std::size_t maxSinks = 0);

    const IID& eventIid() const { return eventIid_; }
    std::size_t maxSinks() const { return maxSinks_; }
    std::size_t count() const;

    HRESULT Advise(IUnknown* sink, DWORD* cookie);
    HRESULT Unadvise(DWORD cookie);
    // Drops every connection (the object is going away).
    void clear();

    // Raises event `id` with arguments the sinks may change.
    void fire(DISPID id, std::span<Variant> args) const;
    // Raises event `id` with arguments passed by value.
    template <class... Args>
    void fire(DISPID id, Args&&... args) const {
        Variant values[] = {Variant(std::forward<Args>(args))..., Variant()};
        fire(id, std::span<Variant>(values, sizeof...(Args)));
    }

private:
    struct Connection {
        DWORD cookie;
        Ref<IDispatch> sink;
    };

    const IID eventIid_;
    const std::size_t maxSinks_;
    mutable std::mutex mutex_;
    std::vector<Connection> connections_;  // in connection order
    DWORD lastCookie_ = 0;
};

// Base of an object that raises the events of one interface: its connection point container.
// List it among the object's interfaces, with the event interface and the maximum number of
// sinks (0: no limit):  ComObject<IUdps, EventSource<IUdpsEvents::iid, 5>>.
class EventSourceBase : public IConnectionPointContainer {
public:
    HRESULT FindConnectionPoint(const IID& riid, Ref<IConnectionPoint>& point) override;

protected:
    EventSourceBase(const IID& eventIid, std::size_t maxSinks) : sinks_(eventIid, maxSinks) {}
    ~EventSourceBase() = default;

    EventSinks& eventSinks() { return sinks_; }
    const EventSinks& eventSinks() const { return sinks_; }

    template <class... Args>
    void raiseEvent(DISPID id, Args&&... args) const {
        sinks_.fire(id, std::forward<Args>(args)...);
    }
    void raiseEvent(DISPID id, std::span<Variant> args) const { sinks_.fire(id, args); }

private:
    EventSinks sinks_;
};

template <Guid EventIid, std::size_t MaxSinks = 0>
class EventSource : public EventSourceBase {
protected:
    EventSource() : EventSourceBase(EventIid, MaxSinks) {}
    ~EventSource() = default;
};

// A host's sink: runs the handler bound to each event's DISPID and ignores the others.
class EventSink : public ComObject<IDispatch> {
public:
    using Handler = std::function<void(std::span<Variant> args)>;

    explicit EventSink(const IID& eventIid) : eventIid_(eventIid) {}

    EventSink& on(DISPID id, Handler handler);

    HRESULT GetIDsOfNames(std::string_view name, DISPID* id) override;
    HRESULT Invoke(DISPID id, WORD flags, std::span<Variant> args, Variant* result, ExcepInfo* excepInfo) override;

protected:
    void* queryOtherInterface(const IID& riid) override;

private:
    const IID eventIid_;
    std::map<DISPID, Handler> handlers_;
};

// Connects a sink to a source's event interface for as long as it lives.
class EventConnection {
public:
    EventConnection() = default;
    // Connects `sink` to the events `eventIid` of `source`; the result of the Advise (or
    // CONNECT_E_NOCONNECTION when the source has no such events) is in result().
    EventConnection(IUnknown* source, const IID& eventIid, IUnknown* sink);
    EventConnection(EventConnection&& other) noexcept;
    EventConnection& operator=(EventConnection&& other) noexcept;
    ~EventConnection();

    HRESULT result() const { return result_; }
    bool connected() const { return cookie_ != 0; }
    DWORD cookie() const { return cookie_; }
    void disconnect();

private:
    Ref<IConnectionPoint> point_;
    DWORD cookie_ = 0;
    HRESULT result_ = CONNECT_E_NOCONNECTION;
};

}  // namespace platform
