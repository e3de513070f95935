// The send loop of Ventrel's HTTP exchanges against real peers on loopback that read slowly, not
// at all, or go away: every byte of a request larger than the socket buffers arrives, in order;
// a peer that never makes room ends the send after its steps with 30; a peer that has gone gives
// 35 and never a signal that would end the program; a closed module's send stops at once.
#include "deviceaccess/QvHttpExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ventrel {
namespace {

// The engine's side of one exchange: where failures go and when to stop.
class RecordingOwner : public QvHttpOwner {
public:
    explicit RecordingOwner(int stepMs) : step_(stepMs) {}
    void recordSocketError(int sdk_code) override {
        codes.push_back(sdk_code);
        systemCode = WSAGetLastError();
    }
    void recordError(int sdk_code) override { codes.push_back(sdk_code); }
    const std::atomic<int>* runFlag() const override { return &run; }
    int stepMs() const override { return step_; }

    std::vector<int> codes;
    int systemCode = 0;
    std::atomic<int> run{1};

private:
    int step_;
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

TEST(QvHttpSend, APeerThatNeverReadsEndsTheSendAfterItsSteps) {
    RecordingOwner owner(20);  // five steps of 20 ms
    Connection connection(owner);
    ASSERT_TRUE(connection.connected);
    const std::string sent = request(8 * 1024 * 1024);
    EXPECT_EQ(qv_http_send(owner, connection.ours, sent.data(), static_cast<int>(sent.size())), QV_HTTP_FAILED);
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

}  // namespace
}  // namespace ventrel
