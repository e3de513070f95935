#include "platform/com/ConnectionPoint.h"

#include <algorithm>

namespace platform {

EventSinks::EventSinks(const IID& eventIid, std::size_t maxSinks) : eventIid_(eventIid), maxSinks_(maxSinks) {}

std::size_t EventSinks::count() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

HRESULT EventSinks::Advise(IUnknown* sink, DWORD* cookie) {
    if (sink == nullptr || cookie == nullptr) return E_POINTER;
    *cookie = 0;
    // Event interfaces are dispatch interfaces: whichever of the two the sink answers, the
    // pointer is an IDispatch. Asking for the event interface first lets a sink that has it
    // connect even when it would rather not answer plain IDispatch queries.
    void* out = nullptr;
    if (FAILED(sink->QueryInterface(eventIid_, &out)) && FAILED(sink->QueryInterface(IDispatch::iid, &out)))
        return CONNECT_E_CANNOTCONNECT;
    Ref<IDispatch> dispatch = Ref<IDispatch>::adopt(static_cast<IDispatch*>(out));

    std::lock_guard lock(mutex_);
    if (maxSinks_ != 0 && connections_.size() >= maxSinks_) return CONNECT_E_ADVISELIMIT;
    *cookie = ++lastCookie_;
    connections_.push_back({*cookie, std::move(dispatch)});
    return S_OK;
}

HRESULT EventSinks::Unadvise(DWORD cookie) {
    Ref<IDispatch> released;  // released after the lock, as releasing may run the sink's destructor
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(connections_.begin(), connections_.end(),
                                     [cookie](const Connection& c) { return c.cookie == cookie; });
        if (it == connections_.end()) return CONNECT_E_NOCONNECTION;
        released = std::move(it->sink);
        connections_.erase(it);
    }
    return S_OK;
}

void EventSinks::clear() {
    std::vector<Connection> released;
    {
        std::lock_guard lock(mutex_);
        released.swap(connections_);
    }
}

void EventSinks::fire(DISPID id, std::span<Variant> args) const {
    // The sinks of this moment: one that disconnects during the event is still called this
    // time if its turn has not come, one that connects is called from the next event on.
    std::vector<Ref<IDispatch>> sinks;
    {
        std::lock_guard lock(mutex_);
        sinks.reserve(connections_.size());
        for (const Connection& c : connections_) sinks.push_back(c.sink);
    }
    for (const Ref<IDispatch>& sink : sinks) {
        ExcepInfo ignored;
        sink->Invoke(id, DISPATCH_METHOD, args, nullptr, &ignored);
    }
}

namespace {

// The connection point handed out by FindConnectionPoint: keeps its container alive and
// forwards to the container's sink list.
class ConnectionPoint final : public ComObject<IConnectionPoint> {
public:
    ConnectionPoint(Ref<IConnectionPointContainer> container, EventSinks& sinks)
        : container_(std::move(container)), sinks_(sinks) {}

    HRESULT GetConnectionInterface(IID* iid) override {
        if (iid == nullptr) return E_POINTER;
        *iid = sinks_.eventIid();
        return S_OK;
    }
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override { return sinks_.Advise(sink, cookie); }
    HRESULT Unadvise(DWORD cookie) override { return sinks_.Unadvise(cookie); }

private:
    Ref<IConnectionPointContainer> container_;
    EventSinks& sinks_;
};

}  // namespace

HRESULT EventSourceBase::FindConnectionPoint(const IID& riid, Ref<IConnectionPoint>& point) {
    point.reset();
    if (riid != sinks_.eventIid()) return CONNECT_E_NOCONNECTION;
    point = makeObject<ConnectionPoint>(Ref<IConnectionPointContainer>(this), sinks_);
    return S_OK;
}

EventSink& EventSink::on(DISPID id, Handler handler) {
    handlers_[id] = std::move(handler);
    return *this;
}

HRESULT EventSink::GetIDsOfNames(std::string_view, DISPID* id) {
    if (id) *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT EventSink::Invoke(DISPID id, WORD, std::span<Variant> args, Variant* result, ExcepInfo* excepInfo) {
    if (result) *result = Variant();
    const auto it = handlers_.find(id);
    if (it == handlers_.end()) return S_OK;  // an event the host does not handle
    try {
        it->second(args);
        return S_OK;
    } catch (const VbError& error) {
        if (excepInfo) fillExcepInfo(*excepInfo, error, {});
        return DISP_E_EXCEPTION;
    }
}

void* EventSink::queryOtherInterface(const IID& riid) {
    return riid == eventIid_ ? static_cast<IDispatch*>(this) : nullptr;
}

EventConnection::EventConnection(IUnknown* source, const IID& eventIid, IUnknown* sink) {
    if (source == nullptr || sink == nullptr) return;
    const auto container = Ref<IUnknown>(source).query<IConnectionPointContainer>();
    if (!container) return;
    Ref<IConnectionPoint> point;
    result_ = container->FindConnectionPoint(eventIid, point);
    if (FAILED(result_)) return;
    DWORD cookie = 0;
    result_ = point->Advise(sink, &cookie);
    if (FAILED(result_)) return;
    point_ = std::move(point);
    cookie_ = cookie;
}

EventConnection::EventConnection(EventConnection&& other) noexcept
    : point_(std::move(other.point_)), cookie_(std::exchange(other.cookie_, 0)), result_(other.result_) {}

EventConnection& EventConnection::operator=(EventConnection&& other) noexcept {
    if (this != &other) {
        disconnect();
        point_ = std::move(other.point_);
        cookie_ = std::exchange(other.cookie_, 0);
        result_ = other.result_;
    }
    return *this;
}

EventConnection::~EventConnection() { disconnect(); }

void EventConnection::disconnect() {
    if (point_ && cookie_ != 0) point_->Unadvise(cookie_);
    point_.reset();
    cookie_ = 0;
}

}  // namespace platform
