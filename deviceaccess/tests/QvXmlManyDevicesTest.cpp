// Many-device modules against the device simulator: one worker serves a request for every
// active device in turn, calls back per device, ends the pass with its pass callback, and a
// device that fails does not stop the others.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deviceaccess/tests/XmlEngineTestSupport.h"
#include "tools/devsim/testing/DevsimProcess.h"

using namespace ventrel;
using namespace ventrel::testing;
using devsim::testing::DevsimProcess;

namespace {

constexpr int kWait = 30;
// Task numbers handed to qvxml_wait_finish: kValues after qvxml_get_values, kSetup after
// qvxml_get_setup, kPost after either send call. The wait that follows an open uses a plain 0.
constexpr int kValues = 2, kSetup = 4, kPost = 7;

// Fixture with one simulator process for the whole suite, while each test opens its own module.
// State changed in the simulator outlives a test, so a test that depends on an output's state has
// to set it first.
class ManyDevices : public EngineTest {
protected:
    static void SetUpTestSuite() { sim_ = new DevsimProcess(); }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
    }

    static DevsimProcess& sim() { return *sim_; }

    // A many-device module with devsim's three devices (index = device number - 1).
    int openWithDevices(CallbackRecorder& recorder) {
        // The checks in this helper are EXPECT_, since the ASSERT_ macros return without a value
        // and do not compile in a function that returns int. A failed open therefore still runs
        // the remaining steps.
        const int id = qvxml_open_many(&recorder);
        EXPECT_GT(id, 0) << errorCode(0);
        EXPECT_EQ(qvxml_wait_finish(id, 0, kWait), 0);
        EXPECT_EQ(qvxml_type_of(id), 1);
        const qvxml_callbacks callbacks = recorder.callbacks();
        EXPECT_EQ(qvxml_callback(id, &callbacks), 0);
        // Indexes are given out in the order of adding, so index = number - 1 holds only for a
        // fresh module and a device list that starts at number 1 and ascends.
        for (const auto& device : sim().devices())
            EXPECT_EQ(qvxml_add_module(id, device.address.c_str(), device.httpPort, nullptr), device.number - 1);
        return id;
    }

    // Whether devsim shows the first output of device `number` switched on.
    static bool firstOutputOn(int number) {
        // Works on the reply as text: the first closing brace after the outputs list opens ends
        // the first output, so an "on" found before it belongs to that output. When the list or
        // the "on" is missing, find gives npos, which is never less than the other position, and
        // the result is false.
        const std::string state = sim().command("show " + std::to_string(number));
        const auto outputs = state.find("\"outputs\":[");
        return state.find("\"state\":\"on\"", outputs) < state.find("}", outputs);
    }

private:
    static DevsimProcess* sim_;
};

DevsimProcess* ManyDevices::sim_ = nullptr;

// Reduces events to their indexes so that order and number are compared in one step. A pass
// callback shows up as -1: two devices and the end of the pass give {0, 1, -1}.
std::vector<int> indexesOf(const std::vector<CallbackEvent>& events) {
    std::vector<int> indexes;
    for (const CallbackEvent& event : events) indexes.push_back(event.index);
    return indexes;
}

// Edit function for qvxml_send_setup_many. It touches slot 0 alone, the first output, and leaves
// the other fields as the setup pass filled them.
void switchFirstOutputOn(qvxml_setup* setup) {
    std::snprintf(setup->BinaryOutSet_Entry_Value[0], sizeof setup->BinaryOutSet_Entry_Value[0], "1");
}

}  // namespace

TEST_F(ManyDevices, APassServesEveryActiveDeviceThenEnds) {
    const int id = openWithDevices(recorder);
    EXPECT_EQ(qvxml_count_modules(id), 3);
    // One flag per added device, in index order. {1, 0, 1} leaves out index 1, so the pass below
    // reports index 0 (device 1), then index 2 (device 3), then its end: three events.
    const int active[] = {1, 0, 1};
    ASSERT_EQ(qvxml_active_modules(id, active), 0);

    ASSERT_EQ(qvxml_get_values(id), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kValues, kWait), 0);
    ASSERT_TRUE(recorder.waitFor(3));
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, CallbackEvent::Values);
    EXPECT_EQ(events[0].index, 0);
    EXPECT_EQ(events[0].mac, sim().device(1).mac);
    EXPECT_EQ(events[1].kind, CallbackEvent::Values);
    EXPECT_EQ(events[1].index, 2);
    EXPECT_EQ(events[1].mac, sim().device(3).mac);
    EXPECT_EQ(events[2].kind, CallbackEvent::ValuesMany);

    // Each device keeps its own document and records.
    char* text = nullptr;
    int length = 0;
    ASSERT_EQ(qvxml_get_values_xml_many(id, 2, &text, &length), 0);
    // The string is built from the returned length, so the check does not rely on a NUL after the
    // document.
    EXPECT_NE(std::string(text, static_cast<std::size_t>(length)).find(sim().device(3).mac), std::string::npos);
    qvxml_values* values = nullptr;
    qvxml_values_counts* counts = nullptr;
    ASSERT_EQ(qvxml_get_values_cache_many(id, 0, &values, &counts), 0);
    EXPECT_EQ(std::string(values->Agent_MAC), sim().device(1).mac);
    std::int32_t time = 0;
    EXPECT_EQ(qvxml_get_values_many_status(id, 0, &time), 0);
    EXPECT_GT(time, 0);
    // The skipped device has nothing yet.
    EXPECT_EQ(qvxml_get_values_xml_many(id, 1, &text, &length), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(qvxml_get_values_many_status(id, 1, &time), -1);
    // Index 1 above is a valid device without a document, hence "file not found"; index 3 is one
    // past the last of three devices, hence "index not valid". qvxml_get_module_many below reports
    // the same index 3 with a different code, QV_ERR_INDEX_NOT_FOUND.
    EXPECT_EQ(qvxml_get_values_xml_many(id, 3, &text, &length), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_INDEX_NOT_VALID);

    char ip[QVXML_IP_SIZE];
    int port = 0;
    ASSERT_EQ(qvxml_get_module_many(id, 1, ip, &port), 0);
    EXPECT_EQ(std::string(ip), sim().device(2).address);
    EXPECT_EQ(qvxml_get_module_many(id, 3, ip, &port), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_INDEX_NOT_FOUND);
    // The getter for a single-device module does not accept the id of a many-device module,
    // although the id is open.
    EXPECT_EQ(qvxml_get_module(id, ip, &port), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_ID_NOT_FOUND);
}

TEST_F(ManyDevices, AnUnreachableDeviceDoesNotStopThePass) {
    const int id = qvxml_open_many(&recorder);
    ASSERT_EQ(qvxml_wait_finish(id, 0, kWait), 0);
    const qvxml_callbacks callbacks = recorder.callbacks();
    ASSERT_EQ(qvxml_callback(id, &callbacks), 0);
    ASSERT_EQ(qvxml_add_module(id, "127.0.0.1", 1, nullptr), 0);  // nothing listens there
    // Device 2 gets index 1 here because the unreachable address took index 0; the number - 1 rule
    // of openWithDevices is a coincidence in this test.
    ASSERT_EQ(qvxml_add_module(id, sim().device(2).address.c_str(), sim().device(2).httpPort, nullptr), 1);

    ASSERT_EQ(qvxml_get_setup(id), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kSetup, kWait), 0);
    ASSERT_TRUE(recorder.waitFor(3));
    const auto events = recorder.events();
    EXPECT_EQ(indexesOf(events), (std::vector<int>{0, 1, -1}));
    // A failed device still gets its callback, in its turn, but without records. A callback must
    // therefore look at the records before it uses them.
    EXPECT_FALSE(events[0].records);
    EXPECT_TRUE(events[1].records);
    EXPECT_EQ(events[1].mac, sim().device(2).mac);
    EXPECT_EQ(events[2].kind, CallbackEvent::SetupMany);

    qv_last_error error{};
    ASSERT_EQ(qvxml_error_many(id, 0, &error), 0);
    EXPECT_EQ(error.sdk_code, QV_ERR_SOCKET_CONNECT);
    EXPECT_EQ(errorCode(id), 0);  // the pass reset the module's record
    // A getter that refuses leaves the device's error where qvxml_error reads it.
    char* text = nullptr;
    int length = 0;
    EXPECT_EQ(qvxml_get_setup_xml_many(id, 0, &text, &length), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_SOCKET_CONNECT);
    EXPECT_EQ(qvxml_get_setup_xml_many(id, 1, &text, &length), 0);
    EXPECT_EQ(qvxml_error_many(id, 2, &error), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_INDEX_NOT_VALID);
}

TEST_F(ManyDevices, AddingDevicesIsChecked) {
    const int id = qvxml_open_many(&recorder);
    ASSERT_GT(id, 0);
    EXPECT_EQ(qvxml_add_module(id, "127.0.0.2", 80, nullptr), 0);
    EXPECT_EQ(qvxml_add_module(id, "127.0.0.2", 8080, nullptr), 1);  // same address, other port
    EXPECT_EQ(qvxml_add_module(id, "127.0.0.2", 80, nullptr), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_IP_PORT_IN_USE);
    EXPECT_EQ(qvxml_add_module(id, "127.000.000.002x", 80, nullptr), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_IP_NOT_VALID);
    // Indexes 0 and 1 are taken, so starting at port 2 lets the port double as the expected index:
    // port 2 gives index 2, and so on up to QVXML_MODULES_MAX - 1. The differing ports also keep
    // the duplicate check from refusing an entry.
    for (int port = 2; port < QVXML_MODULES_MAX; ++port) ASSERT_EQ(qvxml_add_module(id, "127.0.0.3", port, nullptr), port);
    EXPECT_EQ(qvxml_count_modules(id), QVXML_MODULES_MAX);
    // A new address, so the refusal can come only from the full list and not from the duplicate
    // check.
    EXPECT_EQ(qvxml_add_module(id, "127.0.0.4", 80, nullptr), -1);
    EXPECT_EQ(errorCode(id), QV_ERR_MODULES_MAX);

    const int single = qvxml_open("127.0.0.2", 80, nullptr, nullptr);
    EXPECT_EQ(qvxml_add_module(single, "127.0.0.2", 81, nullptr), -1);
    EXPECT_EQ(errorCode(single), QV_ERR_ID_NOT_FOUND);
    EXPECT_EQ(qvxml_count_modules(single), -1);
    EXPECT_EQ(qvxml_add_module(100, "127.0.0.2", 81, nullptr), -1);
    // Id 100 is out of range and has no error record of its own, so the error is read under id 0.
    EXPECT_EQ(errorCode(0), QV_ERR_ID_COUNT_MAX);
}

TEST_F(ManyDevices, ASetupIsPostedToEveryDevice) {
    // Devices 1 and 2 have outputs; device 3 takes the posts without switching anything.
    const int id = openWithDevices(recorder);
    // Switching the outputs off first makes the later "on" proof that the post did it, whatever
    // state earlier steps left in the shared simulator.
    for (int number = 1; number <= 2; ++number) sim().command("set " + std::to_string(number) + " output 1 state=off");

    const std::string on =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n<BinaryOutSet>\n<Entry>\n<ID>151</ID>\n<Value>1</Value>\n"
        "</Entry>\n</BinaryOutSet>\n</Root>";
    ASSERT_EQ(qvxml_send_setup_xml_many(id, on.c_str(), static_cast<int>(on.size())), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kPost, kWait), 0);
    ASSERT_TRUE(recorder.waitFor(CallbackEvent::SetupSent, 3));
    EXPECT_EQ(indexesOf(recorder.events()), (std::vector<int>{0, 1, 2}));  // no pass callback after a POST
    for (int number = 1; number <= 2; ++number) EXPECT_TRUE(firstOutputOn(number)) << number;

    // A setup pass fills the devices' records; the edit function changes each before it is posted.
    for (int number = 1; number <= 2; ++number) sim().command("set " + std::to_string(number) + " output 1 state=off");
    ASSERT_EQ(qvxml_get_setup(id), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kSetup, kWait), 0);
    ASSERT_TRUE(recorder.waitFor(CallbackEvent::SetupMany, 1));
    ASSERT_EQ(qvxml_send_setup_many(id, switchFirstOutputOn), 0);
    ASSERT_EQ(qvxml_wait_finish(id, kPost, kWait), 0);
    // The recorder still holds the three SetupSent events of the first send, so the second send is
    // complete at six. Waiting for three would return at once.
    ASSERT_TRUE(recorder.waitFor(CallbackEvent::SetupSent, 6));
    for (const CallbackEvent& event : recorder.events(CallbackEvent::SetupSent)) EXPECT_TRUE(event.records);
    for (int number = 1; number <= 2; ++number) EXPECT_TRUE(firstOutputOn(number)) << number;
}
