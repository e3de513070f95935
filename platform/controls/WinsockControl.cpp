// The Winsock control on the socket layer (platform/net) and the calling thread's message loop.
//
// The socket is non-blocking and watched by an FdWatcher of the loop: writable ends a connect,
// readable brings data or the peer's close, writable again takes queued sends. Failures found
// inside Connect() (a host that does not resolve, a destination refused) come back through a
// message posted to the control's hidden window. So no event ever runs inside a call.
#include "platform/controls/WinsockControl.h"

#include "platform/net/Winsock.h"
#include "platform/runtime/VbError.h"
#include "platform/win/FdWatcher.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

#include <cstring>
#include <deque>

namespace platform {
namespace {

constexpr UINT kRunDeferred = WM_USER + 1;
// Arrived data waits in the control until GetData takes it; above this much the control stops
// reading, so the peer waits as it would for a full socket buffer.
constexpr std::size_t kReceiveLimit = 1 << 20;
constexpr std::size_t kReadChunk = 64 * 1024;

[[noreturn]] void raiseControlError(std::int32_t number, const char* description) {
    raiseError(number, "Winsock", description);
}

void checkPort(std::int32_t port) {
    if (port < 0 || port > 65535) raiseControlError(sckerr::InvalidPropertyValue, "Invalid property value");
}

// The receive block of the thread's last connection, kept for its next one: a client that
// downloads one document after another (a device's pages) fills the same memory each time
// instead of taking fresh pages from the system and handing them back. One block of the most
// that waits at a time, so that it never needs to grow.
constexpr std::size_t kReceiveBlock = kReceiveLimit + kReadChunk;
thread_local bool spareBlockGone = false;  // the thread is ending: nothing is kept any more

struct SpareBlock {
    std::string bytes;
    ~SpareBlock() { spareBlockGone = true; }
};

std::string* spareBlock() {
    if (spareBlockGone) return nullptr;
    thread_local SpareBlock spare;
    return &spare.bytes;
}

}  // namespace

struct WinsockControl::Connection {
    SOCKET socket = INVALID_SOCKET;
    FdWatcher watcher;
    std::string received;  // arrived and not yet taken by GetData
    std::string unsent;    // handed to SendData and not yet taken by the system
    bool peerClosed = false;
    bool failed = false;

    Connection() {
        if (std::string* spare = spareBlock()) received.swap(*spare);
        received.reserve(kReceiveBlock);  // once per thread; the pages are touched as data comes
    }
    ~Connection() {
        watcher.stop();
        if (socket != INVALID_SOCKET) closesocket(socket);
        std::string* spare = spareBlock();
        if (spare && received.capacity() <= kReceiveBlock + kReadChunk) {
            received.clear();
            spare->swap(received);
        }
    }
};

// Work that waits for the loop: a message posted to a hidden window brings it back.
struct WinsockControl::Deferred {
    explicit Deferred(HiddenWindow::Handler handler) : window(std::move(handler)) {}

    std::deque<std::pair<std::uint64_t, std::function<void()>>> queue;  // (generation, action)
    HiddenWindow window;
};

template <typename Handler, typename... Args>
bool WinsockControl::fire(const Handler& member, Args&&... args) {
    if (!member) return true;
    const std::uint64_t generation = generation_;
    const std::weak_ptr<WinsockControl*> alive = alive_;
    auto handler = member;  // a handler may replace itself
    handler(std::forward<Args>(args)...);
    return !alive.expired() && generation == generation_;
}

WinsockControl::WinsockControl() : alive_(std::make_shared<WinsockControl*>(this)) {
    WSADATA data;
    WSAStartup(0x0101, &data);
    deferred_ = std::make_unique<Deferred>([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != kRunDeferred) return DefWindowProcA(hwnd, message, wParam, lParam);
        runDeferred();
        return LRESULT{0};
    });
}

WinsockControl::~WinsockControl() {
    alive_.reset();
    connection_.reset();
    deferred_.reset();
    WSACleanup();
}

const std::string& WinsockControl::RemoteHost() const { return remoteHost_; }
void WinsockControl::setRemoteHost(std::string host) { remoteHost_ = std::move(host); }
std::int32_t WinsockControl::RemotePort() const { return remotePort_; }
void WinsockControl::setRemotePort(std::int32_t port) {
    checkPort(port);
    remotePort_ = port;
}
std::int32_t WinsockControl::LocalPort() const { return localPort_; }
void WinsockControl::setLocalPort(std::int32_t port) {
    checkPort(port);
    localPort_ = port;
}
std::int16_t WinsockControl::State() const { return state_; }
std::int32_t WinsockControl::BytesReceived() const {
    return connection_ ? static_cast<std::int32_t>(connection_->received.size()) : 0;
}

void WinsockControl::Connect(const std::string& remoteHost, std::int32_t remotePort) {
    if (state_ != sckClosed) raiseControlError(sckerr::InvalidOp, "Invalid operation at current state");
    checkPort(remotePort);
    remoteHost_ = remoteHost;
    remotePort_ = remotePort;
    Connect();
}

void WinsockControl::Connect() {
    if (state_ != sckClosed) raiseControlError(sckerr::InvalidOp, "Invalid operation at current state");
    ++generation_;
    state_ = sckResolvingHost;
    const hostent* host = winsock::gethostbyname(remoteHost_.c_str());
    if (host == nullptr) return failLater(WSAGetLastError());
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(remotePort_));
    std::memcpy(&target.sin_addr, host->h_addr_list[0], sizeof target.sin_addr);
    state_ = sckHostResolved;

    connection_ = std::make_unique<Connection>();
    auto& c = *connection_;
    c.socket = winsock::socket(AF_INET, SOCK_STREAM, 0);
    ULONG nonBlocking = 1;
    if (c.socket == INVALID_SOCKET || ioctlsocket(c.socket, static_cast<LONG>(FIONBIO), &nonBlocking) != 0)
        return failLater(WSAGetLastError());
    if (localPort_ != 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(localPort_));
        if (winsock::bind(c.socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            return failLater(WSAGetLastError());
    }
    state_ = sckConnecting;
    if (winsock::connect(c.socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
        return failLater(WSAGetLastError());
    // Connected at once or not: the loop reports the socket writable when the connect has ended.
    c.watcher = FdWatcher(static_cast<int>(c.socket), FdWritable, [this](unsigned ready) { onSocketReady(ready); });
}

void WinsockControl::SendData(std::string_view data) {
    if (state_ != sckConnected) {
        raiseControlError(sckerr::BadState, "Wrong protocol or connection state for the requested transaction or request");
    }
    if (data.empty()) return;
    connection_->unsent.append(data);
    updateWatch();  // the loop sends once the socket takes data
}

void WinsockControl::SendData(const std::vector<std::uint8_t>& data) {
    SendData(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void WinsockControl::GetData(std::string& data, std::optional<std::int32_t> maxLen) {
    const bool all = !maxLen || *maxLen < 0 || *maxLen >= BytesReceived();
    if (connection_ && all) {
        // Everything: the receive buffer itself changes hands (the caller's old buffer takes its
        // place), so a large download is not copied once more here.
        data.clear();
        data.swap(connection_->received);
        updateWatch();
        return;
    }
    data = take(maxLen);
}

void WinsockControl::GetData(std::vector<std::uint8_t>& data, std::optional<std::int32_t> maxLen) {
    const std::string bytes = take(maxLen);
    data.assign(bytes.begin(), bytes.end());
}

std::string_view WinsockControl::ArrivedData() const {
    return connection_ ? std::string_view(connection_->received) : std::string_view();
}

void WinsockControl::DropArrivedData() {
    if (!connection_) return;
    connection_->received.clear();
    updateWatch();  // reading goes on once the buffer has room again
}

void WinsockControl::Close() {
    connection_.reset();
    deferred_->queue.clear();
    ++generation_;
    state_ = sckClosed;
}

std::string WinsockControl::take(std::optional<std::int32_t> maxLen) {
    if (!connection_) return {};
    auto& received = connection_->received;
    const std::size_t count = maxLen && *maxLen >= 0 ? std::min<std::size_t>(received.size(), *maxLen) : received.size();
    std::string taken = received.substr(0, count);
    received.erase(0, count);
    updateWatch();  // reading goes on once the buffer has room again
    return taken;
}

void WinsockControl::updateWatch() {
    if (!connection_ || !connection_->watcher.active()) return;
    const auto& c = *connection_;
    unsigned events = 0;
    if (state_ == sckConnecting) {
        events = FdWritable;
    } else if (!c.failed) {
        if (!c.peerClosed && c.received.size() < kReceiveLimit) events |= FdReadable;
        if (!c.unsent.empty()) events |= FdWritable;
    }
    connection_->watcher.setEvents(events);
}

void WinsockControl::onSocketReady(unsigned ready) {
    if (state_ == sckConnecting) return finishConnect();
    const std::weak_ptr<WinsockControl*> alive = alive_;
    const std::uint64_t generation = generation_;
    if ((ready & FdReadable) != 0) readArrived();
    if (alive.expired() || generation != generation_ || !connection_) return;
    if ((ready & FdWritable) != 0) flushSend();
}

void WinsockControl::finishConnect() {
    int error = 0;
    int length = sizeof error;
    if (winsock::getsockopt(connection_->socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        error = WSAGetLastError();
    if (error != 0) return fail(error);
    state_ = sckConnected;
    updateWatch();
    fire(onConnect);
}

void WinsockControl::readArrived() {
    auto& c = *connection_;
    const std::size_t before = c.received.size();
    int error = 0;
    while (c.received.size() < kReceiveLimit) {
        char chunk[kReadChunk];
        const int got = winsock::recv(c.socket, chunk, sizeof chunk, 0);
        if (got > 0) {
            c.received.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) {
            c.peerClosed = true;
        } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
            error = WSAGetLastError();
        }
        break;
    }
    const bool peerClosed = c.peerClosed;
    updateWatch();
    // Data first, then what ended the connection.
    if (c.received.size() > before && !fire(onDataArrival, static_cast<std::int32_t>(c.received.size()))) return;
    if (error != 0) return fail(error);
    if (peerClosed) {
        state_ = sckClosing;
        fire(onClose);
    }
}

void WinsockControl::flushSend() {
    auto& c = *connection_;
    if (c.unsent.empty()) return;
    while (!c.unsent.empty()) {
        const int sent = winsock::send(c.socket, c.unsent.data(), static_cast<int>(c.unsent.size()), 0);
        if (sent == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) break;
            return fail(WSAGetLastError());
        }
        c.unsent.erase(0, static_cast<std::size_t>(sent));
    }
    updateWatch();
    if (c.unsent.empty()) fire(onSendComplete);
}

void WinsockControl::fail(int winsockError) {
    state_ = sckError;
    if (connection_) {
        connection_->failed = true;
        updateWatch();
    }
    WinsockErrorEvent event;
    event.number = static_cast<std::int16_t>(winsockError);
    event.description = net::winsockErrorDescription(winsockError);
    event.scode = static_cast<std::int32_t>(0x800A0000u | static_cast<std::uint32_t>(winsockError));
    fire(onError, event);
}

void WinsockControl::failLater(int winsockError) {
    later([this, winsockError] { fail(winsockError); });
}

void WinsockControl::later(std::function<void()> action) {
    deferred_->queue.emplace_back(generation_, std::move(action));
    PostMessageA(deferred_->window.hwnd(), kRunDeferred, 0, 0);
}

void WinsockControl::runDeferred() {
    if (deferred_->queue.empty()) return;
    auto [generation, action] = std::move(deferred_->queue.front());
    deferred_->queue.pop_front();
    if (generation == generation_) action();
}

}  // namespace platform
