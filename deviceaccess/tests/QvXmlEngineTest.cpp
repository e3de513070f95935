// The XML engine against the device simulator over real HTTP on loopback: modules open, their
// workers fetch and post documents and report them through the callbacks, requests complete,
// getters hand the documents out, and modules close, also from their own callbacks. Devices
// that stall, answer in small pieces, keep the connection open or answer with error statuses
// are handled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "deviceaccess/tests/ClockSteps.h"
#include "deviceaccess/tests/XmlEngineTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/net/WinsockErrors.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/tests/TempFolder.h"
#include "tools/devsim/testing/DevsimProcess.h"

using namespace ventrel;
using namespace ventrel::testing;
using devsim::testing::DevsimDevice;
using devsim::testing::DevsimProcess;

namespace {

constexpr int kWait = 30;  // seconds a wait may take before a test calls it failed

// The engine's kinds of qvxml_finish.
constexpr int kRunning = 0, kValues = 2, kSetup = 4, kManager = 6, kPost = 7, kLoadValues = 9, kLoadSetup = 10;

constexpr int kTrapPort = 16262;

// A POST that switches the device's first output (ID 151).
std::string outputSwitch(int value) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n<BinaryOutSet>\n<Entry>\n<ID>151</ID>\n<Value>" +
           std::to_string(value) + "</Value>\n</Entry>\n</BinaryOutSet>\n</Root>";
}

std::string valuesText(int id) {
    char* text = nullptr;
    int length = 0;
    if (qvxml_get_values_xml(id, &text, &length) != 0) return {};
    return std::string(text, static_cast<std::size_t>(length));
}

class XmlEngine : public EngineTest {
protected:
    static void SetUpTestSuite() {
        sim_ = new DevsimProcess({}, {"--trap-destination", "127.0.0.1:" + std::to_string(kTrapPort)});
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
    }
    void TearDown() override {
        EngineTest::TearDown();
        sim_->command("fault all clear");
    }

    static DevsimProcess& sim() { return *sim_; }
    static const DevsimDevice& halcyr() { return sim_->device(1); }

    int open(CallbackRecorder& recorder, const DevsimDevice& device = halcyr(), bool connections = false) {
        const qvxml_settings settings = recorder.settings(connections);
        const int id = qvxml_open(device.address.c_str(), device.httpPort, &settings, &recorder);
        EXPECT_GT(id, 0) << errorCode(0);
        EXPECT_EQ(qvxml_wait_finish(id, kRunning, kWait), 0);
        return id;
    }

    // The state of the device's first output as devsim shows it.
    static bool firstOutputOn() {
        const std::string state = sim().command("show 1");
        const auto outputs = state.find("\"outputs\":[");
        return state.find("\"state\":\"on\"", outputs) < state.find("},", outputs);
    }

private:
    static DevsimProcess* sim_;
};

DevsimProcess* XmlEngine::sim_ = nullptr;

}  // namespace

TEST(XmlEngineLifecycle, InitIsCountedAndTheLastUninitStopsTheEngine) {
    ASSERT_EQ(qvxml_init(), 0);
    EXPECT_EQ(qvxml_init(), -1);
    EXPECT_EQ(errorCode(0), QV_ERR_MODULE_IN_USE);
    EXPECT_EQ(qvxml_init(), -1);
    EXPECT_EQ(qvxml_uninit(), -1);  // one holder less
    EXPECT_EQ(errorCode(0), QV_ERR_MODULE_IN_USE);
    qvxml_count_ref2zero();
    EXPECT_EQ(qvxml_uninit(), 0);
    EXPECT_EQ(qvxml_uninit(), 0);  // nothing left to do
    // Without the engine nothing opens.
    EXPECT_EQ(qvxml_open("127.0.0.2", 80, nullptr, nullptr), -1);
}

TEST_F(XmlEngine, AModuleFetchesValuesAndSetupThroughItsWorker) {
    const int id = open(recorder);
    EXPECT_EQ(qvxml_type_of(id), 0);
    char ip[QVXML_IP_SIZE];
    int port = 0;
    ASSERT_EQ(qvxml_get_module(id, ip, &port), 0);
    EXPECT_EQ(std::string(ip), halcyr().address);
    EXPECT_EQ(port, halcyr().httpPort);

    ASSERT_EQ(qvxml_get_values(id), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kValues, kWait), 0);
    ASSERT_EQ(qvxml_get_setup(id), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kSetup, kWait), 0);
    ASSERT_TRUE(recorder.waitFor(2));

    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, CallbackEvent::Values);
    EXPECT_EQ(events[1].kind, CallbackEvent::Setup);
    for (const CallbackEvent& event : events) {
        EXPECT_EQ(event.id, id);
        EXPECT_EQ(event.index, -1);
        EXPECT_TRUE(event.records);
        EXPECT_EQ(event.mac, halcyr().mac);
    }

    // The getters hand out what the worker stored: the body (its prefixed root rewritten) and
    // the parsed records.
    const std::string body = valuesText(id);
    EXPECT_NE(body.find("<?xml "), std::string::npos);
    EXPECT_EQ(body.find("HTTP/1.0"), std::string::npos);
    std::vector<char> copy(QVXML_TEXT_SIZE);
    int length = 0;
    ASSERT_EQ(qvxml_get_values_xml_copy(id, copy.data(), &length), 0);
    EXPECT_EQ(std::string(copy.data(), static_cast<std::size_t>(length)), body);
    qvxml_setup* setup = nullptr;
    qvxml_setup_counts* setupCounts = nullptr;
    ASSERT_EQ(qvxml_get_setup_cache(id, &setup, &setupCounts), 0);
    EXPECT_EQ(std::string(setup->Network_IPAddr), halcyr().address);
    EXPECT_GT(setup->read_time, 0);
    auto values = std::make_unique<qvxml_values>();
    qvxml_values_counts valuesCounts{};
    ASSERT_EQ(qvxml_get_values_cache_copy(id, values.get(), &valuesCounts), 0);
    EXPECT_EQ(std::string(values->Agent_MAC), halcyr().mac);
    EXPECT_GT(valuesCounts.SenSet, 0);

    EXPECT_EQ(qvxml_close(id), 0);
    EXPECT_EQ(qvxml_get_values(id), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_THREAD_NOT_RUN);
}

TEST_F(XmlEngine, DocumentsAreWrittenToFilesThatOnlyReplaceWhenWhole) {
    const int id = open(recorder);
    ASSERT_EQ(qvxml_get_setup(id), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kSetup, kWait), 0);

    const platform::testing::TempFolder temporary("ventrel-files");
    const std::string folder = temporary.path().string();
    const std::string path = folder + "/setup.xml";
    ASSERT_EQ(qvxml_get_setup_to_file(id, path.c_str()), 0);
    std::ifstream in(path);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    char* text = nullptr;
    int length = 0;
    ASSERT_EQ(qvxml_get_setup_xml(id, &text, &length), 0);
    EXPECT_EQ(written, std::string(text, static_cast<std::size_t>(length)));
    // A setup may carry device passwords: a new file is its owner's only.
    struct stat info{};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);

    EXPECT_EQ(qvxml_get_setup_to_file(id, (folder + "/missing/setup.xml").c_str()), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_FILE_OPEN);
    unlink(path.c_str());
}

TEST_F(XmlEngine, NothingIsReadableBeforeARequestHasFinished) {
    const int id = open(recorder);
    char* text = nullptr;
    int length = 0;
    EXPECT_EQ(qvxml_get_values_xml(id, &text, &length), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_ACTION_NOT_FINISH);
    EXPECT_EQ(qvxml_finish(id, kValues), -1);
    EXPECT_EQ(errorCode(0), QV_ERR_ACTION_NOT_FINISH);
    EXPECT_EQ(qvxml_finish(id, 11), -1);
    EXPECT_EQ(errorCode(0), QV_ERR_ACTION_NOT_VALID);
    char ip[QVXML_IP_SIZE];
    int port = 0;
    EXPECT_EQ(qvxml_get_snmp_manager_cache(id, ip, &port), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_IP_PORT_NOT_FOUND);
    EXPECT_EQ(qvxml_finish(id, kPost), 0);  // nothing to post counts as done
}

TEST_F(XmlEngine, AFailedRequestFinishesAndItsErrorStaysForTheGetters) {
    // A port on which nothing listens.
    DevsimDevice nowhere = halcyr();
    nowhere.address = "127.0.0.1";
    nowhere.httpPort = 1;
    const int id = open(recorder, nowhere, true);
    ASSERT_EQ(qvxml_get_values(id), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kValues, kWait), 0);
    ASSERT_TRUE(recorder.waitFor(2));
    const auto events = recorder.events();
    EXPECT_EQ(events[0].kind, CallbackEvent::Error);
    EXPECT_EQ(events[0].errorCode, QV_ERR_SOCKET_CONNECT);
    EXPECT_EQ(events[1].kind, CallbackEvent::Values);
    EXPECT_FALSE(events[1].records);
    char* text = nullptr;
    int length = 0;
    EXPECT_EQ(qvxml_get_values_xml(id, &text, &length), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_SOCKET_CONNECT);
}

TEST_F(XmlEngine, HandedInTextsAreParsedAsIfTheDeviceHadSentThem) {
    const int id = open(recorder);
    const std::string document = devsim::testing::runProgram({"curl", "-s", halcyr().url("/values.xml")}).out;
    ASSERT_NE(document.find("<?xml "), std::string::npos);

    // The largest text that fits: the document padded with blanks to 19,999 bytes.
    std::string largest = document + std::string(QVXML_TEXT_SIZE - 1 - document.size(), ' ');
    ASSERT_EQ(qvxml_load_values(id, largest.c_str(), static_cast<int>(largest.size())), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kLoadValues, kWait), 0);
    EXPECT_EQ(qvxml_finish(id, kValues), 0);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_TRUE(recorder.events()[0].records);
    EXPECT_EQ(recorder.events()[0].mac, halcyr().mac);
    EXPECT_EQ(valuesText(id).size(), largest.size());

    // One byte more is refused and leaves the module as it was.
    largest += ' ';
    EXPECT_EQ(qvxml_load_values(id, largest.c_str(), static_cast<int>(largest.size())), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_LENGTH_MAX);
    EXPECT_EQ(qvxml_finish(id, kLoadValues), 0);
    EXPECT_EQ(qvxml_slot(id).module.values_len, static_cast<int>(largest.size()) - 1);

    // A text that is no document still calls back (without records) and finishes.
    const std::string broken = "<?xml version=\"1.0\"?><Root><Agent>";
    ASSERT_EQ(qvxml_load_setup(id, broken.c_str(), static_cast<int>(broken.size())), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kLoadSetup, kWait), 0);
    EXPECT_EQ(qvxml_finish(id, kSetup), 0);
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.events()[1].kind, CallbackEvent::Setup);
    EXPECT_FALSE(recorder.events()[1].records);
    EXPECT_EQ(errorCode(id), QV_ERR_XML_NOT_VALID);
}

TEST_F(XmlEngine, CredentialsAreLimitedToTheirFields) {
    const int id = open(recorder);
    const std::string longest(99, 'u'), tooLong(100, 'u');
    EXPECT_EQ(qvxml_authenticate_get(id, longest.c_str(), longest.c_str()), 0);
    EXPECT_EQ(qvxml_authenticate_set(id, tooLong.c_str(), tooLong.c_str()), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_USER_MAX);  // the user is looked at first
    EXPECT_EQ(qvxml_authenticate_set(id, longest.c_str(), tooLong.c_str()), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_PASSWORD_MAX);
}

TEST_F(XmlEngine, APostedSetupIsAppliedByTheDevice) {
    sim().command("set 1 output 1 state=off");
    const int id = open(recorder);

    // A caller's document, filtered and posted: the device switches and answers its setup.
    const std::string on = outputSwitch(1);
    ASSERT_EQ(qvxml_send_setup_xml(id, on.c_str(), static_cast<int>(on.size())), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kPost, kWait), 0);
    EXPECT_EQ(qvxml_finish(id, kSetup), 0);  // the answer is the setup document
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.events()[0].kind, CallbackEvent::SetupSent);
    ASSERT_TRUE(recorder.events()[0].records);
    EXPECT_EQ(recorder.events()[0].firstOutput, "1");
    EXPECT_TRUE(firstOutputOn());

    // The parsed answer, changed and posted back as a record.
    auto setup = std::make_unique<qvxml_setup>();
    qvxml_setup_counts counts{};
    ASSERT_EQ(qvxml_get_setup_cache_copy(id, setup.get(), &counts), 0);
    std::snprintf(setup->BinaryOutSet_Entry_Value[0], sizeof setup->BinaryOutSet_Entry_Value[0], "0");
    ASSERT_EQ(qvxml_send_setup(id, setup.get(), &counts), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kPost, kWait), 0);
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.events()[1].firstOutput, "0");
    EXPECT_FALSE(firstOutputOn());
}

TEST_F(XmlEngine, TheSnmpManagerIsReadFromTheSetupAndPosted) {
    const int id = open(recorder);
    ASSERT_EQ(qvxml_get_snmp_manager(id), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kManager, kWait), 0);
    char ip[QVXML_IP_SIZE];
    int port = 0;
    ASSERT_EQ(qvxml_get_snmp_manager_cache(id, ip, &port), 0);
    EXPECT_EQ(std::string(ip), "127.0.0.1");
    EXPECT_EQ(port, kTrapPort);

    ASSERT_EQ(qvxml_set_snmp_manager(id, "127.0.0.1", kTrapPort + 1), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kPost, kWait), 0);
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_TRUE(recorder.events()[1].records);

    // Only a dotted address and a 16-bit port reach the device's document.
    EXPECT_EQ(qvxml_set_snmp_manager(id, "127.0.0.1</IPaddr>", 162), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_IP_NOT_VALID);
    EXPECT_EQ(qvxml_set_snmp_manager(id, "127.0.0.1", 70000), -1);
    EXPECT_EQ(qvxml_finish(id, kPost), 0);  // a refused build leaves no POST pending
}

// The worker serves every request that is pending when it wakes, not one per wake-up.
TEST_F(XmlEngine, EveryPendingRequestKindIsServed) {
    const int id = open(recorder);
    const std::string text = devsim::testing::runProgram({"curl", "-s", halcyr().url("/setup.xml")}).out;
    const std::string post = outputSwitch(0);
    ASSERT_EQ(qvxml_get_values(id), 0);
    ASSERT_EQ(qvxml_get_setup(id), 0);
    ASSERT_EQ(qvxml_load_setup(id, text.c_str(), static_cast<int>(text.size())), 0);
    ASSERT_EQ(qvxml_send_setup_xml(id, post.c_str(), static_cast<int>(post.size())), 0);
    ASSERT_EQ(qvxml_get_values(id), 0);  // asked again before the first was served
    for (const int kind : {kValues, kSetup, kLoadSetup, kPost}) EXPECT_EQ(qvxml_wait_finish(id, kind, kWait), 0) << kind;
    ASSERT_TRUE(recorder.waitFor(CallbackEvent::SetupSent, 1));
    ASSERT_TRUE(recorder.waitFor(CallbackEvent::Setup, 2));
    // The second values request was served with the first, or after it.
    EXPECT_GE(recorder.events(CallbackEvent::Values).size(), 1u);
    EXPECT_LE(recorder.events(CallbackEvent::Values).size(), 2u);
    for (const CallbackEvent& event : recorder.events()) EXPECT_TRUE(event.records) << event.kind;
}

TEST_F(XmlEngine, CloseFromTheModulesOwnCallback) {
    for (const auto close : {&qvxml_close, &qvxml_close_for_callback}) {
        CallbackRecorder recorder;
        // What the close and a request after it answered inside the callback.
        std::promise<std::pair<int, int>> answers;
        recorder.onEvent = [&](const CallbackEvent& event) {
            const int closed = close(event.id);
            answers.set_value({closed, qvxml_get_setup(event.id)});
        };
        const int id = open(recorder);
        ASSERT_EQ(qvxml_get_values(id), 0);
        auto inCallback = answers.get_future();
        ASSERT_EQ(inCallback.wait_for(std::chrono::seconds(kWait)), std::future_status::ready);
        EXPECT_EQ(inCallback.get(), std::make_pair(0, -1));  // closed; no request taken after
        ASSERT_TRUE(qvxml_reclaim(id, 5000)) << "the worker did not end after its callback";
        EXPECT_EQ(recorder.events().size(), 1u);
        EXPECT_EQ(qvxml_finish(id, kRunning), -1);
        EXPECT_EQ(qvxml_close(id), -1);  // already free
        EXPECT_EQ(errorCode(id), QV_ERR_ID_NOT_FOUND);
    }
}

// A worker that does not end (its callback does not return) keeps its slot: the close gives up
// after its three seconds with 39, and the id is not handed out again until the worker has ended.
TEST_F(XmlEngine, ACloseThatCannotJoinTheWorkerKeepsTheSlot) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    recorder.onEvent = [&](const CallbackEvent&) {
        if (!first.exchange(false)) return;
        entered.set_value();
        released.wait();  // the program's callback that hangs
    };
    const int id = open(recorder);
    ASSERT_EQ(qvxml_get_values(id), 0);
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(kWait)), std::future_status::ready);

    // The join's limit is real time (a thread is waited for): three seconds, then -1 and 39.
    EXPECT_EQ(qvxml_close(id), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_THREAD_NOT_EXIT);
    EXPECT_EQ(qvxml_get_values(id), -1) << "a closing module takes no request";
    const int other = qvxml_open("127.0.0.2", 80, nullptr, nullptr);
    EXPECT_GT(other, 0);
    EXPECT_NE(other, id) << "the slot of a worker that runs on is not handed out";

    release.set_value();
    ASSERT_TRUE(qvxml_reclaim(id, 5000)) << "the worker ended once its callback returned";
    EXPECT_EQ(qvxml_close(id), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_ID_NOT_FOUND) << "free now, for a later open to take";
}

// A document written to a file that fails on the way, or to a file marked read-only (for root
// too), leaves the file that was there as it was, and no temporary file beside it. (The failure
// is the module's last error, which keeps the getters from the document until the next request,
// as for every failure but a few.)
TEST_F(XmlEngine, AFailedWriteOfADocumentKeepsTheOldFile) {
    const int id = open(recorder);
    const platform::testing::TempFolder temporary("ventrel-keep");
    const std::string folder = temporary.path().string();
    const std::string path = folder + "/values.xml";
    std::ofstream(path) << "the old file";
    auto fileText = [&] {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const struct {
        const char* name;
        platform::FileReplaceFault fault;
        mode_t mode;
        int error;
    } cases[] = {
        {"the disk full as the file is made", platform::FileReplaceFault::PartialWrite, 0644, QV_ERR_FILE_OPEN},
        {"the rename refused", platform::FileReplaceFault::Rename, 0644, QV_ERR_FILE_CLOSE},
        {"the file marked read-only", platform::FileReplaceFault::None, 0444, QV_ERR_FILE_OPEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(qvxml_get_values(id), 0);
        ASSERT_EQ(qvxml_wait_finish(id, kValues, kWait), 0);
        platform::failNextFileReplace(c.fault);
        ::chmod(path.c_str(), c.mode);
        EXPECT_EQ(qvxml_get_values_to_file(id, path.c_str()), -1);
        EXPECT_EQ(errorCode(id), c.error);
        struct stat after {};
        ::stat(path.c_str(), &after);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        ::chmod(path.c_str(), 0644);
        EXPECT_EQ(fileText(), "the old file");
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
        EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
    }
    ASSERT_EQ(qvxml_get_values(id), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kValues, kWait), 0);
    ASSERT_EQ(qvxml_get_values_to_file(id, path.c_str()), 0);
    EXPECT_FALSE(valuesText(id).empty());
    EXPECT_EQ(fileText(), valuesText(id));
}

TEST_F(XmlEngine, IdsOutsideTheTableAreRefused) {
    for (const int id : {-1, -100, 100, 1000}) {
        EXPECT_EQ(qvxml_close(id), -1) << id;
        EXPECT_EQ(errorCode(0), QV_ERR_ID_COUNT_MAX);
        EXPECT_EQ(qvxml_get_values(id), -1);
        EXPECT_EQ(qvxml_finish(id, kRunning), -1);
    }
    EXPECT_EQ(qvxml_open("127.0.0.100.100.1", 80, nullptr, nullptr), -1);
    EXPECT_EQ(errorCode(0), QV_ERR_IP_NOT_VALID);
}

TEST_F(XmlEngine, IdsRiseAndAreReusedFromTheBottom) {
    // Modules without a test connection touch no device until asked.
    std::vector<int> ids;
    for (int n = 0; n < QVXML_ID_COUNT_MAX - 1; ++n) ids.push_back(qvxml_open("127.0.0.2", 80, nullptr, nullptr));
    for (int n = 0; n < QVXML_ID_COUNT_MAX - 1; ++n) ASSERT_EQ(ids[static_cast<std::size_t>(n)], n + 1);
    EXPECT_EQ(qvxml_wait_finish(99, kRunning, kWait), 0);  // all 99 run
    EXPECT_EQ(qvxml_open("127.0.0.2", 80, nullptr, nullptr), -1);
    EXPECT_EQ(errorCode(0), QV_ERR_ID_COUNT_MAX);
    ASSERT_EQ(qvxml_close(7), 0);
    ASSERT_EQ(qvxml_close(3), 0);
    EXPECT_EQ(qvxml_open("127.0.0.2", 80, nullptr, nullptr), 3);
    EXPECT_EQ(qvxml_open("127.0.0.2", 80, nullptr, nullptr), 7);
}

// The engine on the test's virtual clock, installed before the engine starts: silence and the
// bound on a whole answer pass only when the test moves the clock (advanceUntil).
class XmlEngineTimed : public XmlEngine {
protected:
    XmlEngineTimed() { setNetworkStepMs(10); }

    // Asks for the values and waits for the request's callback; `timed`: the clock must move
    // for it to come.
    CallbackEvent getValues(int id, std::size_t& seen, bool timed) {
        EXPECT_EQ(qvxml_get_values(id), 0);
        const auto arrived = [&] { return recorder.events().size() > seen; };
        if (timed) {
            EXPECT_FALSE(waitUntil(arrived, std::chrono::milliseconds(100))) << "no real time ends it";
            EXPECT_TRUE(advanceUntil(arrived));
        }
        EXPECT_EQ(qvxml_wait_finish(id, kValues, kWait), 0);
        EXPECT_TRUE(recorder.waitFor(++seen));
        return recorder.events().back();
    }

    platform::VirtualClock clock;
};

// Devices that answer in odd ways: the head in pieces, error statuses, silence, no HTTP at all.
TEST_F(XmlEngineTimed, OddAnswersEndAsTheirStatusSays) {
    const struct {
        const char* name;
        const char* faults[2];
        int error;  // 0: the document arrives
        bool timed = false;
    } cases[] = {
        {"head and body one byte at a time", {"http-split bytes=1 ms=0", nullptr}, 0},
        {"the head split around its empty line", {"http-split bytes=90 ms=30", nullptr}, 0},
        {"a split head with an error status", {"http-split bytes=2 ms=0", "http-status code=401"}, 48},
        {"kept open after the answer", {"http-keep-open", nullptr}, 0},
        {"unauthorized", {"http-status code=401", nullptr}, 48},
        {"not found", {"http-status code=404", nullptr}, 51},
        {"server error", {"http-status code=500", nullptr}, 65},
        {"unavailable", {"http-status code=503", nullptr}, 68},
        {"a redirection whose body is no document", {"http-status code=302", nullptr}, QV_ERR_XML_NOT_VALID},
        {"a device that never answers", {"http-silent", nullptr}, QV_ERR_SOCKET_SELECT_TIMEOUT, true},
        {"a text that is no document", {"http-not-xml", nullptr}, QV_ERR_XML_NOT_VALID},
    };
    const int id = open(recorder);
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().command("fault 1 clear");
        for (const char* fault : c.faults)
            if (fault != nullptr) sim().command(std::string("fault 1 ") + fault);
        const CallbackEvent event = getValues(id, seen, c.timed);
        EXPECT_EQ(event.records, c.error == 0);
        qv_last_error error{};
        qvxml_error(id, &error);
        EXPECT_EQ(error.sdk_code, c.error);
        // A failure no system call had carries no system text (a stale one would mislead).
        if (c.error != 0) {
            EXPECT_EQ(error.sys_code, c.timed ? WSAETIMEDOUT : 0);
        }
        if (c.error == 0) {
            EXPECT_EQ(event.mac, halcyr().mac);
        }
    }
}

// A device that answers a byte at a time, never silent for 10 s, is held to the bound on a whole
// answer (the setting ExchangeSeconds); a silent one is named a time-out, with the system's
// time-out as its reason.
class XmlEngineSettings : public XmlEngineTimed {
protected:
    void SetUp() override {
        ::setenv("LANTRIX_APP_PATH", folder_.path().c_str(), 1);
        std::ofstream(folder_.file("Ventrel.ini")) << "[XmlEngine]\r\nExchangeSeconds=20\r\n";
        XmlEngineTimed::SetUp();
    }
    void TearDown() override {
        XmlEngineTimed::TearDown();
        ::unsetenv("LANTRIX_APP_PATH");
    }

private:
    const platform::testing::TempFolder folder_{"ventrel-settings"};
};

TEST_F(XmlEngineSettings, ADeviceThatTricklesItsAnswerTimesOut) {
    const struct {
        const char* name;
        const char* fault;
        int error;
        int systemError;
        bool timed;
    } cases[] = {
        {"a byte every 20 ms", "http-split bytes=1 ms=20", QV_ERR_TIMEOUT, WSAETIMEDOUT, true},
        {"silent", "http-silent", QV_ERR_SOCKET_SELECT_TIMEOUT, WSAETIMEDOUT, true},
        {"quick, in pieces", "http-split bytes=400 ms=1", 0, 0, false},
    };
    const int id = open(recorder);
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().command("fault 1 clear");
        sim().command(std::string("fault 1 ") + c.fault);
        getValues(id, seen, c.timed);
        qv_last_error error{};
        qvxml_error(id, &error);
        EXPECT_EQ(error.sdk_code, c.error);
        if (c.error != 0) {
            EXPECT_EQ(error.sys_code, c.systemError);
        }
    }
}

TEST_F(XmlEngine, ACloseEndsAnExchangeWithAStalledDevice) {
    sim().command("fault 1 http-silent");
    const int id = open(recorder, halcyr(), true);
    ASSERT_EQ(qvxml_get_values(id), 0);
    ASSERT_TRUE(recorder.waitFor(CallbackEvent::Connect, 1));
    // The worker waits for the answer in one-second steps and looks at the close after each.
    EXPECT_EQ(qvxml_close(id), 0);
    EXPECT_EQ(recorder.events().size(), 1u);  // no record callback after a close
}

TEST(XmlEngineCredentials, TheSetupNeedsTheDevicesUser) {
    const platform::testing::TempFolder temporary("ventrel-user");
    const std::string folder = temporary.path().string();
    const std::string passwordFile = folder + "/password";
    std::ofstream(passwordFile) << "s3cret\n";
    {
        DevsimProcess sim({}, {"--user", "admin", "--password-file", passwordFile});
        ASSERT_EQ(qvxml_init(), 0);
        CallbackRecorder recorder;
        qvxml_settings settings = recorder.settings();
        const auto& device = sim.device(1);
        const int id = qvxml_open(device.address.c_str(), device.httpPort, &settings, &recorder);
        ASSERT_EQ(qvxml_wait_finish(id, kRunning, kWait), 0);
        ASSERT_EQ(qvxml_get_setup(id), 0);
        ASSERT_EQ(qvxml_wait_finish(id, kSetup, kWait), 0);
        EXPECT_EQ(errorCode(id), 48);

        ASSERT_EQ(qvxml_authenticate_get(id, "admin", "s3cret"), 0);
        ASSERT_EQ(qvxml_get_setup(id), 0);
        ASSERT_EQ(qvxml_wait_finish(id, kSetup, kWait), 0);
        EXPECT_EQ(errorCode(id), 0);
        ASSERT_TRUE(recorder.waitFor(2));
        EXPECT_TRUE(recorder.events()[1].records);

        // A POST takes the set credentials.
        const std::string post = outputSwitch(1);
        ASSERT_EQ(qvxml_send_setup_xml(id, post.c_str(), static_cast<int>(post.size())), 0);
        ASSERT_EQ(qvxml_wait_finish(id, kPost, kWait), 0);
        EXPECT_EQ(errorCode(id), 48);
        ASSERT_EQ(qvxml_authenticate_set(id, "admin", "s3cret"), 0);
        ASSERT_EQ(qvxml_send_setup_xml(id, post.c_str(), static_cast<int>(post.size())), 0);
        ASSERT_EQ(qvxml_wait_finish(id, kPost, kWait), 0);
        EXPECT_EQ(errorCode(id), 0);
        EXPECT_EQ(qvxml_uninit(), 0);
    }
    unlink(passwordFile.c_str());
}

// Waits give up on the process clock: a test's virtual clock moves them.
TEST(XmlEngineWaits, AWaitGivesUpAfterItsSecondsHavePassed) {
    platform::VirtualClock clock;
    ASSERT_EQ(qvxml_init(), 0);
    const int id = qvxml_open("127.0.0.2", 80, nullptr, nullptr);
    ASSERT_GT(id, 0);
    ASSERT_EQ(qvxml_wait_finish(id, kRunning, 5), 0);  // the worker runs without any clock

    auto wait = std::async(std::launch::async, [id] { return qvxml_wait_finish(id, kLoadValues, 2); });
    // An id that was never opened must not block for ever either.
    auto waitFree = std::async(std::launch::async, [] { return qvxml_wait_finish(42, kRunning, 2); });
    // The clock moves once both waits have taken their deadlines.
    const auto registered = [](int slot) {
        std::lock_guard guard(qvxml_slot(slot).lock);
        return qvxml_slot(slot).waiters.size() == 1;
    };
    while (!registered(id) || !registered(42)) std::this_thread::yield();
    platform::VirtualClock::advance(std::chrono::seconds(2));
    EXPECT_NE(wait.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    for (int second = 0; second < 3; ++second) platform::VirtualClock::advance(std::chrono::seconds(1));
    ASSERT_EQ(wait.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(wait.get(), -1);
    EXPECT_EQ(errorCode(0), QV_ERR_TIMEOUT);
    ASSERT_EQ(waitFree.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waitFree.get(), -1);
    EXPECT_EQ(qvxml_uninit(), 0);
}
