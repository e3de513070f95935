// The device-log wrapper THalLog and the automation object HalLog against devsim's device logs
// and misbehaving devices on loopback: the status rules, the events and the thread they come on,
// writing downloads to a log file without repeating lines (and nothing of an answer that is no
// whole log), converting and loading logs, file names as given, and reading lines back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "deviceaccess/HalLog.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "deviceaccess/THalLog.h"
#include "deviceaccess/tests/ClockSteps.h"
#include "deviceaccess/tests/PldTestSupport.h"
#include "deviceaccess/tests/RecordingPeer.h"
#include "deviceaccess/tests/SpilogTestSupport.h"
#include "deviceaccess/tests/TrapTestSupport.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/tests/ReadOnlyFile.h"
#include "platform/runtime/tests/TempFolder.h"
#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/testing/PrivateMounts.h"

namespace ventrel::testing {
namespace {

using devsim::testing::DevsimProcess;
using platform::Variant;
using namespace zerakapi;

std::string slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The device's text log as curl fetches it.
std::string deviceText(const DevsimProcess& sim) {
    return devsim::testing::runProgram({"curl", "-s", sim.device(1).url("/spilog.txt")}).out;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// What a THalLog raised, in order.
struct Raised {
    Raised(std::string n = {}, int v = 0, int l = 0, std::string d = {}, int code = 0)
        : name(std::move(n)), value(v), length(l), data(std::move(d)), sdkCode(code) {}
    std::string name;
    int value = 0;       // the status, the Csv flag or the error code
    int length = 0;      // of a download or piece
    std::string data;    // of a download
    int sdkCode = 0;     // of an error
    std::thread::id thread;
};

// A THalLog with a handler in every slot that records what it raised.
class RecordingLog {
public:
    RecordingLog() : log(this) {
        log.SetOnOpened(makeHandler(this, &RecordingLog::opened));
        log.SetOnClosed(makeHandler(this, &RecordingLog::closed));
        log.SetOnStarted(makeHandler(this, &RecordingLog::started));
        log.SetOnConnected(makeHandler(this, &RecordingLog::connected));
        log.SetOnPieceRead(makeHandler(this, &RecordingLog::pieceRead));
        log.SetOnDownloaded(makeHandler(this, &RecordingLog::downloaded));
        log.SetOnDeleted(makeHandler(this, &RecordingLog::deleted));
        log.SetOnSdkError(makeHandler(this, &RecordingLog::sdkError));
    }

    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const Raised& event : events)
            if (event.name != "PieceRead") all.push_back(event.name);
        return all;
    }
    bool waitFor(const std::string& name) {
        return pumpUntil([&] {
            for (const Raised& event : events)
                if (event.name == name) return true;
            return false;
        }, std::chrono::seconds(30));
    }
    const Raised& last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name) return *it;
        static const Raised none;
        return none;
    }
    THalLogDownload download() const {
        const Raised& d = last("Downloaded");
        return {d.value, d.data.data(), static_cast<std::int32_t>(d.data.size())};
    }

    std::vector<Raised> events;
    std::function<void(const Raised&)> onEvent;
    THalLog log;

private:
    void add(Raised event) {
        event.thread = std::this_thread::get_id();
        events.push_back(event);
        if (onEvent) onEvent(events.back());
    }
    void opened(TSdkSimpleEventArgs*) { add({"Opened"}); }
    void closed(TSdkSimpleEventArgs*) { add({"Closed"}); }
    void started(THalLogStatusEventArgs* a) { add({"Started", a->Status}); }
    void connected(THalLogStatusEventArgs* a) { add({"Connected", a->Status}); }
    void pieceRead(THalLogBufferEventArgs* a) { add({"PieceRead", a->Csv, a->Length}); }
    void downloaded(THalLogBufferEventArgs* a) {
        add({"Downloaded", a->Csv, a->Length, std::string(a->Data, static_cast<std::size_t>(a->Length))});
    }
    void deleted(THalLogStatusEventArgs* a) { add({"Deleted", a->Status}); }
    void sdkError(TSdkErrorEventArgs* a) { add({"SdkError", a->Code, 0, {}, a->SdkCode}); }
};

// A fresh folder and a virtual clock for each test: time-outs come only when a test moves it.
class HalLogWrapper : public ::testing::Test {
protected:
    HalLogWrapper() { ventrel::testing::setNetworkStepMs(10); }
    ~HalLogWrapper() override { ventrel::testing::setNetworkStepMs(0); }
    void openOn(RecordingLog& recording, const DevsimProcess& sim) {
        recording.log.IP = sim.device(1).address;
        recording.log.Port = sim.device(1).httpPort;
        ASSERT_EQ(recording.log.Open(), 0);
    }
    void openOn(RecordingLog& recording, const RecordingPeer& peer) {
        recording.log.IP = "127.0.0.1";
        recording.log.Port = peer.port();
        ASSERT_EQ(recording.log.Open(), 0);
    }
    // A whole download: the request, then every event up to its end.
    void download(RecordingLog& recording, int csv) {
        recording.events.clear();
        recording.log.Csv = csv;
        ASSERT_EQ(recording.log.GetLogFile(), 0);
        ASSERT_TRUE(recording.waitFor("Downloaded"));
    }
    platform::VirtualClock clock;
    const platform::testing::TempFolder temporary{"hallog"};
    std::string folder = temporary.path().string();
};

// Two text lines of a device's log, and the same records in binary form.
const std::string kTextLog = "2011/03/14;08:05:09;0;1;2;101;235;102;-12;\r\n2011/03/14;08:06:09;1;3;1;1;1;\r\n";
std::string binaryLog() {
    const Bytes records = join({record(0, 1300089909, 1, {{101, 235}, {102, -12}}), record(1, 1300089969, 3, {{1, 1}})});
    return std::string(records.begin(), records.end());
}

// A caller may change Csv while a download runs: its pieces and its result still say what the
// request asked for.
TEST_F(HalLogWrapper, ADownloadKeepsTheKindItWasAskedFor) {
    RecordingPeer peer(logHead(static_cast<long long>(kTextLog.size())) + kTextLog);
    RecordingLog recording;
    openOn(recording, peer);
    recording.log.Csv = 1;
    ASSERT_EQ(recording.log.GetLogFile(), 0);
    recording.log.Csv = 0;
    ASSERT_TRUE(recording.waitFor("Downloaded"));
    EXPECT_EQ(recording.last("Downloaded").value, 1);
    EXPECT_EQ(recording.last("Downloaded").data, kTextLog);
    for (const Raised& event : recording.events)
        if (event.name == "PieceRead") {
            EXPECT_EQ(event.value, 1) << "a piece of a text download";
        }
}

TEST_F(HalLogWrapper, TheStatusDecidesWhatIsAllowed) {
    RecordingLog recording;
    THalLog& log = recording.log;
    EXPECT_EQ(log.status(), HALLOG_STATUS_CLOSED);
    EXPECT_EQ(log.GetLogFile(), -2);
    EXPECT_EQ(log.Delete(), -2);
    EXPECT_EQ(log.DeleteAll(), -2);
    EXPECT_EQ(log.Close(), -2);
    EXPECT_TRUE(recording.events.empty()) << "refusals raise nothing";

    log.IP = "127.0.0.12345678";  // 16 characters
    EXPECT_EQ(log.Open(), -1);
    ASSERT_EQ(recording.names(), std::vector<std::string>{"SdkError"});
    EXPECT_EQ(recording.events[0].value, HALLOG_ERROR_OPEN);
    EXPECT_EQ(recording.events[0].sdkCode, 13);
    TSdkError error;
    log.GetLastError(error, 1);
    EXPECT_EQ(error.SdkCode, 13);
    EXPECT_EQ(error.SdkDesc, "IP not valid");

    recording.events.clear();
    log.IP = "127.0.0.1";
    EXPECT_EQ(log.Open(), 0);
    EXPECT_EQ(log.status(), HALLOG_STATUS_OPENED);
    EXPECT_EQ(log.Open(), -2);
    EXPECT_EQ(log.Close(), 0);
    EXPECT_EQ(log.status(), HALLOG_STATUS_CLOSED);
    EXPECT_EQ(recording.names(), (std::vector<std::string>{"Opened", "Closed"}));
}

// A request the engine turns down (its module has stopped behind the object's back) is no
// request: nothing is started, and the object takes the next request instead of waiting for ever.
TEST_F(HalLogWrapper, ARequestTheEngineRefusesLeavesTheObjectOpened) {
    struct Row {
        const char* name;
        int csv;
        std::int32_t (THalLog::*request)();
    };
    const Row rows[] = {{"text download", 1, &THalLog::GetLogFile},
                        {"binary download", 0, &THalLog::GetLogFile},
                        {"delete", 0, &THalLog::Delete},
                        {"delete all", 0, &THalLog::DeleteAll}};
    RecordingLog recording;
    THalLog& log = recording.log;
    log.IP = "127.0.0.1";
    ASSERT_EQ(log.Open(), 0);
    ASSERT_EQ(qvpld_close(log.id()), 0);
    recording.events.clear();
    for (const Row& row : rows) {
        log.Csv = row.csv;
        EXPECT_EQ((log.*row.request)(), -1) << row.name;
        EXPECT_EQ(log.status(), HALLOG_STATUS_OPENED) << row.name;
    }
    EXPECT_TRUE(recording.events.empty()) << "nothing was started";
}

TEST_F(HalLogWrapper, ABinaryDownloadRaisesItsEventsOnTheWindowsThread) {
    DevsimProcess sim;
    sim.command("log 1 add count=3 time=1300089909");
    RecordingLog recording;
    openOn(recording, sim);
    recording.events.clear();
    recording.log.Csv = 0;
    ASSERT_EQ(recording.log.GetLogFile(), 0);
    // GET_BIN until the download ends, which a quick device may have brought about already; the
    // Connected event, sent while the download runs, carries GET_BIN in any case.
    const HalLogStatusT status = recording.log.status();
    EXPECT_TRUE(status == HALLOG_STATUS_GET_BIN || status == HALLOG_STATUS_OPENED) << int{status};
    ASSERT_TRUE(recording.waitFor("Downloaded"));
    EXPECT_EQ(recording.names(), (std::vector<std::string>{"Started", "Connected", "Downloaded"}));
    EXPECT_EQ(recording.events.front().value, HALLOG_STATUS_GET_BIN);
    EXPECT_EQ(recording.last("Connected").value, HALLOG_STATUS_GET_BIN);
    const Raised& downloaded = recording.last("Downloaded");
    EXPECT_EQ(downloaded.value, 0) << "binary";
    int pieces = 0;
    for (const Raised& event : recording.events) {
        EXPECT_EQ(event.thread, std::this_thread::get_id()) << event.name;
        if (event.name == "PieceRead") pieces += event.length;
    }
    EXPECT_EQ(pieces, downloaded.length);
    EXPECT_EQ(recording.log.status(), HALLOG_STATUS_OPENED);
}

TEST_F(HalLogWrapper, ADeleteWaitsForTheDownloadToEnd) {
    DevsimProcess sim;
    sim.command("log 1 add count=2 time=0");
    sim.command("fault 1 http-delay ms=100 path=/spilog.txt");
    RecordingLog recording;
    openOn(recording, sim);
    recording.log.Csv = 1;
    ASSERT_EQ(recording.log.GetLogFile(), 0);
    EXPECT_EQ(recording.log.Delete(), -2) << "a download runs";
    ASSERT_TRUE(recording.waitFor("Downloaded"));
    // The download's event may start the next request.
    ASSERT_EQ(recording.log.Delete(), 0);
    EXPECT_EQ(recording.last("Started").value, HALLOG_STATUS_DELETE);
    ASSERT_TRUE(recording.waitFor("Deleted"));
    EXPECT_EQ(recording.last("Deleted").value, HALLOG_STATUS_DELETE);
    ASSERT_EQ(recording.log.DeleteAll(), 0);
    ASSERT_TRUE(pumpUntil([&] { return recording.last("Deleted").value == HALLOG_STATUS_DELETE_ALL; }));
    EXPECT_EQ(sim.command("log 1"), "ok records=0 served=0");
}

TEST_F(HalLogWrapper, AnUnreachableDeviceEndsInAConnectionError) {
    RecordingLog recording;
    recording.log.IP = "127.0.0.1";
    const HeldPort nobody;
    recording.log.Port = nobody.port();
    ASSERT_EQ(recording.log.Open(), 0);
    recording.events.clear();
    ASSERT_EQ(recording.log.GetLogFile(), 0);
    ASSERT_TRUE(recording.waitFor("SdkError"));
    EXPECT_EQ(recording.names(), (std::vector<std::string>{"Started", "SdkError"}));
    EXPECT_EQ(recording.last("SdkError").value, HALLOG_ERROR_CONNECT);
    EXPECT_EQ(recording.last("SdkError").sdkCode, 28);
    EXPECT_EQ(recording.log.status(), HALLOG_STATUS_OPENED);
}

// A log file the operator marked read-only is never appended to, for root too: the append
// fails as one that cannot open the file (-4), and the file keeps its bytes and mode.
TEST_F(HalLogWrapper, AReadOnlyLogFileIsNeverAppendedTo) {
    RecordingPeer peer(logHead(static_cast<long long>(kTextLog.size())) + kTextLog);
    RecordingLog recording;
    openOn(recording, peer);
    download(recording, 1);
    for (const mode_t mode : platform::testing::kReadOnlyModes) {
        SCOPED_TRACE(mode);
        const platform::testing::ReadOnlyFile locked(folder + "/device.csv", "2011/03/13;07:00:00;0;1;1;101;1;\r\n",
                                                     mode);
        std::int32_t offset = -1;
        EXPECT_EQ(recording.log.WriteToFile(locked.path(), recording.download(), offset), -4);
        EXPECT_TRUE(locked.unchanged());
        ::chmod(locked.path().c_str(), 0644);
        std::filesystem::remove(locked.path());
    }
}

TEST_F(HalLogWrapper, DownloadsAreAppendedToALogFileWithoutRepeatingLines) {
    DevsimProcess sim;
    for (const int csv : {1, 0}) {
        SCOPED_TRACE(csv ? "text downloads" : "binary downloads");
        sim.command("log 1 clear");
        sim.command("log 1 add count=2 time=1300089909");
        RecordingLog recording;
        openOn(recording, sim);
        const std::string file = folder + "/log" + std::to_string(csv) + ".csv";

        download(recording, csv);
        std::int32_t offset = -1;
        ASSERT_EQ(recording.log.WriteToFile(file, recording.download(), offset), 0);
        EXPECT_EQ(offset, 0) << "a new file takes the whole text";
        const std::string first = slurp(file);
        EXPECT_EQ(linesOf(first).size(), 6u);

        ASSERT_EQ(recording.log.WriteToFile(file, recording.download(), offset), 0);
        EXPECT_EQ(offset, static_cast<int>(first.size())) << "the same download again adds nothing";
        EXPECT_EQ(slurp(file), first);

        // The device logs on; the next download holds the old records and the new ones.
        sim.command("log 1 add count=2 time=1300090909");
        download(recording, csv);
        ASSERT_EQ(recording.log.WriteToFile(file, recording.download(), offset), 0);
        EXPECT_EQ(offset, static_cast<int>(first.size()));
        const auto lines = linesOf(slurp(file));
        EXPECT_EQ(lines.size(), 12u);
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << "no line repeated";
        EXPECT_EQ(slurp(file).substr(0, first.size()), first);
    }
}

// An append that fails leaves the log file as it was: its old length and bytes, or no file when
// the append would have made it. The append runs in a program of its own (hallog_appender),
// under a file-size limit that it crosses (without ignoring SIGXFSZ itself, so WriteToFile must)
// and on a full tmpfs (where a private mount namespace can be had).
TEST_F(HalLogWrapper, AnAppendThatFailsLeavesTheFileAsItWas) {
    const std::string appender = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "hallog_appender").string();
    // More lines than a few pages hold, none of them in the file already.
    std::string text;
    for (int n = 0; n < 300; ++n) text += "2011/03/15;08:00:00;0;1;1;101;" + std::to_string(n) + ";\r\n";
    const std::string downloadFile = folder + "/download.txt";
    std::ofstream(downloadFile, std::ios::binary) << text;
    const struct {
        const char* name;
        bool existing;  // the log file exists before the append
        bool fullDisk;  // else a file-size limit 10 bytes past the file's length
    } cases[] = {
        {"a file-size limit", true, false},
        {"a file-size limit, no file yet", false, false},
        {"a full disk", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder + "/device.csv";
        std::filesystem::remove(file);
        if (c.existing) std::ofstream(file, std::ios::binary) << kTextLog;
        const std::string before = c.existing ? kTextLog : "";
        devsim::testing::ProgramResult run;
        if (!c.fullDisk) {
            run = devsim::testing::runProgram({appender, file, downloadFile, "1", std::to_string(before.size() + 10)});
        } else {
            const std::vector<std::string>& unshare = devsim::testing::privateMounts();
            if (unshare.empty()) {
                std::printf("skipped %s: no private mount namespace to make a tmpfs in\n", c.name);
                continue;
            }
            const std::string mountPoint = folder + "/tmpfs";
            std::filesystem::create_directories(mountPoint);
            // The file goes onto a small tmpfs, which is then filled; the file as the append left
            // it is copied out before the tmpfs goes.
            const std::string script =
                "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 9\n"
                "cp \"$2\" \"$1/device.csv\" || exit 9\n"
                "dd if=/dev/zero of=\"$1/fill\" bs=1k count=1024 2>/dev/null\n"
                "\"$3\" \"$1/device.csv\" \"$4\" 1 || exit 9\n"
                "cp \"$1/device.csv\" \"$2\" || exit 9\n";
            std::vector<std::string> command = unshare;
            command.insert(command.end(), {"sh", "-c", script, "sh", mountPoint, file, appender, downloadFile});
            run = devsim::testing::runProgram(command);
        }
        EXPECT_EQ(run.exitCode, 0) << "the appender must end by itself, not of SIGXFSZ";
        EXPECT_EQ(run.out, "-5\n") << "the write failed";
        EXPECT_EQ(std::filesystem::exists(file), c.existing);
        EXPECT_EQ(slurp(file), before) << "the file byte for byte as it was";
    }
}

TEST_F(HalLogWrapper, LogsAreConvertedAndLoaded) {
    const ScopedTimeZone zone("UTC0");
    RecordingLog recording;
    THalLog& log = recording.log;
    const char* text = nullptr;
    EXPECT_EQ(log.LoadFromCsvFile(text, folder + "/missing.csv"), -4);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "") << "the buffer as it was";

    const Bytes records = join({record(1, 60, 4, {{151, 1}, {152, 0}}), record(0, 61, 3, {{1, 1}})});
    const std::string binFile = folder + "/log.bin";
    std::ofstream(binFile, std::ios::binary).write(reinterpret_cast<const char*>(records.data()),
                                                   static_cast<std::streamsize>(records.size()));
    const std::string csv = "1970/01/01;00:01:00;1;4;2;151;1;152;0;\r\n1970/01/01;00:01:01;0;3;1;1;1;\r\n";
    EXPECT_EQ(log.LoadFromBinFile(text, binFile), static_cast<int>(csv.size()));
    EXPECT_EQ(std::string(text), csv);
    // No module open: the object's own filter applies.
    log.RecGroup = HALLOG_GROUP_INPUTS;
    const THalLogDownload download{0, reinterpret_cast<const char*>(records.data()), static_cast<std::int32_t>(records.size())};
    const std::string inputs = "1970/01/01;00:01:01;0;3;1;1;1;\r\n";
    EXPECT_EQ(log.ConvertBin2Csv(text, download), static_cast<int>(inputs.size()));
    EXPECT_EQ(std::string(text), inputs);

    const std::string csvFile = folder + "/log.csv";
    std::ofstream(csvFile, std::ios::binary) << csv;
    EXPECT_EQ(log.LoadFromCsvFile(text, csvFile), static_cast<int>(csv.size()));
    EXPECT_EQ(std::string(text, csv.size()), csv);

    const THalLogDownload cut{0, reinterpret_cast<const char*>(records.data()), 5};
    EXPECT_EQ(log.ConvertBin2Csv(text, cut), -1);
    EXPECT_EQ(recording.last("SdkError").value, HALLOG_ERROR_CONV_BIN2CSV);
}

TEST_F(HalLogWrapper, TheLineStepFindsEachLineEnd) {
    const std::string text = "ab\r\n\r\nc\nlast";
    std::int32_t cursor = 0;
    EXPECT_EQ(THalLogCustom::NextLine(cursor, text.data(), static_cast<int>(text.size())), 2);
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(THalLogCustom::NextLine(cursor, text.data(), static_cast<int>(text.size())), 0);
    EXPECT_EQ(cursor, 3);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(THalLogCustom::NextLine(cursor, text.data(), static_cast<int>(text.size())), 0);
    EXPECT_EQ(cursor, 6);
    EXPECT_EQ(THalLogCustom::NextLine(cursor, text.data(), static_cast<int>(text.size())), 1);
    EXPECT_EQ(THalLogCustom::NextLine(cursor, text.data(), static_cast<int>(text.size())), 0);
    EXPECT_EQ(THalLogCustom::NextLine(cursor, text.data(), static_cast<int>(text.size())), -6) << "no line end after it";
    EXPECT_EQ(cursor, 8);
}

TEST_F(HalLogWrapper, TheFirstObjectMakesTheWindowAndTheLastEndsTheFamily) {
    {
        auto first = std::make_unique<THalLog>(nullptr);
        const HWND window = THalLog::notificationWindow().window();
        EXPECT_NE(window, nullptr);
        auto second = std::make_unique<THalLog>(nullptr);
        EXPECT_EQ(THalLog::notificationWindow().window(), window) << "one window for all";
        EXPECT_EQ(THalLogCustom::instances(), 2);
        first.reset();
        EXPECT_EQ(THalLog::notificationWindow().window(), window) << "kept for the second";
        second.reset();
        EXPECT_EQ(THalLog::notificationWindow().window(), nullptr);
    }
    EXPECT_EQ(qvpld_init(), 0) << "the family was ended with the last object";
    EXPECT_EQ(qvpld_uninit(), 0);
}

TEST_F(HalLogWrapper, AnObjectDestroyedWhileItsDownloadRunsHearsNothingMore) {
    DevsimProcess sim;
    sim.command("log 1 add count=1 time=0");
    sim.command("fault 1 http-delay ms=100");
    auto recording = std::make_unique<RecordingLog>();
    openOn(*recording, sim);
    ASSERT_EQ(recording->log.GetLogFile(), 0);
    recording.reset();
    // What the worker might still have posted is dropped; a new object is not taken for the old.
    RecordingLog next;
    pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(next.events.empty());
}

// A script leaves a request of device A with a Close: the request has ended on the worker, but
// its notices still wait for this thread's messages. Whatever follows (nothing, an Open that is
// refused and the request refused after it, the request without an Open, or device B opened and
// asked anything), nothing of A's request is raised after the Close, and a request made after it
// raises its own events, a delete's and a delete-all's as a download's.
TEST_F(HalLogWrapper, NothingOfARequestMadeBeforeACloseIsRaisedAfterIt) {
    const auto whole = [](const std::string& log) { return logHead(static_cast<long long>(log.size())) + log; };
    const Bytes recordsOfB = join({record(0, 1300090029, 1, {{101, 236}})});
    const std::string textOfB = "2011/03/14;08:07:09;0;1;1;101;236;\r\n";
    const struct Request {
        const char* name;
        std::int32_t (THalLog::*make)();
        std::int32_t csv;
        std::string logOfA, logOfB;  // what A and B answer
        const char* end;             // the event that ends it
        int value;                   // that event's Csv flag or status
    } requests[] = {
        {"a text log", &THalLog::GetLogFile, 1, kTextLog, textOfB, "Downloaded", 1},
        {"a binary log", &THalLog::GetLogFile, 0, binaryLog(),
         std::string(recordsOfB.begin(), recordsOfB.end()), "Downloaded", 0},
        {"a delete", &THalLog::Delete, 0, "", "", "Deleted", HALLOG_STATUS_DELETE},
        {"a delete of everything", &THalLog::DeleteAll, 0, "", "", "Deleted", HALLOG_STATUS_DELETE_ALL},
    };
    enum class Then { Nothing, RefusedOpen, NoOpen, AskB };
    struct Follow {
        std::string name;
        Then then;
        const Request* ofB;  // what B is asked
    };
    std::vector<Follow> follows = {{"nothing", Then::Nothing, nullptr},
                                   {"an Open refused, then the request", Then::RefusedOpen, nullptr},
                                   {"the request without an Open", Then::NoOpen, nullptr}};
    for (const Request& ofB : requests)
        follows.push_back({std::string("device B asked ") + ofB.name, Then::AskB, &ofB});
    RecordingPeer deviceA;
    RecordingPeer deviceB;
    for (const Request& ofA : requests) {
        for (const Follow& follow : follows) {
            SCOPED_TRACE(std::string(ofA.name) + " of A, then " + follow.name);
            RecordingLog recording;
            THalLog& log = recording.log;
            deviceA.setAnswer(whole(ofA.logOfA));
            openOn(recording, deviceA);
            log.Csv = ofA.csv;
            ASSERT_EQ((log.*ofA.make)(), 0);
            ASSERT_TRUE(
                waitUntil([&] { return log.status() == HALLOG_STATUS_OPENED; }, std::chrono::seconds(30)))
                << "A's request ended; its notices wait";
            recording.events.clear();
            ASSERT_EQ(log.Close(), 0) << "its worker has ended, and every notice of it is posted";

            std::vector<std::string> expected = {"Closed"};
            switch (follow.then) {
                case Then::Nothing:
                    break;
                case Then::RefusedOpen:
                    log.IP = "127.0.0.12345678";  // 16 characters
                    EXPECT_EQ(log.Open(), -1);
                    EXPECT_EQ((log.*ofA.make)(), -2);
                    expected.push_back("SdkError");
                    break;
                case Then::NoOpen:
                    EXPECT_EQ((log.*ofA.make)(), -2);
                    break;
                case Then::AskB: {
                    const Request& ofB = *follow.ofB;
                    deviceB.setAnswer(whole(ofB.logOfB));
                    openOn(recording, deviceB);
                    log.Csv = ofB.csv;
                    ASSERT_EQ((log.*ofB.make)(), 0);
                    ASSERT_TRUE(recording.waitFor(ofB.end)) << "B's own event";
                    expected.insert(expected.end(), {"Opened", "Started", "Connected", ofB.end});
                    EXPECT_EQ(recording.last(ofB.end).value, ofB.value);
                    EXPECT_EQ(recording.last(ofB.end).data, ofB.logOfB);
                    break;
                }
            }
            platform::MessageLoop::doEvents();
            EXPECT_EQ(recording.names(), expected);
        }
    }
}

// ---- the automation object ------------------------------------------------------------------

namespace dispid = hallog_dispid;

struct Event {
    DISPID id;
    std::vector<Variant> args;
    std::thread::id thread;
};

class HalLogObject : public HalLogWrapper {
protected:
    HalLogObject() : object(platform::makeObject<THalLogImpl>()) {
        sink = platform::makeObject<platform::EventSink>(iidIHalLogEvents);
        for (DISPID id : {dispid::OnStatus, dispid::OnRead, dispid::OnDownload, dispid::OnDelete, dispid::OnError}) {
            sink->on(id, [this, id](std::span<Variant> args) {
                events.push_back({id, {args.begin(), args.end()}, std::this_thread::get_id()});
                if (onEvent) onEvent(events.back());
            });
        }
        connection = platform::EventConnection(platform::unknownOf(object).get(), iidIHalLogEvents,
                                               platform::unknownOf(sink).get());
    }
    ~HalLogObject() override {
        connection.disconnect();
        object = nullptr;
    }

    platform::IDispatch& dispatch() { return *platform::unknownOf(object).query<platform::IDispatch>(); }
    Variant call(DISPID id, std::vector<Variant> args) {
        platform::invoke(dispatch(), id, DISPATCH_METHOD, args);
        return args.empty() ? Variant() : args.back();
    }
    std::int32_t retVal(DISPID id) { return call(id, {std::int32_t{0}}).toLong(); }
    bool waitFor(DISPID id) {
        return pumpUntil([&] {
            for (const Event& event : events)
                if (event.id == id) return true;
            return false;
        }, std::chrono::seconds(30));
    }
    // WriteToFile: its result, and the overlap offset in `seek`.
    std::int32_t writeToFile(const std::string& name, std::int32_t* seek = nullptr) {
        std::vector<Variant> args{name, std::int32_t{-1}, std::int32_t{-9}};
        platform::invoke(dispatch(), dispid::WriteToFile, DISPATCH_METHOD, args);
        if (seek != nullptr) *seek = args[1].toLong();
        return args[2].toLong();
    }
    std::int32_t load(DISPID member, const std::string& name) { return call(member, {name, std::int32_t{-9}}).toLong(); }
    // Opens the object on a device at 127.0.0.1.
    void openOn(int port) {
        platform::letProperty(dispatch(), dispid::IP, std::string("127.0.0.1"));
        platform::letProperty(dispatch(), dispid::Port, std::int32_t{port});
        ASSERT_EQ(retVal(dispid::Open), 0);
    }
    // One download with the Csv setting given; its OnDownload is waited for.
    void download(std::int32_t csv) {
        platform::letProperty(dispatch(), dispid::Csv, csv);
        events.clear();
        ASSERT_EQ(retVal(dispid::GetLogFile), 0);
        ASSERT_TRUE(waitFor(dispid::OnDownload));
    }
    std::int32_t lastSdkCode() {
        std::vector<Variant> args{std::int32_t{0}, std::int32_t{0}, std::string(), std::string(), std::int32_t{0}};
        platform::invoke(dispatch(), dispid::GetLastError, DISPATCH_METHOD, args);
        return args[0].toLong();
    }

    std::string readLn(std::int32_t* length = nullptr) {
        std::vector<Variant> args{Variant(), std::int32_t{-1}};
        platform::invoke(dispatch(), dispid::ReadLn, DISPATCH_METHOD, args);
        if (length != nullptr) *length = args[1].toLong();
        const platform::ByteArray bytes = args[0].toByteArray();
        return std::string(bytes.bytes.begin(), bytes.bytes.end());
    }

    platform::Ref<THalLogImpl> object;
    platform::Ref<platform::EventSink> sink;
    platform::EventConnection connection;
    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;
};

TEST_F(HalLogObject, TheLinesOfATextDownloadAreReadBack) {
    DevsimProcess sim;
    sim.command("log 1 add count=1 time=1300089909");
    platform::letProperty(dispatch(), dispid::IP, sim.device(1).address);
    platform::letProperty(dispatch(), dispid::Port, std::int32_t{sim.device(1).httpPort});
    platform::letProperty(dispatch(), dispid::Csv, std::int32_t{1});
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::IP).toString(), sim.device(1).address);
    ASSERT_EQ(retVal(dispid::Open), 0);
    ASSERT_EQ(retVal(dispid::GetLogFile), 0);
    ASSERT_TRUE(waitFor(dispid::OnDownload));
    const Event& download = events.back();
    EXPECT_EQ(download.args[0].toLong(), 1);
    const std::string text = deviceText(sim);
    EXPECT_EQ(download.args[1].toLong(), static_cast<int>(text.size()));
    EXPECT_EQ(events.front().id, dispid::OnStatus);
    EXPECT_EQ(events.front().args[0].toLong(), HALLOG_STATUS_EVENT_OPEN);
    for (const Event& event : events) EXPECT_EQ(event.thread, std::this_thread::get_id());

    const auto lines = linesOf(text);
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        std::int32_t length = -1;
        EXPECT_EQ(readLn(&length), line);
        EXPECT_EQ(length, static_cast<int>(line.size()));
    }
    std::int32_t length = -1;
    EXPECT_EQ(readLn(&length), "");
    EXPECT_EQ(length, 0) << "the end";
    call(dispid::ResetLn, {});
    EXPECT_EQ(call(dispid::ReadLnStr, {Variant()}).toString(), lines[0]);
    EXPECT_EQ(call(dispid::ReadLnArray, {Variant()}).toByteArray().bytes.size(), lines[1].size());
    EXPECT_EQ(retVal(dispid::GetStatus), HALLOG_STATUS_OPENED);

    // A binary download gives no lines until it is converted; the text download's went with it.
    platform::letProperty(dispatch(), dispid::Csv, std::int32_t{0});
    events.clear();
    ASSERT_EQ(retVal(dispid::GetLogFile), 0);
    ASSERT_TRUE(waitFor(dispid::OnDownload));
    EXPECT_EQ(events.back().args[0].toLong(), 0);
    EXPECT_GT(events.back().args[1].toLong(), 24) << "three records of values";
    EXPECT_EQ(readLn(), "");
    EXPECT_EQ(retVal(dispid::ConvertBin2Csv), static_cast<int>(text.size()));
    EXPECT_EQ(readLn(), lines[0]) << "the lines walk the conversion";
}

// A device that answers at once, and a thread that comes to its messages only after the answers
// arrived (the status is OPENED again): each request's START and CONNECT still carry the status
// the request set, and its end tells what it was.
TEST_F(HalLogObject, EventsCarryTheStatusOfTheirRequestHoweverLateTheyRun) {
    RecordingPeer peer;
    openOn(peer.port());
    const auto whole = [](const std::string& log) { return logHead(static_cast<long long>(log.size())) + log; };
    const struct {
        const char* name;
        DISPID member;
        std::int32_t csv;
        std::string answer;
        HalLogStatusT status;
        DISPID end;
        std::int32_t first;  // the end event's first argument
    } requests[] = {
        {"a text log", dispid::GetLogFile, 1, whole(kTextLog), HALLOG_STATUS_GET_CSV, dispid::OnDownload, 1},
        {"a binary log", dispid::GetLogFile, 0, whole(binaryLog()), HALLOG_STATUS_GET_BIN, dispid::OnDownload, 0},
        {"a delete", dispid::Delete, 0, whole(""), HALLOG_STATUS_DELETE, dispid::OnDelete, 0},
        {"a delete of everything", dispid::DeleteAll, 0, whole(""), HALLOG_STATUS_DELETE_ALL, dispid::OnDelete, 1},
    };
    events.clear();
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        peer.setAnswer(request.answer);
        platform::letProperty(dispatch(), dispid::Csv, request.csv);
        ASSERT_EQ(retVal(request.member), 0);
        ASSERT_TRUE(waitUntil([&] { return retVal(dispid::GetStatus) == HALLOG_STATUS_OPENED; },
                              std::chrono::seconds(30)));
    }
    const auto ends = [&] {
        return std::count_if(events.begin(), events.end(),
                             [](const Event& e) { return e.id != dispid::OnStatus && e.id != dispid::OnRead; });
    };
    ASSERT_TRUE(pumpUntil([&] { return ends() == std::ssize(requests); }, std::chrono::seconds(30)));
    std::vector<int> started, connected, statuses;
    std::vector<Event> ended;
    for (const Event& event : events) {
        const bool start = event.id == dispid::OnStatus && event.args[0].toLong() == HALLOG_STATUS_EVENT_START;
        if (event.id == dispid::OnStatus) (start ? started : connected).push_back(event.args[1].toLong());
        else if (event.id != dispid::OnRead) ended.push_back(event);
    }
    for (const auto& request : requests) statuses.push_back(request.status);
    EXPECT_EQ(started, statuses);
    EXPECT_EQ(connected, statuses);
    ASSERT_EQ(ended.size(), std::size(requests));
    for (std::size_t n = 0; n < std::size(requests); ++n) {
        SCOPED_TRACE(requests[n].name);
        EXPECT_EQ(ended[n].id, requests[n].end);
        EXPECT_EQ(ended[n].args[0].toLong(), requests[n].first);
    }
}

// The normal way to collect logs: download, append to the log file, go on. A device whose
// answer is no whole log (each of peerAnswers, text and binary) ends the download in OnError
// with its code, and the file stays byte for byte as it was; an answer that is a whole log (the
// same log again) adds nothing. The device's next whole log, which holds new records, then adds
// exactly those: the file is what that log alone writes into a new file.
TEST_F(HalLogObject, OnlyAWholeAnswerReachesTheLogFile) {
    RecordingPeer peer;
    openOn(peer.port());
    const std::string moreText = "2011/03/14;08:07:09;0;1;1;101;236;\r\n2011/03/14;08:08:09;1;4;1;151;1;\r\n";
    const Bytes moreRecords = join({record(0, 1300090029, 1, {{101, 236}}), record(1, 1300090089, 4, {{151, 1}})});
    const auto wholeAnswer = [](const std::string& log) { return logHead(static_cast<long long>(log.size())) + log; };
    int row = 0;
    for (const std::int32_t csv : {1, 0}) {
        const std::string log = csv != 0 ? kTextLog : binaryLog();
        const std::string later = log + (csv != 0 ? moreText : std::string(moreRecords.begin(), moreRecords.end()));
        for (const PeerAnswer& answer : peerAnswers(log, csv != 0 ? LogKind::Text : LogKind::Binary)) {
            SCOPED_TRACE(std::string(csv != 0 ? "text log: " : "binary log: ") + answer.name);
            const std::string file = folder + "/device" + std::to_string(++row) + ".csv";
            peer.setAnswer(wholeAnswer(log));
            download(csv);
            ASSERT_EQ(writeToFile(file), 0);
            const std::string before = slurp(file);
            ASSERT_EQ(linesOf(before).size(), 2u);

            peer.setAnswer(answer.bytes, answer.close);
            events.clear();
            ASSERT_EQ(retVal(dispid::GetLogFile), 0);
            const DISPID end = answer.code != 0 ? dispid::OnError : dispid::OnDownload;
            const auto ended = [&] {
                for (const Event& event : events)
                    if (event.id == end) return true;
                return false;
            };
            if (answer.timed()) {
                EXPECT_FALSE(pumpUntil(ended, std::chrono::milliseconds(100))) << "no real time ends it";
                ASSERT_TRUE(advanceUntil(ended, pumpUntil));
            } else {
                ASSERT_TRUE(waitFor(end));
            }
            if (answer.code != 0) {
                EXPECT_EQ(events.back().args[0].toLong(), csv != 0 ? HALLOG_ERROR_GET_CSV : HALLOG_ERROR_GET_BIN);
                EXPECT_EQ(lastSdkCode(), answer.code);
                for (const Event& event : events) EXPECT_NE(event.id, dispid::OnDownload);
            } else {
                EXPECT_EQ(events.back().args[1].toLong(), static_cast<int>(answer.log.size()));
            }
            EXPECT_EQ(writeToFile(file), 0);
            EXPECT_EQ(slurp(file), before) << "the log file byte for byte as it was";

            peer.setAnswer(wholeAnswer(later));
            download(csv);
            ASSERT_EQ(writeToFile(file), 0);
            const std::string alone = folder + "/alone" + std::to_string(row) + ".csv";
            ASSERT_EQ(writeToFile(alone), 0);
            EXPECT_EQ(linesOf(slurp(alone)).size(), 4u);
            EXPECT_EQ(slurp(file), slurp(alone)) << "the new records appended, and nothing else";
        }
    }
}

// A text log is text: an answer of whole CR LF lines that holds a NUL byte, in any line, or binary
// records that end in an LF, fails with 11 for the wrapper and for the automation object alike,
// and neither hands it on, so the log file stays byte for byte as it was. The device's next whole
// log, which holds new lines, then adds exactly those.
TEST_F(HalLogObject, ATextLogWithANulIsNoTextLogForEitherClient) {
    RecordingPeer peer;
    const auto whole = [](const std::string& log) { return logHead(static_cast<long long>(log.size())) + log; };
    const std::string moreText = "2011/03/14;08:07:09;0;1;1;101;236;\r\n2011/03/14;08:08:09;1;4;1;151;1;\r\n";
    // The two clients: a download (its SDK error code, 0 when the log arrived) and an append of the
    // client's last download.
    RecordingLog wrapper;
    wrapper.log.IP = "127.0.0.1";
    wrapper.log.Port = peer.port();
    wrapper.log.Csv = 1;
    ASSERT_EQ(wrapper.log.Open(), 0);
    openOn(peer.port());
    platform::letProperty(dispatch(), dispid::Csv, std::int32_t{1});
    const struct {
        const char* name;
        std::function<int()> download;
        std::function<void(const std::string&)> write;
    } clients[] = {
        {"the wrapper",
         [&] {
             const std::size_t from = wrapper.events.size();
             EXPECT_EQ(wrapper.log.GetLogFile(), 0);
             const auto end = [&]() -> const Raised* {
                 for (std::size_t n = from; n < wrapper.events.size(); ++n)
                     if (wrapper.events[n].name == "Downloaded" || wrapper.events[n].name == "SdkError")
                         return &wrapper.events[n];
                 return nullptr;
             };
             EXPECT_TRUE(pumpUntil([&] { return end() != nullptr; }, std::chrono::seconds(30)));
             const Raised* ended = end();
             if (ended == nullptr) return -1;
             if (ended->name == "Downloaded") return 0;
             EXPECT_EQ(ended->value, HALLOG_ERROR_GET_CSV);
             return ended->sdkCode;
         },
         [&](const std::string& file) {
             std::int32_t offset = -1;
             EXPECT_EQ(wrapper.log.WriteToFile(file, wrapper.download(), offset), 0);
         }},
        {"the automation object",
         [&] {
             events.clear();
             EXPECT_EQ(retVal(dispid::GetLogFile), 0);
             const auto ended = [&] {
                 return std::any_of(events.begin(), events.end(),
                                    [](const Event& e) { return e.id == dispid::OnDownload || e.id == dispid::OnError; });
             };
             EXPECT_TRUE(pumpUntil(ended, std::chrono::seconds(30)));
             if (events.back().id == dispid::OnDownload) return 0;
             EXPECT_EQ(events.back().args[0].toLong(), HALLOG_ERROR_GET_CSV);
             return lastSdkCode();
         },
         [&](const std::string& file) { EXPECT_EQ(writeToFile(file), 0); }},
    };
    int row = 0;
    for (const auto& client : clients) {
        for (const NamedLog& answer : textLogsWithNul(kTextLog)) {
            SCOPED_TRACE(std::string(client.name) + ": " + answer.name);
            const std::string file = folder + "/device" + std::to_string(++row) + ".csv";
            peer.setAnswer(whole(kTextLog));
            ASSERT_EQ(client.download(), 0);
            client.write(file);
            ASSERT_EQ(slurp(file), kTextLog);

            peer.setAnswer(whole(answer.bytes));
            EXPECT_EQ(client.download(), 11);
            client.write(file);
            EXPECT_EQ(slurp(file), kTextLog) << "the log file byte for byte as it was";

            peer.setAnswer(whole(kTextLog + moreText));
            ASSERT_EQ(client.download(), 0);
            client.write(file);
            EXPECT_EQ(slurp(file), kTextLog + moreText) << "the new lines appended, and nothing else";
        }
    }
}

// Records whose type and kind have three digits write more than four characters a byte: the
// file still gets every line whole.
TEST_F(HalLogObject, RecordsWithThreeDigitNumbersReachTheFileWhole) {
    const ScopedTimeZone zone("UTC0");
    Bytes records;
    for (int n = 0; n < 1000; ++n) records = join({records, record(255, 1300089909 + n, 255, {})});
    RecordingPeer peer(logHead(static_cast<long long>(records.size())) + std::string(records.begin(), records.end()));
    openOn(peer.port());
    download(0);
    const std::string file = folder + "/extreme.csv";
    ASSERT_EQ(writeToFile(file), 0);
    const auto lines = linesOf(slurp(file));
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.front(), "2011/03/14;08:05:09;255;255;0;");
    EXPECT_EQ(lines.back(), "2011/03/14;08:21:48;255;255;0;");
    EXPECT_EQ(retVal(dispid::ConvertBin2Csv), static_cast<int>(slurp(file).size()));
}

// File names are the platform's own, UTF-8, and used as given: names in three scripts each make
// their own file, and files with such names are read back.
TEST_F(HalLogObject, FileNamesAreUsedAsGiven) {
    RecordingPeer peer(logHead(static_cast<long long>(kTextLog.size())) + kTextLog);
    openOn(peer.port());
    download(1);
    const std::vector<std::string> names = {"\xD0\x9B\xD0\xBE\xD0\xB3-caf\xC3\xA9.csv",  // Лог-café.csv
                                            "\xD0\x96\xD0\xBE\xD0\xB3-caf\xC3\xA9.csv",  // Жог-café.csv
                                            "\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1.csv",  // ημέρα.csv
                                            "\xE6\x97\xA5\xE5\xBF\x97.csv"};                  // 日志.csv
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(writeToFile(folder + "/" + name), 0);
        EXPECT_EQ(slurp(folder + "/" + name), kTextLog);
        EXPECT_EQ(load(dispid::LoadFromCsvFile, folder + "/" + name), static_cast<int>(kTextLog.size()));
        EXPECT_EQ(readLn(), linesOf(kTextLog)[0]);
    }
    std::set<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) made.insert(entry.path().filename().string());
    EXPECT_EQ(made, std::set<std::string>(names.begin(), names.end())) << "one file for each name, and no other";

    const std::string latin = folder + "/\xC3\xA9t\xC3\xA9.bin";  // été.bin
    const std::string records = binaryLog();
    std::ofstream(latin, std::ios::binary) << records;
    EXPECT_GT(load(dispid::LoadFromBinFile, latin), 0);
}

// A named pipe blocks whoever opens it until a writer comes; a folder is no file: both are
// refused at once, like a file that cannot be opened.
TEST_F(HalLogObject, WhatIsNoRegularFileIsRefusedAtOnce) {
    RecordingPeer peer(logHead(static_cast<long long>(kTextLog.size())) + kTextLog);
    openOn(peer.port());
    download(1);
    const std::string pipe = folder + "/log.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& name : {pipe, folder}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeToFile(name), -4);
        EXPECT_EQ(load(dispid::LoadFromCsvFile, name), -4);
        EXPECT_EQ(load(dispid::LoadFromBinFile, name), -4);
    }
}

TEST_F(HalLogObject, ReadRecArrayDecodesALine) {
    const ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    const Bytes records = join({record(1, 1300089909, 4, {{151, 1}, {152, 0}}), record(0, 1300089910, 3, {}),
                                record(0, 1300089911, 1, {{7, -12}})});
    const std::string file = folder + "/log.bin";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(records.data()),
                                                static_cast<std::streamsize>(records.size()));
    EXPECT_GT(call(dispid::LoadFromBinFile, {file, std::int32_t{0}}).toLong(), 0);

    std::vector<Variant> args{Variant::date(0), std::int32_t{-1}, std::int32_t{-1}, Variant()};
    platform::invoke(dispatch(), dispid::ReadRecArray, DISPATCH_METHOD, args);
    EXPECT_EQ(args[1].toLong(), HALLOG_REC_TYPE_ALARM);
    EXPECT_EQ(args[2].toLong(), HALLOG_REC_GROUP_OUTPUT);
    EXPECT_DOUBLE_EQ(args[0].toDate(), platform::DateSerial(2011, 3, 14) + platform::TimeSerial(4, 5, 9))
        << "the record's local time";
    EXPECT_EQ(args[3].vt(), VT_ARRAY | VT_I4) << "an array of 32-bit integers";
    const platform::LongArray* numbers = args[3].longArray();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->values, (std::vector<std::int32_t>{151, 1, 152, 0}));

    // A record without values: nothing decoded, the caller's values stay; the line is used up.
    std::vector<Variant> empty{Variant::date(1.5), std::int32_t{7}, std::int32_t{8}, Variant()};
    platform::invoke(dispatch(), dispid::ReadRecArray, DISPATCH_METHOD, empty);
    EXPECT_TRUE(empty[3].isEmpty());
    EXPECT_DOUBLE_EQ(empty[0].toDate(), 1.5);
    EXPECT_EQ(empty[1].toLong(), 7);
    EXPECT_EQ(empty[2].toLong(), 8);
    platform::invoke(dispatch(), dispid::ReadRecArray, DISPATCH_METHOD, args);
    EXPECT_EQ(args[2].toLong(), HALLOG_REC_GROUP_SENSOR);
    EXPECT_EQ(args[3].longArray()->values[1], -12);

    // A date or time that holds a NUL is no date, whatever stands before the NUL: the current
    // time stands for it.
    const std::string nulLines = std::string("2011/03/14\0x;08:05:09;0;1;1;101;235;\r\n", 38) +
                                 std::string("2011/03/14;08:05:09\0;0;1;1;101;235;\r\n", 37);
    std::ofstream(folder + "/nul.csv", std::ios::binary) << nulLines;
    ASSERT_EQ(call(dispid::LoadFromCsvFile, {folder + "/nul.csv", std::int32_t{0}}).toLong(), 75);
    for (int line = 0; line < 2; ++line) {
        std::vector<Variant> nul{Variant::date(0), std::int32_t{-1}, std::int32_t{-1}, Variant()};
        platform::invoke(dispatch(), dispid::ReadRecArray, DISPATCH_METHOD, nul);
        EXPECT_GT(nul[0].toDate(), platform::DateSerial(2020, 1, 1)) << "line " << line;
        EXPECT_EQ(nul[3].longArray()->values, (std::vector<std::int32_t>{101, 235})) << "line " << line;
    }

    // A file that cannot be read leaves no lines until the next load.
    EXPECT_EQ(call(dispid::LoadFromCsvFile, {folder + "/missing.csv", std::int32_t{0}}).toLong(), -4);
    EXPECT_EQ(readLn(), "");
    call(dispid::ResetLn, {});
    EXPECT_EQ(readLn(), "");
}

TEST_F(HalLogObject, GetLastErrorTellsWhyOpenFailed) {
    platform::letProperty(dispatch(), dispid::IP, std::string("127.0.0.12345678"));
    EXPECT_EQ(retVal(dispid::Open), -1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, dispid::OnError);
    EXPECT_EQ(events[0].args[0].toLong(), HALLOG_ERROR_OPEN);
    std::vector<Variant> args{std::int32_t{0}, std::int32_t{0}, std::string(), std::string(), std::int32_t{1}};
    platform::invoke(dispatch(), dispid::GetLastError, DISPATCH_METHOD, args);
    EXPECT_EQ(args[0].toLong(), 13);
    EXPECT_EQ(args[2].toString(), "IP not valid");
}

TEST_F(HalLogObject, TheObjectMayBeReleasedInsideItsOwnEvent) {
    DevsimProcess sim;
    sim.command("log 1 add count=1 time=0");
    platform::letProperty(dispatch(), dispid::IP, sim.device(1).address);
    platform::letProperty(dispatch(), dispid::Port, std::int32_t{sim.device(1).httpPort});
    ASSERT_EQ(retVal(dispid::Open), 0);
    ASSERT_EQ(retVal(dispid::GetLogFile), 0);
    bool released = false;
    onEvent = [&](const Event& event) {
        if (event.id != dispid::OnDownload) return;
        connection.disconnect();
        object = nullptr;  // the last reference
        released = true;
    };
    ASSERT_TRUE(pumpUntil([&] { return released; }, std::chrono::seconds(30)));
    EXPECT_EQ(THalLog::notificationWindow().window(), nullptr) << "the last object's window went with it";
    EXPECT_EQ(THalLogCustom::instances(), 0);
}

// What a script has from device A (a download, its conversion, a file of its own loaded, or a
// download whose notice still waits when the script closes), then a download request: refused
// while a delete runs, or after a Close with an Open refused or none; or made of device B, which
// fails it. A refused request changes nothing: the download handled before it is written whole and
// its lines (or those of its conversion) read on. A request that was made leaves nothing of the
// download before it, the lines of its conversion included; the lines of the script's own file
// stay. A download whose notice waited at the Close never reaches the script: no OnDownload,
// nothing written, no line.
TEST_F(HalLogObject, ARefusedRequestChangesNothingAndAMadeOneLeavesNothingOfBefore) {
    const ScopedTimeZone zone("UTC0");  // the records' CSV is kTextLog
    const auto whole = [](const std::string& log) { return logHead(static_cast<long long>(log.size())) + log; };
    const std::string ownLine = "2011/03/13;07:00:00;0;1;1;101;1;";
    const std::string ownFile = folder + "/own.csv";
    std::ofstream(ownFile, std::ios::binary) << ownLine << "\r\n";
    const std::string firstOfA = linesOf(kTextLog)[0];
    RecordingPeer deviceA;
    RecordingPeer deviceB;
    const struct {
        const char* name;
        std::string log;  // what A answers
        std::function<void()> make;
        bool handled;     // the download's notice was handled before what follows
        std::string line;  // the first line read after a refused request
        bool ownLines;    // the lines are of the script's own file
    } states[] = {
        {"a text download", kTextLog, [&] { download(1); }, true, firstOfA, false},
        {"a binary download", binaryLog(), [&] { download(0); }, true, "", false},
        {"a binary download converted", binaryLog(),
         [&] {
             download(0);
             EXPECT_EQ(retVal(dispid::ConvertBin2Csv), std::ssize(kTextLog));
         },
         true, firstOfA, false},
        {"a file of its own loaded after a download", kTextLog,
         [&] {
             download(1);
             EXPECT_EQ(load(dispid::LoadFromCsvFile, ownFile), std::ssize(ownLine) + 2);
         },
         true, ownLine, true},
        {"a download whose notice waits", kTextLog,
         [&] {
             platform::letProperty(dispatch(), dispid::Csv, std::int32_t{1});
             ASSERT_EQ(retVal(dispid::GetLogFile), 0);
             ASSERT_TRUE(waitUntil([&] { return retVal(dispid::GetStatus) == HALLOG_STATUS_OPENED; },
                                   std::chrono::seconds(30)));
         },
         false, "", false},
    };
    const struct {
        const char* name;
        std::function<void()> ask;
        bool made;
        bool closes;  // it begins with a Close
    } requests[] = {
        {"refused while a delete runs",
         [&] {
             deviceA.setAnswer("", false);  // the delete stalls
             ASSERT_EQ(retVal(dispid::Delete), 0);
             EXPECT_EQ(retVal(dispid::GetLogFile), -2);
         },
         false, false},
        {"refused after a Close and a refused Open",
         [&] {
             ASSERT_EQ(retVal(dispid::Close), 0);
             platform::letProperty(dispatch(), dispid::IP, std::string("127.0.0.12345678"));
             EXPECT_EQ(retVal(dispid::Open), -1);
             EXPECT_EQ(retVal(dispid::GetLogFile), -2);
         },
         false, true},
        {"refused after a Close without an Open",
         [&] {
             ASSERT_EQ(retVal(dispid::Close), 0);
             EXPECT_EQ(retVal(dispid::GetLogFile), -2);
         },
         false, true},
        {"made of device B, which fails it",
         [&] {
             ASSERT_EQ(retVal(dispid::Close), 0);
             deviceB.setAnswer("HTTP/1.0 503 Service Unavailable\r\n\r\n");
             openOn(deviceB.port());
             ASSERT_EQ(retVal(dispid::GetLogFile), 0);
             ASSERT_TRUE(waitFor(dispid::OnError));
         },
         true, true},
    };
    int row = 0;
    for (const auto& state : states) {
        for (const auto& request : requests) {
            if (!state.handled && !request.closes) continue;  // its notice would still be handled in time
            SCOPED_TRACE(std::string(state.name) + ", then a download request " + request.name);
            const std::string file = folder + "/written" + std::to_string(++row) + ".csv";
            deviceA.setAnswer(whole(state.log));
            openOn(deviceA.port());
            state.make();
            events.clear();
            request.ask();
            platform::MessageLoop::doEvents();
            for (const Event& event : events) EXPECT_NE(event.id, dispid::OnDownload);

            const bool kept = state.handled && !request.made;
            EXPECT_EQ(writeToFile(file), 0);
            EXPECT_EQ(slurp(file), kept ? kTextLog : "") << "the last download";
            EXPECT_EQ(std::filesystem::exists(file), kept);
            EXPECT_EQ(readLn(), kept ? state.line : state.ownLines ? ownLine : "") << "the first line";
            if (retVal(dispid::GetStatus) != HALLOG_STATUS_CLOSED) {
                EXPECT_EQ(retVal(dispid::Close), 0);
            }
        }
    }
}

// A script collects the logs of two devices with one object: a whole text or binary log from A,
// written to A's file; then Close, the port of B, Open, and B's download fails (an error status,
// a text log with a NUL, a log cut short, nothing listening). Nothing of A's log may reach B's
// file: the failed request leaves no download, so WriteToFile writes nothing and ConvertBin2Csv
// converts nothing, and no line is left to read. A download closed before it is written is
// written whole.
TEST_F(HalLogObject, AFailedDownloadLeavesNothingOfTheOneBefore) {
    const ScopedTimeZone zone("UTC0");  // the records' CSV is kTextLog
    const auto whole = [](const std::string& log) {
        return logHead(static_cast<long long>(log.size())) + log;
    };
    RecordingPeer deviceA;
    RecordingPeer deviceB;
    const std::string earlierOfB = "2011/03/13;23:59:09;0;1;1;101;199;\r\n";
    const HeldPort nobodyListens;
    const int nobody = nobodyListens.port();
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> answer;  // of B, around the log asked for
        bool textOnly;
        HalLogErrorT error;  // of a text request
        int sdkCode;
    } failures[] = {
        {"an error status",
         [](const std::string&) { return std::string("HTTP/1.0 503 Service Unavailable\r\n\r\n"); }, false,
         HALLOG_ERROR_GET_CSV, 68},
        {"a text log with a NUL",
         [&](const std::string& log) { return whole(textLogsWithNul(log)[0].bytes); }, true,
         HALLOG_ERROR_GET_CSV, 11},
        {"a log cut short",
         [](const std::string& log) {
             return logHead(static_cast<long long>(log.size())) + log.substr(0, log.size() * 2 / 5);
         },
         false, HALLOG_ERROR_GET_CSV, 11},
        {"nothing listening", nullptr, false, HALLOG_ERROR_CONNECT, 28},
    };
    const auto requestEnded = [&] {
        const auto ends = [](const Event& e) {
            return e.id == dispid::OnDownload || e.id == dispid::OnError;
        };
        return pumpUntil([&] { return std::any_of(events.begin(), events.end(), ends); },
                         std::chrono::seconds(30));
    };
    int row = 0;
    for (const std::int32_t csv : {1, 0}) {
        const std::string logOfA = csv != 0 ? kTextLog : binaryLog();
        deviceA.setAnswer(whole(logOfA));
        for (const auto& failure : failures) {
            if (failure.textOnly && csv == 0) continue;
            SCOPED_TRACE(std::string(csv != 0 ? "text log: " : "binary log: ") + failure.name);
            const std::string fileA = folder + "/A" + std::to_string(++row) + ".csv";
            const std::string fileB = folder + "/B" + std::to_string(row) + ".csv";
            const std::string newFileB = folder + "/B" + std::to_string(row) + "-new.csv";
            std::ofstream(fileB, std::ios::binary) << earlierOfB;

            openOn(deviceA.port());
            download(csv);
            ASSERT_EQ(writeToFile(fileA), 0);
            ASSERT_EQ(slurp(fileA), kTextLog);
            ASSERT_EQ(retVal(dispid::Close), 0);

            if (failure.answer) deviceB.setAnswer(failure.answer(logOfA));
            openOn(failure.answer ? deviceB.port() : nobody);
            events.clear();
            ASSERT_EQ(retVal(dispid::GetLogFile), 0);
            ASSERT_TRUE(requestEnded());
            ASSERT_EQ(events.back().id, dispid::OnError);
            const bool binary = failure.error == HALLOG_ERROR_GET_CSV && csv == 0;
            EXPECT_EQ(events.back().args[0].toLong(), binary ? HALLOG_ERROR_GET_BIN : failure.error);
            EXPECT_EQ(lastSdkCode(), failure.sdkCode);

            EXPECT_EQ(readLn(), "") << "no line of A's log";
            std::int32_t seek = -1;
            EXPECT_EQ(writeToFile(fileB, &seek), 0);
            EXPECT_EQ(seek, 0);
            EXPECT_EQ(slurp(fileB), earlierOfB) << "B's file byte for byte as it was";
            EXPECT_EQ(writeToFile(newFileB), 0);
            EXPECT_FALSE(std::filesystem::exists(newFileB)) << "nothing to write, so no file made";
            EXPECT_EQ(retVal(dispid::ConvertBin2Csv), 0) << "nothing to convert";
            EXPECT_EQ(readLn(), "");
            ASSERT_EQ(retVal(dispid::Close), 0);
            EXPECT_EQ(writeToFile(fileB), 0);
            EXPECT_EQ(slurp(fileB), earlierOfB) << "nor after the close";
        }

        // A's download, closed before it is written, is still there: written whole, and its lines
        // read (a binary one's once converted).
        SCOPED_TRACE(std::string(csv != 0 ? "a text" : "a binary") + " log closed before it is written");
        openOn(deviceA.port());
        download(csv);
        ASSERT_EQ(retVal(dispid::Close), 0);
        const std::string fileA = folder + "/A-closed" + std::to_string(csv) + ".csv";
        EXPECT_EQ(writeToFile(fileA), 0);
        EXPECT_EQ(slurp(fileA), kTextLog);
        if (csv == 0) {
            EXPECT_EQ(retVal(dispid::ConvertBin2Csv), static_cast<int>(kTextLog.size()));
        }
        EXPECT_EQ(readLn(), linesOf(kTextLog)[0]);
    }
}

// A script stops waiting for device A: A's download has ended on the worker, but its notice still
// waits for this thread's messages when the script closes, opens device B and asks it (or asks A
// again without closing). When the thread comes to its messages, A's download is no answer of the
// new request: the last download is B's, or none when B failed, B's file gets nothing of A's, and
// no event of A's is raised as B's. A device asked again without a Close still raises the event
// of its earlier download, which is no longer the last download.
TEST_F(HalLogObject, ADownloadWhoseNoticeCameLateIsNoAnswerOfTheNextRequest) {
    const ScopedTimeZone zone("UTC0");  // the records' CSV is kTextLog and textOfB
    const auto whole = [](const std::string& log) {
        return logHead(static_cast<long long>(log.size())) + log;
    };
    const std::string textOfB = "2011/03/14;08:07:09;0;1;1;101;236;\r\n2011/03/14;08:08:09;1;4;1;151;1;\r\n";
    const Bytes recordsOfB =
        join({record(0, 1300090029, 1, {{101, 236}}), record(1, 1300090089, 4, {{151, 1}})});
    const std::string earlierOfB = "2011/03/13;23:59:09;0;1;1;101;199;\r\n";
    RecordingPeer deviceA;
    RecordingPeer deviceB;
    const HeldPort nobodyListens;
    const int nobody = nobodyListens.port();
    enum class Answer { ErrorStatus, Nobody, Log };
    const struct {
        const char* name;
        bool closed;  // Close, then device B; else device A asked again
        Answer answer;
    } nexts[] = {
        {"B answers with an error status", true, Answer::ErrorStatus},
        {"nothing listens at B", true, Answer::Nobody},
        {"B answers with its log", true, Answer::Log},
        {"A asked again answers with an error status", false, Answer::ErrorStatus},
    };
    int row = 0;
    for (const std::int32_t csv : {1, 0}) {
        const std::string logOfA = csv != 0 ? kTextLog : binaryLog();
        const std::string logOfB = csv != 0 ? textOfB : std::string(recordsOfB.begin(), recordsOfB.end());
        for (const auto& next : nexts) {
            SCOPED_TRACE(std::string(csv != 0 ? "text log: " : "binary log: ") + next.name);
            const std::string fileB = folder + "/B" + std::to_string(++row) + ".csv";
            const std::string newFileB = folder + "/B" + std::to_string(row) + "-new.csv";
            std::ofstream(fileB, std::ios::binary) << earlierOfB;
            deviceA.setAnswer(whole(logOfA));
            openOn(deviceA.port());
            platform::letProperty(dispatch(), dispid::Csv, csv);
            ASSERT_EQ(retVal(dispid::GetLogFile), 0);
            ASSERT_TRUE(waitUntil([&] { return retVal(dispid::GetStatus) == HALLOG_STATUS_OPENED; },
                                  std::chrono::seconds(30)))
                << "A's download ended; its notice waits";

            events.clear();
            RecordingPeer& asked = next.closed ? deviceB : deviceA;
            if (next.answer == Answer::ErrorStatus) {
                asked.setAnswer("HTTP/1.0 503 Service Unavailable\r\n\r\n");
            }
            if (next.answer == Answer::Log) asked.setAnswer(whole(logOfB));
            if (next.closed) {
                ASSERT_EQ(retVal(dispid::Close), 0);
                openOn(next.answer == Answer::Nobody ? nobody : deviceB.port());
            }
            ASSERT_EQ(retVal(dispid::GetLogFile), 0);
            const bool answered = next.answer == Answer::Log;
            const auto endsTheRequest = [&](const Event& e) {
                return e.id == dispid::OnError ||
                       (answered && e.id == dispid::OnDownload && e.args[1].toLong() == std::ssize(logOfB));
            };
            ASSERT_TRUE(pumpUntil([&] { return std::any_of(events.begin(), events.end(), endsTheRequest); },
                                  std::chrono::seconds(30)));

            std::vector<std::int32_t> downloads;
            for (const Event& event : events)
                if (event.id == dispid::OnDownload) downloads.push_back(event.args[1].toLong());
            const std::vector<std::int32_t> expected =
                !next.closed ? std::vector<std::int32_t>{static_cast<std::int32_t>(logOfA.size())}
                : answered   ? std::vector<std::int32_t>{static_cast<std::int32_t>(logOfB.size())}
                             : std::vector<std::int32_t>{};
            EXPECT_EQ(downloads, expected) << "the lengths of the downloads whose events were raised";
            EXPECT_EQ(writeToFile(fileB), 0);
            EXPECT_EQ(slurp(fileB), earlierOfB + (answered ? textOfB : ""))
                << "nothing of A's log in B's file";
            EXPECT_EQ(writeToFile(newFileB), 0);
            EXPECT_EQ(slurp(newFileB), answered ? textOfB : "") << "the last download is B's, or none";
            EXPECT_EQ(std::filesystem::exists(newFileB), answered);
            if (csv == 0) {
                EXPECT_EQ(retVal(dispid::ConvertBin2Csv), answered ? std::ssize(textOfB) : 0);
            }
            EXPECT_EQ(readLn(), answered ? linesOf(textOfB)[0] : "");
            ASSERT_EQ(retVal(dispid::Close), 0);
        }
    }
}
}  // namespace
}  // namespace ventrel::testing
