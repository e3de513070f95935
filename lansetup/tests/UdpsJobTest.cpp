// The search and setup jobs on loopback, against devices played by the test itself: each device
// sends its reply from its own address, as a real device does.
#include "lansetup/UdpsJob.h"

#include "TestReplies.h"
#include "platform/base/Clock.h"
#include "platform/net/testing/LoopbackPorts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

using namespace lorvik;
using lorvik::testing::Reply;
using lorvik::testing::testKey;

namespace {

constexpr const char* kTestMarker = "LANTRIX-TEST-Q01";

sockaddr_in address(const std::string& text, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, text.c_str(), &a.sin_addr);
    return a;
}

int boundUdp(const std::string& text, std::uint16_t port) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = address(text, port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Devices that hear the broadcast on 127.255.255.255 and answer each query in list order, each
// from its own address (or from the address a test forces), and keep every other datagram.
class FakeDevices {
public:
    struct Device {
        std::vector<std::uint8_t> reply;
        std::string sendFrom;
    };

    explicit FakeDevices(std::uint16_t port) : listener_(boundUdp("127.255.255.255", port)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeDevices() {
        running_ = false;
        thread_.join();
        close(listener_);
    }
    bool listening() const { return listener_ >= 0; }

    void add(const std::vector<std::uint8_t>& reply, const std::string& from) {
        std::lock_guard guard(lock_);
        devices_.push_back({reply, from});
    }
    // What has arrived, once at least one datagram has (or after ten seconds without any).
    std::vector<std::vector<std::uint8_t>> receivedOnceSome() {
        std::unique_lock guard(lock_);
        arrived_.wait_for(guard, std::chrono::seconds(10), [this] { return !received_.empty(); });
        return received_;
    }
    // True once a search query has been answered: every reply is then on its way to the asker.
    bool waitUntilAnswered(std::chrono::seconds patience = std::chrono::seconds(10)) {
        std::unique_lock guard(lock_);
        return arrived_.wait_for(guard, patience, [this] { return answered_ > 0; });
    }
    std::vector<std::uint8_t> lastQuery() {
        std::lock_guard guard(lock_);
        return lastQuery_;
    }
    // How many replies have been sent to askers.
    int repliesSent() {
        std::lock_guard guard(lock_);
        return repliesSent_;
    }

private:
    void serve() {
        std::uint8_t buffer[2048];
        while (running_) {
            pollfd wanted{listener_, POLLIN, 0};
            if (poll(&wanted, 1, 20) <= 0) continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(listener_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0) continue;
            std::lock_guard guard(lock_);
            if (n == 48 && buffer[0] == 0xFF && std::memcmp(buffer + 6, "IIIIMMMM", 8) == 0) {
                lastQuery_.assign(buffer, buffer + n);
                for (const auto& device : devices_) {
                    const int s = boundUdp(device.sendFrom, 0);
                    if (sendto(s, device.reply.data(), device.reply.size(), 0, reinterpret_cast<const sockaddr*>(&from),
                               sizeof from) >= 0) {
                        ++repliesSent_;
                    }
                    close(s);
                }
                ++answered_;
                arrived_.notify_all();
            } else {
                received_.emplace_back(buffer, buffer + n);
                arrived_.notify_all();
            }
        }
    }

    int listener_;
    std::atomic<bool> running_{true};
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Device> devices_;
    std::vector<std::vector<std::uint8_t>> received_;
    std::vector<std::uint8_t> lastQuery_;
    int answered_ = 0;
    int repliesSent_ = 0;
    std::thread thread_;
};

// Moves the virtual clock on by `step` every real millisecond, once the devices have answered
// and the job has taken every reply they sent, until it goes: the search job's quiet time then
// ends at once, with nothing left on its way.
class TimeMovesOnceAnswered {
public:
    TimeMovesOnceAnswered(FakeDevices& devices, const UdpsJob& job, std::chrono::milliseconds step)
        : thread_([&devices, &job, step](std::stop_token stop) {
              devices.waitUntilAnswered();
              const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              while (job.datagramsTaken() < devices.repliesSent() && std::chrono::steady_clock::now() < patience &&
                     !stop.stop_requested()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              while (!stop.stop_requested()) {
                  platform::VirtualClock::advance(step);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}

private:
    std::jthread thread_;
};

Reply deviceAt(const std::string& ip, std::uint8_t lastMacByte, int type = 10) {
    Reply r;
    r.ip = ip;
    r.mac[5] = lastMacByte;
    r.type = type;
    return r;
}

class UdpsJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv_thread_mutex_init(&lock_);
        config_.broadcastAddress = "127.255.255.255";
        config_.bindAddress = "127.0.0.1";
        config_.port = static_cast<std::uint16_t>(ports_.port() + 1);
        config_.queryMarker = kTestMarker;
        config_.replyWaitMs = 400;
        config_.setupSettleMs = 0;
        devices_ = std::make_unique<FakeDevices>(config_.port);
        ASSERT_TRUE(devices_->listening());
    }
    void TearDown() override {
        devices_.reset();
        qv_thread_mutex_destroy(&lock_);
    }

    // Runs one search job; its result. Its waits pass on the virtual clock, which moves on once
    // the devices have answered (unless the test moves it itself).
    int search() {
        UdpsJob job(config_, lastError_);
        if (job.qvudps_open_socket() != 0) return -1;
        if (job.sendSearchQuery() != 0) return -1;
        return receiveReplies(job);
    }
    int receiveReplies(UdpsJob& job) {
        std::optional<TimeMovesOnceAnswered> time;
        if (!testMovesTime_) time.emplace(*devices_, job, std::chrono::milliseconds(config_.replyWaitMs));
        return job.qvudps_receive_replies(table_, testKey());
    }
    std::vector<std::string> foundIps() const {
        std::vector<std::string> ips;
        for (int i = 0; i < table_.count; ++i) ips.emplace_back(table_.records[static_cast<std::size_t>(i)].ip);
        return ips;
    }
    std::string lastErrorText() const { return lastError_.snapshot().sdk_text; }

    // The search's port and the next lower one, where the job goes when the first is taken.
    const platform::testing::ReservedPort ports_{SOCK_DGRAM, 2};
    platform::VirtualClock clock_;
    bool testMovesTime_ = false;
    qv_thread_mutex_t lock_;
    UdpsLastError lastError_{lock_};
    UdpsConfig config_;
    DeviceTable table_;
    std::unique_ptr<FakeDevices> devices_;
};

}  // namespace

TEST_F(UdpsJobTest, SearchListsRepliesInArrivalOrderOncePerDevice) {
    devices_->add(deviceAt("127.0.0.4", 4).bytes(), "127.0.0.4");
    devices_->add(deviceAt("127.0.0.2", 2).bytes(), "127.0.0.2");
    devices_->add(deviceAt("127.0.0.3", 3).bytes(), "127.0.0.3");
    devices_->add(deviceAt("127.0.0.2", 2).bytes(), "127.0.0.2");  // answers twice
    ASSERT_EQ(search(), 0);
    EXPECT_EQ(foundIps(), (std::vector<std::string>{"127.0.0.4", "127.0.0.2", "127.0.0.3"}));
    EXPECT_STREQ(table_.records[1].mac, "00:1A:2B:3C:4D:02");
    EXPECT_EQ(table_.macs[1][5], 2);

    const auto query = devices_->lastQuery();
    ASSERT_EQ(query.size(), 48u);
    EXPECT_EQ(std::string(query.begin() + 6, query.begin() + 32), "IIIIMMMMFFFFWWWWUC12345678");
    EXPECT_EQ(std::string(query.begin() + 32, query.end()), kTestMarker);
}

TEST_F(UdpsJobTest, ReplyFromAnotherSourceAddressIsDropped) {
    devices_->add(deviceAt("127.0.0.6", 6).bytes(), "127.0.0.5");  // speaks for another device
    devices_->add(deviceAt("127.0.0.7", 7).bytes(), "127.0.0.7");
    ASSERT_EQ(search(), 0);
    EXPECT_EQ(foundIps(), std::vector<std::string>{"127.0.0.7"});
}

TEST_F(UdpsJobTest, DatagramSizesAndCheckValues) {
    auto shortReply = deviceAt("127.0.0.2", 2).bytes();
    shortReply.resize(47);
    auto badCheck = deviceAt("127.0.0.3", 3).bytes();
    badCheck[40] ^= 1;
    Reply full = deviceAt("127.0.0.4", 4, 31);
    full.withText(2, std::string(512 - 48 - 2, 'f'));
    Reply tooLong = deviceAt("127.0.0.5", 5, 31);
    tooLong.withText(2, std::string(513 - 48 - 2, 'g'));
    devices_->add(shortReply, "127.0.0.2");
    devices_->add(badCheck, "127.0.0.3");
    devices_->add(full.bytes(), "127.0.0.4");
    devices_->add(tooLong.bytes(), "127.0.0.5");
    devices_->add(deviceAt("127.0.0.6", 6).bytes(), "127.0.0.6");  // collection goes on after a failed receive

    ASSERT_EQ(search(), 0);
    EXPECT_EQ(foundIps(), (std::vector<std::string>{"127.0.0.4", "127.0.0.6"}));
    EXPECT_EQ(std::string(table_.records[0].name), std::string(99, 'f'));
    const qv_last_error error = lastError_.snapshot();
    EXPECT_STREQ(error.sdk_text, "Recv failed");
    EXPECT_EQ(error.sdk_code, 0);
    EXPECT_EQ(error.sys_code, WSAEMSGSIZE);
}

// Junk that reaches the job's socket every 100 ms, quicker than the quiet time that ends a
// collection, cannot hold the search beyond its deadline; what was found stays.
TEST_F(UdpsJobTest, AStreamOfDatagramsCannotHoldTheSearchOpen) {
    devices_->add(deviceAt("127.0.0.2", 2).bytes(), "127.0.0.2");
    config_.replyWaitMs = 400;
    config_.searchDeadlineMs = 1000;
    testMovesTime_ = true;
    std::atomic<bool> searching{true};
    std::atomic<int> sent{0};
    constexpr int kMaxJunk = 100;  // ten seconds of junk at most
    std::thread junk([&] {
        devices_->waitUntilAnswered();
        const int s = boundUdp("127.0.0.9", 0);
        const sockaddr_in job = address("127.0.0.1", config_.port);
        for (; sent < kMaxJunk && searching; ++sent) {
            sendto(s, "junk", 4, 0, reinterpret_cast<const sockaddr*>(&job), sizeof job);
            platform::VirtualClock::advance(std::chrono::milliseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(s);
    });
    const int result = search();
    searching = false;
    junk.join();
    EXPECT_EQ(result, 0);
    EXPECT_LT(sent, kMaxJunk) << "the search ended only when the junk stopped";
    EXPECT_EQ(foundIps(), std::vector<std::string>{"127.0.0.2"});
}

TEST_F(UdpsJobTest, HundredDevicesAtMost) {
    for (int i = 1; i <= 101; ++i) {
        const std::string ip = "127.0.1." + std::to_string(i);
        devices_->add(deviceAt(ip, static_cast<std::uint8_t>(i)).bytes(), ip);
    }
    ASSERT_EQ(search(), 0);
    EXPECT_EQ(table_.count, 100);
    EXPECT_EQ(foundIps().back(), "127.0.1.100");
    EXPECT_EQ(lastErrorText(), "Count modules >= MAX_MODULES");
}

TEST_F(UdpsJobTest, NobodyAnswering) {
    ASSERT_EQ(search(), 0);
    EXPECT_EQ(table_.count, 0);
}

TEST_F(UdpsJobTest, TakenPortFallsBackToTheNextLowerOne) {
    const int taken = boundUdp("127.0.0.1", config_.port);
    ASSERT_GE(taken, 0);
    devices_->add(deviceAt("127.0.0.2", 2).bytes(), "127.0.0.2");
    UdpsJob job(config_, lastError_);
    ASSERT_EQ(job.qvudps_open_socket(), 0);
    EXPECT_EQ(job.localPort(), config_.port - 1);
    ASSERT_EQ(job.sendSearchQuery(), 0);
    ASSERT_EQ(receiveReplies(job), 0);
    EXPECT_EQ(table_.count, 1) << "the reply comes back to the port the job holds";
    close(taken);
}

TEST_F(UdpsJobTest, OpeningAndSendingFailures) {
    {
        UdpsConfig bad = config_;
        bad.bindAddress = "not an address";
        UdpsJob job(bad, lastError_);
        EXPECT_EQ(job.qvudps_open_socket(), -1);
        EXPECT_EQ(lastErrorText(), "Bind socket failed");
    }
    {
        UdpsConfig unconfigured = config_;
        unconfigured.queryMarker.clear();
        UdpsJob job(unconfigured, lastError_);
        ASSERT_EQ(job.qvudps_open_socket(), 0);
        EXPECT_EQ(job.sendSearchQuery(), -1);
        EXPECT_EQ(lastErrorText(), "Search query marker not configured");
    }
    {
        // The default broadcast address leaves loopback: the test switch refuses it.
        UdpsConfig outside = config_;
        outside.broadcastAddress = "255.255.255.255";
        UdpsJob job(outside, lastError_);
        ASSERT_EQ(job.qvudps_open_socket(), 0);
        EXPECT_EQ(job.sendSearchQuery(), -1);
        EXPECT_EQ(lastErrorText(), "Sendto failed");
        EXPECT_EQ(lastError_.snapshot().sys_code, WSAEACCES);
    }
}

TEST_F(UdpsJobTest, SetupSendsTheSignedDatagramToTheFoundDevice) {
    devices_->add(deviceAt("127.0.0.2", 2).bytes(), "127.0.0.2");
    devices_->add(deviceAt("127.0.0.3", 3).bytes(), "127.0.0.3");
    ASSERT_EQ(search(), 0);
    ASSERT_EQ(table_.count, 2);

    qvudps_module request = table_.records[1];
    std::strcpy(request.ip, "127.0.0.33");
    std::strcpy(request.mac, "00:1a:2b:3c:4d:03");  // lower case names the same device
    request.port = 8080;
    UdpsJob job(config_, lastError_);
    ASSERT_EQ(job.qvudps_open_socket(), 0);
    ASSERT_EQ(job.qvudps_send_setup(table_, request, testKey(), qvudps_tea_key{}), 0);

    const std::vector<std::vector<std::uint8_t>> got = devices_->receivedOnceSome();
    ASSERT_EQ(got.size(), 1u);
    const auto& setup = got[0];
    ASSERT_EQ(setup.size(), 48u);
    EXPECT_EQ(setup[5], 3) << "the MAC bytes of the device the record names";
    EXPECT_EQ((std::vector<int>{setup[6], setup[7], setup[8], setup[9]}), (std::vector<int>{127, 0, 0, 33}));
    EXPECT_EQ(setup[30] << 8 | setup[31], 8080);
    EXPECT_EQ(qvudps_check_reply(setup.data(), testKey()), 1);
}

TEST_F(UdpsJobTest, SetupRefusals) {
    devices_->add(deviceAt("127.0.0.2", 2).bytes(), "127.0.0.2");
    ASSERT_EQ(search(), 0);
    UdpsJob job(config_, lastError_);
    ASSERT_EQ(job.qvudps_open_socket(), 0);

    qvudps_module unknown = table_.records[0];
    std::strcpy(unknown.mac, "00:1A:2B:3C:4D:99");
    EXPECT_EQ(job.qvudps_send_setup(table_, unknown, testKey(), {}), -1);
    EXPECT_EQ(lastErrorText(), "Module not exist");

    qvudps_module typo = table_.records[0];
    std::strcpy(typo.ip, "127.0.0.300");
    EXPECT_EQ(job.qvudps_send_setup(table_, typo, testKey(), {}), -1);
    EXPECT_EQ(lastErrorText(), "IP address not valid");
    EXPECT_EQ(lastError_.snapshot().sys_code, 0);

    // A setup that is sent follows the refused ones on the same socket: once it has arrived,
    // anything the refusals had sent would have arrived before it.
    ASSERT_EQ(job.qvudps_send_setup(table_, table_.records[0], testKey(), {}), 0);
    const std::vector<std::vector<std::uint8_t>> got = devices_->receivedOnceSome();
    ASSERT_EQ(got.size(), 1u) << "a refused setup sends nothing";
    EXPECT_EQ(got[0][5], 2) << "the one datagram is the accepted setup";
}
