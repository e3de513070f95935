// The device search dialog's window: what opening and closing do to the program's state (polling
// paused and resumed, unselected devices dropped with their graphs and limits, the intervals, the
// SNMP port, the last-poll time), the settings it writes, the port box, Esc, the busy state with
// its antenna on the virtual clock, and the text boxes beside themed buttons.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "buttoncontrol/PlexelInterface.h"
#include "core/ErrorReporter.h"
#include "core/FormEstaActivo.h"
#include "core/GraphList.h"
#include "core/frmErro.h"
#include "core/PollScheduler.h"
#include "imaging/control/AlphaImageInterface.h"
#include "mainwindow/GraphInterval.h"
#include "platform/controls/TimePicker.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/com/StdFont.h"
#include "platform/controls/WebPageOpener.h"
#include "platform/win/Focus.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "search/tests/SearchDialogSupport.h"
#include "tools/devsim/testing/PrivateMounts.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;
namespace driver = platform::display;
using platform::Variant;
using testing::SearchDialogTest;

// An OLE time is a fraction of a day, so the product with 86400 turns it into seconds: the
// picker's five seconds are stored as 5/86400 and come back as 5. The callers compare with
// EXPECT_DOUBLE_EQ because the fraction is not exact in binary.
double seconds(double oleSpan) { return oleSpan * 86400.0; }

// How far two pictures' pixels lie apart: the sum of the channel differences.
long distance(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Pictures of different sizes get the largest distance there is, so such a picture loses
    // against one of the right size, and the loop below can index both vectors by the size of the
    // first.
    if (a.size() != b.size()) return std::numeric_limits<long>::max();
    long sum = 0;
    // Both bytes are taken as int before the subtraction, so 3 against 250 gives -247 and counts
    // as 247 instead of wrapping around.
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
    return sum;
}

// The pixels an antenna image shows.
std::vector<std::uint8_t> imageBytes(platform::forms::HostedControl& image) {
    // The call hands the picture back through the first element, which starts out empty. If it is
    // still empty afterwards the result is an empty vector, which the antenna test rules out
    // before it compares frames.
    Variant args[] = {Variant(), Variant(std::int32_t{0})};
    platform::invoke(image.object(), alphaimage::dispid::GetImageBytes, DISPATCH_METHOD, args);
    return args[0].isEmpty() ? std::vector<std::uint8_t>{} : args[0].toByteArray().bytes;
}

// Follows the Tag of the poll timer through one opening and closing: "1" while the dialog stands,
// empty once it has gone. The tag changes with the opening itself, while the timer's Enabled is
// checked only after virtual time has passed.
TEST_F(SearchDialogTest, OpeningOffTheNetworkPausesPollingAndClosingResumesIt) {
    writeSettingsFile(testing::kStoredDevices);
    open();
    EXPECT_EQ(grid().RowCount(), 0) << "no search: the grid stays empty";
    EXPECT_TRUE(form.Enabled());
    EXPECT_TRUE(dialog.Enabled());
    EXPECT_EQ(form.TimerSNMP.Tag(), "1");
    EXPECT_EQ(text(dialog.txtPort), "161");
    EXPECT_DOUBLE_EQ(seconds(platform::getProperty(dialog.DTPSnmp.object(), platform::dtpid::Value).toDate()), 5);
    EXPECT_DOUBLE_EQ(seconds(platform::getProperty(dialog.DTPGraphs.object(), platform::dtpid::Value).toDate()), 30);
    // Time stands still for the program unless the test moves it, so the poll timer needs this
    // step before it can tick and switch itself off.
    platform::advanceAndPump(600ms);
    EXPECT_FALSE(form.TimerSNMP.Enabled()) << "the poll timer stopped itself";

    close();
    EXPECT_EQ(readIni("DEF", "SNMPrequest"), "0:00:05");
    EXPECT_EQ(readIni("DEF", "SNMPport"), "161");
    EXPECT_EQ(readIni("DEF", "GraphInterval"), "0:00:30");
    EXPECT_EQ(form.TimerSNMP.Tag(), "");
    EXPECT_TRUE(form.TimerSNMP.Enabled()) << "polling resumes";
    EXPECT_FALSE(gblnFuncaoTimerSNMPactiva);
    EXPECT_EQ(gDevices[1].MAC, "02:4F:53:00:00:02") << "every stored device is selected: none dropped";
    EXPECT_EQ(gDevices[2].MAC, "02:4F:53:00:00:03");
    // The closing sets the last poll a year back, far longer than the interval of five seconds, so
    // polling need not wait out a full interval after the dialog has gone.
    EXPECT_EQ(platform::Year(gdatUltimoPedidoSNMP), platform::Year(platform::Now()) - 1) << "the next tick polls";
}

// The MAC ties a device to its limits and its graphs. The test gives one stored device and one
// never selected an entry in both tables, and expects the close to drop the second from the device
// list and from both tables.
TEST_F(SearchDialogTest, ADeviceNeverSelectedGoesWithItsGraphsAndLimits) {
    writeSettingsFile(testing::kStoredDevices);
    open();
    // Added after the opening, so the device is known only to the running program and not to the
    // settings file.
    AdicionarNovoDispositivo("127.0.0.9", "02:4F:53:00:00:09", 80, "", "", 33, "Found", "1.0", true, false, 0, 0,
                             false, false);
    gMaxMinVessik.grow() = {"02:4F:53:00:00:09", "1", 40, -10};
    gMaxMinVessik.grow() = {"02:4F:53:00:00:02", "2", 50, 0};
    Graficos.grow().DevMac = "02:4F:53:00:00:09";
    Graficos.grow().DevMac = "02:4F:53:00:00:02";
    close();
    EXPECT_EQ(VerificarSeJaExisteNaLista("02:4F:53:00:00:09"), 0);
    // The tables count from 1, so an upper bound of 1 means one entry. The survivor was added
    // second and has to move down to index 1 when the entry before it goes.
    ASSERT_EQ(gMaxMinVessik.upperBound(), 1u);
    EXPECT_EQ(gMaxMinVessik[1].MAC, "02:4F:53:00:00:02");
    ASSERT_EQ(Graficos.upperBound(), 1u);
    EXPECT_EQ(Graficos[1].DevMac, "02:4F:53:00:00:02");
}

// Calls the clean-up directly, with no dialog opened. All three entries have to go, neighbours
// included, and the table must then report an upper bound of 0, which stands for empty.
TEST_F(SearchDialogTest, ALimitsTableWhoseDevicesWereAllDroppedEndsEmpty) {
    gMaxMinVessik.clear();
    gMaxMinVessik.grow() = {"02:4F:53:00:00:0A", "1", 40, -10};
    // An entry without a MAC belongs to no device and is dropped like the others.
    gMaxMinVessik.grow() = {"", "2", 50, 0};
    gMaxMinVessik.grow() = {"02:4F:53:00:00:0B", "3", 60, 5};
    frmPesquisaDispositivos::TratarValoresMaxMinVessik();
    EXPECT_EQ(gMaxMinVessik.upperBound(), 0u);
}

// A usable port lies between 1 and 65535. The cases stand on both sides of these limits: 0, 00000,
// an empty box and 65536 turn into 161, while 65535 is kept.
TEST_F(SearchDialogTest, ThePortBoxKeepsOnlyAUsablePort) {
    open();
    const struct {
        const char* name;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"zero", "0", "161"},         {"empty", "", "161"},   {"zeros", "00000", "161"},
        {"above 16 bits", "65536", "161"}, {"a port", "16500", "16500"}, {"the largest", "65535", "65535"},
    };
    for (const auto& c : cases) {
        // The check runs when the box loses the focus, so each case first puts the focus in the
        // box, writes the text and then moves on to the search button. Without the first step
        // there would be no focus to lose.
        dialog.txtPort.SetFocus();
        setText(dialog.txtPort, c.typed);
        dialog.cmdPesquisar.SetFocus();
        platform::pumpUntilIdle();
        EXPECT_EQ(text(dialog.txtPort), c.kept) << c.name;
    }
    // Only digits and Backspace reach the box.
    setText(dialog.txtPort, "");
    dialog.txtPort.SetFocus();
    // These characters arrive as key presses and so pass the box's key filter, which setText goes
    // around by writing the property. From "1a.6-2" the filter lets 1, 6 and 2 through.
    driver::typeText("1a.6-2");
    EXPECT_EQ(text(dialog.txtPort), "162");
}

// The focus never leaves the port box before the close, so the check on losing the focus has not
// yet run on the "0". The closing must do it before it saves the port and hands it to the SNMP
// control.
TEST_F(SearchDialogTest, APortTypedAsTheDialogClosesIsCheckedFirst) {
    open();
    dialog.txtPort.SetFocus();
    setText(dialog.txtPort, "0");
    close();
    EXPECT_EQ(readIni("DEF", "SNMPport"), "161");
    EXPECT_EQ(form.SnmpC->RequestPort(), "161");
}

// Active serves as the probe here: a close with the port unchanged must leave the control off, and
// a close with another port must switch it on with that port.
TEST_F(SearchDialogTest, TheSnmpControlSwitchesOnlyForAnotherPort) {
    open();
    // Switched off by the test: only a switch by the dialog turns it on again.
    form.SnmpC->setActive(false);
    close();
    EXPECT_FALSE(form.SnmpC->Active()) << "the same port: no switch";

    // The control is still off from the first half, so finding it active after this close shows
    // that the change to 16500 switched it.
    open();
    setText(dialog.txtPort, "16500");
    close();
    EXPECT_TRUE(form.SnmpC->Active());
    EXPECT_EQ(form.SnmpC->RequestPort(), "16500");
    EXPECT_EQ(readIni("DEF", "SNMPport"), "16500");
}

// The closing takes one year off the current date. From 29 February 2028 that leads to a day that
// 2027 does not have, and the surplus day carries over to 1 March 2027 with the time of day
// unchanged.
TEST_F(SearchDialogTest, ClosingOn29FebruaryPutsTheLastPollOnFirstMarch) {
    using namespace std::chrono;
    // The clock is set before the opening, so that the whole life of the dialog falls on the leap
    // day.
    clock.setWallTime(sys_days{year{2028} / February / 29} + hours{14} + minutes{30});
    open();
    close();
    EXPECT_EQ(platform::Year(gdatUltimoPedidoSNMP), 2027);
    EXPECT_EQ(platform::Month(gdatUltimoPedidoSNMP), 3);
    EXPECT_EQ(platform::Day(gdatUltimoPedidoSNMP), 1);
    EXPECT_EQ(platform::timePart(gdatUltimoPedidoSNMP), platform::timePart(platform::Now()));
}

TEST_F(SearchDialogTest, IntervalsAndTheSettingsFile) {
    open();
    platform::letProperty(dialog.DTPSnmp.object(), platform::dtpid::Value, Variant::date(platform::TimeSerial(0, 1, 30)));
    // An interval of zero is the edge case: the closing raises it to one second, both in the file
    // and in the variable that the program runs with.
    platform::letProperty(dialog.DTPGraphs.object(), platform::dtpid::Value, Variant::date(platform::TimeSerial(0, 0, 0)));
    close();
    EXPECT_EQ(readIni("DEF", "SNMPrequest"), "0:01:30");
    EXPECT_DOUBLE_EQ(seconds(gdatIntervaloSNMP), 90);
    EXPECT_EQ(readIni("DEF", "GraphInterval"), "0:00:01") << "an interval is at least one second";
    EXPECT_DOUBLE_EQ(seconds(gdatIntervaloGrafico), 1);

    // A write that fails leaves the file as it was, and polling resumes all the same.
    const std::string before = readSettingsFile();
    open();
    platform::letProperty(dialog.DTPSnmp.object(), platform::dtpid::Value, Variant::date(platform::TimeSerial(0, 2, 0)));
    // The fault strikes the next file replacement, whichever that is, so it is armed right before
    // the close and after all other work on the file.
    platform::failNextFileReplace(platform::FileReplaceFault::Rename);
    close();
    EXPECT_EQ(readSettingsFile(), before);
    EXPECT_EQ(form.TimerSNMP.Tag(), "");
}

// The close saves the dialog's three values in one replacement of the settings file. Where the
// file cannot be written (marked read-only, which binds root too; the disk full half way; a
// read-only file system; a full disk) it stays as it was, and the operator is told by the error
// dialog, shown modally while the dialog still stands; the run goes on with the values chosen.
// The file-system cases run this test again in a mount namespace of its own, with a tmpfs laid
// over the program's folder, and are skipped where no such namespace can be had.
struct ClosingSaveCase {
    // Besides labelling failures, the name is the key by which the run inside the mount namespace
    // picks its one case, so it must be unique in the table.
    const char* name;
    // True for the cases that need a mount of their own; the outer run hands these to a child
    // process.
    bool onTmpfs;
    void (*prepare)(const std::string& folder);  // just before the close
    const char* number;                          // of the report; nullptr: saved, nothing told
    // The system's text for the error, expected in the report beside the number. It is unused when
    // the number is null.
    const char* description;
};

// Set in the run of one file-system case inside its own mount namespace.
constexpr const char* kCaseInItsNamespace = "LANTRIX_TEST_SAVE_CASE";

// With sh -c, the argument after the command becomes $0 and the next one $1, hence the second "sh"
// before the folder. The commands quote "$1", so a path with spaces stays whole. A failed command
// marks the test as failed but returns only from this helper, and the caller goes on.
void runInFolder(const std::string& folder, const std::string& command) {
    const auto run = devsim::testing::runProgram({"sh", "-c", command, "sh", folder});
    ASSERT_EQ(run.exitCode, 0) << command << ": " << run.err;
}

// Runs on two levels. The outer run handles the ordinary cases itself and starts this same program
// again, inside a mount namespace, for each tmpfs case. That inner run finds the case's name in
// its environment, skips the others and goes through the same steps as an ordinary case.
TEST_F(SearchDialogTest, TheClosingSavesItsValuesTogetherOrTellsTheOperatorWhyNot) {
    const ClosingSaveCase cases[] = {
        {"a file that may be written", false, nullptr, nullptr, nullptr},
        {"a file marked read-only", false,
         [](const std::string& folder) { ::chmod((folder + "/Lantrix.ini").c_str(), 0444); }, "70",
         "Permission denied"},
        {"the disk full half way", false,
         [](const std::string&) { platform::failNextFileReplace(platform::FileReplaceFault::PartialWrite); },
         "61", "No space left on device"},
        {"a read-only file system", true,
         // The mount made read-only (in a user namespace the tmpfs itself may not be remounted).
         [](const std::string& folder) { runInFolder(folder, "mount -o remount,bind,ro \"$1\""); }, "70",
         "Read-only file system"},
        {"a full disk", true,
         [](const std::string& folder) {
             // Asks for 1 MB on a tmpfs of 64 KB, so dd stops with an error once the space is used
             // up. That is the aim, and the closing "true" keeps runInFolder from taking it as a
             // failure.
             runInFolder(folder, "dd if=/dev/zero of=\"$1/fill\" bs=1k count=1024 2>/dev/null; true");
         },
         "61", "No space left on device"},
    };
    // Null in the outer run; in a child process, the name of the one case to run.
    const char* const only = std::getenv(kCaseInItsNamespace);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite and test name in the form that the filter option takes, so the child process runs
    // this test alone.
    const std::string thisTest = std::string(test->test_suite_name()) + "." + test->name();
    const std::string path = folder.path().string();

    // Once the report is made, the operator reads the dialog and closes it.
    bool told = false;
    // Kept apart from "told" so that a failure can say whether the report came too late or did not
    // come at all.
    bool toldWhileTheDialogStood = false;
    std::string detail;
    // While the error dialog is modal, the test's own code is held inside close(). The operator is
    // therefore played by a window procedure, which the modal message loop can still call.
    platform::HiddenWindow operatorAtTheScreen([&](HWND hwnd, UINT message, WPARAM wParam,
                                                   LPARAM lParam) -> LRESULT {
        if (message != WM_APP) return DefWindowProcW(hwnd, message, wParam, lParam);
        frmErro& shown = formularioErro();
        toldWhileTheDialogStood =
            FormEstaActivo("frmErro") && shown.Visible() && shown.isModal() && dialog.isLoaded();
        detail = shown.lblDetalhe.Caption();
        const RECT r = shown.cmdContinuar.pixelRect();
        driver::click(shown.hWnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        if (FormEstaActivo("frmErro")) shown.Unload();  // never hold the test in the modal loop
        return 0;
    });
    // Wraps the program's own reporter, so the real log and dialog are exercised. The message is
    // posted, not sent: it waits in the queue for a message loop and is not handled inside the
    // reporter.
    const ErrorReporter previous = setErrorReporter([&](const std::string& operation,
                                                        const std::string& extraText) {
        told = true;
        ReportarErroComLogEDialogo(operation, extraText);
        PostMessageW(operatorAtTheScreen.hwnd(), WM_APP, 0, 0);
    });

    for (const ClosingSaveCase& c : cases) {
        if (only != nullptr && c.name != std::string(only)) continue;
        SCOPED_TRACE(c.name);
        if (c.onTmpfs && only == nullptr) {
            const std::vector<std::string>& unshare = devsim::testing::privateMounts();
            // An empty command means that no private namespace can be had on this machine. The
            // case is then passed over with a printed note and does not fail.
            if (unshare.empty()) {
                std::printf("skipped %s: no private mount namespace to make a tmpfs in\n", c.name);
                continue;
            }
            std::vector<std::string> command = unshare;
            command.insert(command.end(), {self, "--gtest_filter=" + thisTest});
            const auto run = devsim::testing::runProgram(command, {}, std::chrono::seconds(120),
                                                         {std::string(kCaseInItsNamespace) + "=" + c.name});
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            // The exit code alone is not enough, since GoogleTest also ends with 0 when the filter
            // matches no test. The summary line proves that one test ran and passed.
            EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out << run.err;
            continue;
        }
        // Mounted before the settings file is written, so that the file lies on the tmpfs and
        // meets its limits.
        if (c.onTmpfs) runInFolder(path, "mount -t tmpfs -o size=64k tmpfs \"$1\"");
        told = toldWhileTheDialogStood = false;
        detail.clear();
        // Each value the test changes later differs from the one written here (port 16161 becomes
        // 16170, five seconds become 1:00:05), so a file left alone can be told from one that was
        // saved.
        writeSettingsFile("[DEF]\r\nSNMPrequest=0:00:05\r\nSNMPport=16161\r\nGraphInterval=0:00:30\r\n");
        const std::string before = readSettingsFile();
        open();
        // The operator's choice: a request every hour and five seconds, another port.
        platform::letProperty(dialog.DTPSnmp.object(), platform::dtpid::Value,
                              Variant::date(platform::TimeSerial(1, 0, 5)));
        setText(dialog.txtPort, "16170");
        struct stat was {};
        ::stat(settingsFile().c_str(), &was);
        // The obstacle is set up only now, after the file has been written, read and its inode
        // noted, so that it affects nothing but the save on closing.
        if (c.prepare) c.prepare(path);
        close();

        EXPECT_FALSE(dialog.isLoaded());
        EXPECT_EQ(form.TimerSNMP.Tag(), "") << "polling resumes";
        // One hour and five seconds: 3600 + 5. The value holds in every case, whether or not the
        // file could be written.
        EXPECT_DOUBLE_EQ(seconds(gdatIntervaloSNMP), 3605) << "the run goes on with the values chosen";
        EXPECT_EQ(form.SnmpC->RequestPort(), "16170");
        EXPECT_FALSE(FormEstaActivo("frmErro"));
        // A leftover with ".tmp-" in its name would be a half-finished replacement; none may
        // remain after a success or after a failure.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
        if (c.number == nullptr) {
            EXPECT_FALSE(told);
            EXPECT_EQ(readIni("DEF", "SNMPrequest"), "1:00:05");
            EXPECT_EQ(readIni("DEF", "SNMPport"), "16170");
            EXPECT_EQ(readIni("DEF", "GraphInterval"), "0:00:30");
        } else {
            EXPECT_TRUE(toldWhileTheDialogStood) << (told ? "told after the dialog went" : "not told");
            const std::string expected = "Lantrix...: Settings not saved in " + settingsFile() +
                                         "\r\nFonte.....: frmPesquisaDispositivos.Form_QueryUnload"
                                         "\r\nNúmero....: " + c.number +
                                         "\r\nDescrição.: " + c.description + "\r\n";
            // Only the beginning of the report is compared, so whatever may follow the description
            // does not matter.
            EXPECT_EQ(detail.substr(0, expected.size()), expected);
            struct stat now {};
            ::stat(settingsFile().c_str(), &now);
            // Replacing a file by renaming another over it gives the path a new inode. The same
            // inode, together with the same content, shows that the old file is still in place.
            EXPECT_EQ(now.st_ino, was.st_ino) << "the file was replaced";
            EXPECT_EQ(readSettingsFile(), before) << "the file as it was";
        }
        ::chmod(settingsFile().c_str(), 0644);
        // Takes the tmpfs away again, and with it the files of this case, so the program's folder
        // shows its own content.
        if (c.onTmpfs) runInFolder(path, "umount \"$1\"");
    }
    // The reporter set above refers to local variables of this test, so it must be taken out
    // before they go.
    setErrorReporter(previous);
}

// Each tick of the antenna timer moves one frame on, with the frame's number kept in the timer's
// Tag. The test checks a full turn, then Esc in the busy state, the return to idle, and Esc once
// more.
TEST_F(SearchDialogTest, TheBusyStateTurnsTheAntennaAndBlinksTheStatusLine) {
    open();
    dialog.EntrarEmOcupado("Working...");
    EXPECT_FALSE(form.Enabled());
    EXPECT_FALSE(dialog.Enabled());
    EXPECT_EQ(dialog.lblEstado.Caption(), "Working...");
    EXPECT_EQ(dialog.lblEstado.ForeColor(), 0x85561Fu);

    // The first element is left empty so that the index is the frame's number, 1 to 4.
    const std::vector<std::uint8_t> frames[] = {{}, imageBytes(dialog.P_BVAntena(1)), imageBytes(dialog.P_BVAntena(2)),
                                                imageBytes(dialog.P_BVAntena(3)), imageBytes(dialog.P_BVAntena(4))};
    ASSERT_FALSE(frames[1].empty());
    struct Step {
        const char* tag;
        int frame;
        bool statusShown;
    };
    // The tag counts modulo 4, so frame 4 leaves "0" and the next tick starts at "1" again. The
    // fifth step is there to show this wrap. The status line is visible after odd frames and
    // hidden after even ones.
    for (const Step& step : {Step{"1", 1, true}, Step{"2", 2, false}, Step{"3", 3, true}, Step{"0", 4, false},
                             Step{"1", 1, true}}) {
        platform::advanceAndPump(150ms);
        EXPECT_EQ(dialog.TimerAntenaBlink.Tag(), step.tag);
        // The shown picture is the frame's, loaded again: nearest to that frame of the four.
        const std::vector<std::uint8_t> shown = imageBytes(dialog.P_BVAntena(0));
        int nearest = 0;
        // The test for 0 comes first in the condition, so the empty frame 0 is never measured and
        // frame 1 is taken as the first candidate.
        for (int k = 1; k <= 4; ++k)
            if (nearest == 0 || distance(shown, frames[k]) < distance(shown, frames[nearest])) nearest = k;
        EXPECT_EQ(nearest, step.frame);
        EXPECT_TRUE(dialog.P_BVAntena(0).Visible());
        EXPECT_FALSE(dialog.cmdClose.Visible());
        EXPECT_EQ(dialog.lblEstado.Visible(), step.statusShown) << "after frame " << step.frame;
    }
    // Esc while busy does nothing.
    driver::pressKey(VK_ESCAPE);
    EXPECT_TRUE(dialog.isLoaded());

    dialog.TerminarOcupado();
    // The state is checked after one more timer step, by which time the tag must be empty; the
    // fixture's idle() reads that same tag.
    platform::advanceAndPump(150ms);
    EXPECT_EQ(dialog.TimerAntenaBlink.Tag(), "");
    EXPECT_FALSE(dialog.TimerAntenaBlink.Enabled());
    EXPECT_TRUE(form.Enabled());
    EXPECT_TRUE(dialog.Enabled());
    EXPECT_FALSE(dialog.P_BVAntena(0).Visible());
    EXPECT_TRUE(dialog.cmdClose.Visible());
    EXPECT_FALSE(dialog.lblEstado.Visible());
    EXPECT_EQ(dialog.lblEstado.Caption(), "");

    // Idle: Esc closes the dialog with the full closing steps.
    dialog.SetFocus();
    driver::pressKey(VK_ESCAPE);
    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_EQ(form.TimerSNMP.Tag(), "");
}

// The six buttons share one look: back &HDDDDDD, border &H707070 (the close button's too, once
// white), "MS Sans Serif" 8.25, which the platform draws with its nearest face. Their look (7)
// brings its own hover and pressed colours when the button loads.
TEST_F(SearchDialogTest, TheSixButtonsShareOneLook) {
    open();
    platform::forms::HostedControl* const buttons[] = {&dialog.cmdClose,         &dialog.cmdPesquisar,
                                                       &dialog.cmdConectar,      &dialog.cmdOpenInBrowser,
                                                       &dialog.cmdRemove,        &dialog.cmdUpdate};
    for (platform::forms::HostedControl* button : buttons) {
        // Names the button in any failure below, as the same checks run for all six.
        SCOPED_TRACE(button->Name());
        EXPECT_EQ(button->get("Appearance").toLong(), 7);
        EXPECT_EQ(button->get("BackColor").toLong(), 0xDDDDDD);
        EXPECT_EQ(button->get("BorderColor").toLong(), 0x707070);
        const auto font = button->get("Font").toUnknown().query<platform::IFontDisp>();
        ASSERT_TRUE(font);
        EXPECT_EQ(font->Name(), "MS Sans Serif");
        EXPECT_DOUBLE_EQ(font->Size(), 8.25);
        EXPECT_EQ(button->get("BackColorOver").toLong(), 0xFDE6BE);
        EXPECT_EQ(button->get("BackColorDown").toLong(), 0xEFD198);
    }
}

// The dialog is modeless, so the main window can take the focus while it stands. Esc pressed there
// has to reach the dialog as well.
TEST_F(SearchDialogTest, TheMainWindowsEscClosesTheDialogAndTheCloseButtonToo) {
    open();
    form.SetFocus();
    driver::pressKey(VK_ESCAPE);
    EXPECT_FALSE(dialog.isLoaded());
    open();
    const RECT r = dialog.cmdClose.pixelRect();
    driver::click(dialog.hWnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_FALSE(dialog.isLoaded());
}

TEST_F(SearchDialogTest, TheLogoLightsUpUnderThePointerAndOpensTheMakersPage) {
    open();
    const auto grey = dialog.imgBorvaneGrey.Picture();
    const auto colour = dialog.imgBorvaneColor.Picture();
    ASSERT_TRUE(grey && colour);
    const RECT logo = dialog.imgBorvane.pixelRect();
    // The logo's rectangle is measured inside the first details frame, so the pointer is moved in
    // that frame's coordinates and not in the dialog's.
    driver::moveMouse(dialog.FrameDetails(0).hWnd(), POINT{logo.left + 5, logo.top + 5});
    EXPECT_EQ(dialog.imgBorvane.Tag(), "1");
    EXPECT_EQ(dialog.imgBorvane.Picture(), colour);
    platform::advanceAndPump(1500ms);
    // This second move at 1.5 s restarts the two seconds. At 3.0 s only 1.5 s have passed since it
    // and the logo is still lit; at 3.6 s it is 2.1 s and the logo is grey. Counted from the first
    // move, it would have gone out at 2.0 s.
    driver::moveMouse(dialog.FrameDetails(0).hWnd(), POINT{logo.left + 7, logo.top + 6});
    platform::advanceAndPump(1500ms);
    EXPECT_EQ(dialog.imgBorvane.Tag(), "1") << "2 s from the last move";
    platform::advanceAndPump(600ms);
    EXPECT_EQ(dialog.imgBorvane.Tag(), "0");
    EXPECT_EQ(dialog.imgBorvane.Picture(), grey);

    // Clears what was recorded earlier, so the list compared below holds only the page opened by
    // this click.
    platform::clearRecordedWebPages();
    driver::click(dialog.FrameDetails(0).hWnd(), POINT{logo.left + 5, logo.top + 5});
    EXPECT_EQ(platform::recordedWebPages(), std::vector<std::string>{"http://www.borvane.example/"});
    EXPECT_EQ(dialog.imgBorvane.ToolTipText(), "http://www.borvane.example/");
}

// Text boxes beside themed buttons: once a box has had the focus, keys pressed on a button are
// the button's (Tab moves on, Space clicks), never pulled back into the box.
class MixedForm : public platform::forms::Form {
public:
    // The name has to match the one the design is registered under, and the control names below
    // match those in that design.
    MixedForm() : Form("frmMixed") {}
    platform::forms::HostedControl txtA{*this, "txtA", std::string(tessary::kBVtextProgId)};
    platform::forms::HostedControl cmdOk{*this, "cmdOk", std::string(plexor::kPlexelProgId)};
    platform::forms::HostedControl txtB{*this, "txtB", std::string(tessary::kBVtextProgId)};
};

// The tab order is txtA, cmdOk, txtB. The test types in the first box, uses Space and a letter on
// the button, and then tabs on, checking after each step which control received the keys.
TEST_F(SearchDialogTest, KeysOnAButtonBesideTextBoxesStayTheButtons) {
    // Registered before the form is constructed, as the form finds its layout by this name.
    platform::forms::registerDesign("frmMixed", R"({
      "Properties": {"BorderStyle": 0, "ClientWidth": 4500, "ClientHeight": 3000},
      "Controls": [
        {"Name": "txtA", "Type": "Tessary.BVtext", "Properties": {"Left": 150, "Top": 150, "Width": 2250, "Height": 360, "TabIndex": 0}},
        {"Name": "cmdOk", "Type": "Plexor.Plexel", "Properties": {"Left": 150, "Top": 750, "Width": 1500, "Height": 360, "TabIndex": 1},
         "Bag": {"Caption": "OK"}},
        {"Name": "txtB", "Type": "Tessary.BVtext", "Properties": {"Left": 150, "Top": 1350, "Width": 2250, "Height": 360, "TabIndex": 2}}]})");
    MixedForm mixed;
    int clicks = 0;
    mixed.cmdOk.on(plexor::Click, [&](auto) { ++clicks; });
    mixed.Show();
    platform::pumpUntilIdle();
    mixed.txtA.SetFocus();
    driver::typeText("abc");
    driver::pressKey(VK_TAB);
    // The focus may rest on the box itself or on a window inside it, so both are ruled out.
    EXPECT_FALSE(IsChild(mixed.txtA.hWnd(), GetFocus()) || GetFocus() == mixed.txtA.hWnd()) << "Tab moved on";
    driver::pressKey(VK_SPACE);
    EXPECT_EQ(clicks, 1) << "Space clicks the button";
    driver::typeText("x");
    EXPECT_EQ(platform::getProperty(mixed.txtA.object(), tessary::textid::Text).toString(), "abc")
        << "a key on the button is not pulled into the box";
    // Tab pressed on the button goes forward to txtB; the "z" arriving there shows that the focus
    // did not return to the first box.
    driver::pressKey(VK_TAB);
    driver::typeText("z");
    EXPECT_EQ(platform::getProperty(mixed.txtB.object(), tessary::textid::Text).toString(), "z");
    mixed.Unload();
    // The registration outlives the form, so it is removed at the end, after the form has been
    // unloaded, and does not carry over into later tests.
    platform::forms::unregisterDesign("frmMixed");
}

}  // namespace
}  // namespace lantrix
