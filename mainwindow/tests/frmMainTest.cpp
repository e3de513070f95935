// The main window's life: its start-up with and without settings, the deferred start-up and the
// stored splitter position, the layout on resize, the splitter drag, Esc, and the closing
// question with what it saves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "core/DeviceModel.h"
#include "core/ErrorReport.h"
#include "core/ErrorReporter.h"
#include "core/FormEstaActivo.h"
#include "core/frmErro.h"
#include "core/MainWindowServices.h"
#include "core/PollScheduler.h"
#include "core/modTraducoes.h"
#include "mainwindow/PanelLayout.h"
#include "core/tests/CoreTestSupport.h"
#include "httpclient/BQsockInterface.h"
#include "mainwindow/GraphInterval.h"
#include "mainwindow/PanelLayout.h"
#include "mainwindow/ProgramComponents.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tests/MainWindowTestSupport.h"
#include "buttoncontrol/PlexelInterface.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Forms.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/OleDate.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/Window.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"

namespace lantrix {
namespace {

namespace forms = platform::forms;
namespace driver = platform::display;
using platform::testing::readFile;
using testing::MainWindowTest;

// Intervals are held as OleDate, a fraction of a day, so the tests compare them as whole
// milliseconds.
std::int64_t milliseconds(platform::OleDate span) { return platform::toMilliseconds(span); }

// The settings name nothing but the test's trap port.
TEST_F(MainWindowTest, StartsWithTheDefaultSettings) {
    // Read before start() so that the last check can prove that starting alone writes nothing to
    // the file.
    const std::string settings = readSettingsFile();
    // Taken before start() because the last request time is compared for exact equality below;
    // that holds only if loading takes its own time before the virtual clock moves.
    const platform::OleDate loadedAt = platform::Now();
    start();
    EXPECT_EQ(form.Caption(), "Lantrix  v" + std::to_string(LANTRIX_VERSION_MAJOR) + "." +
                                  std::to_string(LANTRIX_VERSION_MINOR) + "." +
                                  std::to_string(LANTRIX_VERSION_REVISION));
    ASSERT_TRUE(form.SnmpC);
    EXPECT_EQ(form.SnmpC->RequestPort(), "161");
    EXPECT_TRUE(form.SnmpC->Active());
    EXPECT_EQ(form.SnmpC->ListeningTrapPort(), trapPort) << "traps on the test's free port, not on 162";
    // The shared services hold a plain pointer to the control the window owns. The two must agree
    // while the window is loaded, and the pointer is null again after closing.
    EXPECT_EQ(mainWindowServices().SnmpC, form.SnmpC.get());
    EXPECT_EQ(milliseconds(gdatIntervaloSNMP), 5000);
    EXPECT_EQ(milliseconds(gdatIntervaloGrafico), 30000);
    // The last request is put a year back, so far more than the five-second interval has already
    // elapsed when the program starts.
    EXPECT_EQ(gdatUltimoPedidoSNMP, platform::addYears(loadedAt, -1));
    EXPECT_EQ(platform::Year(gdatUltimoPedidoSNMP), platform::Year(loadedAt) - 1);
    EXPECT_EQ(gstrLingua, "PT");

    // The splitter starts at three quarters of the screen's width; nothing is stored.
    const std::int32_t screen = static_cast<std::int32_t>(forms::Screen::Width());
    EXPECT_EQ(form.gintPosicaoSeparador, posicaoInicialSeparador("", screen));
    EXPECT_EQ(form.picLateral.Left(), form.gintPosicaoSeparador);
    EXPECT_EQ(readSettingsFile(), settings);
}

TEST_F(MainWindowTest, MakesItsComponentsAndTheSkinCalls) {
    start();
    ASSERT_TRUE(form.gobjBQsock);
    // The client exists after start-up but has not connected anywhere. Its state is read through
    // the dispatch interface, by dispid.
    EXPECT_EQ(platform::getProperty(*form.gobjBQsock, nerith::dispid::State).toLong(), nerith::CLOSED);
    EXPECT_TRUE(platform::getProperty(*form.gobjBQsock, nerith::dispid::Callback).toUnknown())
        << "the window is the HTTP client's callback";

    ASSERT_TRUE(form.SkinFramework);
    EXPECT_EQ(form.SkinFramework->skinPath(), folder.file("Default.msstyles"));
    EXPECT_EQ(form.SkinFramework->ApplyOptions(), 7);
    EXPECT_EQ(form.SkinFramework->windowClasses(), std::vector<std::string>{"TreeView20WndClass"});
    ASSERT_EQ(form.SkinFramework->windows().size(), 1u);
    // The skin call takes the window as a 32-bit number, so the expected handle goes through the
    // same narrowing before the comparison.
    EXPECT_EQ(form.SkinFramework->windows()[0], static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(form.hWnd())));
}

TEST_F(MainWindowTest, EmptiesTheListsAndTheTrafficTotals) {
    // Both lists get an entry before start(); without it they would be empty anyway and the checks
    // would prove nothing.
    gDevices.grow().MAC = "02:4F:53:00:00:09";
    gMaxMinVessik.grow().MAC = "02:4F:53:00:00:09";
    start();
    EXPECT_TRUE(gDevices.holdsNothing());
    EXPECT_TRUE(gMaxMinVessik.holdsNothing());
}

// One settings file and the values that must come out of it: the port stays text, the two
// intervals are compared in milliseconds.
struct StoredCase {
    const char* name;
    const char* settings;
    const char* port;
    std::int64_t requestMs;
    std::int64_t graphMs;
    const char* language;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would print the raw bytes of the case.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredSettings : public MainWindowTest, public ::testing::WithParamInterface<StoredCase> {};

// The file has to be written before start(), because the settings are taken up while the window
// starts.
TEST_P(StoredSettings, ReachTheWindowAndItsControl) {
    const StoredCase& c = GetParam();
    writeSettingsFile(c.settings);
    start();
    EXPECT_EQ(form.SnmpC->RequestPort(), c.port);
    EXPECT_EQ(milliseconds(gdatIntervaloSNMP), c.requestMs);
    EXPECT_EQ(milliseconds(gdatIntervaloGrafico), c.graphMs);
    EXPECT_EQ(gstrLingua, c.language);
}

// In "Stored", 0:00:10 becomes 10000 ms, 0:05:00 becomes 300000 ms, and ACT=1 leads to the
// language in L1. Words, an empty interval or a port that is no number fall back to 161, 5000,
// 30000 and PT. A value with a date part is refused as well: 1899-12-31 0:00:05 is one day and
// five seconds as an OLE date, yet the graph interval stays at 30000.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSettings,
    ::testing::Values(
        StoredCase{"Stored", "[DEF]\nSNMPrequest=0:00:10\nGraphInterval=0:05:00\nSNMPport=16161\n[Lingua]\nACT=1\nL1=EN\n",
                   "16161", 10000, 300000, "EN"},
        StoredCase{"Unusable", "[DEF]\nSNMPrequest=soon\nGraphInterval=\nSNMPport=port\n", "161", 5000, 30000, "PT"},
        StoredCase{"DatesForIntervals", "[DEF]\nSNMPrequest=2024-01-01\nGraphInterval=1899-12-31 0:00:05\n", "161",
                   5000, 30000, "PT"}),
    [](const auto& info) { return std::string(info.param.name); });

// start() is not used here, because the test needs to see the state between showing the window and
// the deferred step.
TEST_F(MainWindowTest, StoredSplitterPositionIsAppliedByTheDeferredStart) {
    writeSettingsFile("[DEF]\nSeparatorPos=9000\n");
    form.Show();
    // This handles the waiting messages without letting virtual time pass, so the start-up timer
    // is still running afterwards.
    platform::pumpUntilIdle();
    EXPECT_EQ(form.gintPosicaoSeparador, static_cast<std::int32_t>(forms::Screen::Width()))
        << "until the deferred start-up the splitter stands at the screen's width";
    EXPECT_TRUE(form.TimerFormLoad.running());

    // Ten milliseconds are enough for the timer to fire. It then sets its own interval to 0, so
    // the deferred step runs once.
    platform::advanceAndPump(std::chrono::milliseconds(10));
    EXPECT_FALSE(form.TimerFormLoad.running());
    EXPECT_EQ(form.TimerFormLoad.Interval(), 0);
    EXPECT_EQ(form.gintPosicaoSeparador, 9000);
    // The drag variable takes the stored place too, and the frame, its background picture and the
    // side panel are laid out from the same number: the frame ends at 9000 and the side panel
    // starts there.
    EXPECT_EQ(form.glngArrastoSeparador, 9000);
    EXPECT_EQ(form.picResize.Left(), 9000);
    EXPECT_EQ(form.FramePrincipal.Width(), 9000);
    EXPECT_EQ(form.imgImagemFundo.Width(), 9000);
    EXPECT_EQ(form.picLateral.Left(), 9000);
    EXPECT_EQ(form.picLateral.Width(), form.ScaleWidth() - 9000);
}

// A stored place outside the window is not applied: the splitter stays at the screen's width,
// but the layout still keeps the graph panel in sight, and the closing stores the splitter's own
// place, not the one the layout held it at.
TEST_F(MainWindowTest, StoredSplitterOutsideTheWindowStillLeavesTheGraphPanelInSight) {
    // 50 twips lies below the splitter's lower limit of 60, so the stored value is not taken over.
    writeSettingsFile("[DEF]\nSeparatorPos=50\n");
    start();
    EXPECT_EQ(form.gintPosicaoSeparador, static_cast<std::int32_t>(forms::Screen::Width()));
    EXPECT_EQ(form.FramePrincipal.Left(), 0);
    // The splitter's own value lies too far right to leave room, so the layout holds the frame
    // back by kLarguraMinimaGraficos. The variable and the drawn position differ on purpose here.
    EXPECT_EQ(form.FramePrincipal.Width(), form.ScaleWidth() - kLarguraMinimaGraficos);
    EXPECT_EQ(form.picLateral.Left(), form.FramePrincipal.Width());
    EXPECT_EQ(form.picLateral.Width(), kLarguraMinimaGraficos);
}

// A window made narrower than the stored splitter (restored from maximised) keeps both panes;
// the splitter's place itself is kept and stored on closing.
TEST_F(MainWindowTest, ANarrowWindowKeepsBothPanesAndTheStoredSplitter) {
    // 15000 twips are 1000 pixels at 15 twips each: inside the maximised window, but beyond the
    // 12000 twips the window is given below.
    writeSettingsFile("[DEF]\nSeparatorPos=15000\n");
    start();
    ASSERT_EQ(form.gintPosicaoSeparador, 15000);
    // The window leaves the maximised state first, so that Move gives it the size of a normal
    // window.
    form.setWindowState(forms::vbNormal);
    form.Move(0, 0, 12000, 9000);
    platform::pumpUntilIdle();
    EXPECT_EQ(form.gintPosicaoSeparador, 15000);
    EXPECT_EQ(form.FramePrincipal.Width(), form.ScaleWidth() - kLarguraMinimaGraficos);
    EXPECT_EQ(form.picLateral.Width(), kLarguraMinimaGraficos);
    closeWith(forms::vbYes);
    // The value written is gintPosicaoSeparador, not the narrower frame width the layout used, so
    // the operator's choice survives a spell in a small window.
    EXPECT_EQ(readIni("DEF", "SeparatorPos"), "15000");
}

TEST_F(MainWindowTest, PanelsFollowTheWindowsSize) {
    writeSettingsFile("[DEF]\nSeparatorPos=6000\n");
    // Loading first lets the window state be set before start() shows the window, so it comes up
    // in its normal size.
    form.Load();
    form.setWindowState(forms::vbNormal);
    start();
    form.Move(0, 0, 12000, 9000);
    platform::pumpUntilIdle();
    // With 6000 twips both panes fit into a window 12000 wide, so the layout uses the splitter's
    // place unchanged. The type is float because the controls report their measures as float.
    const float s = 6000;
    EXPECT_EQ(form.gintPosicaoSeparador, s);
    EXPECT_EQ(form.FramePrincipal.Width(), s);
    // The heights follow the window's inner height less a fixed strip, which differs per control:
    // 800 for the frame, 740 for the side panel and 790 for the splitter bar.
    EXPECT_EQ(form.FramePrincipal.Height(), form.ScaleHeight() - 800);
    EXPECT_EQ(form.picLateral.Left(), s);
    EXPECT_EQ(form.picLateral.Width(), form.ScaleWidth() - s);
    EXPECT_EQ(form.picLateral.Height(), form.ScaleHeight() - 740);
    EXPECT_EQ(form.picResize.Height(), form.ScaleHeight() - 790);
    EXPECT_EQ(form.imgImagemFundo.Height(), form.FramePrincipal.Height());

    // Minimised, nothing is laid out.
    const float frameHeight = form.FramePrincipal.Height();
    form.setWindowState(forms::vbMinimized);
    platform::pumpUntilIdle();
    // Called directly as well, since the method itself must leave the panels alone while the
    // window is minimised, whoever calls it.
    form.RedimensionarPaineis();
    EXPECT_EQ(form.FramePrincipal.Height(), frameHeight);
}

TEST_F(MainWindowTest, BackgroundPictureOnlyInAMaximisedWindow) {
    start();
    ASSERT_TRUE(form.imgImagemFundo.Picture());
    EXPECT_NE(form.imgImagemFundo.Picture()->Handle(), nullptr);

    // The first window closes before the second is loaded, because both put their control into the
    // same mainWindowServices().
    MainWindowTest::closeWith(forms::vbYes);
    frmMain restored;
    restored.Load();
    // Set before Show(), so that the deferred start already finds a normal window and leaves the
    // background picture out.
    restored.setWindowState(forms::vbNormal);
    restored.Show();
    // 20 ms of virtual time covers the 10 ms of the deferred start-up; checking sooner would pass
    // before the step had run.
    platform::advanceAndPump(std::chrono::milliseconds(20));
    const auto& picture = restored.imgImagemFundo.Picture();
    // Both forms of "no picture" are accepted: no object at all, or an object with a null handle.
    EXPECT_TRUE(!picture || picture->Handle() == nullptr);
    // Unload asks the closing question, so the answer has to be in place before it is called.
    forms::MsgBoxHook yes({forms::vbYes});
    restored.Unload();
}

// ---- The splitter -----------------------------------------------------------------------------

class Splitter : public MainWindowTest {
protected:
    // Every splitter test begins at 9000 twips, which is pixel 600 at 15 twips per pixel. The file
    // must be there before start() reads it.
    void SetUp() override {
        MainWindowTest::SetUp();
        writeSettingsFile("[DEF]\nSeparatorPos=9000\n");
        start();
    }
    // Works out the middle of the bar from its present rectangle at each call, so it still hits
    // the bar after an earlier drag has moved it.
    POINT splitterPoint() const {
        const RECT r = form.picResize.pixelRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

TEST_F(Splitter, DragMovesOnlyTheSplitterUntilItIsReleased) {
    const POINT start = splitterPoint();
    // The pointer is moved first, because the button press acts at the place where the pointer
    // stands.
    driver::moveMouse(form.hWnd(), start);
    driver::pressButton();
    EXPECT_EQ(form.picResize.BackColor(), static_cast<OLE_COLOR>(RGB(128, 128, 128)));
    // The splitter's left edge goes to where the pointer is.
    driver::moveMouse(form.hWnd(), POINT{start.x + 100, start.y});
    // Pixels become twips by the factor 15. If the drag starts at pixel 600, the pointer ends at
    // 700 and the edge at 10500, whichever part of the bar was gripped.
    const float moved = static_cast<float>((start.x + 100) * 15);
    EXPECT_EQ(form.picResize.Left(), moved);
    // The bar is 30 twips wide while it is dragged and goes back to 25 on release.
    EXPECT_EQ(form.picResize.Width(), 30);
    EXPECT_EQ(form.picLateral.Left(), 9000) << "the panels wait for the release";
    // The position variable already follows the pointer during the drag; only the layout of the
    // panels is put off.
    EXPECT_EQ(form.gintPosicaoSeparador, moved);

    driver::releaseButton();
    EXPECT_EQ(form.picResize.BackColor(), 0xCECECEu);
    EXPECT_EQ(form.picLateral.Left(), moved);
    EXPECT_EQ(form.FramePrincipal.Width(), moved);
    EXPECT_EQ(form.picResize.Width(), 25);
}

// Both ends are tried with the pointer two pixels, or 30 twips, from the window's edge. That is
// past the left limit of 60, so the bar has to stop before it reaches the pointer.
TEST_F(Splitter, StaysWithinItsLimits) {
    const POINT start = splitterPoint();
    driver::drag(form.hWnd(), start, POINT{2, start.y});  // left edge below 60 twips
    EXPECT_GE(form.picResize.Left(), kSeparadorMinimo);
    // The grip point is worked out again, since the first drag left the bar at the left end.
    driver::drag(form.hWnd(), splitterPoint(), POINT{static_cast<LONG>(form.ScaleWidth() / 15) - 2, start.y});
    EXPECT_LE(form.picResize.Left(), form.ScaleWidth() - kMargemSeparadorDireita);
}

TEST_F(Splitter, AnotherButtonStopsTheDrag) {
    const POINT start = splitterPoint();
    driver::moveMouse(form.hWnd(), start);
    driver::pressButton();
    driver::moveMouse(form.hWnd(), POINT{start.x + 20, start.y});
    const float before = form.picResize.Left();
    // The right button goes down while the left one is still held; this alone has to end the drag
    // and run the same layout as a release.
    driver::pressButton(driver::MouseButton::Right);
    EXPECT_EQ(form.glngArrastoSeparador, kSemArrasto);
    EXPECT_EQ(form.picLateral.Left(), before) << "the release handling laid the panels out";
    // The left button is still down, so this move proves that the drag state decides whether the
    // bar follows, not the button.
    driver::moveMouse(form.hWnd(), POINT{start.x + 80, start.y});
    EXPECT_EQ(form.picResize.Left(), before);
    // Both buttons are let go, so that neither stays pressed when the test ends.
    driver::releaseButton(driver::MouseButton::Right);
    driver::releaseButton();
}

// ---- Esc ----------------------------------------------------------------------------------------

class EscKey : public MainWindowTest {
protected:
    // The two dialogs are only loaded, not shown, which is enough for Esc to act on them. Tag "1"
    // on the button stands for an open status panel.
    void SetUp() override {
        MainWindowTest::SetUp();
        start();
        search.Load();
        status.Load();
        form.cmdDropDown.setTag("1");
    }
    // Esc may already have unloaded either form, so each is checked first. They go before the base
    // class takes down the main window.
    void TearDown() override {
        if (search.isLoaded()) search.Unload();
        if (status.isLoaded()) status.Unload();
        MainWindowTest::TearDown();
    }
    // Plain forms suffice, because the Esc handling finds its dialogs by form name. A change of
    // either name in the program must be made here too.
    forms::Form search{"frmPesquisaDispositivos"};
    forms::Form status{"frmStatus"};
};

TEST_F(EscKey, ClosesTheSearchDialogFirstThenTheStatusPanel) {
    driver::pressKey(VK_ESCAPE);
    EXPECT_FALSE(search.isLoaded());
    EXPECT_TRUE(status.isLoaded());
    // The button belongs to the status panel, so closing the search dialog must leave its Tag as
    // it was.
    EXPECT_EQ(form.cmdDropDown.Tag(), "1");

    driver::pressKey(VK_ESCAPE);
    EXPECT_FALSE(status.isLoaded());
    EXPECT_EQ(form.cmdDropDown.Tag(), "0");
    const auto picture = platform::getProperty(form.cmdDropDown.object(), plexor::dispid::Picture);
    // Compared by object identity: the button must hold the very picture of imgSeta(0), not one
    // that merely looks the same.
    EXPECT_EQ(picture.toUnknown(), platform::unknownOf(form.imgSeta(0).Picture()));
}

TEST_F(EscKey, EveryKeyResetsTheMousePointer) {
    // The hourglass gives the key something to undo. 'A' shows that the reset is not tied to Esc,
    // while the open dialogs stay as they are.
    forms::Screen::setMousePointer(forms::vbHourglass);
    driver::pressKey('A');
    EXPECT_EQ(forms::Screen::MousePointer(), forms::vbDefault);
    EXPECT_TRUE(search.isLoaded());
}

// ---- Closing ------------------------------------------------------------------------------------

TEST_F(MainWindowTest, NoToTheClosingQuestionKeepsTheWindowAndTheSettings) {
    writeSettingsFile("[DEF]\r\nSeparatorPos=9000\r\n");
    start();
    // Read after start(), so that the comparison at the end covers the refused closing alone.
    const std::string before = readSettingsFile();
    // The hook must exist before the close message is handled: it gives the answer and records the
    // question for the checks below.
    forms::MsgBoxHook hook({forms::vbNo});
    // Posted rather than calling Unload, so the request takes the way a click on the window's
    // close box would take, through the message queue.
    PostMessageW(form.hWnd(), WM_CLOSE, 0, 0);
    platform::pumpUntilIdle();
    EXPECT_TRUE(form.isLoaded());
    ASSERT_EQ(hook.calls().size(), 1u);
    EXPECT_EQ(hook.calls()[0].prompt, "Do you want to exit Borvane SNMP?");
    EXPECT_EQ(hook.calls()[0].buttons, forms::vbYesNo | forms::vbQuestion);
    EXPECT_EQ(hook.calls()[0].title, "Lantrix");
    EXPECT_EQ(readSettingsFile(), before);
}

TEST_F(MainWindowTest, YesToTheClosingQuestionWritesTheSplitterPosition) {
    writeSettingsFile("[DEF]\nSeparatorPos=9000\n");
    start();
    // One pixel inside the bar. At 9000 twips its edge is pixel 600, so the drag goes from 601 to
    // 641 and the edge ends at 641 * 15 = 9615.
    const POINT from{static_cast<LONG>(form.picResize.pixelRect().left + 1), 300};
    driver::drag(form.hWnd(), from, POINT{from.x + 40, from.y});
    // Taken before closing, while the bar still exists to be asked.
    const std::string expected = std::to_string(static_cast<std::int32_t>(form.picResize.Left()));
    closeWith(forms::vbYes);
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(platform::forms::Forms::Count(), 0);
    EXPECT_EQ(readIni("DEF", "SeparatorPos"), expected);
    EXPECT_EQ(expected, std::to_string((from.x + 40) * 15));
    EXPECT_EQ(mainWindowServices().SnmpC, nullptr) << "the control goes with the window";
}

// A save that fails on closing (the disk full half way, a settings file the operator marked
// read-only, which binds root too) keeps the old file as it was, and the operator is told through
// the error log and the error dialog, shown modally while the window still stands; the closing
// goes on once the dialog is closed.
struct FailedSaveCase {
    const char* name;
    // Sets up the failure and is given the settings file's path. It is a plain function pointer,
    // so the lambdas in the cases cannot capture anything.
    void (*prepare)(const std::string& settingsFile);
    // Kept as text, because number and description are looked for word by word in the log.
    const char* number;
    const char* description;
};
void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }

class FailedSaveOnClosing : public MainWindowTest, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSaveOnClosing, IsToldBeforeTheWindowGoes) {
    const FailedSaveCase& c = GetParam();
    writeSettingsFile("[DEF]\r\nSeparatorPos=9000\r\n");
    start();
    const std::string before = readSettingsFile();
    // Once the report is made, the operator looks at the dialog and closes it.
    bool toldWhileTheWindowStood = false;
    // The closing waits in the dialog's modal loop, so the test's own code cannot go on meanwhile.
    // A hidden window gets its message from that loop and plays the operator from inside it.
    platform::HiddenWindow operatorAtTheScreen([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_APP) return DefWindowProcW(hwnd, message, wParam, lParam);
        frmErro& dialog = formularioErro();
        // Noted in a variable and checked after closing; all four must hold at the same moment,
        // the main window still being loaded above all.
        toldWhileTheWindowStood = FormEstaActivo("frmErro") && dialog.Visible() && dialog.isModal() && form.isLoaded();
        const RECT r = dialog.cmdContinuar.pixelRect();
        driver::click(dialog.hWnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        EXPECT_FALSE(FormEstaActivo("frmErro")) << "Continuar closes the dialog";
        if (FormEstaActivo("frmErro")) dialog.Unload();  // never hold the test in the modal loop
        return 0;
    });
    // The usual reporting runs first and the message is posted after it. Being posted and not
    // sent, it waits until a message loop runs, by when the dialog is up and modal.
    const ErrorReporter previous = setErrorReporter([&](const std::string& operation, const std::string& extraText) {
        ReportarErroComLogEDialogo(operation, extraText);
        PostMessageW(operatorAtTheScreen.hwnd(), WM_APP, 0, 0);
    });
    // Done after start() and just before closing, so the failure strikes the save on closing and
    // not something at start-up.
    c.prepare(settingsFile());
    // The inode and mode are noted because an atomic save puts a new file in place of the old one;
    // equal contents alone would not show that the file was left untouched.
    struct stat locked {};
    ::stat(settingsFile().c_str(), &locked);
    closeWith(forms::vbYes);
    // The reporter captures this test's local variables by reference, so it must be taken out
    // before they go out of scope.
    setErrorReporter(previous);

    EXPECT_TRUE(toldWhileTheWindowStood);
    EXPECT_FALSE(form.isLoaded());
    EXPECT_FALSE(FormEstaActivo("frmErro"));
    struct stat after {};
    ::stat(settingsFile().c_str(), &after);
    EXPECT_EQ(after.st_ino, locked.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mode, locked.st_mode);
    ::chmod(settingsFile().c_str(), 0644);
    EXPECT_EQ(readSettingsFile(), before);
    const std::string log = readFile(folder.file("Errors.log"));
    // Each line is searched for by itself, with its indent and CR LF, so a failure names the
    // missing line and shows the whole log.
    for (const std::string& line : {"        Lantrix: Settings not saved in " + settingsFile() + "\r\n",
                                   std::string("        Font: frmMain.Form_QueryUnload\r\n"),
                                   "        Number: " + std::string(c.number) + "\r\n",
                                   "        Description: " + std::string(c.description) + "\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}

// The first case makes the next file replacement stop part of the way; the second takes the write
// permission from the file itself. They must reach the log under different numbers, 61 and 70.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSaveOnClosing,
    ::testing::Values(
        FailedSaveCase{"DiskFullHalfWay",
                       [](const std::string&) { platform::failNextFileReplace(platform::FileReplaceFault::PartialWrite); },
                       "61", "No space left on device"},
        FailedSaveCase{"SettingsFileMarkedReadOnly", [](const std::string& file) { ::chmod(file.c_str(), 0444); },
                       "70", "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, FirstExitCreatesTheSettingsFile) {
    start();
    closeWith(forms::vbYes);
    // The form object belongs to the fixture and outlives the closed window, so its member can
    // still be read here.
    EXPECT_EQ(readIni("DEF", "SeparatorPos"), std::to_string(form.gintPosicaoSeparador));
}

}  // namespace
}  // namespace lantrix

namespace lantrix {
namespace {

// "Encerrar" in the error dialog ends the program at once: no closing question, nothing saved.
// The program runs in a child process, which must end by itself with exit code 0.
TEST_F(MainWindowTest, EncerrarEndsTheProgramWithoutWritingTheSettings) {
    writeSettingsFile("[DEF]\nSeparatorPos=9000\n");
    const std::string before = readSettingsFile();
    // What the child changes in memory is lost to this process. Its checks therefore travel in the
    // exit code, and the rest is read from the files it leaves behind.
    EXPECT_EXIT(
        {
            installErrorReporter();
            start();
            const platform::forms::MsgBoxHook noQuestionExpected;
            try {
                // A real error is raised so that the report has one to describe.
                platform::raiseError(platform::vberr::Overflow);
            } catch (...) {
                // Reported from within the catch block, while the error is still the current one;
                // the arguments carry only the place and an empty extra text.
                ReportarErro("frmMain.RedimensionarPaineis", "");
            }
            platform::pumpUntilIdle();
            frmErro& dialog = formularioErro();
            const RECT r = dialog.cmdEncerrar.pixelRect();
            driver::click(dialog.hWnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            const int code = platform::forms::runMessageLoop();
            std::exit(code == 0 && noQuestionExpected.calls().empty() && !form.isLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readSettingsFile(), before);
    // The log entry shows that the child really got as far as reporting, so the unchanged settings
    // file is not just the result of an early end.
    EXPECT_NE(readFile(folder.file("Errors.log")).find("        Font: frmMain.RedimensionarPaineis\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace lantrix
