// Output switching: the address and the document that are posted, the answers and how they
// update the device list, and the switch of a simulated device's relay from the main window
// through the HTTP client, read back from devsim.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "core/DeviceModel.h"
#include "core/MainWindowServices.h"
#include "core/tests/RecordedServices.h"
#include "core/tests/SnmpWalkSupport.h"
#include "mainwindow/OutputSwitching.h"
#include "devicecontrol/ArmLayout.h"
#include "mainwindow/tests/CanvasTestSupport.h"
#include "platform/display/TestDriver.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"
#include "platform/win/AdvanceAndPump.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace lantrix {
namespace {

// The scheme is recognised whatever its case and stays as typed, and a slash is put in only where
// the address does not end with one. A path such as /dev/ is kept, and an empty address still
// gives a URL, one without a host.
TEST(OutputSwitchingAddress, SetupDocumentOfTheDevice) {
    const struct {
        const char* address;
        const char* url;
    } cases[] = {
        {"127.0.0.2", "http://127.0.0.2/setup.xml"},
        {"127.0.0.2/", "http://127.0.0.2/setup.xml"},
        {"http://127.0.0.2", "http://127.0.0.2/setup.xml"},
        {"HTTP://127.0.0.2/", "HTTP://127.0.0.2/setup.xml"},
        {"hTtP://lab.local/dev/", "hTtP://lab.local/dev/setup.xml"},
        {"", "http:///setup.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(EnderecoSetupXml(c.address), c.url) << c.address;
}

// The posted ID is 150 plus the output's own ID, so "2" becomes 152. A shown 1 asks for 0, while
// 0, 0.999 and the no-reading value -999.9 all ask for 1: a state just under 1 is not rounded up
// to on first.
TEST(OutputSwitchingDocument, AsksForTheOppositeOfTheShownState) {
    const struct {
        const char* id;
        double shown;
        const char* document;
    } cases[] = {
        {"1", 0, "<Root><BinaryOutSet><Entry><ID>151</ID><Value>1</Value></Entry></BinaryOutSet></Root>"},
        {"2", 1, "<Root><BinaryOutSet><Entry><ID>152</ID><Value>0</Value></Entry></BinaryOutSet></Root>"},
        {"2", -999.9, "<Root><BinaryOutSet><Entry><ID>152</ID><Value>1</Value></Entry></BinaryOutSet></Root>"},
        {"3", 0.999, "<Root><BinaryOutSet><Entry><ID>153</ID><Value>1</Value></Entry></BinaryOutSet></Root>"},
    };
    for (const auto& c : cases) EXPECT_EQ(DocumentoComutacao(c.id, c.shown), c.document) << c.id << " " << c.shown;
    // An ID that is no number, or one too large for a signed 16-bit integer (at most 32767), must
    // raise an error instead of yielding a document.
    EXPECT_THROW(DocumentoComutacao("A", 0), platform::VbError);
    EXPECT_THROW(DocumentoComutacao("40000", 0), platform::VbError);
}

constexpr const char* kHalcyrMac = "02:4F:53:00:00:02";
constexpr const char* kTarvosMac = "02:4F:53:00:00:03";
constexpr const char* kVessikMac = "02:4F:53:00:00:04";

// Devices with outputs 1 and 2 (off), and the main window's procedures recorded.
class OutputAnswer : public ::testing::Test {
protected:
    // The tests reach the devices by position, counted from 1, so the order of these calls
    // matters: Halcyr is gDevices[1], Tarvos gDevices[2] and Vessik gDevices[3].
    void SetUp() override {
        gDevices.clear();
        addDevice(kHalcyrMac, 10);
        addDevice(kTarvosMac, 2);
        addDevice(kVessikMac, 33);
    }
    // Both are globals that outlive the fixture, so they are emptied here to keep one test's
    // devices or pending switch out of the next.
    void TearDown() override {
        gDevices.clear();
        gstrMacEmComutacao.clear();
    }

    // The device just added is taken from the end of the list, at upperBound(). Its outputs get no
    // Valor here, and the tests count on them starting at 0.
    static void addDevice(const std::string& mac, std::int16_t model) {
        AdicionarNovoDispositivo("127.0.0.9", mac, 80, "", "", model, "Dev", "1.0", true, true, 0, 0, true, true);
        tDispositivo& device = gDevices[gDevices.upperBound()];
        for (const char* id : {"1", "2"}) {
            tEntradaSaida& output = device.Saidas.grow();
            output.ID = id;
            output.Nome = std::string("Relay ") + id;
        }
    }
    // The root element has a namespace prefix and its children have none, so each test built on
    // this text also needs the reader to accept a prefixed root. The MAC under Agent names the
    // device that answers.
    static std::string answer(const std::string& mac, const std::string& entries) {
        return "<set:Root xmlns:set=\"urn:ostrel:setup\"><Agent><Version>2.34</Version><MAC>" + mac +
               "</MAC></Agent><BinaryOutSet>" + entries + "</BinaryOutSet></set:Root>";
    }
    static std::string entry(const std::string& id, const std::string& value) {
        return "<Entry><ID>" + id + "</ID><Name>R</Name><Value>" + value + "</Value></Entry>";
    }
    // The result counts from 0 although Saidas counts from 1: {1, 0} means Saidas[1] is on and
    // Saidas[2] is off.
    static std::vector<std::int32_t> outputs(std::size_t device) {
        std::vector<std::int32_t> values;
        for (const tEntradaSaida& o : gDevices[device].Saidas) values.push_back(o.Valor);
        return values;
    }

    // Gives the control index for a MAC. 7 and 8 differ from the list positions 1 and 2, so a
    // recorded line such as "Halcyr 7 1" shows that index and position were not mixed up.
    testing::RecordedServices recorded{
        [](const std::string& mac) -> std::int16_t { return mac == kHalcyrMac ? 7 : mac == kTarvosMac ? 8 : 0; }};
    // These refer to members of `recorded`, which is declared above them so that it is constructed
    // first.
    std::vector<std::string>& feeds = recorded.feeds;
    std::vector<std::string>& displays = recorded.displays;
    int& redraws = recorded.redraws;
};

TEST_F(OutputAnswer, EntriesSetTheOutputsOfTheDeviceAndRefreshItsControlOnce) {
    // Output 2 starts on, so the entry with value 0 has to make a real change and not just match
    // the starting state.
    gDevices[1].Saidas[2].Valor = 1;
    TratarRespostaPOST(answer(kHalcyrMac, entry("151", "1") + entry("152", "0")), kHalcyrMac);

    EXPECT_EQ(outputs(1), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(feeds, (std::vector<std::string>{std::string(kHalcyrMac) + " 1 kind 2 1",
                                               std::string(kHalcyrMac) + " 2 kind 2 0"}));
    EXPECT_EQ(displays, std::vector<std::string>{"Halcyr 7 1 " + std::string(kHalcyrMac)});
    EXPECT_EQ(redraws, 1);
}

// Fractions are rounded, not cut off: 0.4 ends as 0 and 0.6 as 1. Numbers outside the range end at
// its nearer limit, so -3 gives 0 and 7 gives 1, while a text that is no number leaves the output
// alone.
TEST_F(OutputAnswer, StateTextsAsNumbers) {
    const struct {
        const char* value;
        std::int32_t state;  // -5: the entry is skipped
    } cases[] = {{"1", 1}, {"0", 0}, {"-3", 0}, {"0.4", 0}, {"0.6", 1}, {"7", 1}, {"on", -5}, {"", -5}};
    for (const auto& c : cases) {
        // No entry can produce -5, so finding it afterwards proves that the output was not
        // written, which a starting value of 0 could not show.
        gDevices[2].Saidas[1].Valor = -5;
        TratarRespostaPOST(answer(kTarvosMac, entry("151", c.value)), kTarvosMac);
        EXPECT_EQ(gDevices[2].Saidas[1].Valor, c.state) << c.value;
    }
    // The recorded lines add up over the loop: six of the eight texts are numbers and refresh the
    // control once each, and the two skipped ones add nothing.
    EXPECT_EQ(displays.size(), 6u) << "Tarvos controls are refreshed as Tarvos";
    EXPECT_EQ(displays.front(), "Tarvos 8 2 " + std::string(kTarvosMac));
}

// The second argument is the MAC the switch was sent to, empty when none is under way. An answer
// counts only if its own MAC matches that one and is in the list, and an entry only if its ID
// leads to an existing output.
TEST_F(OutputAnswer, AnswersThatChangeNothingStillRedrawTheGraphs) {
    const struct {
        const char* name;
        std::string text;
        const char* posted;
    } cases[] = {
        {"NoAgent", "<Root><BinaryOutSet>" + entry("151", "1") + "</BinaryOutSet></Root>", kHalcyrMac},
        {"NotXml", "<Root><Agent><MAC>" + std::string(kHalcyrMac) + "</MAC>", kHalcyrMac},
        {"Empty", "", kHalcyrMac},
        {"AnotherDevicesAnswer", answer(kTarvosMac, entry("151", "1")), kHalcyrMac},
        {"NoSwitchUnderWay", answer(kHalcyrMac, entry("151", "1")), ""},
        {"IdThatIsNoNumber", answer(kHalcyrMac, entry("X", "1")), kHalcyrMac},
        {"NoSuchOutput", answer(kHalcyrMac, entry("159", "1")), kHalcyrMac},
        {"UnknownMac", answer("02:4F:53:00:00:99", entry("151", "1")), "02:4F:53:00:00:99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the redraw count needs resetting for each case, since the feeds and displays must
        // stay empty through all of them.
        redraws = 0;
        TratarRespostaPOST(c.text, c.posted);
        EXPECT_EQ(outputs(1), (std::vector<std::int32_t>{0, 0}));
        EXPECT_EQ(outputs(2), (std::vector<std::int32_t>{0, 0}));
        EXPECT_TRUE(feeds.empty());
        EXPECT_TRUE(displays.empty());
        EXPECT_EQ(redraws, 1);
    }
}

// The list and the feed are still updated, and output 1, which the answer does not mention, keeps
// its 0.
TEST_F(OutputAnswer, VessikDeviceIsUpdatedWithoutAControlRefresh) {
    TratarRespostaPOST(answer(kVessikMac, entry("152", "1")), kVessikMac);
    EXPECT_EQ(outputs(3), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(feeds.size(), 1u);
    EXPECT_TRUE(displays.empty());
}

// Entry 152 sets nothing either, although output 2 has a usable ID. That fits a search through the
// outputs in order, which meets the "A" of output 1 first and gives the entry up.
TEST_F(OutputAnswer, ModelOutputIdThatIsNoNumberSkipsThatEntry) {
    gDevices[1].Saidas[1].ID = "A";
    TratarRespostaPOST(answer(kHalcyrMac, entry("152", "1") + entry("151", "1")), kHalcyrMac);
    EXPECT_EQ(outputs(1), (std::vector<std::int32_t>{0, 0}));
    EXPECT_TRUE(displays.empty());
}

// The switch of a simulated device's relay, from the started main window.
class OutputSwitchWindow : public testing::CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        gstrMacEmComutacao.clear();
    }
    void TearDown() override {
        CanvasTest::TearDown();
        gstrMacEmComutacao.clear();
    }

    // The simulated device with its outputs as the walk leaves them (devsim's first device:
    // "Siren" off, "Fan" on), shown by its control.
    std::int16_t showDevice(const devsim::testing::DevsimDevice& d) {
        start();
        addDevice({.ip = d.address, .mac = d.mac, .model = 10, .name = "Sim", .port = d.httpPort});
        form.CarregarDispositivosNaMascara();
        const std::size_t position = static_cast<std::size_t>(VerificarSeJaExisteNaLista(d.mac));
        for (const auto& [id, name, state] : {std::tuple{"1", "Siren", 0}, std::tuple{"2", "Fan", 1}}) {
            tEntradaSaida& output = gDevices[position].Saidas.grow();
            output.ID = id;
            output.Nome = name;
            output.Valor = state;
        }
        const std::int16_t index = indexOf(d.mac);
        form.CarregarComponente_Halcyr(index, static_cast<std::int16_t>(position), d.mac);
        return index;
    }

    // The state of an output of devsim's first device, as devsim shows it.
    static std::string deviceOutput(devsim::testing::DevsimProcess& sim, int row) {
        // The search for the row starts at "outputs", so a row with the same number in an earlier
        // part of the text is not taken. If the row is not found, the whole text is returned, and
        // the failed comparison then prints what devsim said.
        const std::string shown = sim.command("show 1");
        const std::size_t at = shown.find("{\"row\":" + std::to_string(row) + ",", shown.find("\"outputs\""));
        return at == std::string::npos ? shown : shown.substr(at, shown.find('}', at) - at + 1);
    }

    // Lets the HTTP exchange run until the switch has ended (its answer or its failure came);
    // the HTTP client's time-out runs on the virtual clock, so that clock moves too.
    bool waitForTheAnswer() {
        // The limit is in real time because devsim runs as a process of its own. Call this only
        // after a switch has started: with no MAC pending it returns true at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!gstrMacEmComutacao.empty() && std::chrono::steady_clock::now() < end) {
            testing::pumpAWhile(std::chrono::milliseconds(5));
            platform::advanceAndPump(std::chrono::milliseconds(2));
        }
        return gstrMacEmComutacao.empty();
    }
};

TEST_F(OutputSwitchWindow, SwitchReachesTheDeviceAndItsAnswerShowsOnTheControl) {
    devsim::testing::DevsimProcess sim;
    const auto& d = sim.device(1);
    const std::int16_t index = showDevice(d);
    // The click asks for the opposite of the shown state, so the control must show off for it to
    // switch the siren on.
    ASSERT_EQ(record(index).Outputs.at(0).Value, 0);

    // The operator's left click on the siren's icon.
    const dravik::TwipRect icon = dravik::itemIconRect(dravik::Arm::Outputs, 0);
    // The icon's rectangle is in twips, 15 to a pixel, and the click goes to its centre: a centre
    // at 450 twips is pixel 30.
    platform::display::click(device(index).hWnd(), {(icon.left + icon.width / 2) / 15, (icon.top + icon.height / 2) / 15});
    // The switch is under way, or already answered: the HTTP client delivers on the loop's next
    // turn, which the click's own pumping may reach once devsim has answered.
    EXPECT_TRUE(gstrMacEmComutacao == d.mac || gDevices[1].Saidas[1].Valor == 1) << "the click started no switch";
    ASSERT_TRUE(waitForTheAnswer());

    // Read from devsim itself, this proves that the request reached the device and that not just
    // the program's own list changed.
    EXPECT_EQ(deviceOutput(sim, 1), "{\"row\":1,\"name\":\"Siren\",\"state\":\"on\",\"locked\":false}");
    EXPECT_EQ(gDevices[1].Saidas[1].Valor, 1);
    EXPECT_EQ(gDevices[1].Saidas[2].Valor, 1);
    EXPECT_EQ(record(index).Outputs.at(0).Value, 1);

    // Shown on now, so the next click switches it off again.
    form.EnviarPostAlteracaoEstadoSensor(index, 0);
    ASSERT_TRUE(waitForTheAnswer());
    EXPECT_EQ(deviceOutput(sim, 1), "{\"row\":1,\"name\":\"Siren\",\"state\":\"off\",\"locked\":false}");
    EXPECT_EQ(gDevices[1].Saidas[1].Valor, 0);
    EXPECT_EQ(record(index).Outputs.at(0).Value, 0);
}

// A second siren request that got through would go unnoticed, since the siren is still shown off
// and it would ask for on again. The call for the fan, shown on, is the one that would leave a
// visible trace.
TEST_F(OutputSwitchWindow, ClickWhileTheDevicesSwitchIsUnderWayIsIgnored) {
    devsim::testing::DevsimProcess sim;
    const auto& d = sim.device(1);
    const std::int16_t index = showDevice(d);
    // The delay holds the first answer back, so the switch is still under way when the next two
    // calls come.
    sim.command("fault 1 http-delay ms=300");

    form.EnviarPostAlteracaoEstadoSensor(index, 0);
    form.EnviarPostAlteracaoEstadoSensor(index, 0);
    form.EnviarPostAlteracaoEstadoSensor(index, 1);  // would switch the fan off
    ASSERT_TRUE(waitForTheAnswer());

    EXPECT_EQ(deviceOutput(sim, 1), "{\"row\":1,\"name\":\"Siren\",\"state\":\"on\",\"locked\":false}");
    EXPECT_EQ(deviceOutput(sim, 2), "{\"row\":2,\"name\":\"Fan\",\"state\":\"on\",\"locked\":false}");
    EXPECT_EQ(gDevices[1].Saidas[1].Valor, 1);
    EXPECT_EQ(gDevices[1].Saidas[2].Valor, 1);
}

TEST_F(OutputSwitchWindow, FailedSwitchChangesNothing) {
    devsim::testing::DevsimProcess sim;
    const auto& d = sim.device(1);
    const std::int16_t index = showDevice(d);
    sim.command("fault 1 http-status code=404");

    form.EnviarPostAlteracaoEstadoSensor(index, 0);
    // A failure must end the switch too: if the pending MAC stayed set, this wait would run into
    // its limit and later clicks would be ignored.
    ASSERT_TRUE(waitForTheAnswer());

    // The new state is taken over from the device's answer and not when the request is sent, so
    // after a 404 both the list and the control still show off.
    EXPECT_EQ(gDevices[1].Saidas[1].Valor, 0);
    EXPECT_EQ(record(index).Outputs.at(0).Value, 0);
}

}  // namespace
}  // namespace lantrix
