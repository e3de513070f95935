// The XML wrapper TIoXml and the automation object IoXml against devsim: the status rules, the
// documents' items, every change seen in the device's state and in the bodies it received (byte
// for byte as the fragments are built), old firmware through the position lookup, and changes
// refused before anything is posted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "deviceaccess/IoXml.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "deviceaccess/TIoXml.h"
#include "deviceaccess/tests/PldTestSupport.h"
#include "deviceaccess/tests/TrapTestSupport.h"
#include "platform/com/ConnectionPoint.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace ventrel::testing {
namespace {

using devsim::testing::DevsimProcess;
using platform::Variant;
using namespace ::zerakapi;

// One device with a gap in its sensor rows: items are inputs 1-2, sensors 101 and 102, outputs
// 151-152 (sensor ids stay clear of the inputs' 1-64, 65 and the outputs' 151-214).
constexpr const char* kBench = R"json({
  "devices": [
    { "family": "Halcyr", "model": 10, "mac": "02:4F:53:0B:00:02", "name": "Bench", "address": "127.0.0.2",
      "sensors": [
        { "row": 1, "id": 101, "name": "Air", "unit": "celsius", "value": 21.5, "min": 10, "max": 30 },
        { "row": 3, "id": 102, "name": "Humidity", "unit": "percent", "value": 55.5, "min": 20, "max": 80 } ],
      "inputs": [ { "row": 1, "name": "Door", "state": "off", "alarm": "none" },
                  { "row": 2, "name": "Window", "state": "on", "alarm": "none" } ],
      "outputs": [ { "row": 1, "name": "Siren", "state": "off" }, { "row": 2, "name": "Fan", "state": "on" } ] }
  ]
})json";

// A second device, for a client that goes from one device to the next.
constexpr const char* kShelf = R"json({
  "devices": [
    { "family": "Halcyr", "model": 10, "mac": "02:4F:53:0B:00:03", "name": "Shelf", "address": "127.0.0.3",
      "sensors": [
        { "row": 1, "id": 101, "name": "Air", "unit": "celsius", "value": 19.5, "min": 10, "max": 30 } ],
      "inputs": [ { "row": 1, "name": "Lid", "state": "off", "alarm": "none" } ],
      "outputs": [ { "row": 1, "name": "Lamp", "state": "off" } ] }
  ]
})json";

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

struct Raised {
    Raised(std::string n, int v = 0, std::string desc = {}, int code = 0)
        : name(std::move(n)), value(v), sdkDesc(std::move(desc)), sdkCode(code) {}
    std::string name;
    int value;  // the status or the error code
    std::string sdkDesc;
    int sdkCode;
};

// A TIoXml with a handler in every slot that records what it raised.
class RecordingXml {
public:
    RecordingXml() : xml(this) {
        xml.SetOnOpened(makeHandler(this, &RecordingXml::opened));
        xml.SetOnClosed(makeHandler(this, &RecordingXml::closed));
        xml.SetOnStarted(makeHandler(this, &RecordingXml::started));
        xml.SetOnConnected(makeHandler(this, &RecordingXml::connected));
        xml.SetOnValuesRead(makeHandler(this, &RecordingXml::valuesRead));
        xml.SetOnSetupRead(makeHandler(this, &RecordingXml::setupRead));
        xml.SetOnSetupSent(makeHandler(this, &RecordingXml::setupSent));
        xml.SetOnSdkError(makeHandler(this, &RecordingXml::sdkError));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const Raised& event : events)
            if (event.name != "Connected") all.push_back(event.name);
        return all;
    }
    // Waits until an event ends the request or change: a read, a sent setup or an error.
    bool waitForEnd() {
        const std::size_t before = ends();
        return pumpUntil([&] { return ends() > before; }, std::chrono::seconds(30));
    }
    const Raised& last() const { return events.back(); }

    std::vector<Raised> events;
    TIoXml xml;

private:
    std::size_t ends() const {
        std::size_t n = 0;
        for (const Raised& event : events)
            n += event.name == "ValuesRead" || event.name == "SetupRead" || event.name == "SetupSent" ||
                         event.name == "SdkError"
                     ? 1
                     : 0;
        return n;
    }
    void add(Raised event) { events.push_back(std::move(event)); }
    void opened(TSdkSimpleEventArgs*) { add({"Opened"}); }
    void closed(TSdkSimpleEventArgs*) { add({"Closed"}); }
    void started(TIoXmlStatusEventArgs* a) { add({"Started", a->Status}); }
    void connected(TIoXmlStatusEventArgs* a) { add({"Connected", a->Status}); }
    void valuesRead(TIoXmlValuesEventArgs*) { add({"ValuesRead"}); }
    void setupRead(TIoXmlSetupEventArgs* a) { add({"SetupRead", a->Status}); }
    void setupSent(TIoXmlSetupEventArgs* a) { add({"SetupSent", a->Status}); }
    void sdkError(TSdkErrorEventArgs* a) { add({"SdkError", a->Code, a->SdkDesc, a->SdkCode}); }
};

class IoXmlWrapper : public ::testing::Test {
protected:
    IoXmlWrapper() { ventrel::testing::setNetworkStepMs(100); }
    ~IoXmlWrapper() override { ventrel::testing::setNetworkStepMs(0); }

    void openOn(RecordingXml& recording) {
        recording.xml.IP = sim.device(1).address;
        recording.xml.Port = sim.device(1).httpPort;
        ASSERT_EQ(recording.xml.Open(), 0);
    }
    nlohmann::json device() { return nlohmann::json::parse(sim.command("show 1").substr(3)); }
    std::vector<std::string> posts() {
        return nlohmann::json::parse(sim.command("posts 1").substr(3)).get<std::vector<std::string>>();
    }

    DevsimProcess sim{kBench};
};

TEST_F(IoXmlWrapper, TheStatusDecidesWhatIsAllowed) {
    RecordingXml recording;
    TIoXml& xml = recording.xml;
    EXPECT_EQ(xml.Close(), -2);
    EXPECT_EQ(xml.GetValuesXml(), -2);
    EXPECT_EQ(xml.SetOutput(151, 1), -2);
    EXPECT_EQ(xml.CountItems(0), -2);
    TXmlSensorEnum item;
    EXPECT_EQ(xml.ReadItem(0, item, 0), -2);
    EXPECT_TRUE(recording.events.empty()) << "refusals of the status raise nothing";
    EXPECT_EQ(xml.SetRange(101, 1, 2), -2);
    ASSERT_EQ(recording.names(), std::vector<std::string>{"SdkError"}) << "a change's -2 tells the lookup's error";
    EXPECT_EQ(recording.last().value, IOXML_ERROR_SET_RANGE);
    EXPECT_EQ(recording.last().sdkCode, 0) << "no lookup failed yet";

    recording.events.clear();
    xml.IP = "127.0.0.12345678";
    EXPECT_EQ(xml.Open(), -1);
    ASSERT_EQ(recording.names(), std::vector<std::string>{"SdkError"});
    EXPECT_EQ(recording.last().value, IOXML_ERROR_OPEN);
    EXPECT_EQ(recording.last().sdkCode, 13);

    recording.events.clear();
    openOn(recording);
    EXPECT_EQ(xml.Open(), -2);
    EXPECT_EQ(xml.Close(), 0);
    EXPECT_EQ(recording.names(), (std::vector<std::string>{"Opened", "Closed"}));
    EXPECT_EQ(xml.IsBinaryInput(258), 1) << "only the low byte counts";
    EXPECT_EQ(xml.IsBinaryOutput(7), 1);
    EXPECT_EQ(xml.IsAnalogInput(256), 1);
    EXPECT_EQ(xml.IsAnalogInput(2), 0);
}

TEST_F(IoXmlWrapper, TheItemsOfTheDocumentsAreReadInputsSensorsOutputs) {
    // The answer waits, so the second request surely meets the first under way: the engine's
    // thread sets the status back as soon as a document is read.
    sim.command("fault 1 http-delay ms=300");
    RecordingXml recording;
    openOn(recording);
    TIoXml& xml = recording.xml;
    ASSERT_EQ(xml.GetValuesXml(), 0);
    EXPECT_EQ(xml.GetValuesXml(), -2) << "one request at a time";
    ASSERT_TRUE(recording.waitForEnd());
    EXPECT_EQ(recording.names(), (std::vector<std::string>{"Opened", "Started", "ValuesRead"}));
    EXPECT_EQ(xml.status(), IOXML_STATUS_OPENED);
    ASSERT_EQ(xml.CountItems(0), 6);
    const char* names[] = {"Door", "Window", "Air", "Humidity", "Siren", "Fan"};
    const int ids[] = {1, 2, 101, 102, 151, 152};
    for (int i = 0; i < 6; ++i) {
        TXmlSensorEnum item;
        ASSERT_EQ(xml.ReadItem(i, item, 0), 0) << i;
        EXPECT_EQ(item.Name, names[i]);
        EXPECT_EQ(item.Id, ids[i]) << names[i];
        EXPECT_EQ(item.DevName, "Bench");
        EXPECT_EQ(item.IP, sim.device(1).address);
    }
    TXmlSensorEnum item;
    EXPECT_EQ(xml.ReadItem(6, item, 0), -3);
    EXPECT_EQ(xml.ReadItem(-1, item, 0), -3);
    EXPECT_EQ(xml.CountItems(1), -1) << "no setup document yet";

    ASSERT_EQ(xml.GetSetupXml(), 0);
    ASSERT_TRUE(recording.waitForEnd());
    EXPECT_EQ(recording.last().name, "SetupRead");
    EXPECT_EQ(recording.last().value, IOXML_STATUS_GET_SETUP_XML);
    EXPECT_EQ(xml.CountItems(1), 6);
    ASSERT_EQ(xml.ReadItem(4, item, 1), 0);
    EXPECT_EQ(item.Name, "Siren");
}

// A change: handed to the engine, then ended by the device's answer.
void changeAndWait(RecordingXml& recording, std::int32_t result, IoXmlStatusT status) {
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(recording.waitForEnd());
    ASSERT_EQ(recording.last().name, "SetupSent") << recording.last().sdkDesc;
    EXPECT_EQ(recording.last().value, status);
}

TEST_F(IoXmlWrapper, ChangesReachTheDeviceAsTheirFragments) {
    RecordingXml recording;
    openOn(recording);
    TIoXml& xml = recording.xml;
    struct Case {
        const char* name;
        std::function<std::int32_t()> change;
        IoXmlStatusT status;
        std::string body;  // as the device receives it
    };
    const std::string cafe = "Caf\xC3\xA9 & <Lab>";
    const Case cases[] = {
        {"an output on", [&] { return xml.SetOutput(151, 1); }, IOXML_STATUS_SET_OUTPUT,
         "<Root><BinaryOutSet><Entry><ID>151</ID><Value>1</Value></Entry></BinaryOutSet></Root>"},
        {"a sensor's name with markup and an accent", [&] { return xml.SetSensName(101, cafe); }, IOXML_STATUS_SET_NAME,
         "<Root><SenSet><Entry><ID>101</ID><Name>Caf\xC3\xA9 &amp; &lt;Lab&gt;</Name></Entry></SenSet></Root>"},
        {"a sensor's range", [&] { return xml.SetRange(102, 25.5f, 70.0f); }, IOXML_STATUS_SET_RANGE,
         "<Root><SenSet><Entry><ID>102</ID><Min>25.5</Min><Max>70.0</Max></Entry></SenSet></Root>"},
        {"a sensor's calibration", [&] { return xml.SetCalib(101, -1.5f); }, IOXML_STATUS_SET_CALIB,
         "<Root><SenSet><Entry><ID>101</ID><Calib>-1.5</Calib></Entry></SenSet></Root>"},
        {"an input's name", [&] { return xml.SetSensName(2, "Back door"); }, IOXML_STATUS_SET_NAME,
         "<Root><BinaryInSet><Entry><ID>2</ID><Name>Back door</Name></Entry></BinaryInSet></Root>"},
        {"an output's name", [&] { return xml.SetSensName(152, "Vent"); }, IOXML_STATUS_SET_NAME,
         "<Root><BinaryOutSet><Entry><ID>152</ID><Name>Vent</Name></Entry></BinaryOutSet></Root>"},
        {"the temperature range entry", [&] { return xml.SetRange(65, -5.0f, 40.0f); }, IOXML_STATUS_SET_RANGE,
         "<Root><TempRangeSet><Entry>\n<Idx>1</Idx><ID>65</ID><Min>-5.0</Min><Max>40.0</Max></Entry></TempRangeSet></Root>"},
        {"the temperature range entry's name", [&] { return xml.SetSensName(65, "Room"); }, IOXML_STATUS_SET_NAME,
         "<Root><TempRangeSet><Entry>\n<Idx>1</Idx><ID>65</ID><Name>Room</Name></Entry></TempRangeSet></Root>"},
        {"a whole setup text", [&] { return xml.SendSetupXml("<Root><Network><Name>Bench 2</Name></Network></Root>"); },
         IOXML_STATUS_SET_SETUP_XML, "<Root><Network><Name>Bench 2</Name></Network></Root>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changeAndWait(recording, c.change(), c.status);
        EXPECT_EQ(posts().back(), kDeclaration + c.body);
    }
    const nlohmann::json state = device();
    EXPECT_EQ(state["outputs"][0]["state"], "on");
    EXPECT_EQ(state["sensors"][0]["name"], cafe);
    EXPECT_EQ(state["sensors"][1]["min"], 25.5);
    EXPECT_EQ(state["sensors"][1]["max"], 70.0);
    EXPECT_EQ(state["inputs"][1]["name"], "Back door");
    EXPECT_EQ(state["outputs"][1]["name"], "Vent");
    EXPECT_EQ(state["name"], "Bench 2");

    // Read back through the device's documents: the name decoded, the calibration kept.
    ASSERT_EQ(xml.GetSetupXml(), 0);
    ASSERT_TRUE(recording.waitForEnd());
    TXmlSensorEnum item;
    ASSERT_EQ(xml.ReadItem(2, item, 1), 0);
    EXPECT_EQ(item.Name, cafe);
    EXPECT_FLOAT_EQ(item.Calib, -1.5f);
}

TEST_F(IoXmlWrapper, ChangesThatAreNotAcceptableAreRefusedBeforeAnythingIsPosted) {
    RecordingXml recording;
    openOn(recording);
    TIoXml& xml = recording.xml;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<std::int32_t()> change;
        IoXmlErrorT code;
        int sdkCode;
    };
    const Case cases[] = {
        {"an id below the outputs", [&] { return xml.SetOutput(150, 1); }, IOXML_ERROR_SET_OUTPUT, 72},
        {"an id above the outputs", [&] { return xml.SetOutput(215, 1); }, IOXML_ERROR_SET_OUTPUT, 72},
        {"a negative value", [&] { return xml.SetOutput(151, -1); }, IOXML_ERROR_SET_OUTPUT, 72},
        {"a negative sensor id", [&] { return xml.SetRange(-101, 1, 2); }, IOXML_ERROR_SET_RANGE, 72},
        {"a range that is not a number", [&] { return xml.SetRange(101, nan, 2); }, IOXML_ERROR_SET_RANGE, 72},
        {"an infinite range", [&] { return xml.SetRange(101, 1, inf); }, IOXML_ERROR_SET_RANGE, 72},
        {"an infinite calibration", [&] { return xml.SetCalib(101, -inf); }, IOXML_ERROR_SET_CALIB, 72},
        {"a name longer than its field", [&] { return xml.SetSensName(101, std::string(51, 'n')); }, IOXML_ERROR_SET_NAME, 81},
        {"a name with a line break", [&] { return xml.SetSensName(101, "two\nlines"); }, IOXML_ERROR_SET_NAME, 73},
        {"a name that is not UTF-8", [&] { return xml.SetSensName(101, "Caf\xE9"); }, IOXML_ERROR_SET_NAME, 73},
    };
    for (const Case& c : cases) {
        recording.events.clear();
        EXPECT_EQ(c.change(), -1) << c.name;
        ASSERT_EQ(recording.names(), std::vector<std::string>{"SdkError"}) << c.name;
        EXPECT_EQ(recording.last().value, c.code) << c.name;
        EXPECT_EQ(recording.last().sdkCode, c.sdkCode) << c.name;
        EXPECT_EQ(xml.status(), IOXML_STATUS_OPENED) << c.name;
    }
    // A name of exactly 50 bytes fits.
    changeAndWait(recording, xml.SetSensName(101, std::string(50, 'n')), IOXML_STATUS_SET_NAME);
    EXPECT_EQ(posts().size(), 1u) << "nothing was posted for the refused changes";
}

TEST_F(IoXmlWrapper, OldFirmwareIsAddressedByTheSensorsPosition) {
    sim.command("firmware 1 old");
    RecordingXml recording;
    openOn(recording);
    TIoXml& xml = recording.xml;
    // Without the lookup the device cannot tell which sensor is meant.
    changeAndWait(recording, xml.SetRange(102, 30.0f, 60.0f), IOXML_STATUS_SET_RANGE);
    EXPECT_EQ(device()["sensors"][1]["min"], 20.0) << "unchanged";

    xml.OldVerSupport = 1;
    changeAndWait(recording, xml.SetRange(102, 30.0f, 60.0f), IOXML_STATUS_SET_RANGE);
    EXPECT_EQ(posts().back(), std::string(kDeclaration) +
                                  "<Root><SenSet><Entry>\n<Idx>2</Idx><ID>102</ID><Min>30.0</Min><Max>60.0</Max></Entry></SenSet></Root>");
    EXPECT_EQ(device()["sensors"][1]["min"], 30.0) << "the second sensor, row 3";
    changeAndWait(recording, xml.SetSensName(101, "Luft"), IOXML_STATUS_SET_NAME);
    changeAndWait(recording, xml.SetCalib(102, 0.5f), IOXML_STATUS_SET_CALIB);
    changeAndWait(recording, xml.SetOutput(152, 0), IOXML_STATUS_SET_OUTPUT);
    EXPECT_EQ(posts().back(), std::string(kDeclaration) +
                                  "<Root><BinaryOutSet><Entry>\n<Idx>2</Idx><ID>152</ID><Value>0</Value></Entry></BinaryOutSet></Root>");
    const nlohmann::json state = device();
    EXPECT_EQ(state["sensors"][0]["name"], "Luft");
    EXPECT_EQ(state["outputs"][1]["state"], "off");

    // A sensor the device does not have.
    recording.events.clear();
    EXPECT_EQ(xml.SetRange(42, 1.0f, 2.0f), 0);
    ASSERT_TRUE(recording.waitForEnd());
    EXPECT_EQ(recording.names(), (std::vector<std::string>{"Started", "SdkError"}));
    EXPECT_EQ(recording.last().value, IOXML_ERROR_SET_RANGE);
    EXPECT_EQ(recording.last().sdkDesc, "Invalid sensor ID");
    EXPECT_EQ(xml.status(), IOXML_STATUS_OPENED);
}

TEST_F(IoXmlWrapper, AnUnreachableDeviceEndsARequestInAnError) {
    RecordingXml recording;
    recording.xml.IP = "127.0.0.1";
    const HeldPort nobody;
    recording.xml.Port = nobody.port();
    ASSERT_EQ(recording.xml.Open(), 0) << "open does not contact the device";
    ASSERT_EQ(recording.xml.GetValuesXml(), 0);
    ASSERT_TRUE(recording.waitForEnd());
    EXPECT_EQ(recording.names(), (std::vector<std::string>{"Opened", "Started", "SdkError"}));
    EXPECT_EQ(recording.last().value, IOXML_ERROR_GET_VALUES_XML);
    EXPECT_EQ(recording.last().sdkCode, 28);
    // With old firmware support, a lookup that cannot start refuses the change.
    recording.xml.OldVerSupport = 1;
    recording.events.clear();
    EXPECT_EQ(recording.xml.SetRange(101, 1.0f, 2.0f), 0) << "the lookup module starts; its request fails later";
    ASSERT_TRUE(recording.waitForEnd());
    EXPECT_EQ(recording.last().name, "SdkError");
    EXPECT_EQ(recording.last().value, IOXML_ERROR_SET_RANGE);
}

TEST_F(IoXmlWrapper, ObjectsDestroyedWithRequestsUnderWayHearNothingMore) {
    sim.command("fault 1 http-delay ms=300");
    {
        RecordingXml recording;
        openOn(recording);
        ASSERT_EQ(recording.xml.GetValuesXml(), 0);
    }
    {
        sim.command("firmware 1 old");
        RecordingXml recording;
        openOn(recording);
        recording.xml.OldVerSupport = 1;
        ASSERT_EQ(recording.xml.SetRange(102, 1.0f, 2.0f), 0);  // its lookup is under way
    }
    RecordingXml next;
    pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(next.events.empty());
    EXPECT_EQ(TIoXml::notificationWindow().instances(), 1);
}

// ---- the automation object ------------------------------------------------------------------

namespace dispid = ioxml_dispid;

class IoXmlObject : public IoXmlWrapper {
protected:
    IoXmlObject() : object(platform::makeObject<TIoXmlImpl>()) {
        sink = makeSink();
        connection = platform::EventConnection(platform::unknownOf(object).get(), iidIIoXmlEvents,
                                               platform::unknownOf(sink).get());
    }
    ~IoXmlObject() override {
        connection.disconnect();
        object = nullptr;
    }
    platform::Ref<platform::EventSink> makeSink() {
        auto made = platform::makeObject<platform::EventSink>(iidIIoXmlEvents);
        for (DISPID id : {dispid::OnStatus, dispid::OnValuesXml, dispid::OnSetupXml, dispid::OnError}) {
            made->on(id, [this, id](std::span<Variant> args) {
                events.push_back({id, {args.begin(), args.end()}, std::this_thread::get_id()});
                if (onEvent) onEvent(events.back());
            });
        }
        return made;
    }
    platform::IDispatch& dispatch() { return *platform::unknownOf(object).query<platform::IDispatch>(); }
    std::vector<Variant> call(DISPID id, std::vector<Variant> args) {
        platform::invoke(dispatch(), id, DISPATCH_METHOD, args);
        return args;
    }
    std::int32_t retVal(DISPID id) { return call(id, {std::int32_t{0}}).back().toLong(); }
    bool waitFor(DISPID id) {
        const std::size_t before = events.size();
        return pumpUntil([&] {
            for (std::size_t i = before; i < events.size(); ++i)
                if (events[i].id == id) return true;
            return false;
        }, std::chrono::seconds(30));
    }
    void openOnDevice() {
        platform::letProperty(dispatch(), dispid::IP, sim.device(1).address);
        platform::letProperty(dispatch(), dispid::Port, std::int32_t{sim.device(1).httpPort});
        ASSERT_EQ(retVal(dispid::Open), 0);
    }
    // The senders ("address:port MAC") that items 0 to count - 1 of the values (setup 0) or the
    // setup name, read as a client reads them.
    std::set<std::string> sendersOfItems(std::int32_t setup, std::int32_t count) {
        std::set<std::string> named;
        for (std::int32_t i = 0; i < count; ++i) {
            std::vector<Variant> args(7);  // i, the five out parameters, RetVal
            args.front() = i;
            args.back() = std::int32_t{-9};
            const DISPID sensor = setup != 0 ? dispid::GetSetupSensor : dispid::GetValuesSensor;
            const std::vector<Variant> got = call(sensor, args);
            const XmlSensorT* record = got[5].recordIf<XmlSensorT>();
            EXPECT_EQ(got[6].toLong(), 0) << "item " << i;
            if (record == nullptr) continue;
            named.insert(got[3].toString() + ":" + std::to_string(record->Port) + " " + got[4].toString());
        }
        return named;
    }

    struct Event {
        DISPID id;
        std::vector<Variant> args;
        std::thread::id thread;
    };
    platform::Ref<TIoXmlImpl> object;
    platform::Ref<platform::EventSink> sink;
    platform::EventConnection connection;
    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;
};

TEST_F(IoXmlObject, ValuesAreReadAsItemsAndChangedWithTheirNames) {
    openOnDevice();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args[0].toLong(), IOXML_STATUS_EVENT_OPEN);
    EXPECT_EQ(events[0].args[1].toLong(), IOXML_STATUS_OPENED);
    ASSERT_EQ(retVal(dispid::GetValuesXml), 0);
    EXPECT_EQ(events.back().args[0].toLong(), IOXML_STATUS_EVENT_START);
    EXPECT_EQ(events.back().args[1].toLong(), IOXML_STATUS_GET_VALUES_XML);
    ASSERT_TRUE(waitFor(dispid::OnValuesXml));
    EXPECT_EQ(events.back().args[0].toLong(), 6);
    EXPECT_EQ(retVal(dispid::GetValuesCount), 6);
    EXPECT_EQ(call(dispid::GetCount, {std::int32_t{0}, std::int32_t{0}}).back().toLong(), 6);
    for (const auto& event : events) EXPECT_EQ(event.thread, std::this_thread::get_id());

    std::vector<Variant> sensor = call(dispid::GetValuesSensor, {std::int32_t{2}, Variant(), Variant(), Variant(), Variant(),
                                                                 Variant(), std::int32_t{-9}});
    ASSERT_EQ(sensor[6].toLong(), 0);
    EXPECT_EQ(sensor[1].toString(), "Air");
    EXPECT_EQ(sensor[2].toString(), "Bench");
    EXPECT_EQ(sensor[3].toString(), sim.device(1).address);
    EXPECT_EQ(sensor[4].toString(), "02:4F:53:0B:00:02");
    const XmlSensorT* record = sensor[5].recordIf<XmlSensorT>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Id, 101);
    EXPECT_FLOAT_EQ(record->Value, 21.5f);
    EXPECT_EQ(record->SensType, TYPE_ANALOG_SENSOR_INPUT);
    EXPECT_EQ(call(dispid::XmlSensorEnumToStr, {sensor[5], std::int32_t{XMLE2S_VALUE}, Variant()}).back().toString(), "21.5");
    EXPECT_EQ(call(dispid::XmlSensorEnumToStr, {sensor[5], std::int32_t{14}, Variant()}).back().toString(), "");
    EXPECT_EQ(call(dispid::XmlSensorEnumToStr, {sensor[5], std::int32_t{-1}, Variant()}).back().toString(), "");

    // An index at the count: -3 and the out parameters as they were.
    std::vector<Variant> beyond = call(dispid::GetValuesSensor, {std::int32_t{6}, "keep", Variant(), Variant(), Variant(),
                                                                 Variant(), std::int32_t{0}});
    EXPECT_EQ(beyond[6].toLong(), -3);
    EXPECT_EQ(beyond[1].toString(), "keep");

    // A name with non-ASCII characters goes out as UTF-8 and comes back decoded.
    const std::string name = "Temp\xC3\xA9rature \xE2\x84\x83";
    ASSERT_EQ(call(dispid::SetSensName, {std::int32_t{101}, name, std::int32_t{-9}}).back().toLong(), 0);
    ASSERT_TRUE(waitFor(dispid::OnSetupXml));
    EXPECT_EQ(events.back().args[0].toLong(), IOXML_STATUS_SET_NAME);
    ASSERT_EQ(retVal(dispid::GetValuesXml), 0);
    ASSERT_TRUE(waitFor(dispid::OnValuesXml));
    sensor = call(dispid::GetValuesSensor, {std::int32_t{2}, Variant(), Variant(), Variant(), Variant(), Variant(),
                                            std::int32_t{-9}});
    EXPECT_EQ(sensor[1].toString(), name);
    EXPECT_EQ(call(dispid::IsBinaryInput, {std::int32_t{258}, std::int32_t{0}}).back().toLong(), 1);
}

// The engine keeps a device's texts in the UTF-8 of its document: they come back as the device
// wrote them, not converted a second time.
TEST_F(IoXmlObject, TheDevicesTextsComeBackAsItWroteThem) {
    const std::string name = "Caf\xC3\xA9 \xD0\x9B\xD0\xB0\xD0\xB1";  // Café Лаб
    std::string config = kBench;
    config.replace(config.find("\"Bench\""), 7, "\"" + name + "\"");
    DevsimProcess named(config);
    platform::letProperty(dispatch(), dispid::IP, named.device(1).address);
    platform::letProperty(dispatch(), dispid::Port, std::int32_t{named.device(1).httpPort});
    ASSERT_EQ(retVal(dispid::Open), 0);
    ASSERT_EQ(retVal(dispid::GetValuesXml), 0);
    ASSERT_TRUE(waitFor(dispid::OnValuesXml));
    const std::vector<Variant> sensor = call(dispid::GetValuesSensor, {std::int32_t{2}, Variant(), Variant(), Variant(),
                                                                       Variant(), Variant(), std::int32_t{-9}});
    ASSERT_EQ(sensor[6].toLong(), 0);
    EXPECT_EQ(sensor[2].toString(), name);
    EXPECT_EQ(sensor[3].toString(), named.device(1).address);
    EXPECT_EQ(sensor[4].toString(), "02:4F:53:0B:00:02");
}

TEST_F(IoXmlObject, GetLastErrorTellsWhyOpenFailedAndASixthSinkIsRefused) {
    platform::letProperty(dispatch(), dispid::IP, std::string("127.0.0.12345678"));
    EXPECT_EQ(retVal(dispid::Open), -1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, dispid::OnError);
    EXPECT_EQ(events[0].args[0].toLong(), IOXML_ERROR_OPEN);
    const std::vector<Variant> error =
        call(dispid::GetLastError, {std::int32_t{0}, std::int32_t{0}, std::string(), std::string(), std::int32_t{1}});
    EXPECT_EQ(error[0].toLong(), 13);
    EXPECT_EQ(error[2].toString(), "IP not valid");

    std::vector<platform::Ref<platform::EventSink>> more;
    std::vector<platform::EventConnection> connections;
    for (int n = 0; n < 4; ++n) {
        more.push_back(makeSink());
        connections.emplace_back(platform::unknownOf(object).get(), iidIIoXmlEvents, platform::unknownOf(more.back()).get());
        EXPECT_EQ(connections.back().result(), S_OK);
    }
    more.push_back(makeSink());
    connections.emplace_back(platform::unknownOf(object).get(), iidIIoXmlEvents, platform::unknownOf(more.back()).get());
    EXPECT_NE(connections.back().result(), S_OK) << "at most five sinks";
    events.clear();
    EXPECT_EQ(retVal(dispid::Open), -1);
    EXPECT_EQ(events.size(), 5u) << "each connected sink once";
}

// A device that answers at once, and a thread that comes to its messages only after the answers
// arrived (the status is OPENED again, and later requests are under way): every event still
// tells what was so when it happened. Each request's START and CONNECT carry the status the
// request set, and a read's event counts the items of the document it brought, not of what the
// engine holds when the event runs (a later GET that failed left it none).
TEST_F(IoXmlObject, EventsTellWhatWasSoWhenTheirRequestsRanHoweverLateTheyRun) {
    openOnDevice();
    const auto answered = [&] { return waitUntil([&] { return retVal(dispid::GetStatus) == IOXML_STATUS_OPENED; }); };
    const struct {
        const char* name;
        DISPID member;
        std::vector<Variant> args;
        IoXmlStatusT status;
        DISPID end;  // the event that ends the request
        int count;   // the items its event counts
    } requests[] = {
        {"values", dispid::GetValuesXml, {std::int32_t{0}}, IOXML_STATUS_GET_VALUES_XML, dispid::OnValuesXml, 6},
        {"setup", dispid::GetSetupXml, {std::int32_t{0}}, IOXML_STATUS_GET_SETUP_XML, dispid::OnSetupXml, 6},
        {"an output", dispid::SetOutput, {std::int32_t{151}, std::int32_t{1}, std::int32_t{0}}, IOXML_STATUS_SET_OUTPUT,
         dispid::OnSetupXml, 6},
        {"a range", dispid::SetRange, {std::int32_t{101}, 0.0f, 50.0f, std::int32_t{0}}, IOXML_STATUS_SET_RANGE,
         dispid::OnSetupXml, 6},
        {"a name", dispid::SetSensName, {std::int32_t{101}, std::string("Air"), std::int32_t{0}}, IOXML_STATUS_SET_NAME,
         dispid::OnSetupXml, 6},
        {"a calibration", dispid::SetCalib, {std::int32_t{101}, 0.5f, std::int32_t{0}}, IOXML_STATUS_SET_CALIB,
         dispid::OnSetupXml, 6},
    };
    events.clear();
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        ASSERT_EQ(call(request.member, request.args).back().toLong(), 0);
        ASSERT_TRUE(answered());
    }
    // The values once more, from a device that now fails them: the engine holds no values.
    sim.command("fault 1 http-status code=500 path=/values.xml");
    ASSERT_EQ(retVal(dispid::GetValuesXml), 0);
    ASSERT_TRUE(answered());
    ASSERT_EQ(retVal(dispid::GetValuesCount), -1) << "no document in the engine";

    const auto ends = [&] {
        return std::count_if(events.begin(), events.end(), [](const Event& e) { return e.id != dispid::OnStatus; });
    };
    ASSERT_TRUE(pumpUntil([&] { return ends() == std::ssize(requests) + 1; }, std::chrono::seconds(30)));
    std::vector<int> started, connected;
    std::vector<Event> ended;
    for (const Event& event : events) {
        const bool start = event.id == dispid::OnStatus && event.args[0].toLong() == IOXML_STATUS_EVENT_START;
        if (event.id == dispid::OnStatus) (start ? started : connected).push_back(event.args[1].toLong());
        else ended.push_back(event);
    }
    std::vector<int> statuses;
    for (const auto& request : requests) statuses.push_back(request.status);
    statuses.push_back(IOXML_STATUS_GET_VALUES_XML);
    EXPECT_EQ(started, statuses);
    EXPECT_EQ(connected, statuses);
    for (std::size_t n = 0; n < std::size(requests); ++n) {
        SCOPED_TRACE(requests[n].name);
        ASSERT_EQ(ended[n].id, requests[n].end);
        if (requests[n].end == dispid::OnValuesXml) {
            EXPECT_EQ(ended[n].args[0].toLong(), requests[n].count);
        } else {
            EXPECT_EQ(ended[n].args[0].toLong(), requests[n].status);
            EXPECT_EQ(ended[n].args[1].toLong(), requests[n].count);
        }
    }
    EXPECT_EQ(ended.back().id, dispid::OnError);
    EXPECT_EQ(ended.back().args[0].toLong(), IOXML_ERROR_GET_VALUES_XML);
}

// A sink may release the last reference inside any event that ends a request: one that brought a
// document (the values, the setup, the setup a change answers with), whose reads the object gives
// while it runs, or a failure. The object goes when the event is over, and the last object's
// window with it; nothing of the event's document is put back into what is gone.
TEST_F(IoXmlObject, TheObjectMayBeReleasedInsideItsOwnEvent) {
    const struct {
        const char* name;
        DISPID member;
        std::vector<Variant> args;
        DISPID end;
        const char* fault;  // of the device
    } requests[] = {
        {"the values", dispid::GetValuesXml, {std::int32_t{0}}, dispid::OnValuesXml, nullptr},
        {"the setup", dispid::GetSetupXml, {std::int32_t{0}}, dispid::OnSetupXml, nullptr},
        {"an output's change", dispid::SetOutput, {std::int32_t{151}, std::int32_t{1}, std::int32_t{0}},
         dispid::OnSetupXml, nullptr},
        {"values the device fails", dispid::GetValuesXml, {std::int32_t{0}}, dispid::OnError,
         "http-status code=500 path=/values.xml"},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        sim.command("fault 1 clear");
        if (request.fault != nullptr) sim.command(std::string("fault 1 ") + request.fault);
        if (!object) {
            object = platform::makeObject<TIoXmlImpl>();
            connection = platform::EventConnection(platform::unknownOf(object).get(), iidIIoXmlEvents,
                                                   platform::unknownOf(sink).get());
        }
        openOnDevice();
        ASSERT_EQ(call(request.member, request.args).back().toLong(), 0);
        bool released = false;
        onEvent = [&](const Event& event) {
            if (event.id != request.end) return;
            connection.disconnect();
            object = nullptr;  // the last reference
            released = true;
        };
        ASSERT_TRUE(pumpUntil([&] { return released; }, std::chrono::seconds(30)));
        onEvent = nullptr;
        EXPECT_EQ(TIoXml::notificationWindow().window(), nullptr) << "the last object's window went with it";
        EXPECT_EQ(TIoXmlCustom::instances(), 0);
    }
}

// What the handler of a document's event read of its object: the count the event carried, the
// object's own count, and items 0 to count - 1 as "result name id" (and the item at the count).
struct ReadInEvent {
    int eventCount = -9;
    int count = -9;
    std::vector<std::string> items;
};

std::string itemText(std::int32_t result, const std::string& name, int id) {
    return std::to_string(result) + " " + name + " " + std::to_string(id);
}

// A TIoXml whose document events read the object as a client does; `first` runs at the start of
// each such handler.
class ReadingXml {
public:
    ReadingXml() : xml(this) {
        xml.SetOnValuesRead(makeHandler(this, &ReadingXml::valuesRead));
        xml.SetOnSetupRead(makeHandler(this, &ReadingXml::setupRead));
        xml.SetOnSdkError(makeHandler(this, &ReadingXml::sdkError));
    }
    std::vector<ReadInEvent> reads;
    int errors = 0;
    std::function<void()> first;
    TIoXml xml;

private:
    void read(int eventCount, std::int32_t setup) {
        if (first) first();
        ReadInEvent read;
        read.eventCount = eventCount;
        read.count = xml.CountItems(setup);
        for (int i = 0; i <= eventCount; ++i) {
            TXmlSensorEnum item;
            const std::int32_t result = xml.ReadItem(i, item, setup);
            read.items.push_back(itemText(result, result == 0 ? item.Name : "", result == 0 ? item.Id : 0));
        }
        reads.push_back(read);
    }
    void valuesRead(TIoXmlValuesEventArgs* a) {
        read(TValuesXml<TValuesXmlBuffer>(a->Buffer).ItemCount(), 0);
    }
    void setupRead(TIoXmlSetupEventArgs* a) { read(TSetupXml<TSetupXmlBuffer>(a->Buffer).ItemCount(), 1); }
    void sdkError(TSdkErrorEventArgs*) { ++errors; }
};

// A document answered, a second request of its kind that the device fails, then the thread
// comes to its messages: the engine holds no document of that kind any more, but in the first
// event's handler the event's count, the object's count and every item read agree with the
// document the event brought, also when the handler first starts the next request. Outside
// events the reads are the engine's, as before. The values and the setup, through the wrapper
// and through the automation object.
TEST_F(IoXmlObject, AnEventsReadsGiveTheDocumentItBrought) {
    const std::vector<std::string> items = {itemText(0, "Door", 1),    itemText(0, "Window", 2),
                                            itemText(0, "Air", 101),   itemText(0, "Humidity", 102),
                                            itemText(0, "Siren", 151), itemText(0, "Fan", 152),
                                            itemText(-3, "", 0)};
    const auto failFromNowOn = [&](std::int32_t setup) {
        const std::string path = setup != 0 ? "/setup.xml" : "/values.xml";
        sim.command("fault 1 http-status code=503 path=" + path);
    };
    const auto settled = [](const std::function<std::int32_t()>& status) {
        return waitUntil([&] { return status() == IOXML_STATUS_OPENED; }, std::chrono::seconds(30));
    };
    // A client makes the two requests without coming to its messages, then pumps until both ended
    // (with `nextFirst`, the handler starts one more, which the device fails too). It gives what
    // the handler read, and the count read after the events.
    struct Outcome {
        std::vector<ReadInEvent> reads;
        int after = -9;
    };
    const struct {
        const char* name;
        std::function<Outcome(std::int32_t setup, bool nextFirst)> run;
    } clients[] = {
        {"the wrapper",
         [&](std::int32_t setup, bool nextFirst) {
             ReadingXml reading;
             TIoXml& xml = reading.xml;
             const auto request = [&] { return setup != 0 ? xml.GetSetupXml() : xml.GetValuesXml(); };
             if (nextFirst) {
                 reading.first = [&] { EXPECT_EQ(request(), 0) << "the next request, from the handler"; };
             }
             xml.IP = sim.device(1).address;
             xml.Port = sim.device(1).httpPort;
             EXPECT_EQ(xml.Open(), 0);
             EXPECT_EQ(request(), 0);
             EXPECT_TRUE(settled([&] { return xml.status(); }));
             failFromNowOn(setup);
             EXPECT_EQ(request(), 0);
             EXPECT_TRUE(settled([&] { return xml.status(); }));
             const int errors = nextFirst ? 2 : 1;
             EXPECT_TRUE(pumpUntil([&] { return reading.errors == errors; }, std::chrono::seconds(30)));
             EXPECT_TRUE(settled([&] { return xml.status(); }));
             return Outcome{reading.reads, xml.CountItems(setup)};
         }},
        {"the automation object",
         [&](std::int32_t setup, bool nextFirst) {
             const DISPID request = setup != 0 ? dispid::GetSetupXml : dispid::GetValuesXml;
             const DISPID count = setup != 0 ? dispid::GetSetupCount : dispid::GetValuesCount;
             const DISPID sensor = setup != 0 ? dispid::GetSetupSensor : dispid::GetValuesSensor;
             Outcome outcome;
             onEvent = [&](const Event& event) {
                 if (event.id != (setup != 0 ? dispid::OnSetupXml : dispid::OnValuesXml)) return;
                 ReadInEvent read;
                 // Taken first: the next request's events may move `event`.
                 read.eventCount = event.args[setup != 0 ? 1 : 0].toLong();
                 if (nextFirst) {
                     EXPECT_EQ(retVal(request), 0) << "the next request, from the handler";
                 }
                 read.count = retVal(count);
                 for (std::int32_t i = 0; i <= read.eventCount; ++i) {
                     std::vector<Variant> args(7);  // i, the five out parameters, RetVal
                     args.front() = i;
                     args.back() = std::int32_t{-9};
                     const std::vector<Variant> got = call(sensor, args);
                     const std::int32_t result = got[6].toLong();
                     const XmlSensorT* record = got[5].recordIf<XmlSensorT>();
                     read.items.push_back(itemText(result, result == 0 ? got[1].toString() : "",
                                                   result == 0 && record != nullptr ? record->Id : 0));
                 }
                 outcome.reads.push_back(read);
             };
             const auto status = [&] { return retVal(dispid::GetStatus); };
             const auto errors = [&] {
                 const auto error = [](const Event& e) { return e.id == dispid::OnError; };
                 return std::count_if(events.begin(), events.end(), error);
             };
             events.clear();
             openOnDevice();
             EXPECT_EQ(retVal(request), 0);
             EXPECT_TRUE(settled(status));
             failFromNowOn(setup);
             EXPECT_EQ(retVal(request), 0);
             EXPECT_TRUE(settled(status));
             const int failures = nextFirst ? 2 : 1;
             EXPECT_TRUE(pumpUntil([&] { return errors() == failures; }, std::chrono::seconds(30)));
             EXPECT_TRUE(settled(status));
             onEvent = nullptr;
             outcome.after = retVal(count);
             EXPECT_EQ(retVal(dispid::Close), 0);
             return outcome;
         }},
    };
    for (const auto& client : clients) {
        for (const std::int32_t setup : {0, 1}) {
            for (const bool nextFirst : {false, true}) {
                SCOPED_TRACE(std::string(client.name) + (setup != 0 ? ", setup" : ", values") +
                             (nextFirst ? ", the handler starting the next request first" : ""));
                sim.command("fault 1 clear");
                const Outcome outcome = client.run(setup, nextFirst);
                ASSERT_EQ(outcome.reads.size(), 1u) << "one document arrived";
                const ReadInEvent& read = outcome.reads.front();
                EXPECT_EQ(read.eventCount, 6);
                EXPECT_EQ(read.count, 6);
                EXPECT_EQ(read.items, items);
                EXPECT_EQ(outcome.after, -1) << "outside events: what the engine holds";
            }
        }
    }
}

// The senders (address, port and MAC) that the items of a device name.
std::string senderOf(const devsim::testing::DevsimDevice& device) {
    return device.address + ":" + std::to_string(device.httpPort) + " " + device.mac;
}

// A client stops waiting for device A: A's answer to a request (its values, its setup, an
// output's or a range's change, or a values request that A fails) has arrived, but its notice
// still waits for this thread's messages when the client closes. Nothing of A's request is raised
// after the Close: with nothing after it, with an Open that is refused and the request refused
// after it, or with device B opened and asked the same, when exactly B's event is raised, and its
// items name B as the object's address does.
TEST_F(IoXmlObject, NothingOfARequestMadeBeforeACloseIsRaisedAfterIt) {
    DevsimProcess shelf{kShelf};
    const struct {
        const char* name;
        DISPID member;
        std::vector<Variant> args;
        const char* fault;   // of A's device
        std::string endOfB;  // the event that ends B's request
        std::vector<std::string> refusal;  // what the request refused for its status raises
    } requests[] = {
        {"values", dispid::GetValuesXml, {std::int32_t{0}}, nullptr, "values 3", {}},
        {"setup", dispid::GetSetupXml, {std::int32_t{0}}, nullptr, "setup 3 3", {}},
        {"an output", dispid::SetOutput, {std::int32_t{151}, std::int32_t{1}, std::int32_t{0}}, nullptr,
         "setup 5 3", {}},
        {"a range", dispid::SetRange, {std::int32_t{101}, 0.0f, 50.0f, std::int32_t{0}}, nullptr,
         "setup 6 3", {"error 6"}},
        {"values that A fails", dispid::GetValuesXml, {std::int32_t{0}},
         "http-status code=500 path=/values.xml", "values 3", {}},
    };
    enum class Then { Nothing, RefusedOpen, AskB };
    const struct {
        const char* name;
        Then then;
    } follows[] = {
        {"nothing", Then::Nothing},
        {"an Open refused, then the request", Then::RefusedOpen},
        {"device B asked the same", Then::AskB},
    };
    // An event the sink heard, as text.
    const auto text = [](const Event& event) {
        const auto arg = [&](std::size_t n) { return std::to_string(event.args[n].toLong()); };
        static const char* const kinds[] = {"open", "close", "start", "connect"};
        if (event.id == dispid::OnStatus) return std::string(kinds[event.args[0].toLong() & 3]);
        if (event.id == dispid::OnValuesXml) return "values " + arg(0);
        if (event.id == dispid::OnSetupXml) return "setup " + arg(0) + " " + arg(1);
        return "error " + arg(0);
    };
    // For each document event, the senders its items name and the object's IP.
    std::vector<std::set<std::string>> senders;
    std::vector<std::string> addresses;
    onEvent = [&](const Event& event) {
        if (event.id != dispid::OnValuesXml && event.id != dispid::OnSetupXml) return;
        const std::int32_t setup = event.id == dispid::OnSetupXml ? 1 : 0;
        senders.push_back(sendersOfItems(setup, event.args[setup].toLong()));
        addresses.push_back(platform::getProperty(dispatch(), dispid::IP).toString());
    };
    for (const auto& request : requests) {
        for (const auto& follow : follows) {
            SCOPED_TRACE(std::string(request.name) + " of A, then " + follow.name);
            sim.command("fault 1 clear");
            if (request.fault != nullptr) sim.command(std::string("fault 1 ") + request.fault);
            openOnDevice();
            ASSERT_EQ(call(request.member, request.args).back().toLong(), 0);
            ASSERT_TRUE(waitUntil([&] { return retVal(dispid::GetStatus) == IOXML_STATUS_OPENED; },
                                  std::chrono::seconds(30)))
                << "A's answer arrived; its notice waits";
            events.clear();
            senders.clear();
            addresses.clear();
            ASSERT_EQ(retVal(dispid::Close), 0) << "its worker has ended, and every notice of it is posted";

            std::vector<std::string> expected = {"close"};
            switch (follow.then) {
                case Then::Nothing:
                    break;
                case Then::RefusedOpen:
                    platform::letProperty(dispatch(), dispid::IP, std::string("127.0.0.12345678"));
                    EXPECT_EQ(retVal(dispid::Open), -1);
                    EXPECT_EQ(call(request.member, request.args).back().toLong(), -2);
                    expected.push_back("error 0");
                    expected.insert(expected.end(), request.refusal.begin(), request.refusal.end());
                    break;
                case Then::AskB: {
                    platform::letProperty(dispatch(), dispid::IP, shelf.device(1).address);
                    platform::letProperty(dispatch(), dispid::Port, std::int32_t{shelf.device(1).httpPort});
                    ASSERT_EQ(retVal(dispid::Open), 0);
                    ASSERT_EQ(call(request.member, request.args).back().toLong(), 0);
                    const auto endedB = [&] {
                        return std::any_of(events.begin(), events.end(),
                                           [&](const Event& e) { return text(e) == request.endOfB; });
                    };
                    ASSERT_TRUE(pumpUntil(endedB, std::chrono::seconds(30))) << "B's own event";
                    expected.insert(expected.end(), {"open", "start", "connect", request.endOfB});
                    break;
                }
            }
            platform::MessageLoop::doEvents();
            std::vector<std::string> heard;
            for (const Event& event : events) heard.push_back(text(event));
            EXPECT_EQ(heard, expected);
            const bool askedB = follow.then == Then::AskB;
            EXPECT_EQ(senders, askedB ? std::vector<std::set<std::string>>{{senderOf(shelf.device(1))}}
                                      : std::vector<std::set<std::string>>{});
            EXPECT_EQ(addresses,
                      askedB ? std::vector<std::string>{shelf.device(1).address} : std::vector<std::string>{});
            if (retVal(dispid::GetStatus) != IOXML_STATUS_CLOSED) {
                EXPECT_EQ(retVal(dispid::Close), 0);
            }
        }
    }
    onEvent = nullptr;
}

// A document's event that runs in time, whose handler closes the object and opens it on device B
// before it reads the items: they are still those of the document the event brought, and name
// the device that sent it (its address, port and MAC), never B. The values and the setup.
TEST_F(IoXmlObject, AnEventsItemsNameTheDeviceThatSentThemWhereverTheObjectMoved) {
    DevsimProcess shelf{kShelf};
    for (const std::int32_t setup : {0, 1}) {
        SCOPED_TRACE(setup != 0 ? "setup" : "values");
        std::set<std::string> named;
        std::int32_t count = -9;
        onEvent = [&](const Event& event) {
            if (event.id != (setup != 0 ? dispid::OnSetupXml : dispid::OnValuesXml)) return;
            count = event.args[setup != 0 ? 1 : 0].toLong();
            EXPECT_EQ(retVal(dispid::Close), 0);
            platform::letProperty(dispatch(), dispid::IP, shelf.device(1).address);
            platform::letProperty(dispatch(), dispid::Port, std::int32_t{shelf.device(1).httpPort});
            EXPECT_EQ(retVal(dispid::Open), 0);
            named = sendersOfItems(setup, count);
        };
        openOnDevice();
        ASSERT_EQ(retVal(setup != 0 ? dispid::GetSetupXml : dispid::GetValuesXml), 0);
        ASSERT_TRUE(pumpUntil([&] { return count != -9; }, std::chrono::seconds(30)));
        onEvent = nullptr;
        EXPECT_EQ(count, 6);
        EXPECT_EQ(named, std::set<std::string>{senderOf(sim.device(1))});
        EXPECT_EQ(platform::getProperty(dispatch(), dispid::IP).toString(), shelf.device(1).address);
        ASSERT_EQ(retVal(dispid::Close), 0);
    }
}
}  // namespace
}  // namespace ventrel::testing
