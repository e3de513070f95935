// The Winsock control: an asynchronous TCP client served by the user-interface thread's message
// loop, as the HTTP transfer library uses it.
//
// Connect() returns at once; the connection, arriving data, the peer's close and failures come
// back later as events, each from the message loop of the thread that created the control, never
// from inside a call of its own. Data is bytes: one character of a string is one byte.
//
// Event order of one connection: Connect, then any number of DataArrival and SendComplete, then
// Close (the peer closed; data that came with it is announced first and stays readable) or Error
// (a Windows sockets number with the control's text; the state is then sckError). Close() ends
// the connection at once (state sckClosed) and drops every event of it not yet delivered. A
// handler may call any member, Close() included, and may destroy the control.
//
// Misuse raises the control's runtime errors as platform::VbError: Connect() while not closed
// gives 40020 "Invalid operation at current state", SendData() while not connected 40006, a
// port outside 0..65535 380.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// StateConstants of the control.
enum WinsockState : std::int16_t {
    sckClosed = 0,
    sckOpen = 1,
    sckListening = 2,
    sckConnectionPending = 3,
    sckResolvingHost = 4,
    sckHostResolved = 5,
    sckConnecting = 6,
    sckConnected = 7,
    sckClosing = 8,
    sckError = 9,
};

// The control's own runtime error numbers.
namespace sckerr {
constexpr std::int32_t InvalidPropertyValue = 380;
constexpr std::int32_t BadState = 40006;
constexpr std::int32_t InvalidOp = 40020;
}  // namespace sckerr

// What the Error event carries.
struct WinsockErrorEvent {
    std::int16_t number = 0;   // a Windows sockets number (10061 refused...)
    std::string description;   // the control's text for it
    std::int32_t scode = 0;    // 0x800A0000 | number, the control's status code
    std::string source = "Winsock";
    std::string helpFile;
    std::int32_t helpContext = 0;
    bool cancelDisplay = false;
};

class WinsockControl {
public:
    // The dispatch identifiers by which automation callers reach the members.
    struct DispId {
        static constexpr std::int32_t RemotePort = 2;
        static constexpr std::int32_t LocalPort = 3;
        static constexpr std::int32_t State = 8;
        static constexpr std::int32_t Connect = 64;
        static constexpr std::int32_t SendData = 67;
        static constexpr std::int32_t GetData = 68;
        static constexpr std::int32_t Close = 70;
    };

    WinsockControl();
    ~WinsockControl();
    WinsockControl(const WinsockControl&) = delete;
    WinsockControl& operator=(const WinsockControl&) = delete;

    // Properties.
    const std::string& RemoteHost() const;
    void setRemoteHost(std::string host);
    std::int32_t RemotePort() const;
    void setRemotePort(std::int32_t port);
    std::int32_t LocalPort() const;  // 0: the system picks one for each connection
    void setLocalPort(std::int32_t port);
    std::int16_t State() const;
    std::int32_t BytesReceived() const;  // bytes that arrived and were not yet taken

    // Methods.
    void Connect();  // to RemoteHost and RemotePort
    void Connect(const std::string& remoteHost, std::int32_t remotePort);
    void SendData(std::string_view data);
    void SendData(const std::vector<std::uint8_t>& data);
    // Takes what arrived (all of it, or at most maxLen bytes) out of the receive buffer. A
    // caller that passes the same string each time has its buffer reused without copying.
    void GetData(std::string& data, std::optional<std::int32_t> maxLen = std::nullopt);
    void GetData(std::vector<std::uint8_t>& data, std::optional<std::int32_t> maxLen = std::nullopt);
    // What arrived and was not yet taken, read where it lies: valid until the next call of the
    // control. DropArrivedData then takes it all out. A reader that handles the bytes as they
    // come (an HTTP client) so works in the connection's own receive block, which the thread's
    // next connection takes over.
    std::string_view ArrivedData() const;
    void DropArrivedData();
    void Close();

    // Events.
    std::function<void()> onConnect;
    std::function<void(std::int32_t bytesTotal)> onDataArrival;
    std::function<void()> onSendComplete;
    std::function<void()> onClose;
    std::function<void(WinsockErrorEvent& error)> onError;

private:
    struct Connection;
    struct Deferred;

    void onSocketReady(unsigned ready);
    void finishConnect();
    void readArrived();
    void flushSend();
    void fail(int winsockError);
    void failLater(int winsockError);
    void later(std::function<void()> action);
    void runDeferred();
    void updateWatch();
    std::string take(std::optional<std::int32_t> maxLen);
    // Calls an event handler. False when the handler destroyed the control or ended this
    // connection: the caller then returns without touching anything.
    template <typename Handler, typename... Args>
    bool fire(const Handler& member, Args&&... args);

    std::string remoteHost_;
    std::int32_t remotePort_ = 0;
    std::int32_t localPort_ = 0;
    WinsockState state_ = sckClosed;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Deferred> deferred_;
    std::uint64_t generation_ = 0;             // counts connections; stale events are dropped
    std::shared_ptr<WinsockControl*> alive_;   // expires when the control is destroyed
};

}  // namespace platform
