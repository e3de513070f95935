// The send and receive loops of Ventrel's HTTP exchanges against real peers on loopback. Sends:
// every byte of a request larger than the socket buffers arrives, in order, to a peer that reads
// slowly; a peer that never makes room ends the send after 5 s of the clock with 30; a peer that
// has gone gives 35 and never a signal that would end the program; a closed module's send stops
// at once. Receives: an answer ends at its Content-Length although the peer keeps the connection
// open; silence and the owner's bound are counted on the clock (a virtual one here), so a slow
// answer with no bound arrives whole and a trickling one with a bound times out.
#include "deviceaccess/QvHttpExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "deviceaccess/tests/ClockSteps.h"
#include "platform/base/Clock.h"

namespace ventrel {
namespace {

using testing::advanceUntil;
using testing::waitUntil;

// The engine's side of one exchange: where failures go and when to stop.
class RecordingOwner final : public QvHttpOwner {
public:
    explicit RecordingOwner(int stepMs, std::uint64_t answerLimitMs = 0) : step_(stepMs), limit_(answerLimitMs) {}
    void recordSocketError(int sdk_code) override {
        codes.push_back(sdk_code);
        systemCode = WSAGetLastError();
    }
    void recordError(int sdk_code) override { codes.push_back(sdk_code); }
    const std::atomic<int>* runFlag() const override { return &run; }
    int stepMs() const override { return step_; }
    std::uint64_t answerLimitMs() const override { return limit_; }

    std::vector<int> codes;
    int systemCode = 0;
    std::atomic<int> run{1};

private:
    int step_;
    std::uint64_t limit_;
};

// A TCP peer on 127.0.0.1 and our connection to it, made by the exchange's own connect step.
// The buffers on both sides are small, so a large request meets a full buffer many times.
class Connection {
public:
    explicit Connection(RecordingOwner& owner) {
        qv_socket_startup();
        listener_ = winsock::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        winsock::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        winsock::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        winsock::listen(listener_, 1);
        int length = sizeof address;
        winsock::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        connected = qv_http_connect(owner, "127.0.0.1", ntohs(address.sin_port), ours) == QV_HTTP_DONE;
        if (connected) {
            winsock::setsockopt(ours, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small);
            peer = winsock::accept(listener_, nullptr, nullptr);
        }
    }
    ~Connection() {
        if (ours != INVALID_SOCKET) qv_socket_close(ours);
        if (peer != INVALID_SOCKET) qv_socket_close(peer);
        qv_socket_close(listener_);
    }

    bool connected = false;
    SOCKET ours = INVALID_SOCKET;
    SOCKET peer = INVALID_SOCKET;

private:
    SOCKET listener_ = INVALID_SOCKET;
};

std::string request(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

TEST(QvHttpSend, APeerThatReadsSlowlyGetsEveryByteInOrder) {
    RecordingOwner owner(1000);
    Connection connection(owner);
    ASSERT_TRUE(connection.connected);
    const std::string sent = request(256 * 1024);
    std::string received;
    std::thread reader([&] {
        // A small read now and then, so that the sender finds its buffer full again and again.
        char piece[512];
        while (received.size() < sent.size()) {
            const int got = winsock::recv(connection.peer, piece, sizeof piece, 0);
            if (got <= 0) break;
            received.append(piece, static_cast<std::size_t>(got));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    EXPECT_EQ(qv_http_send(owner, connection.ours, sent.data(), static_cast<int>(sent.size())), QV_HTTP_DONE);
    reader.join();
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent) << "the bytes arrive whole and in order";
}

TEST(QvHttpSend, APeerThatNeverReadsEndsTheSendAfterFiveSeconds) {
    platform::VirtualClock clock;
    RecordingOwner owner(10);
    Connection connection(owner);
    ASSERT_TRUE(connection.connected);
    const std::string sent = request(8 * 1024 * 1024);
    auto send = std::async(std::launch::async, [&] {
        return qv_http_send(owner, connection.ours, sent.data(), static_cast<int>(sent.size()));
    });
    const auto sendEnded = [&] { return send.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    EXPECT_FALSE(waitUntil(sendEnded, std::chrono::milliseconds(200))) << "no real time ends it";
    ASSERT_TRUE(advanceUntil(sendEnded));
    EXPECT_EQ(send.get(), QV_HTTP_FAILED);
    EXPECT_EQ(owner.codes, std::vector<int>{QV_ERR_SOCKET_SELECT_WRITE});
    EXPECT_EQ(owner.systemCode, WSAETIMEDOUT);
}

TEST(QvHttpSend, APeerThatHasGoneFailsTheSendWithoutASignal) {
    RecordingOwner owner(1000);
    Connection connection(owner);
    ASSERT_TRUE(connection.connected);
    qv_socket_close(connection.peer);
    connection.peer = INVALID_SOCKET;
    const std::string sent = request(4 * 1024 * 1024);
    // Without MSG_NOSIGNAL the broken pipe would end the test program here.
    EXPECT_EQ(qv_http_send(owner, connection.ours, sent.data(), static_cast<int>(sent.size())), QV_HTTP_FAILED);
    EXPECT_EQ(owner.codes, std::vector<int>{QV_ERR_SEND});
}

TEST(QvHttpSend, AClosedModuleStopsTheSendAtOnce) {
    RecordingOwner owner(1000);
    Connection connection(owner);
    ASSERT_TRUE(connection.connected);
    owner.run = 0;
    const std::string sent = request(8 * 1024 * 1024);
    EXPECT_EQ(qv_http_send(owner, connection.ours, sent.data(), static_cast<int>(sent.size())), QV_HTTP_STOPPED);
    EXPECT_TRUE(owner.codes.empty()) << "a stop records nothing";
}

// ---- receiving ------------------------------------------------------------------------------

// A body sink whose count the test may read while the receive runs.
class CountingSink final : public QvxmlHttpAnswer::BodySink {
public:
    int expect(std::int64_t) override { return 0; }
    int append(const char* bytes, int length) override {
        {
            std::lock_guard guard(lock_);
            body_.append(bytes, static_cast<std::size_t>(length));
        }
        count += length;
        return 0;
    }
    std::string body() {
        std::lock_guard guard(lock_);
        return body_;
    }
    std::atomic<int> count{0};

private:
    std::mutex lock_;
    std::string body_;
};

// A device log's exchange from the receiving side: our end reads on a thread of its own while
// the test plays the device on the peer's end and moves the virtual clock.
class Receiving : public ::testing::Test {
protected:
    void start(std::uint64_t answerLimitMs = 0) {
        owner = std::make_unique<RecordingOwner>(10, answerLimitMs);
        connection = std::make_unique<Connection>(*owner);
        ASSERT_TRUE(connection->connected);
        result = std::async(std::launch::async, [this] {
            QvxmlHttpAnswer answer(sink, kDeviceLogAnswer);
            return qv_http_receive(*owner, connection->ours, answer);
        });
    }
    void send(const std::string& bytes) { winsock::send(connection->peer, bytes.data(), static_cast<int>(bytes.size()), 0); }
    bool ended() { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Sends a piece and waits until the receive has taken it.
    void trickle(const std::string& piece) {
        const int before = sink.count;
        send(piece);
        ASSERT_TRUE(waitUntil([&] { return sink.count > before; }, std::chrono::seconds(30)));
    }

    platform::VirtualClock clock;
    CountingSink sink;
    std::unique_ptr<RecordingOwner> owner;
    std::unique_ptr<Connection> connection;
    std::future<int> result;
};

TEST_F(Receiving, AnAnswerEndsAtItsContentLengthThoughTheConnectionStaysOpen) {
    start();
    send("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello, and more that belongs to no answer");
    ASSERT_TRUE(waitUntil([&] { return ended(); }, std::chrono::seconds(30))) << "without moving the clock";
    EXPECT_EQ(result.get(), QV_HTTP_DONE);
    EXPECT_EQ(sink.body(), "hello");
}

TEST_F(Receiving, SilenceIsCountedOnTheClock) {
    const struct {
        const char* name;
        std::string sent;
        int code;
    } cases[] = {
        {"silent from the start", "", QV_ERR_SOCKET_SELECT_TIMEOUT},
        {"silent in the middle of the body", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nfirst half", 33},
        {"silent in the middle of the head", "HTTP/1.0 200 OK\r\nContent-", 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        if (!c.sent.empty()) send(c.sent);
        EXPECT_FALSE(waitUntil([&] { return ended(); }, std::chrono::milliseconds(100))) << "no real time ends it";
        ASSERT_TRUE(advanceUntil([&] { return ended(); }));
        EXPECT_EQ(result.get(), QV_HTTP_FAILED);
        EXPECT_EQ(owner->codes, std::vector<int>{c.code});
    }
}

// A device that sends a byte every 9 s is never silent for 10: without a bound its answer takes
// as long as it takes; with one, it times out (19) when the bound has passed.
TEST_F(Receiving, ASlowAnswerArrivesWholeUnlessTheOwnerBoundsIt) {
    start();
    trickle("HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n.");
    for (int n = 1; n < 12; ++n) {
        platform::VirtualClock::advance(std::chrono::seconds(9));
        trickle(".");
    }
    ASSERT_TRUE(waitUntil([&] { return ended(); }, std::chrono::seconds(30)));
    EXPECT_EQ(result.get(), QV_HTTP_DONE) << "99 s for a whole answer";
    EXPECT_EQ(sink.body(), std::string(12, '.'));

    start(20000);
    trickle("HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n.");
    for (int n = 1; n < 4; ++n) {
        platform::VirtualClock::advance(std::chrono::seconds(5));
        trickle(".");
    }
    ASSERT_TRUE(advanceUntil([&] { return ended(); }));
    EXPECT_EQ(result.get(), QV_HTTP_FAILED);
    EXPECT_EQ(owner->codes, std::vector<int>{QV_ERR_TIMEOUT});
    EXPECT_EQ(owner->systemCode, WSAETIMEDOUT);
}

TEST_F(Receiving, AClosedModuleStopsTheReceiveWithinAStep) {
    start();
    send("HTTP/1.0 200 OK\r\n");
    owner->run = 0;
    ASSERT_TRUE(waitUntil([&] { return ended(); }, std::chrono::seconds(30)));
    EXPECT_EQ(result.get(), QV_HTTP_STOPPED);
    EXPECT_TRUE(owner->codes.empty());
}

}  // namespace
}  // namespace ventrel
