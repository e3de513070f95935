// The search dialog's failure paths: an opening that fails part-way (the closing then writes and
// applies only what the opening showed), Find devices off the network and without a discovery
// object, Update's "Error updating device" codes with the busy state they leave, and the key
// filters of the details boxes.
//
// The LAN library never fails on purpose, so a stand-in discovery object registered over
// "Lorvik.Udps" plays the failures (FakeUdps); broken designs make the opening's other steps fail.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

#include "core/PollScheduler.h"
#include "lansetup/UdpsInterface.h"
#include "mainwindow/GraphInterval.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/controls/TimePicker.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/App.h"
#include "platform/runtime/OleDate.h"
#include "platform/win/Input.h"
#include "search/tests/SearchDialogSupport.h"

namespace lantrix {
namespace designs {
extern const char frmPesquisaDispositivos[];
}
namespace {

using namespace std::chrono_literals;
namespace driver = platform::display;
using platform::Variant;
using testing::SearchDialogTest;

constexpr const char* kLocal = "02:4F:53:00:00:40";

class IFakeUdps : public platform::IDispatch {
public:
    static constexpr platform::IID iid = lorvik::iidIUdps;
    using Base = platform::IDispatch;

protected:
    ~IFakeUdps() = default;
};

// A discovery object whose results are the MACs the test lists and whose Setup fails when the
// test says so; it keeps what the dialog writes into it.
class FakeUdps final
    : public platform::DispatchObject<FakeUdps, IFakeUdps, platform::EventSource<lorvik::iidIUdpsEvents, 5>> {
public:
    static const platform::DispatchTable<FakeUdps>& dispatchTable() {
        static const auto table = platform::DispatchTable<FakeUdps>("FakeUdps")
                                      .method("Search", lorvik::dispid::Search, &FakeUdps::Search)
                                      .method("Setup", lorvik::dispid::Setup, &FakeUdps::Setup)
                                      .method("GetDevice", lorvik::dispid::GetDevice, &FakeUdps::GetDevice)
                                      .method("GetCount", lorvik::dispid::GetCount, &FakeUdps::GetCount)
                                      .get("MAC", lorvik::dispid::MAC, &FakeUdps::MAC)
                                      .let("IP", lorvik::dispid::IP, &FakeUdps::setIP)
                                      .let("Name", lorvik::dispid::Name, &FakeUdps::setName)
                                      .let("Mask", lorvik::dispid::Mask, &FakeUdps::setMask)
                                      .let("Gateway", lorvik::dispid::Gateway, &FakeUdps::setGateway)
                                      .let("Port", lorvik::dispid::Port, &FakeUdps::setPort);
        return table;
    }

    std::vector<std::string> results;
    bool setupFails = false;
    int searches = 0;
    std::string ip;

    void Search(std::int32_t& RetVal) {
        ++searches;
        RetVal = 0;
    }
    void Setup(std::int32_t, std::int32_t& RetVal) {
        if (setupFails) platform::raiseError(platform::vberr::InvalidProcedureCall, "FakeUdps", "No setup today");
        RetVal = 0;
    }
    void GetDevice(std::int32_t i, std::int32_t& RetVal) {
        const bool inRange = i >= 0 && static_cast<std::size_t>(i) < results.size();
        if (inRange) loaded_ = static_cast<std::size_t>(i);
        RetVal = inRange ? 0 : -3;
    }
    void GetCount(std::int32_t& RetVal) { RetVal = static_cast<std::int32_t>(results.size()); }
    std::string MAC() const { return loaded_ < results.size() ? results[loaded_] : std::string(); }
    void setIP(const std::string& value) { ip = value; }
    void setName(const std::string&) {}
    void setMask(const std::string&) {}
    void setGateway(const std::string&) {}
    void setPort(std::int32_t) {}

private:
    std::size_t loaded_ = 0;
};

// Serves "Lorvik.Udps" from `create` while it lives.
class DiscoveryClass {
public:
    explicit DiscoveryClass(std::function<platform::Ref<platform::IUnknown>()> create)
        : registration_(platform::ClassRegistry::process().registerClass(
              {lorvik::clsidUdps, lorvik::progIdUdps, "Stand-in discovery object", "Apartment", std::move(create)})) {}

private:
    platform::ClassRegistry::Registration registration_;
};

class SearchFailureTest : public SearchDialogTest {
protected:
    ~SearchFailureTest() override {
        // The next dialog registers the design it carries again; this puts it back for the rest.
        platform::forms::registerDesign("frmPesquisaDispositivos", designs::frmPesquisaDispositivos);
    }

    // The dialog's design with one change.
    void changeDesign(const std::function<void(nlohmann::json& controls)>& change) {
        nlohmann::json design = nlohmann::json::parse(designs::frmPesquisaDispositivos);
        change(design["Controls"]);
        platform::forms::registerDesign("frmPesquisaDispositivos", design.dump());
    }
    static nlohmann::json& control(nlohmann::json& controls, const std::string& name) {
        for (nlohmann::json& c : controls)
            if (c["Name"] == name) return c;
        throw std::invalid_argument("no control " + name);
    }

    // The stand-in, served while the test lives.
    platform::Ref<FakeUdps> fake = platform::makeObject<FakeUdps>();
    std::optional<DiscoveryClass> fakeClass;
    void useFakeDiscovery() {
        fakeClass.emplace([this] { return platform::unknownOf(fake); });
    }

    void setDate(platform::forms::HostedControl& picker, int h, int m, int s) {
        platform::letProperty(picker.object(), platform::dtpid::Value, Variant::date(platform::TimeSerial(h, m, s)));
    }
    // Lets the antenna's next tick run (it ends a busy state that was asked to end).
    void tick() { platform::advanceAndPump(150ms); }
};

// ---- An opening that fails ----------------------------------------------------------------------

struct OpeningCase {
    const char* name;
    // Makes one of the opening's steps fail (nothing for the reference row).
    std::function<void(SearchFailureTest&)> breakIt;
    bool requestShown;
    bool graphShown;
    bool portShown;
};
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class FailingOpening : public SearchFailureTest, public ::testing::WithParamInterface<OpeningCase> {
public:
    void withoutLanLibrary() {
        fakeClass.emplace([]() -> platform::Ref<platform::IUnknown> {
            platform::raiseError(platform::vberr::CantCreateObject);
        });
    }
    void withoutGridIcons() {
        changeDesign([](nlohmann::json& controls) {
            controls.erase(std::find_if(controls.begin(), controls.end(),
                                        [](const nlohmann::json& c) { return c["Name"] == "ilsIcons"; }));
        });
    }
    void withAGraphPickerThatEndsEarly() {
        changeDesign([](nlohmann::json& controls) {
            // Twenty seconds as a date: the stored five minutes lies past it.
            control(controls, "DTPGraphs")["Bag"]["MaxDate"] = {{"$date", 20.0 / 86400.0}};
        });
    }
};

// Whatever step fails, the dialog stays usable, polling resumes at the closing, and the closing
// writes only the settings the opening showed: the others keep what the file held (before, an
// empty port box went out as SNMPport="" and to the SNMP control, and 0:00:01 as both intervals).
TEST_P(FailingOpening, TheClosingKeepsWhatTheOpeningNeverShowed) {
    const OpeningCase& c = GetParam();
    writeSettingsFile("[DEF]\r\nSNMPrequest=0:00:10\r\nSNMPport=16161\r\nGraphInterval=0:05:00\r\n" +
                      std::string(testing::kStoredDevices));
    start();
    c.breakIt(*this);
    open();
    ASSERT_TRUE(dialog.isLoaded());
    EXPECT_TRUE(form.Enabled());
    EXPECT_TRUE(dialog.Enabled());

    // The operator changes every box that shows a value.
    if (c.requestShown) setDate(dialog.DTPSnmp, 0, 1, 30);
    if (c.graphShown) setDate(dialog.DTPGraphs, 0, 2, 0);
    if (c.portShown) setText(dialog.txtPort, "16500");
    close();

    EXPECT_EQ(readIni("DEF", "SNMPrequest"), c.requestShown ? "0:01:30" : "0:00:10");
    EXPECT_EQ(platform::toMilliseconds(gdatIntervaloSNMP), c.requestShown ? 90000 : 10000);
    EXPECT_EQ(readIni("DEF", "GraphInterval"), c.graphShown ? "0:02:00" : "0:05:00");
    EXPECT_EQ(platform::toMilliseconds(gdatIntervaloGrafico), c.graphShown ? 120000 : 300000);
    EXPECT_EQ(readIni("DEF", "SNMPport"), c.portShown ? "16500" : "16161");
    EXPECT_EQ(form.SnmpC->RequestPort(), c.portShown ? "16500" : "16161");
    EXPECT_TRUE(form.SnmpC->Active());
    EXPECT_EQ(form.TimerSNMP.Tag(), "");
    EXPECT_TRUE(form.TimerSNMP.Enabled()) << "polling resumes";
    EXPECT_NE(VerificarSeJaExisteNaLista("02:4F:53:00:00:02"), 0) << "no stored device dropped";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailingOpening,
    ::testing::Values(OpeningCase{"NothingFails", [](SearchFailureTest&) {}, true, true, true},
                      OpeningCase{"TheLanLibraryIsMissing",
                                  [](SearchFailureTest& t) { static_cast<FailingOpening&>(t).withoutLanLibrary(); },
                                  false, false, false},
                      OpeningCase{"TheGridHasNoIcons",
                                  [](SearchFailureTest& t) { static_cast<FailingOpening&>(t).withoutGridIcons(); },
                                  false, false, false},
                      OpeningCase{"TheGraphPickerRefusesTheInterval",
                                  [](SearchFailureTest& t) {
                                      static_cast<FailingOpening&>(t).withAGraphPickerThatEndsEarly();
                                  },
                                  true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Intervals the main window holds that are no time of day (read before they were checked, or
// set by hand) show as the defaults, which the closing then keeps.
TEST_F(SearchFailureTest, IntervalsThatAreNoTimeOfDayShowAsTheDefaults) {
    start();
    gdatIntervaloSNMP = platform::DateSerial(2024, 1, 1);
    gdatIntervaloGrafico = 1 + 5.0 / 86400.0;  // 1899-12-31 0:00:05
    open();
    EXPECT_EQ(platform::toMilliseconds(platform::getProperty(dialog.DTPSnmp.object(), platform::dtpid::Value).toDate()),
              5000);
    EXPECT_EQ(
        platform::toMilliseconds(platform::getProperty(dialog.DTPGraphs.object(), platform::dtpid::Value).toDate()),
        30000);
    EXPECT_EQ(text(dialog.txtPort), "161") << "the opening went on to the port";
    close();
    EXPECT_EQ(readIni("DEF", "SNMPrequest"), "0:00:05");
    EXPECT_EQ(readIni("DEF", "GraphInterval"), "0:00:30");
    EXPECT_EQ(platform::toMilliseconds(gdatIntervaloSNMP), 5000);
}

// ---- Find devices ------------------------------------------------------------------------------

TEST_F(SearchFailureTest, FindDevicesOffTheNetworkSaysSoAndStaysIdle) {
    open();
    platform::forms::MsgBoxHook ok({platform::forms::vbOK});
    dialog.cmdPesquisar_Click();
    ASSERT_EQ(ok.calls().size(), 1u);
    EXPECT_EQ(ok.calls()[0].prompt, "Network error");
    EXPECT_EQ(ok.calls()[0].buttons, platform::forms::vbInformation | platform::forms::vbOKOnly);
    EXPECT_EQ(ok.calls()[0].title, platform::App::Title());
    EXPECT_EQ(dialog.TimerAntenaBlink.Tag(), "") << "no search, no busy state";
    EXPECT_TRUE(form.Enabled());
    EXPECT_TRUE(dialog.Enabled());
}

// The LAN library could not be loaded at the opening: Find devices with the network up reports
// the call through the missing object (error 91) instead of crashing, and the dialog stays
// usable with the devices' found flags as they were.
TEST_F(SearchFailureTest, FindDevicesWithoutADiscoveryObjectIsReported) {
    start();
    AdicionarNovoDispositivo("127.0.0.40", kLocal, 80, "", "", 10, "Local", "1.0", true, true, 0, 0, false, false);
    fakeClass.emplace([]() -> platform::Ref<platform::IUnknown> {
        platform::raiseError(platform::vberr::CantCreateObject);
    });
    open();
    ASSERT_FALSE(dialog.UdpSetupC);
    fakeClass.reset();

    platform::net::ScopedHostResolver online(platform::net::fixedHostResolver({"127.0.0.1", "192.0.2.10"}),
                                             "workstation");
    testing::ReportRecorder recorder;
    dialog.cmdPesquisar_Click();
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].operation, "frmPesquisaDispositivos.cmdPesquisar_Click");
    EXPECT_EQ(recorder.reports[0].number, platform::vberr::ObjectVariableNotSet);
    tick();
    EXPECT_TRUE(form.Enabled());
    EXPECT_TRUE(dialog.Enabled());
    EXPECT_EQ(dialog.TimerAntenaBlink.Tag(), "");
    EXPECT_TRUE(gDevices[static_cast<std::size_t>(VerificarSeJaExisteNaLista(kLocal))].Aut);

    // The other calls through it are handled the same way.
    EXPECT_EQ(dialog.VerificarSeDispositivoEstaNoSetup(kLocal), -1);
    close();
    EXPECT_EQ(form.TimerSNMP.Tag(), "") << "the closing resumes polling";
}

// ---- Update ------------------------------------------------------------------------------------

// Each failure of Update says "Error updating device" with its code; none leaves the dialog
// busy. Code 3 (a failure after the dialog turned busy) used to leave both windows disabled.
TEST_F(SearchFailureTest, UpdateFailuresSayTheirCodeAndLeaveTheDialogUsable) {
    start();
    useFakeDiscovery();
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* code;
        bool wasBusy;
    } cases[] = {
        {"the device left the list",
         [&] {
             tDispositivo& d = gDevices[static_cast<std::size_t>(VerificarSeJaExisteNaLista(kLocal))];
             d.MAC.clear();
             d.Activo = false;
         },
         "Code 1", false},
        {"the device is not among the search results", [&] { fake->results.clear(); }, "Code 2", false},
        {"the setup fails", [&] { fake->setupFails = true; }, "Code 3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (VerificarSeJaExisteNaLista(kLocal) == 0)
            AdicionarNovoDispositivo("127.0.0.40", kLocal, 80, "", "", 10, "Local", "1.0", true, true, 0, 0, false,
                                     false);
        fake->results = {kLocal};
        fake->setupFails = false;
        open();
        dialog.TratarListaDispositivosExistente();
        ASSERT_EQ(grid().RowCount(), 1);
        grid().SelectCell(1, 4);
        ASSERT_TRUE(dialog.cmdUpdate.Enabled()) << "the device is among the results";
        setText(dialog.txtDevIP, "127.0.0.41");
        setText(dialog.txtDevIPMask, "255.0.0.0");
        setText(dialog.txtDevGateway, "127.0.0.1");
        setText(dialog.txtDevPort, "8080");
        c.arrange();

        platform::forms::MsgBoxHook ok({platform::forms::vbOK});
        dialog.cmdUpdate_Click();
        ASSERT_EQ(ok.calls().size(), 1u);
        EXPECT_EQ(ok.calls()[0].prompt, std::string("Error updating device\r\n") + c.code);
        EXPECT_EQ(ok.calls()[0].buttons, platform::forms::vbCritical | platform::forms::vbOKOnly);
        tick();
        EXPECT_TRUE(form.Enabled());
        EXPECT_TRUE(dialog.Enabled());
        EXPECT_EQ(dialog.TimerAntenaBlink.Tag(), "");
        EXPECT_EQ(dialog.strMacActualizacaoPendente, "");
        if (c.wasBusy) {
            EXPECT_EQ(grid().RowCount(), 1) << "the rows the update took away are back";
            EXPECT_EQ(grid().CellText(grid().SelectedRow(), 4), kLocal);
        }
        close();
    }
}

// ---- The details boxes' keys -------------------------------------------------------------------

TEST_F(SearchFailureTest, TheDetailsBoxesTakeOnlyTheirKeys) {
    open();
    dialog.FrameDetails(0).setVisible(false);
    dialog.FrameDetails(1).setVisible(true);
    const struct {
        const char* name;
        platform::forms::HostedControl* box;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"address", &dialog.txtDevIP, "1a2.3-4,5 /x", "12.345"},
        {"mask", &dialog.txtDevIPMask, "255.255:0.0", "255.2550.0"},
        {"gateway", &dialog.txtDevGateway, "10.0.0.1e", "10.0.0.1"},
        {"port", &dialog.txtDevPort, "8.0a8-0", "8080"},
        {"name, any key", &dialog.txtDevName, "Room 1.a-b", "Room 1.a-b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText(*c.box, "");
        c.box->SetFocus();
        driver::typeText(c.typed);
        EXPECT_EQ(text(*c.box), c.kept);
        // Backspace passes everywhere.
        driver::pressKey(VK_BACK);
        EXPECT_EQ(text(*c.box), std::string(c.kept).substr(0, std::string(c.kept).size() - 1));
    }
}

}  // namespace
}  // namespace lantrix
