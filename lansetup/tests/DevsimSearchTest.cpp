// A search and a setup against the device simulator on loopback: its own implementation of the
// device side is the peer. The key and the marker are the tests' configuration, the same test
// values the simulator is configured with by default.
#include "lansetup/UdpsJob.h"

#include "tools/devsim/testing/DevsimProcess.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lorvik;

namespace {

constexpr const char* kTestKey = "4C414E545249582D544553542D4B4559";
constexpr const char* kTestMarker = "LANTRIX-TEST-Q01";

// Each test gets a new fixture, and with it its own simulator process and an empty start: a setup
// made in one test cannot show in another.
class DevsimSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // lastError_ was already bound to lock_ when the fixture was constructed, so the mutex
        // must be initialised here, before a job can use it.
        qv_thread_mutex_init(&lock_);
        config_.broadcastAddress = "127.255.255.255";
        config_.bindAddress = "127.0.0.1";
        // The port comes from the running simulator, which exists by now because members are
        // constructed before SetUp.
        config_.port = devsim_.device(1).udpPort;
        config_.queryMarker = kTestMarker;
        config_.setupSettleMs = 0;
        TeaKeyWords words{};
        ASSERT_TRUE(parseKeyText(kTestKey, words));
        key_ = {words[0], words[1], words[2], words[3], kTeaDelta};
    }
    void TearDown() override { qv_thread_mutex_destroy(&lock_); }

    // As the engine does: the count starts at 0 when a search is asked for.
    void search() {
        // A failed ASSERT below leaves only search(), not the calling test, so callers check
        // table_.count before they read records.
        table_.count = 0;
        UdpsJob job(config_, lastError_);
        ASSERT_EQ(job.qvudps_open_socket(), 0);
        ASSERT_EQ(job.sendSearchQuery(), 0);
        ASSERT_EQ(job.qvudps_receive_replies(table_, key_), 0);
    }

    devsim::testing::DevsimProcess devsim_;
    qv_thread_mutex_t lock_;
    UdpsLastError lastError_{lock_};
    UdpsConfig config_;
    qvudps_tea_key key_;
    DeviceTable table_;
};

}  // namespace

TEST_F(DevsimSearch, FindsTheThreeDevicesInReplyOrder) {
    search();
    ASSERT_EQ(table_.count, 3);
    for (int i = 0; i < 3; ++i) {
        const qvudps_module& record = table_.records[static_cast<std::size_t>(i)];
        // The simulator numbers its devices from 1, the table from 0: record 0 is device 1.
        const auto& device = devsim_.device(i + 1);
        EXPECT_EQ(std::string(record.ip), device.address);
        EXPECT_EQ(std::string(record.mac), device.mac);
        EXPECT_EQ(record.port, device.httpPort);
        EXPECT_EQ(record.type, device.model) << "models above 30 come in a type-4 entry";
    }
    EXPECT_STREQ(table_.records[0].type_name, "Halcyr model 6934");
    EXPECT_STREQ(table_.records[1].type_name, "Tarvos model 5172");
    // The type number sits in the upper five bits, which hold at most 31. The third device sends
    // 31 there, and its real model comes from the entry.
    EXPECT_EQ(table_.records[2].type_byte >> 3, 31);
    EXPECT_EQ(table_.records[2].name_flag, 1);
    EXPECT_NE(table_.records[2].name[0], '\0');
}

TEST_F(DevsimSearch, SetupChangesWhatTheDeviceReports) {
    search();
    ASSERT_EQ(table_.count, 3);
    // A copy, so the table keeps the record as found; only mask and gateway differ from it.
    qvudps_module request = table_.records[0];
    std::strcpy(request.mask, "255.255.0.0");
    std::strcpy(request.gateway, "127.0.0.254");
    UdpsJob job(config_, lastError_);
    ASSERT_EQ(job.qvudps_open_socket(), 0);
    ASSERT_EQ(job.qvudps_send_setup(table_, request, key_, qvudps_tea_key{}), 0);

    // Waiting for the simulator's line ensures the setup has been applied before the next search
    // asks for it.
    const auto line = devsim_.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find("devsim setup device 1 "), std::string::npos) << *line;
    EXPECT_NE(line->find("mask=255.255.0.0 gateway=127.0.0.254"), std::string::npos) << *line;

    // The new search refills the records from replies, so the values checked next come from the
    // device, not from the request.
    search();
    ASSERT_EQ(table_.count, 3);
    EXPECT_STREQ(table_.records[0].mask, "255.255.0.0");
    EXPECT_STREQ(table_.records[0].gateway, "127.0.0.254");
}

TEST_F(DevsimSearch, AnotherKeyFindsNothing) {
    // One changed bit is enough. The calls inside search() must still return 0: finding no device
    // is not an error.
    key_.k0 ^= 0x10;
    search();
    EXPECT_EQ(table_.count, 0) << "replies that do not verify with the search key are ignored";
}
