/*
 * Drives a WinsockControl against real TCP peers on loopback and checks its events, states and
 * errors. Handlers are expected to fire only while the message loop is pumped, so a typical test
 * connects, pumps until an awaited event is recorded, then checks. The handlers append event names
 * to one list, which the waits and the comparisons read. The peers run beside the test, as a
 * python3 process for the web exchange and as a thread elsewhere. A peer is created before
 * Connect, which needs its port, and is joined before data written by its thread is read.
 */
#include "platform/controls/WinsockControl.h"

#include "platform/controls/tests/PythonPeer.h"
#include "platform/net/HostLookup.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/net/testing/LoopbackPorts.h"
#include "platform/net/Winsock.h"
#include "platform/runtime/VbError.h"
#include "platform/win/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::WinsockControl;
using platform::testing::PythonPeer;

// A peer written in python3: listens on 127.0.0.1, prints its port, reads one request up to the
// empty line, answers it as a device's web server does (the answer ends with the close), and
// prints the request it got in hex.
constexpr const char* kHttpPeer = R"(
import socket, sys
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(1)
print(server.getsockname()[1], flush=True)
server.settimeout(20)
connection, _ = server.accept()
connection.settimeout(20)
request = b""
while b"\r\n\r\n" not in request:
    part = connection.recv(4096)
    if not part:
        break
    request += part
connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n")
connection.sendall(b"<Root>" + b"x" * 100000 + b"</Root>")
connection.close()
print(request.hex(), flush=True)
)";

// Gives two lower-case digits a byte, the form Python's bytes.hex() prints, so the two texts
// compare directly. The loop variable is unsigned so that a byte above 0x7F still shifts to an
// index of 0 to 15.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// A peer on a thread of the test, written on the socket layer: accepts one connection and runs
// `serve` on it.
class ThreadPeer {
public:
    // The socket is bound and listening before the thread starts, so port() is valid once the
    // constructor returns, and a Connect made before accept() waits in the backlog. Port 0 in the
    // zeroed address lets the system choose. Whatever `serve` captures by reference has to be
    // declared ahead of the peer, whose destructor joins the thread.
    explicit ThreadPeer(std::function<void(SOCKET)> serve) {
        WSADATA data;
        WSAStartup(0x0101, &data);
        listener_ = winsock::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = inet_addr("127.0.0.1");
        winsock::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        winsock::listen(listener_, 1);
        int length = sizeof local;
        winsock::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(local.sin_port);
        thread_ = std::thread([this, serve = std::move(serve)] {
            const SOCKET s = winsock::accept(listener_, nullptr, nullptr);
            if (s == INVALID_SOCKET) return;
            serve(s);
            closesocket(s);
        });
    }
    ~ThreadPeer() {
        join();
        closesocket(listener_);
        WSACleanup();
    }
    // Waits for the peer to finish; a peer still waiting for its connection gives up.
    void join() {
        if (!thread_.joinable()) return;
        // Wakes a thread blocked in accept(), which then returns INVALID_SOCKET. A connection
        // already accepted is not touched, so `serve` runs to its end.
        winsock::shutdown(listener_, winsock::SD_BOTH);
        thread_.join();
    }
    int port() const { return port_; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
};

// Reads from `s` until `count` bytes came or the peer closed.
std::string receiveAll(SOCKET s, std::size_t count) {
    std::string got;
    char buffer[65536];
    while (got.size() < count) {
        // One read may bring more than is still missing, so the result can be longer than `count`.
        // A return of 0 means the peer closed and a negative one an error; both end the loop with
        // what came so far.
        const int n = winsock::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

class WinsockControlTest : public ::testing::Test {
protected:
    // Active for the whole test: while it lives, an address outside loopback is expected to fail
    // with WSAEACCES, as the failure cases below check.
    platform::testing::LoopbackOnly loopbackOnly;

    // A test that needs other behaviour replaces a handler after this and pushes the event name
    // itself, since pumpUntilEvent() and eventOrder() see only what is in `events`.
    void SetUp() override {
        control = std::make_unique<WinsockControl>();
        control->onConnect = [this] { events.push_back("Connect"); };
        control->onDataArrival = [this](std::int32_t total) {
            events.push_back("DataArrival");
            lastTotal = total;
            if (takeOnArrival) {
                std::string part;
                control->GetData(part);
                received += part;
            }
        };
        control->onSendComplete = [this] { events.push_back("SendComplete"); };
        control->onClose = [this] { events.push_back("Close"); };
        control->onError = [this](platform::WinsockErrorEvent& e) {
            events.push_back("Error " + std::to_string(e.number));
            lastError = e;
        };
    }
    // The handlers write to members declared after `control`, which would be destroyed before it,
    // so the control has to go first.
    void TearDown() override { control.reset(); }

    bool saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    // Pumps the loop until `event` was raised (20 s at most, a guard against a hang).
    bool pumpUntilEvent(const std::string& event) {
        return platform::MessageLoop::pumpUntil([&] { return saw(event); }, 20s) ==
               platform::MessageLoop::WaitResult::Done;
    }
    // The events in order, with repeated DataArrival events shown once.
    std::vector<std::string> eventOrder() const {
        // Drops an event equal to the one before it, so Connect, DataArrival, DataArrival, Close
        // becomes Connect, DataArrival, Close. Repeated SendComplete events are hidden the same
        // way; count those in `events`.
        std::vector<std::string> order;
        for (const auto& e : events) {
            if (order.empty() || order.back() != e) order.push_back(e);
        }
        return order;
    }

    std::unique_ptr<WinsockControl> control;
    std::vector<std::string> events;
    std::string received;
    bool takeOnArrival = true;
    std::int32_t lastTotal = 0;
    platform::WinsockErrorEvent lastError;
};

TEST_F(WinsockControlTest, ExchangesARequestWithAPythonWebServer) {
    PythonPeer peer(kHttpPeer);
    // The leading zero turns an empty line into 0, which the check below reports, where std::stoi
    // would otherwise throw. "52311" becomes "052311" and is still read as decimal.
    const int port = std::stoi("0" + peer.readLine());
    ASSERT_GT(port, 0) << "python3 peer did not start";

    const std::string request = "GET /values.xml HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    control->onConnect = [&] {
        events.push_back("Connect");
        control->SendData(request);
    };
    control->Connect("127.0.0.1", port);
    EXPECT_TRUE(events.empty()) << "no event may run inside Connect";
    EXPECT_EQ(control->State(), platform::sckConnecting);
    ASSERT_TRUE(pumpUntilEvent("Close"));

    EXPECT_EQ(eventOrder(), (std::vector<std::string>{"Connect", "SendComplete", "DataArrival", "Close"}));
    EXPECT_EQ(control->State(), platform::sckClosing);
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n";
    EXPECT_EQ(received.substr(0, head.size()), head);
    EXPECT_EQ(received.size(), head.size() + 6 + 100000 + 7);
    EXPECT_EQ(peer.readLine(), hex(request));
    control->Close();
    EXPECT_EQ(control->State(), platform::sckClosed);
}

TEST_F(WinsockControlTest, ARefusedPortRaisesError10061) {
    const platform::testing::HeldPort nobody;
    control->Connect("127.0.0.1", nobody.port());
    ASSERT_TRUE(pumpUntilEvent("Error 10061"));
    EXPECT_EQ(events, std::vector<std::string>{"Error 10061"});
    EXPECT_EQ(lastError.description, "Connection is forcefully rejected.");
    // 0x800A0000 plus 10061 (0x274D). The cast lets the code compare with an unsigned constant.
    EXPECT_EQ(static_cast<std::uint32_t>(lastError.scode), 0x800A274Du);
    EXPECT_EQ(control->State(), platform::sckError);
    control->Close();
    EXPECT_EQ(control->State(), platform::sckClosed);
}

TEST_F(WinsockControlTest, DataThatCameWithThePeersCloseIsAnnouncedFirst) {
    ThreadPeer peer([](SOCKET s) { winsock::send(s, "last words", 10, 0); });
    // Leaves the ten bytes unread, so the test can check that they outlast the Close event and
    // that a partial GetData() takes 4 and leaves 6.
    takeOnArrival = false;
    control->Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pumpUntilEvent("Close"));
    EXPECT_EQ(eventOrder(), (std::vector<std::string>{"Connect", "DataArrival", "Close"}));
    EXPECT_EQ(lastTotal, 10);
    EXPECT_EQ(control->BytesReceived(), 10);
    std::string part;
    control->GetData(part, 4);
    EXPECT_EQ(part, "last");
    EXPECT_EQ(control->BytesReceived(), 6);
    control->GetData(part);
    EXPECT_EQ(part, " words");
}

TEST_F(WinsockControlTest, LargeDataGoesBothWays) {
    const std::string upload(3 * 1024 * 1024 + 17, 'u');
    // Written by the peer's thread, so it is read only after peer.join() below.
    std::string uploaded;
    ThreadPeer peer([&](SOCKET s) {
        uploaded = receiveAll(s, upload.size());
        const std::string download(2 * 1024 * 1024 + 5, 'd');
        for (std::size_t at = 0; at < download.size();) {
            const int n = winsock::send(s, download.data() + at, static_cast<int>(download.size() - at), 0);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
    });
    control->onConnect = [&] {
        events.push_back("Connect");
        control->SendData(upload);
    };
    control->Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pumpUntilEvent("Close"));
    // One SendData() call has to give one SendComplete, however many pieces its 3145745 bytes went
    // out in; eventOrder() would hide a repeat.
    EXPECT_EQ(std::count(events.begin(), events.end(), "SendComplete"), 1);
    EXPECT_EQ(received.size(), 2u * 1024 * 1024 + 5);
    control->Close();
    peer.join();
    EXPECT_EQ(uploaded.size(), upload.size());
}

TEST_F(WinsockControlTest, APeerResetRaisesError10054) {
    ThreadPeer peer([](SOCKET s) {
        const linger abort{1, 0};  // closing with linger 0 resets the connection
        // Takes effect when ThreadPeer closes the socket after this function returns.
        winsock::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    });
    control->Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pumpUntilEvent("Error 10054"));
    EXPECT_EQ(lastError.description, "The connection is reset by remote side.");
    EXPECT_EQ(control->State(), platform::sckError);
}

// `name` becomes part of the test's name, so GoogleTest needs it to be unique and free of spaces
// and punctuation.
struct LaterFailure {
    const char* name;
    const char* host;
    int number;
};

class WinsockControlFailure : public WinsockControlTest, public ::testing::WithParamInterface<LaterFailure> {};

// Failures found inside Connect() still arrive as events from the loop.
TEST_P(WinsockControlFailure, ArrivesAsAnEventAfterConnectReturned) {
    // With no hosts in the resolver, a host name is unknown without asking a real name server. The
    // numeric addresses are expected to be refused by the loopback guard instead.
    platform::net::ScopedHostResolver resolver(platform::net::fixedHostResolver({}));
    control->Connect(GetParam().host, 80);
    EXPECT_TRUE(events.empty());
    const std::string expected = "Error " + std::to_string(GetParam().number);
    ASSERT_TRUE(pumpUntilEvent(expected));
    EXPECT_EQ(events, std::vector<std::string>{expected});
    EXPECT_EQ(control->State(), platform::sckError);
}

INSTANTIATE_TEST_SUITE_P(Failures, WinsockControlFailure,
    ::testing::Values(LaterFailure{"UnknownHost", "device.invalid", WSAHOST_NOT_FOUND},
                      LaterFailure{"OutsideLoopbackWhileTesting", "10.0.0.1", WSAEACCES},
                      LaterFailure{"PublicAddressWhileTesting", "8.8.8.8", WSAEACCES}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinsockControlTest, MisuseRaisesTheControlsErrors) {
    // Gives the number of the VbError a call raised, or 0 when it raised none, so a missing error
    // shows up as a mismatch.
    const auto number = [](auto&& call) {
        try {
            call();
        } catch (const platform::VbError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { control->SendData("x"); }), 40006);
    EXPECT_EQ(number([&] { control->setRemotePort(70000); }), 380);
    EXPECT_EQ(number([&] { control->Connect("127.0.0.1", -1); }), 380);
    ThreadPeer peer([](SOCKET) {});
    // The loop is not pumped after this, so the first connection is still in progress when the
    // second Connect is refused with 40020.
    control->Connect("127.0.0.1", peer.port());
    EXPECT_EQ(number([&] { control->Connect("127.0.0.1", peer.port()); }), 40020);
    control->Close();
    EXPECT_EQ(control->State(), platform::sckClosed);
}

TEST_F(WinsockControlTest, CloseInsideAnEventDropsTheRestOfThatConnection) {
    ThreadPeer peer([](SOCKET s) { winsock::send(s, "data", 4, 0); });
    control->onDataArrival = [&](std::int32_t) {
        events.push_back("DataArrival");
        control->Close();
    };
    control->Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pumpUntilEvent("DataArrival"));
    // The condition is never true, so this pumps for the full 50 ms, giving a stray Close event
    // time to show itself.
    platform::MessageLoop::pumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(eventOrder(), (std::vector<std::string>{"Connect", "DataArrival"}));
    EXPECT_EQ(control->State(), platform::sckClosed);
    EXPECT_EQ(control->BytesReceived(), 0);
}

TEST_F(WinsockControlTest, AHandlerMayDestroyTheControl) {
    ThreadPeer peer([](SOCKET s) { winsock::send(s, "data", 4, 0); });
    control->onDataArrival = [&](std::int32_t) {
        // Recorded first, because the handler belongs to the control and its captures may be gone
        // after the reset.
        events.push_back("DataArrival");
        control.reset();
    };
    control->Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pumpUntilEvent("DataArrival"));
    EXPECT_EQ(control, nullptr);
}

// A reader that handles the bytes where they arrived: each connection's bytes and nothing
// else, in the receive block the thread's connections hand on to the next one.
TEST_F(WinsockControlTest, ArrivedDataIsReadInPlaceAndTheNextConnectionFillsTheSameBlock) {
    std::string got;
    std::vector<const char*> blocks;
    control->onDataArrival = [&](std::int32_t total) {
        const std::string_view data = control->ArrivedData();
        EXPECT_EQ(data.size(), static_cast<std::size_t>(total));
        blocks.push_back(data.data());
        got.append(data);
        // The view points into the control's block, so the data is dropped only after the bytes
        // were appended to `got`.
        control->DropArrivedData();
        EXPECT_EQ(control->BytesReceived(), 0);
        EXPECT_TRUE(control->ArrivedData().empty());
    };
    for (const std::string& sent : {std::string(300000, 'a'), std::string("b"), std::string(70000, 'c')}) {
        SCOPED_TRACE(sent.size());
        ThreadPeer peer([&sent](SOCKET s) {
            for (std::size_t at = 0; at < sent.size();) {
                const int n = winsock::send(s, sent.data() + at, static_cast<int>(sent.size() - at), 0);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
        });
        // Without this, the Close recorded in the round before would end the wait at once.
        events.clear();
        got.clear();
        control->Connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pumpUntilEvent("Close"));
        control->Close();
        EXPECT_EQ(got, sent);
    }
    ASSERT_FALSE(blocks.empty());
    // Holds when each arrival, across the three connections, began at the same address as the
    // first one.
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), blocks.front()), static_cast<long>(blocks.size()));
}

TEST_F(WinsockControlTest, TheControlCanConnectAgainAfterClose) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        events.clear();
        ThreadPeer peer([](SOCKET s) { winsock::send(s, "hi", 2, 0); });
        control->setLocalPort(0);
        control->Connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pumpUntilEvent("Close"));
        control->Close();
        // Clears the port, so the next round depends on the one given to Connect.
        control->setRemotePort(0);
    }
}

}  // namespace
