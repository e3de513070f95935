// The simulated devices' side of the UDP setup protocol: the check value against the published
// TEA vector, the bytes of a reply, setups, and the running simulator answering a broadcast.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "tools/devsim/UdpSetupProtocol.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace devsim {
namespace {

UdpKey testKey() {
    return *parseUdpKey("0123456789ABCDEFFEDCBA9876543210");
}

TEST(UdpSetupProtocol, TeaMatchesThePublishedVector) {
    const auto block = teaEncrypt({0, 0}, UdpKey{});
    EXPECT_EQ(block[0], 0x41EA3A0Au);
    EXPECT_EQ(block[1], 0x94BAA940u);
}

TEST(UdpSetupProtocol, CheckValueOfAFixedRecord) {
    std::vector<std::uint8_t> counting(40);
    for (std::size_t i = 0; i < 40; ++i) counting[i] = static_cast<std::uint8_t>(i);
    const auto check = udpCheckValue(counting, testKey());
    EXPECT_EQ(check, (std::array<std::uint8_t, 8>{0x94, 0x9f, 0xc6, 0x3b, 0x6c, 0x9a, 0x84, 0xd5}));
}

TEST(UdpSetupProtocol, ReplyOfAPlainDevice) {
    UdpIdentity device;
    device.mac = {0x02, 0x4F, 0x53, 0x00, 0x00, 0x02};
    device.ip = {127, 0, 0, 2};
    device.model = 10;
    device.firmwareMajor = 3;
    device.firmwareMinor = 4;
    device.firmwarePatch = 2;
    device.port = 8080;
    const auto reply = encodeReply(device, testKey());
    ASSERT_EQ(reply.size(), 48u);
    EXPECT_EQ(reply[22], 0x42);
    EXPECT_EQ(reply[23], 10 << 3 | 3);
    EXPECT_EQ(reply[28], 0x09);
    EXPECT_EQ(reply[30] << 8 | reply[31], 8080);
    EXPECT_EQ((std::vector<int>{reply[6], reply[7], reply[8], reply[9]}), (std::vector<int>{127, 0, 0, 2}));
    const auto check = udpCheckValue(std::span(reply).first(40), testKey());
    EXPECT_TRUE(std::equal(check.begin(), check.end(), reply.begin() + 40));
}

TEST(UdpSetupProtocol, ModelsBeyondTheTypeFieldAnswerAsExtendedDevices) {
    UdpIdentity device;
    device.model = 33;
    device.name = "Hall";
    const auto reply = encodeReply(device, testKey());
    EXPECT_EQ(reply[23] >> 3, 31);
    EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + 48, reply.end()),
              (std::vector<std::uint8_t>{4, 2, 0, 33, 2, 4, 'H', 'a', 'l', 'l', 0xFF}));
}

TEST(UdpSetupProtocol, SetupIsTakenOnlyForTheRightDeviceAndKey) {
    UdpIdentity device;
    device.mac = {0x02, 0x4F, 0x53, 0x00, 0x00, 0x02};
    device.ip = {127, 0, 0, 9};
    device.mask = {255, 255, 0, 0};
    device.port = 81;
    std::vector<std::uint8_t> setup = encodeReply(device, testKey());  // same layout, same signature
    setup.insert(setup.end(), {2, 3, 'N', 'e', 'w', 0xFF});

    const auto taken = decodeSetup(setup, device.mac, testKey());
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(dottedText(taken->ip), "127.0.0.9");
    EXPECT_EQ(dottedText(taken->mask), "255.255.0.0");
    EXPECT_EQ(taken->port, 81);
    EXPECT_EQ(taken->name, "New");

    EXPECT_FALSE(decodeSetup(setup, {0x02, 0x4F, 0x53, 0x00, 0x00, 0x03}, testKey())) << "another device's MAC";
    UdpKey other = testKey();
    other.words[2] ^= 1;
    EXPECT_FALSE(decodeSetup(setup, device.mac, other)) << "signed with another key";
    setup.resize(47);
    EXPECT_FALSE(decodeSetup(setup, device.mac, testKey()));
}

TEST(UdpSetupProtocol, RecognisesOnlyTheQueryWithItsMarker) {
    std::vector<std::uint8_t> query(6, 0xFF);
    const std::string rest = std::string("IIIIMMMMFFFFWWWWUC12345678") + "LANTRIX-TEST-Q01";
    query.insert(query.end(), rest.begin(), rest.end());
    EXPECT_TRUE(isSearchQuery(query, "LANTRIX-TEST-Q01"));
    EXPECT_FALSE(isSearchQuery(query, "LANTRIX-TEST-Q02"));
    query[3] = 0;
    EXPECT_FALSE(isSearchQuery(query, "LANTRIX-TEST-Q01"));
}

// The running simulator: a broadcast query on loopback brings one reply per device, each from
// the device's own address, in the order of the device list.
TEST(UdpSetupServer, AnswersABroadcastFromEachDeviceInOrder) {
    testing::DevsimProcess devsim;
    const std::uint16_t port = devsim.device(1).udpPort;
    ASSERT_NE(port, 0);

    const int asker = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(asker, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
    ASSERT_EQ(bind(asker, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);

    const UdpProtocolSettings settings = defaultUdpSettings();
    std::vector<std::uint8_t> query(6, 0xFF);
    const std::string rest = "IIIIMMMMFFFFWWWWUC12345678" + settings.marker;
    query.insert(query.end(), rest.begin(), rest.end());
    sockaddr_in broadcast{};
    broadcast.sin_family = AF_INET;
    broadcast.sin_port = htons(port);
    inet_pton(AF_INET, "127.255.255.255", &broadcast.sin_addr);
    ASSERT_EQ(sendto(asker, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast), 48);

    std::vector<std::string> senders;
    std::uint8_t buffer[512];
    while (senders.size() < 3) {
        pollfd wanted{asker, POLLIN, 0};
        if (poll(&wanted, 1, 5000) <= 0) break;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(asker, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        ASSERT_GE(n, 48);
        const auto check = udpCheckValue(std::span<const std::uint8_t>(buffer, 40), settings.key);
        EXPECT_TRUE(std::equal(check.begin(), check.end(), buffer + 40));
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        senders.emplace_back(text);
        EXPECT_EQ(std::memcmp(&from.sin_addr.s_addr, buffer + 6, 4), 0) << "a device answers from its own address";
    }
    EXPECT_EQ(senders, (std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    close(asker);
}

// A signed setup datagram for device `mac`, sent to the simulator's UDP port on `to`.
void sendSetup(const std::string& to, std::uint16_t port, const std::array<std::uint8_t, 6>& mac,
               std::array<std::uint8_t, 4> ip) {
    UdpIdentity setup;
    setup.mac = mac;
    setup.ip = ip;
    setup.mask = {255, 0, 0, 0};
    setup.gateway = {127, 0, 0, 1};
    setup.port = 80;
    const std::vector<std::uint8_t> datagram = encodeReply(setup, defaultUdpSettings().key);
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, to.c_str(), &target.sin_addr);
    sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
    close(sender);
}

// Whether a TCP connection to address:port is taken.
bool listening(const std::string& address, std::uint16_t port) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    const bool connected = connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    close(client);
    return connected;
}

// A setup that asks for a free loopback address moves the device there, web and SNMP sockets
// included; an address another device has, or one outside loopback, is refused and the device
// stays; a device with udp-drop-setup drops its setups unheard.
TEST(UdpSetupServer, ASetupMovesTheDeviceWhenItCan) {
    testing::DevsimProcess devsim(R"({"devices": [
        {"family": "Halcyr", "address": "127.0.0.42", "mac": "02:4F:53:00:00:42", "http_port": 0},
        {"family": "Tarvos", "address": "127.0.0.43", "mac": "02:4F:53:00:00:43", "faults": ["udp-drop-setup"]}]})");
    const std::uint16_t port = devsim.device(1).udpPort;
    const std::uint16_t http = devsim.device(1).httpPort;
    const std::array<std::uint8_t, 6> first{0x02, 0x4F, 0x53, 0x00, 0x00, 0x42};

    sendSetup("127.0.0.42", port, first, {127, 0, 0, 43});
    auto line = devsim.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("ip=127.0.0.43 (address kept)"), std::string::npos) << *line;

    sendSetup("127.0.0.42", port, first, {192, 0, 2, 10});
    line = devsim.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("(address kept)"), std::string::npos) << *line;

    sendSetup("127.0.0.42", port, first, {127, 0, 0, 52});
    line = devsim.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("devsim setup device 1 mac=02:4F:53:00:00:42 ip=127.0.0.52 mask="), std::string::npos)
        << *line;
    EXPECT_TRUE(listening("127.0.0.52", http)) << "the web server moved";
    EXPECT_FALSE(listening("127.0.0.42", http));
    EXPECT_NE(devsim.command("show 1").find("127.0.0.52"), std::string::npos);

    // Its next setup reaches it at the new address.
    sendSetup("127.0.0.52", port, first, {127, 0, 0, 52});
    line = devsim.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("ip=127.0.0.52 mask"), std::string::npos) << *line;

    sendSetup("127.0.0.43", port, {0x02, 0x4F, 0x53, 0x00, 0x00, 0x43}, {127, 0, 0, 53});
    line = devsim.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "devsim setup device 2 dropped");
}

}  // namespace
}  // namespace devsim
