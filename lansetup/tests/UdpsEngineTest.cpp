// The exported qvudps_ functions against the device simulator on loopback: searches that find
// its devices (names read over HTTP), a setup that devsim then reports, the refusals, the error
// callbacks, and an uninit that ends the worker even in the middle of a job.
#include "lansetup/QvUdps.h"
#include "lansetup/UdpsEngine.h"

#include "platform/base/Clock.h"
#include "tools/devsim/testing/DevsimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <utility>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace lorvik;

namespace {

constexpr const char* kTestKey = "4C414E545249582D544553542D4B4559";
constexpr const char* kTestMarker = "LANTRIX-TEST-Q01";

// What the callbacks reported, in order, as "search done", "setup error: Module not exist"...
class Reports {
public:
    static Reports& current() { return *current_; }

    explicit Reports() { current_ = this; }
    ~Reports() { current_ = nullptr; }

    void add(void* client, std::string what) {
        std::lock_guard guard(lock_);
        entries_.push_back({client, std::move(what)});
        changed_.notify_all();
    }
    // Waits until `count` reports have arrived, at most `limit`.
    bool waitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, limit, [&] { return entries_.size() >= count; });
    }
    std::vector<std::string> texts() const {
        std::lock_guard guard(lock_);
        std::vector<std::string> out;
        for (const auto& entry : entries_) out.push_back(entry.what);
        return out;
    }
    void* client(std::size_t i) const {
        std::lock_guard guard(lock_);
        return entries_.at(i).client;
    }

private:
    struct Entry {
        void* client;
        std::string what;
    };
    static inline Reports* current_ = nullptr;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
};

// Runs once inside the next search-done callback, on the worker thread.
std::function<void()> insideSearchDone;

void onSearchDone(void* client) {
    // The engine's lock is held and may be taken again: the results can be read right here.
    Reports::current().add(client, "search done " + std::to_string(qvudps_count()));
    if (auto action = std::exchange(insideSearchDone, nullptr)) action();
}
void onSetupDone(void* client) { Reports::current().add(client, "setup done"); }
// Runs once inside the next search-error callback, on the worker thread.
std::function<void()> insideSearchError;

void onSearchError(void* client, qv_last_error* error) {
    Reports::current().add(client, std::string("search error: ") + error->sdk_text);
    if (auto action = std::exchange(insideSearchError, nullptr)) action();
}
void onSetupError(void* client, qv_last_error* error) {
    Reports::current().add(client, std::string("setup error: ") + error->sdk_text);
}

class QvudpsEngine : public ::testing::Test {
protected:
    void SetUp() override {
        config_.broadcastAddress = "127.255.255.255";
        config_.bindAddress = "127.0.0.1";
        config_.port = devsim_.device(1).udpPort;
        config_.queryMarker = kTestMarker;
        TeaKeyWords words{};
        ASSERT_TRUE(parseKeyText(kTestKey, words));
        config_.searchKey = words;
        config_.replyWaitMs = 300;
        config_.setupSettleMs = 0;
        config_.httpWaitMs = 2000;
        config_.httpExchangeMs = 5000;
    }
    void TearDown() override {
        EXPECT_EQ(qvudps_uninit(), 0);
        UdpsEngine::useConfig(std::nullopt);
    }

    void start() {
        UdpsEngine::useConfig(config_);
        ASSERT_EQ(qvudps_init(), 0);
        const qvudps_callbacks callbacks{onSearchDone, onSetupDone, onSearchError, onSetupError};
        ASSERT_EQ(qvudps_callback(&callbacks), 0);
    }

    std::string lastErrorText() {
        qv_last_error error{};
        qvudps_error(&error);
        return error.sdk_text;
    }

    std::vector<qvudps_module> records() {
        std::vector<qvudps_module> out;
        qvudps_rewind();
        qvudps_module record{};
        while (qvudps_record_copy(&record) == 0) out.push_back(record);
        return out;
    }

    // A search that is expected to succeed; the found records.
    std::vector<qvudps_module> search(int readNames = 1) {
        const std::size_t before = reports_.texts().size();
        EXPECT_EQ(qvudps_search(readNames, this), 0) << lastErrorText();
        EXPECT_TRUE(reports_.waitFor(before + 1));
        EXPECT_EQ(qvudps_search_finish(), 0);
        return records();
    }

    devsim::testing::DevsimProcess devsim_;
    UdpsConfig config_;
    Reports reports_;
};

}  // namespace

TEST_F(QvudpsEngine, SearchFindsTheDevicesAndReadsTheirNamesOverHttp) {
    start();
    const auto found = search();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(reports_.texts(), std::vector<std::string>{"search done 3"});
    EXPECT_EQ(reports_.client(0), this);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(found[static_cast<std::size_t>(i)].mac), devsim_.device(i + 1).mac);
    }
    // The first two are of the name table: their names come from values.xml; the third, an
    // extended record, names itself.
    EXPECT_STREQ(found[0].name, "Server room");
    EXPECT_STREQ(found[1].name, "Cold store");
    EXPECT_STREQ(found[2].name, "Greenhouse");

    // Without read_names the older devices have no name.
    const auto unnamed = search(0);
    ASSERT_EQ(unnamed.size(), 3u);
    EXPECT_STREQ(unnamed[0].name, "");
    EXPECT_STREQ(unnamed[2].name, "Greenhouse");
}

TEST_F(QvudpsEngine, RecordsComeInReplyOrderUntilRewound) {
    start();
    search(0);
    qvudps_rewind();
    qvudps_module* first = nullptr;
    qvudps_module* record = nullptr;
    ASSERT_EQ(qvudps_record(&first), 0);
    EXPECT_EQ(std::string(first->ip), devsim_.device(1).address);
    ASSERT_EQ(qvudps_record(&record), 0);
    ASSERT_EQ(qvudps_record(&record), 0);
    EXPECT_EQ(qvudps_record(&record), -1);
    EXPECT_EQ(qvudps_record(&record), -1) << "the end stays the end";
    qvudps_rewind();
    ASSERT_EQ(qvudps_record(&record), 0);
    EXPECT_EQ(record, first) << "the record's address in the engine's table";
}

TEST_F(QvudpsEngine, SetupIsAppliedAndTheNewNameWritten) {
    start();
    auto found = search();
    ASSERT_EQ(found.size(), 3u);
    qvudps_module request = found[0];
    std::strcpy(request.mask, "255.255.0.0");
    std::strcpy(request.gateway, "127.0.0.254");
    std::strcpy(request.name, "Lab-7");
    ASSERT_EQ(qvudps_setup(&request, 1, &request), 0) << lastErrorText();
    ASSERT_TRUE(reports_.waitFor(2));
    EXPECT_EQ(reports_.texts()[1], "setup done");
    EXPECT_EQ(reports_.client(1), &request);
    EXPECT_EQ(qvudps_setup_finish(), 0);

    const auto line = devsim_.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find("devsim setup device 1 "), std::string::npos) << *line;
    EXPECT_NE(line->find("mask=255.255.0.0 gateway=127.0.0.254"), std::string::npos) << *line;

    found = search();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_STREQ(found[0].mask, "255.255.0.0");
    EXPECT_STREQ(found[0].gateway, "127.0.0.254");
    EXPECT_STREQ(found[0].name, "Lab-7") << "written over HTTP, read back over HTTP";
}

TEST_F(QvudpsEngine, SetupOfAnUnknownDeviceFailsAlone) {
    start();
    search(0);
    qvudps_module request = records()[0];
    std::strcpy(request.mac, "02:00:00:00:00:99");
    ASSERT_EQ(qvudps_setup(&request, 0, this), 0);
    ASSERT_TRUE(reports_.waitFor(2));
    EXPECT_EQ(reports_.texts()[1], "setup error: Module not exist");
    EXPECT_EQ(qvudps_setup_finish(), 0);
    EXPECT_EQ(qvudps_count(), 3) << "the search results stay";

    // A setup that cannot be built is refused the same way and never reported done.
    request = records()[1];
    std::strcpy(request.ip, "127.0.0.300");
    ASSERT_EQ(qvudps_setup(&request, 0, this), 0);
    ASSERT_TRUE(reports_.waitFor(3));
    EXPECT_EQ(reports_.texts()[2].rfind("setup error: ", 0), 0u) << reports_.texts()[2];
    EXPECT_FALSE(reports_.waitFor(4, std::chrono::milliseconds(300))) << "no setup done follows";
}

TEST_F(QvudpsEngine, ASearchThatCannotOpenItsSocketIsReportedOnce) {
    config_.bindAddress = "not an address";
    start();
    ASSERT_EQ(qvudps_search(0, this), 0);
    ASSERT_TRUE(reports_.waitFor(1));
    EXPECT_EQ(reports_.texts()[0], "search error: Bind socket failed");
    EXPECT_EQ(qvudps_search_finish(), 0);
    EXPECT_EQ(qvudps_count(), 0);
    qvudps_module* record = nullptr;
    EXPECT_EQ(qvudps_record(&record), -1);
    EXPECT_FALSE(reports_.waitFor(2, std::chrono::milliseconds(300))) << "a failed request is not run again";
}

TEST_F(QvudpsEngine, ASocketFailureFailsBothPendingRequestsOnce) {
    config_.bindAddress = "not an address";
    start();
    const qvudps_module request{};
    insideSearchError = [&] {
        qvudps_search(0, this);
        qvudps_setup(&request, 0, this);
    };
    ASSERT_EQ(qvudps_search(0, this), 0);
    ASSERT_TRUE(reports_.waitFor(3));
    EXPECT_EQ(reports_.texts(), (std::vector<std::string>{"search error: Bind socket failed",
                                                          "search error: Bind socket failed",
                                                          "setup error: Bind socket failed"}));
    EXPECT_FALSE(reports_.waitFor(4, std::chrono::milliseconds(300))) << "neither runs again";
    EXPECT_EQ(qvudps_search_finish(), 0);
    EXPECT_EQ(qvudps_setup_finish(), 0);
}

TEST_F(QvudpsEngine, AnotherKeyFindsNothingButTheSearchIsDone) {
    start();
    qvudps_set_tea_keys(1, 2, 3, 4);
    EXPECT_TRUE(search(0).empty());
    EXPECT_EQ(reports_.texts()[0], "search done 0");
    qvudps_module* record = nullptr;
    EXPECT_EQ(qvudps_record(&record), -1);

    TeaKeyWords words{};
    ASSERT_TRUE(parseKeyText(kTestKey, words));
    qvudps_set_tea_keys(words[0], words[1], words[2], words[3]);
    EXPECT_EQ(search(0).size(), 3u);
}

TEST_F(QvudpsEngine, ASearchAndASetupAskedTogetherRunInOneJob) {
    start();
    qvudps_module request{};
    int searchResult = 99;
    int setupResult = 99;
    // From inside the last report the worker counts as idle: both requests are taken, and one
    // wake-up serves them both, the search first.
    insideSearchDone = [&] {
        request = records()[1];
        searchResult = qvudps_search(0, this);
        setupResult = qvudps_setup(&request, 0, this);
    };
    ASSERT_EQ(qvudps_search(0, this), 0);
    ASSERT_TRUE(reports_.waitFor(3));
    EXPECT_EQ(searchResult, 0);
    EXPECT_EQ(setupResult, 0) << "the worker is already woken: not a failure";
    ASSERT_TRUE(reports_.waitFor(3));
    EXPECT_EQ(reports_.texts(), (std::vector<std::string>{"search done 3", "search done 3", "setup done"}));
    const auto line = devsim_.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find("devsim setup device 2 "), std::string::npos) << *line;
}

TEST_F(QvudpsEngine, AForgottenClientIsNotHandedBack) {
    start();
    ASSERT_EQ(qvudps_search(0, this), 0);
    // The search takes at least the quiet time of the reply collection.
    qvudps_clr_ptr(this);
    ASSERT_TRUE(reports_.waitFor(1));
    EXPECT_EQ(reports_.client(0), nullptr);
}

TEST_F(QvudpsEngine, InitTwiceIsRefusedAndClearsTheCallbacks) {
    start();
    EXPECT_EQ(qvudps_init(), -1);
    qv_last_error error{};
    qvudps_error(&error);
    EXPECT_STREQ(error.sdk_text, "Init already run");
    EXPECT_EQ(error.sdk_code, 0);
    EXPECT_EQ(error.sys_code, 0);
    EXPECT_STREQ(error.sys_text, "");

    ASSERT_EQ(qvudps_search(0, this), 0);
    while (qvudps_search_finish() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(reports_.texts().empty()) << "no callbacks until qvudps_callback again";
    EXPECT_EQ(qvudps_count(), 3);

    qvudps_callbacks callbacks{onSearchDone, onSetupDone, onSearchError, onSetupError};
    EXPECT_EQ(qvudps_clr_callback_struct(&callbacks), 0);
    EXPECT_EQ(callbacks.cb_search_done, nullptr);
    EXPECT_EQ(callbacks.cb_setup_error, nullptr);
}

TEST_F(QvudpsEngine, RequestsWhileAJobRunsAreRefused) {
    config_.setupSettleMs = 6000;
    start();
    const auto found = search(0);
    ASSERT_EQ(found.size(), 3u);
    platform::VirtualClock clock;  // the time a device takes to apply a setup passes only when advanced
    ASSERT_EQ(qvudps_setup(&found[0], 0, this), 0);
    ASSERT_TRUE(devsim_.readLine(std::chrono::seconds(10)).has_value()) << "the device got its setup";

    // The worker now waits for the device.
    EXPECT_EQ(qvudps_setup_finish(), -1);
    EXPECT_EQ(qvudps_search(0, this), -1);
    EXPECT_EQ(lastErrorText(), "Action not success");
    EXPECT_EQ(qvudps_setup(&found[1], 0, this), -1);
    EXPECT_EQ(lastErrorText(), "Action not success");

    // The worker may only now begin its wait, after devsim saw the datagram: advance until it ends.
    for (int i = 0; i < 100 && !reports_.waitFor(2, std::chrono::milliseconds(50)); ++i)
        platform::VirtualClock::advance(std::chrono::milliseconds(6000));
    ASSERT_TRUE(reports_.waitFor(2));
    EXPECT_EQ(reports_.texts()[1], "setup done");
}

TEST_F(QvudpsEngine, UninitEndsTheWorkerInTheMiddleOfAJob) {
    config_.setupSettleMs = 6000;
    start();
    const auto found = search(0);
    ASSERT_EQ(found.size(), 3u);
    std::optional<platform::VirtualClock> clock(std::in_place);
    ASSERT_EQ(qvudps_setup(&found[0], 0, this), 0);
    ASSERT_TRUE(devsim_.readLine(std::chrono::seconds(10)).has_value());

    // The clock stands still: only the stop can end the wait for the device.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(qvudps_uninit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(UdpsEngine::kJoinMs));
    ASSERT_TRUE(reports_.waitFor(2));
    EXPECT_EQ(reports_.client(1), nullptr) << "uninit forgot the clients";

    // The worker has ended, so the engine starts again (and searches on the real clock).
    clock.reset();
    ASSERT_EQ(qvudps_init(), 0);
    const qvudps_callbacks callbacks{onSearchDone, onSetupDone, onSearchError, onSetupError};
    qvudps_callback(&callbacks);
    EXPECT_EQ(search(0).size(), 3u);
}

TEST_F(QvudpsEngine, RequestsWithoutAWorker) {
    // Not started: the wake-up fails and the search stays recorded, so a second is refused.
    EXPECT_EQ(qvudps_search(0, this), -1);
    EXPECT_EQ(lastErrorText(), "Semaphore post failed");
    EXPECT_EQ(qvudps_search(0, this), -1);
    EXPECT_EQ(lastErrorText(), "Search already run");
    // Starting the engine begins afresh.
    start();
    EXPECT_EQ(qvudps_search_finish(), 0);
    EXPECT_EQ(search(0).size(), 3u);
}
