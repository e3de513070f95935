// The simulated devices' side of the UDP setup protocol: the check value against the published
// TEA vector, the bytes of a reply, setups, and the running simulator answering a broadcast.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/tests/ReadOnlyFile.h"
#include "tools/devsim/UdpSetupProtocol.h"
#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/tests/TestTools.h"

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

// A search reply and the address it came from.
struct Reply {
    std::string from;
    std::vector<std::uint8_t> bytes;
};

// Broadcasts the search query to the simulator's UDP port and takes the replies of `devices`
// devices (fewer when they do not come within 5 s).
std::vector<Reply> search(std::uint16_t port, std::size_t devices) {
    const int asker = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(asker, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
    bind(asker, reinterpret_cast<sockaddr*>(&local), sizeof local);

    std::vector<std::uint8_t> query(6, 0xFF);
    const std::string rest = "IIIIMMMMFFFFWWWWUC12345678" + defaultUdpSettings().marker;
    query.insert(query.end(), rest.begin(), rest.end());
    sockaddr_in broadcast{};
    broadcast.sin_family = AF_INET;
    broadcast.sin_port = htons(port);
    inet_pton(AF_INET, "127.255.255.255", &broadcast.sin_addr);
    EXPECT_EQ(sendto(asker, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast), 48);

    std::vector<Reply> replies;
    std::uint8_t buffer[512];
    while (replies.size() < devices) {
        pollfd wanted{asker, POLLIN, 0};
        if (poll(&wanted, 1, 5000) <= 0) break;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(asker, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0) break;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        replies.push_back({text, std::vector<std::uint8_t>(buffer, buffer + n)});
    }
    close(asker);
    return replies;
}

// The running simulator: a broadcast query on loopback brings one reply per device, each from
// the device's own address, in the order of the device list.
TEST(UdpSetupServer, AnswersABroadcastFromEachDeviceInOrder) {
    testing::DevsimProcess devsim;
    const std::uint16_t port = devsim.device(1).udpPort;
    ASSERT_NE(port, 0);

    std::vector<std::string> senders;
    for (const Reply& reply : search(port, 3)) {
        ASSERT_GE(reply.bytes.size(), 48u);
        const auto check = udpCheckValue(std::span<const std::uint8_t>(reply.bytes.data(), 40), defaultUdpSettings().key);
        EXPECT_TRUE(std::equal(check.begin(), check.end(), reply.bytes.begin() + 40));
        senders.push_back(reply.from);
        in_addr sender{};
        inet_pton(AF_INET, reply.from.c_str(), &sender);
        EXPECT_EQ(std::memcmp(&sender.s_addr, reply.bytes.data() + 6, 4), 0) << "a device answers from its own address";
    }
    EXPECT_EQ(senders, (std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
}

// What a setup asks of a device beside its address.
struct SetupAsks {
    std::array<std::uint8_t, 4> mask{255, 0, 0, 0};
    std::array<std::uint8_t, 4> gateway{127, 0, 0, 1};
    std::uint16_t port = 80;
    std::string name;  // none: the name stays
};

// A signed setup datagram for device `mac`, sent to the simulator's UDP port on `to`.
void sendSetup(const std::string& to, std::uint16_t port, const std::array<std::uint8_t, 6>& mac,
               std::array<std::uint8_t, 4> ip, const SetupAsks& asks = {}) {
    UdpIdentity setup;
    setup.mac = mac;
    setup.ip = ip;
    setup.mask = asks.mask;
    setup.gateway = asks.gateway;
    setup.port = asks.port;
    std::vector<std::uint8_t> datagram = encodeReply(setup, defaultUdpSettings().key);
    if (!asks.name.empty()) {
        datagram.insert(datagram.end(), {2, static_cast<std::uint8_t>(asks.name.size())});
        datagram.insert(datagram.end(), asks.name.begin(), asks.name.end());
        datagram.push_back(0xFF);
    }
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

// What a device was told it keeps in the state file: started again with that file it is at its
// new address with its new name and reports the mask, gateway and web port it was given; without
// the file it is as configured. A file that cannot be read stops the start and stays as it is; an
// address that another device has now is not taken.
TEST(UdpSetupServer, ADeviceKeepsItsSetupAcrossRunsInTheStateFile) {
    testing::TempFolder folder;
    const std::string state = folder.path() + "/devsim-state.json";
    const std::string config = R"({"devices": [
        {"family": "Halcyr", "address": "127.0.0.44", "mac": "02:4F:53:00:00:44", "name": "Lab"},
        {"family": "Tarvos", "address": "127.0.0.45", "mac": "02:4F:53:00:00:45", "name": "Store"}]})";
    const std::array<std::uint8_t, 6> first{0x02, 0x4F, 0x53, 0x00, 0x00, 0x44};
    {
        testing::DevsimProcess devsim(config, {"--state", state});
        sendSetup("127.0.0.44", devsim.device(1).udpPort, first, {127, 0, 0, 54},
                  {.mask = {255, 255, 0, 0}, .gateway = {127, 0, 0, 9}, .port = 8181, .name = "Moved lab"});
        const auto line = devsim.readLine(std::chrono::seconds(10));
        ASSERT_TRUE(line);
        ASSERT_EQ(line->find("(address kept)"), std::string::npos) << *line;
    }
    const auto kept = nlohmann::json::parse(std::ifstream(state));
    ASSERT_EQ(kept["devices"].size(), 1u) << "only the device that was told something";
    EXPECT_EQ(kept["devices"][0]["mac"], "02:4F:53:00:00:44");

    {
        testing::DevsimProcess again(config, {"--state", state});
        EXPECT_EQ(again.device(1).address, "127.0.0.54");
        EXPECT_EQ(again.device(2).address, "127.0.0.45");
        EXPECT_NE(again.command("show 1").find("\"name\":\"Moved lab\""), std::string::npos);
        const std::vector<Reply> replies = search(again.device(1).udpPort, 2);
        ASSERT_EQ(replies.size(), 2u);
        const std::vector<std::uint8_t>& moved = replies[0].bytes;
        EXPECT_EQ(replies[0].from, "127.0.0.54");
        EXPECT_EQ((std::vector<int>{moved[10], moved[11], moved[12], moved[13]}), (std::vector<int>{255, 255, 0, 0}));
        EXPECT_EQ((std::vector<int>{moved[24], moved[25], moved[26], moved[27]}), (std::vector<int>{127, 0, 0, 9}));
        EXPECT_EQ(moved[30] << 8 | moved[31], 8181);
        EXPECT_EQ(replies[1].bytes[30] << 8 | replies[1].bytes[31], again.device(2).httpPort) << "the other as it was";
    }

    const auto printed = [&](const std::string& configJson) {
        return testing::runProgram(
            {testing::DevsimProcess::binary(), "--config", folder.write("config.json", configJson), "--state", state,
             "--print-config"},
            {}, std::chrono::seconds(20));
    };
    // The address is another device's now: the device stays where it is configured.
    std::string crowded = config;
    crowded.replace(crowded.find("127.0.0.45"), 10, "127.0.0.54");
    testing::ProgramResult result = printed(crowded);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["devices"][0]["address"], "127.0.0.44");
    EXPECT_NE(result.err.find("cannot take"), std::string::npos) << result.err;
    // Nor is it when the file's text has more behind a NUL: a socket reads the address up to it.
    std::stringstream saved;
    saved << std::ifstream(state).rdbuf();
    std::string hidden = saved.str();
    hidden.replace(hidden.find("127.0.0.54"), 10, "127.0.0.45\\u0000");
    folder.write("devsim-state.json", hidden);
    result = printed(config);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["devices"][0]["address"], "127.0.0.44");
    EXPECT_NE(result.err.find("cannot take"), std::string::npos) << result.err;

    // A file cut short refuses the start and is left for the operator.
    const std::string broken = "{\"devices\": [{\"mac\": \"02:4F:53";
    folder.write("devsim-state.json", broken);
    result = printed(config);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(state), std::string::npos) << result.err;
    std::stringstream left;
    left << std::ifstream(state).rdbuf();
    EXPECT_EQ(left.str(), broken);

    // Without the file the devices are as configured.
    std::remove(state.c_str());
    result = printed(config);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["devices"][0]["address"], "127.0.0.44");
    EXPECT_EQ(nlohmann::json::parse(result.out)["devices"][0]["name"], "Lab");
}

// The files of a folder, by name.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A state file the operator marked read-only is read and never replaced, for root too: the
// devices take their setups and the file keeps what it held (a warning says so).
TEST(UdpSetupServer, AReadOnlyStateFileIsLeftAsItIs) {
    testing::TempFolder folder;
    const std::string config = R"({"devices": [
        {"family": "Halcyr", "address": "127.0.0.46", "mac": "02:4F:53:00:00:46", "name": "Lab"}]})";
    const platform::testing::ReadOnlyFile locked(
        folder.path() + "/devsim-state.json",
        R"({"devices": [{"mac": "02:4F:53:00:00:46", "address": "127.0.0.46", "name": "Kept lab",)"
        R"( "mask": "255.0.0.0", "gateway": "127.0.0.1", "filter_ip": "0.0.0.0", "filter_mask": "0.0.0.0",)"
        R"( "port": 80, "flags": 9}]})",
        0444);
    testing::DevsimProcess devsim(config, {"--state", locked.path()});
    EXPECT_NE(devsim.command("show 1").find("\"name\":\"Kept lab\""), std::string::npos);
    sendSetup("127.0.0.46", devsim.device(1).udpPort, {0x02, 0x4F, 0x53, 0x00, 0x00, 0x46}, {127, 0, 0, 46},
              {.name = "Renamed lab"});
    const auto line = devsim.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("name=Renamed lab"), std::string::npos) << *line;
    EXPECT_NE(devsim.command("show 1").find("\"name\":\"Renamed lab\""), std::string::npos);
    EXPECT_TRUE(locked.unchanged());
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"devsim-state.json"}));
}

// A simulator killed inside a save of its state file leaves the previous file whole, and nothing
// but what the next save removes. The kernel ends it at the step of the save the test names (a
// seccomp filter: the simulator runs its own path up to that call): when the new content is
// flushed to disk, which leaves no name behind, and when it is renamed over the old file, which
// leaves the temporary file its name for that moment.
TEST(UdpSetupServer, ASimulatorKilledWhileSavingLeavesAWholeStateFileAndNothingElse) {
    testing::TempFolder folder;
    const std::string state = folder.path() + "/devsim-state.json";
    const std::string config = R"({"devices": [
        {"family": "Halcyr", "address": "127.0.1.10", "mac": "02:4F:53:00:01:00"},
        {"family": "Tarvos", "address": "127.0.1.11", "mac": "02:4F:53:00:01:01"}]})";
    const auto setUp = [&](testing::DevsimProcess& devsim, std::uint8_t device, const std::string& name) {
        sendSetup("127.0.1." + std::to_string(10 + device), devsim.device(1).udpPort,
                  {0x02, 0x4F, 0x53, 0x00, 0x01, device}, {127, 0, 1, static_cast<std::uint8_t>(10 + device)},
                  {.name = name});
    };
    const auto contentOf = [](const std::string& path) {
        std::stringstream content;
        content << std::ifstream(path).rdbuf();
        return content.str();
    };
    {
        testing::DevsimProcess devsim(config, {"--state", state});
        setUp(devsim, 0, "First");
        ASSERT_TRUE(devsim.readLine(std::chrono::seconds(10)));
    }
    const std::string whole = contentOf(state);
    ASSERT_NE(whole.find("First"), std::string::npos);

    struct Step {
        const char* name;
        std::vector<long> syscalls;
        bool leavesItsName;
    };
    const Step steps[] = {
        {"the flush to disk", {SYS_fsync, SYS_fdatasync}, false},
        {"the rename", {SYS_renameat, SYS_renameat2,
#ifdef SYS_rename
                        SYS_rename
#endif
                       },
         true},
    };
    for (const Step& step : steps) {
        testing::DevsimProcess devsim(config, {"--state", state}, step.syscalls);
        const pid_t killed = devsim.pid();
        setUp(devsim, 1, "Killed");
        const std::optional<int> status = devsim.waitForEnd(std::chrono::seconds(10));
        if (!status) {
            ADD_FAILURE() << step.name << ": the save never came there";
            continue;
        }
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSYS) << step.name << ": ended with " << *status;
        EXPECT_EQ(contentOf(state), whole) << step.name;
        std::vector<std::string> left = filesIn(folder.path());
        std::erase(left, "devsim-state.json");
        ASSERT_EQ(left.size(), step.leavesItsName ? 1u : 0u) << step.name;
        if (step.leavesItsName) {
            EXPECT_EQ(left[0].rfind("devsim-state.json.tmp-" + std::to_string(killed) + "-", 0), 0u) << left[0];
        }
    }

    // One more save: only the state file is left, with both setups.
    {
        testing::DevsimProcess devsim(config, {"--state", state});
        setUp(devsim, 1, "Last");
        ASSERT_TRUE(devsim.readLine(std::chrono::seconds(10)));
    }
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"devsim-state.json"}));
    const auto kept = nlohmann::json::parse(contentOf(state), nullptr, false);
    ASSERT_FALSE(kept.is_discarded());
    ASSERT_EQ(kept["devices"].size(), 2u);
    EXPECT_EQ(kept["devices"][1]["name"], "Last");
}

}  // namespace
}  // namespace devsim
