// The network status panel: opening and closing it from the " Status" button, its interface
// list, the download and upload speeds over the last five seconds (64-bit counters), the SNMP
// totals with their
// units, the saved interface choice when the interfaces change, and a table that cannot be read.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "buttoncontrol/PlexelInterface.h"
#include "core/TrafficCounters.h"
#include "mainwindow/TrafficRate.h"
#include "mainwindow/frmStatus.h"
#include "mainwindow/tests/MainWindowTestSupport.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Screen.h"
#include "platform/net/IpHelper.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace {

namespace driver = platform::display;
using platform::net::NetworkInterface;
using testing::MainWindowTest;

// Only the fields the panel tests need are set. The counters default to 0, for tests where only
// the name or the number of interfaces matters.
NetworkInterface interfaceNamed(DWORD index, std::string name, std::uint64_t in = 0, std::uint64_t out = 0) {
    NetworkInterface item;
    item.index = index;
    item.name = std::move(name);
    item.inOctets = in;
    item.outOctets = out;
    return item;
}

// Below 1024 the number is shown as it is, fraction included. 1048576 still reads 1024.00 Kb/s, so
// the change to Mb comes only above that value. 5e9 / 1048576 gives 4,768.37 Mb/s, since there is
// no larger unit.
TEST(TratarComUnidades, GivesEachTotalItsUnit) {
    struct Case {
        double bytes;
        const char* text;
    } cases[] = {
        {512, "512 b/s"},        {1023.5, "1023.5 b/s"},    {1024, "1.00 Kb/s"},
        {1500, "1.46 Kb/s"},     {1048576, "1024.00 Kb/s"}, {2000000, "1.91 Mb/s"},
        {5e9, "4,768.37 Mb/s"},
    };
    for (const Case& c : cases) EXPECT_EQ(frmMain::TratarComUnidades(c.bytes), c.text) << c.bytes;
}

// The text ends in a space, which the captions below show too. 5000 / 1024 gives 4.88 Kb/s, while
// a negative number is not scaled, whatever its size.
TEST(TextoVelocidade, ShowsBytesPerSecond) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 b/s "}, {1023, "1023 b/s "}, {5000, "4.88 Kb/s "}, {-100, "-100 b/s "}, {-5000, "-5000 b/s "},
    };
    for (const Case& c : cases) EXPECT_EQ(textoVelocidade(c.bytes), c.text) << c.bytes;
}

// Runs the panel against an interface table the tests hold in `rows`. A test changes the table,
// lets the panel's timer fire with tick() and reads the captions.
class StatusPanelTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The totals are globals, so figures left by an earlier test would otherwise show up in
        // this one.
        gdblBytesRecebidos = gdblBytesEnviados = gdblBytesTraps = 0;
        // Esc in the panel turns back the button on the main window, which the panel reaches
        // through this pointer.
        panel.janelaPrincipal = &form;
    }
    void TearDown() override {
        if (panel.isLoaded()) panel.Unload();
        MainWindowTest::TearDown();
    }

    // One period of the panel's timer in virtual time, so each call brings one reading while the
    // timer is enabled.
    void tick() { platform::advanceAndPump(std::chrono::milliseconds(200)); }
    std::vector<std::string> listed() const {
        std::vector<std::string> items;
        for (std::int16_t i = 0; i < panel.cboConnectionType.ListCount(); ++i)
            items.push_back(panel.cboConnectionType.List(i));
        return items;
    }
    // Joins both captions as download|upload, so one comparison covers the pair.
    std::string speeds() const {
        return panel.lblDownloadSpeed.Caption() + "|" + panel.lblUploadSpeed.Caption();
    }

    // An empty vector means a table without interfaces; an empty optional means that the table
    // could not be read.
    std::optional<std::vector<NetworkInterface>> rows = std::vector<NetworkInterface>{};
    // The source looks at `rows` anew on each call, so changing the vector is enough. The order of
    // these members matters: the panel is destroyed first, then the source, then the rows it
    // refers to.
    platform::net::ScopedInterfaceSource source{[this] { return rows; }};
    frmStatus panel;
};

TEST_F(StatusPanelTest, WithoutInterfacesNothingRunsAndEveryValueShowsADash) {
    panel.Load();
    EXPECT_EQ(panel.cboConnectionType.ListCount(), 0);
    EXPECT_FALSE(panel.TimerUpdate.Enabled());
    // The timer is off, so two ticks must pass without touching the dashes.
    tick();
    tick();
    for (const auto* label : {&panel.lblDownloadSpeed, &panel.lblUploadSpeed, &panel.lblReceived, &panel.lblSended,
                              &panel.lblReceivedTraps})
        EXPECT_EQ(label->Caption(), "-");
}

TEST_F(StatusPanelTest, ListsTheInterfacesAndShowsBytesPerSecond) {
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "lo", 3000, 500), interfaceNamed(2, "eth0", 2000, 12)};
    panel.Load();
    EXPECT_EQ(listed(), (std::vector<std::string>{"lo ", "eth0 "}));
    EXPECT_EQ(panel.cboConnectionType.ListIndex(), 0);
    EXPECT_TRUE(panel.TimerUpdate.Enabled());

    tick();  // one reading: no speed yet
    EXPECT_EQ(speeds(), "-|-");
    (*rows)[1].inOctets += 1024;
    // 1024 bytes in 0.2 s make 5120 bytes per second, shown as 5.00 Kb/s.
    tick();  // 1024 bytes in 200 ms
    EXPECT_EQ(speeds(), "5.00 Kb/s |0 b/s ");

    // The speeds come from the sum over all interfaces. The next tick therefore counts eth0's 1024
    // bytes and lo's 100 together, measured from the first reading: 1024 / 0.4 = 2560 and 100 /
    // 0.4 = 250.
    panel.cboConnectionType.setListIndex(1);  // the chosen interface changes no figure
    (*rows)[0].outOctets += 100;
    tick();  // 1024 and 100 bytes in 400 ms
    EXPECT_EQ(speeds(), "2.50 Kb/s |250 b/s ");
}

// The program's own polls every five seconds, 17,000 bytes each: the panel shows their rate all
// the time, where the bytes of a 200 ms tick were 0 in 24 ticks out of 25.
TEST_F(StatusPanelTest, BurstsEveryFewSecondsShowASteadySpeed) {
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "lo", 100000, 100000)};
    panel.Load();
    std::vector<std::string> shown;
    for (int t = 1; t <= 100; ++t) {  // 20 seconds
        // 25 ticks of 200 ms make the five seconds between two polls.
        if (t % 25 == 0) {
            (*rows)[0].inOctets += 17000;
            (*rows)[0].outOctets += 17000;
        }
        tick();
        // The first ten seconds are left out, so that the measuring window is full and has a burst
        // in it from the first caption kept.
        if (t > 50) shown.push_back(panel.lblDownloadSpeed.Caption());
    }
    for (const std::string& text : shown) {
        EXPECT_NE(text, "0 b/s ");
        EXPECT_NE(text, "-");
    }
    // 17000 / 5 is 3400 bytes per second, and 3400 / 1024 rounds to 3.32.
    EXPECT_EQ(shown.back(), "3.32 Kb/s ") << "17,000 bytes in 5 seconds";
}

// A total that fell (an interface went away) starts the measure afresh.
TEST_F(StatusPanelTest, AFallenTotalStartsTheMeasureAfresh) {
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "lo", 3000, 500), interfaceNamed(2, "eth0", 2000, 12)};
    panel.Load();
    tick();
    tick();
    // Without eth0 the received total drops from 5000 to 3000. Measured against the old readings
    // this would be a negative speed, so they are dropped and a dash is shown.
    rows->pop_back();
    tick();
    EXPECT_EQ(speeds(), "-|-");
    (*rows)[0].inOctets += 200;
    tick();
    // Measured from the one reading after the fall: 200 bytes in 0.2 s.
    EXPECT_EQ(speeds(), "1000 b/s |0 b/s ");
}

TEST(TrafficRateTest, MeasuresOverTheLastFiveSeconds) {
    TrafficRate rate;
    EXPECT_FALSE(rate.perSecond());
    // The arguments are the tick count in milliseconds, the bytes received and the bytes sent.
    rate.add(1000, 10, 10);
    EXPECT_FALSE(rate.perSecond()) << "one reading";
    rate.add(1000, 20, 20);
    EXPECT_FALSE(rate.perSecond()) << "no time between them";
    rate.add(3000, 2010, 10020);
    ASSERT_TRUE(rate.perSecond());
    // The measure runs from the first reading at 1000: (2010 - 10) / 2 s = 1000 and (10020 - 10) /
    // 2 s = 5005. Starting from the second reading at the same tick would give 995 and 5000.
    EXPECT_EQ(rate.perSecond()->received, 1000);
    EXPECT_EQ(rate.perSecond()->sent, 5005);
    // The window now reaches back to 2000, so the reading at 3000 is the oldest one left, and
    // nothing has come in since.
    rate.add(7000, 2010, 10020);  // the readings at 1000 left the window
    ASSERT_TRUE(rate.perSecond());
    EXPECT_EQ(rate.perSecond()->received, 0);
    rate.add(20000, 5010, 10020);  // a pause longer than the window: one reading is left
    EXPECT_FALSE(rate.perSecond());
    // Tick counts wrap at 32 bits; the counters do not at 32 bits.
    TrafficRate wrapping;
    // The first tick count lies 1000 ms before the 32-bit wrap and the second 1000 ms after it,
    // which makes 2 s. The counter grew by 0x1000, or 4096 bytes, hence 2048 per second.
    wrapping.add(0xFFFF'FC18u, 0xFFFF'FF00u, 0);
    wrapping.add(1000, 0x1'0000'0F00u, 0);
    EXPECT_EQ(wrapping.perSecond()->received, 2048);
}

TEST_F(StatusPanelTest, FiguresStayRightPastFourGigabytes) {
    // The counters start 256 bytes below 2^32 and 16 bytes below 2^31, so the small additions that
    // follow carry them across both limits.
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "eth0", 0xFFFF'FF00, 0x7FFF'FFF0)};
    panel.Load();
    tick();
    (*rows)[0].inOctets += 1024;  // the 32-bit counter would wrap here
    (*rows)[0].outOctets += 100;  // and a signed 32-bit total would overflow
    tick();
    EXPECT_EQ(speeds(), "5.00 Kb/s |500 b/s ");
}

TEST_F(StatusPanelTest, SnmpTotalsShowWithUnitsOrADash) {
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "lo")};
    panel.Load();
    gdblBytesRecebidos = 512;
    gdblBytesEnviados = 1500;
    gdblBytesTraps = 2000000;
    // The totals are set after Load, so it is the timer's tick that brings them into the captions.
    tick();
    EXPECT_EQ(panel.lblReceived.Caption(), "512 b/s");
    EXPECT_EQ(panel.lblSended.Caption(), "1.46 Kb/s");
    EXPECT_EQ(panel.lblReceivedTraps.Caption(), "1.91 Mb/s");
    // A total of zero is shown as a dash, also when a figure stood there before.
    gdblBytesTraps = 0;
    tick();
    EXPECT_EQ(panel.lblReceivedTraps.Caption(), "-");
}

// The saved choice is a list index starting at 0. With "3", four interfaces give entry 3, but
// three have no such entry and fall back to 0. "1.6" is rounded to 2, text that is no number gives
// 0, and "-1" leaves nothing chosen.
TEST_F(StatusPanelTest, ANewInterfaceCountRefillsTheListAndAppliesTheSavedChoice) {
    struct Case {
        const char* connection;  // nullptr: no setting
        int interfaces;
        std::int16_t chosen;
    } cases[] = {
        {"3", 4, 3}, {"3", 3, 0}, {nullptr, 2, 0}, {"1.6", 3, 2}, {"abc", 2, 0}, {"-1", 2, -1},
    };
    for (const Case& c : cases) {
        writeSettingsFile(c.connection ? std::string("[Setting]\nConnection=") + c.connection + "\n" : "");
        // The panel loads with a single interface; the different count at the next tick is what
        // makes it refill the list and look up the saved choice.
        rows = std::vector<NetworkInterface>{interfaceNamed(1, "lo")};
        panel.Load();
        rows->clear();
        for (int i = 1; i <= c.interfaces; ++i) rows->push_back(interfaceNamed(static_cast<DWORD>(i), "if" + std::to_string(i)));
        tick();
        EXPECT_EQ(panel.cboConnectionType.ListCount(), c.interfaces) << c.connection;
        EXPECT_EQ(panel.cboConnectionType.ListIndex(), c.chosen) << (c.connection ? c.connection : "none");
        // Unloaded in each round, so that the next case starts with a fresh Load.
        panel.Unload();
    }
}

TEST_F(StatusPanelTest, ATableThatCannotBeReadEmptiesTheListAndLeavesDashes) {
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "lo", 3000, 2000)};
    panel.Load();
    tick();
    // Set before the table fails, so that the dash at the next tick shows that the totals were not
    // reached rather than that there was nothing to show.
    gdblBytesRecebidos = 512;
    rows.reset();
    tick();  // the totals fell to nothing: no speed
    EXPECT_EQ(speeds(), "-|-");
    EXPECT_EQ(panel.cboConnectionType.ListCount(), 0);
    EXPECT_EQ(panel.lblReceived.Caption(), "-") << "the fault skipped the totals";
    tick();
    EXPECT_EQ(speeds(), "-|-");
    // On the second tick the list is already empty and the totals are reached again, although the
    // table still cannot be read.
    EXPECT_EQ(panel.lblReceived.Caption(), "512 b/s");
    EXPECT_TRUE(panel.TimerUpdate.Enabled());
}

// The readings outlive the unloaded panel. No virtual time passes between Unload and Load, so the
// tick after reopening comes 200 ms after the last reading: 700 / 0.2 = 3500, or 3.42 Kb/s.
TEST_F(StatusPanelTest, APanelReopenedAtOnceGoesOnMeasuring) {
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "eth0", 10000, 0)};
    panel.Load();
    tick();
    panel.Unload();
    (*rows)[0].inOctets += 700;
    panel.Load();
    tick();
    EXPECT_EQ(speeds(), "3.42 Kb/s |0 b/s ") << "700 bytes since the last reading, 200 ms before";
    panel.Unload();
    // A minute is far longer than the five seconds measured, so the reading after it stands alone.
    platform::advanceAndPump(std::chrono::seconds(60));
    panel.Load();
    tick();
    EXPECT_EQ(speeds(), "-|-") << "the readings before the pause are too old";
}

TEST_F(StatusPanelTest, EscClosesThePanelAndTurnsTheButtonBack) {
    start();
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "lo")};
    // Set by hand, because this test loads the panel itself instead of clicking the button.
    form.cmdDropDown.setTag("1");
    panel.Load();
    panel.Show(platform::forms::vbModeless, &form);
    // The key press goes to the window with the focus, so the panel must have it before Esc is
    // pressed.
    panel.SetFocus();
    platform::pumpUntilIdle();
    driver::pressKey(VK_ESCAPE);
    EXPECT_FALSE(panel.isLoaded());
    EXPECT_EQ(form.cmdDropDown.Tag(), "0");
    const auto picture = platform::getProperty(form.cmdDropDown.object(), plexor::dispid::Picture);
    EXPECT_EQ(picture.toUnknown(), platform::unknownOf(form.imgSeta(0).Picture()));
}

TEST_F(StatusPanelTest, EscWhileTheCanvasHoldsATagEmptiesItAndKeepsThePanel) {
    start();
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "lo")};
    form.cmdDropDown.setTag("1");
    // A Tag on the canvas takes the first Esc for itself. The pointer picture is set along with
    // it, since both must be cleared together.
    form.imgImagemFundo.setTag("3");
    form.imgImagemFundo.setMouseIcon(form.imgSeta(0).Picture());
    panel.Load();
    panel.Show(platform::forms::vbModeless, &form);
    panel.SetFocus();
    platform::pumpUntilIdle();

    driver::pressKey(VK_ESCAPE);
    EXPECT_TRUE(panel.isLoaded()) << "the first Esc ends what the canvas's Tag stood for";
    EXPECT_EQ(form.imgImagemFundo.Tag(), "");
    EXPECT_FALSE(form.imgImagemFundo.MouseIcon()) << "the canvas's own pointer picture is gone";
    EXPECT_EQ(form.cmdDropDown.Tag(), "1");

    driver::pressKey(VK_ESCAPE);
    EXPECT_FALSE(panel.isLoaded()) << "with the Tag empty, Esc closes the panel";
    EXPECT_EQ(form.cmdDropDown.Tag(), "0");
}

TEST_F(StatusPanelTest, TheStatusButtonOpensThePanelUnderItselfAndClosesIt) {
    start();
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "lo")};
    // The button works on the shared panel from formularioEstado(), not on the fixture's own.
    // TearDown does not unload that one, so the second click below also leaves it closed for the
    // next test.
    frmStatus& shown = formularioEstado();

    form.cmdDropDown_Click();
    ASSERT_TRUE(shown.isLoaded());
    EXPECT_TRUE(shown.Visible());
    EXPECT_EQ(form.cmdDropDown.Tag(), "1");
    const auto picture = platform::getProperty(form.cmdDropDown.object(), plexor::dispid::Picture);
    EXPECT_EQ(picture.toUnknown(), platform::unknownOf(form.imgSeta(1).Picture()));
    RECT button{};
    GetWindowRect(form.cmdDropDown.hWnd(), &button);
    RECT placed{};
    GetWindowRect(shown.hWnd(), &placed);
    EXPECT_EQ(placed.left, button.left);
    // A RECT's bottom lies one past its last pixel row, so equal values mean that the panel
    // touches the button without covering it.
    EXPECT_EQ(placed.top, button.bottom) << "the first pixel row under the button";

    form.cmdDropDown_Click();
    EXPECT_FALSE(shown.isLoaded());
    EXPECT_EQ(form.cmdDropDown.Tag(), "0");
}

}  // namespace
}  // namespace lantrix

namespace lantrix {
namespace {

// The panel as the operator sees it: its frames in their colour around the two rows of figures.
TEST_F(StatusPanelTest, DrawsItsFramesAroundTheFigures) {
    rows = std::vector<NetworkInterface>{interfaceNamed(1, "eth0", 3000, 500), interfaceNamed(2, "lo")};
    gdblBytesRecebidos = 1500;
    panel.Load();
    panel.Show();
    tick();
    platform::pumpUntilIdle();
    const driver::WindowPicture picture = driver::renderWindow(panel.hWnd());
    // With LANTRIX_KEEP_RENDER set to a path, the picture is saved there for a look by eye; the
    // checks do not depend on it.
    if (const char* keep = std::getenv("LANTRIX_KEEP_RENDER")) driver::writePng(picture, keep);
    // The size is given in twips: 9765 / 15 makes 651 pixels and 1425 / 15 makes 95.
    ASSERT_EQ(picture.width, 9765 / 15);
    ASSERT_EQ(picture.height, 1425 / 15);
    constexpr COLORREF kFrame = RGB(128, 157, 185);
    // The mask drops the top byte of the pixel, so only the three colour parts are compared.
    EXPECT_EQ(picture.at(0, 40) & 0xFFFFFF, kFrame) << "the panel's own frame";
    EXPECT_EQ(picture.at(300, 58) & 0xFFFFFF, kFrame) << "the frame of the totals row";
    EXPECT_EQ(picture.at(300, 88) & 0xFFFFFF, RGB(255, 255, 255)) << "the window colour between them";
}

}  // namespace
}  // namespace lantrix
