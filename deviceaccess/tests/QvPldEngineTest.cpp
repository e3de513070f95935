// The device-log engine (the qvpld_ family) against devsim's device logs and a recording peer on
// loopback: the family's counting, opening and closing modules, the requests as they appear on
// the wire, text and binary downloads, deletes, HTTP failures and faults, devices that answer
// with less (or more) than a whole answer, the log size cap and the bound on a download, and the
// overlap search of a log file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "deviceaccess/QvPld.h"
#include "deviceaccess/QvPldRecords.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "deviceaccess/tests/ClockSteps.h"
#include "deviceaccess/tests/PldTestSupport.h"
#include "deviceaccess/tests/RecordingPeer.h"
#include "deviceaccess/tests/SpilogTestSupport.h"
#include "deviceaccess/tests/TextDownload.h"
#include "deviceaccess/tests/TextLogRule.h"
#include "deviceaccess/tests/TrapTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/net/Winsock.h"
#include "platform/runtime/App.h"
#include "platform/runtime/tests/TempFolder.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace ventrel::testing {
namespace {

using devsim::testing::DevsimProcess;

// The family started for each test and ended after it, whatever the test left open; the clock
// is virtual, so silence and time-outs come only when a test moves it (advanceUntil), and waits
// look at it every 10 ms.
class PldEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ventrel::testing::setNetworkStepMs(10);
        ASSERT_EQ(qvpld_init(), 0);
    }
    void TearDown() override {
        qvpld_count_ref2zero();
        EXPECT_EQ(qvpld_uninit(), 0);
        ventrel::testing::setNetworkStepMs(0);
    }

    // Recorders live as long as the fixture: the family's end in TearDown joins the workers that
    // call them before they go.
    PldRecorder& newRecorder() { return recorders_.emplace_back(); }

    int open(PldRecorder& recorder, const std::string& ip, int port, const char* user = nullptr,
             const char* password = nullptr, int recType = 0, int recGroup = 0) {
        qvpld_settings settings = recorder.settings(ip.c_str(), port);
        settings.user = user;
        settings.password = password;
        settings.rec_type = recType;
        settings.rec_group = recGroup;
        return qvpld_open(&settings);
    }

    // Waits for the end of the recorder's `ends`-th request; `timed`: the clock must move for it.
    static bool waitForEnd(PldRecorder& recorder, std::size_t ends, bool timed) {
        if (!timed) return recorder.waitForEnd(ends);
        const auto ended = [&] { return recorder.waitForEnd(ends, std::chrono::seconds(0)); };
        EXPECT_FALSE(waitUntil(ended, std::chrono::milliseconds(100))) << "no real time ends it";
        return advanceUntil(ended);
    }

    platform::VirtualClock clock;

private:
    std::deque<PldRecorder> recorders_;
};

TEST(PldEngineFamily, InitIsCountedAndTheLastUninitEndsTheFamily) {
    EXPECT_EQ(qvpld_uninit(), 0) << "not initialised: nothing to do";
    ASSERT_EQ(qvpld_init(), 0);
    EXPECT_EQ(qvpld_init(), -1);
    EXPECT_EQ(pldErrorCode(0), 80);
    EXPECT_EQ(qvpld_uninit(), -1);
    EXPECT_EQ(pldErrorCode(0), 80);
    EXPECT_EQ(qvpld_uninit(), 0);
    EXPECT_EQ(qvpld_uninit(), 0);

    ASSERT_EQ(qvpld_init(), 0);
    EXPECT_EQ(qvpld_init(), -1);
    EXPECT_EQ(qvpld_init(), -1);
    qvpld_count_ref2zero();
    EXPECT_EQ(qvpld_uninit(), 0) << "one uninit ends it after the count was forced to 0";
    qvpld_settings settings;
    qvpld_clr_settings_struct(&settings);
    settings.ip = "127.0.0.1";
    EXPECT_EQ(qvpld_open(&settings), -1) << "no module while the family is not initialised";
}

TEST(PldEngineFamily, TheSettingsStartFromTheirResetValues) {
    qvpld_settings settings;
    std::memset(&settings, 0x5A, sizeof settings);
    EXPECT_EQ(qvpld_clr_settings_struct(&settings), 0);
    EXPECT_EQ(settings.ip, nullptr);
    EXPECT_EQ(settings.port, 80);
    EXPECT_EQ(settings.rec_type, 0);
    EXPECT_EQ(settings.rec_group, 0);
    EXPECT_EQ(settings.user, nullptr);
    EXPECT_EQ(settings.password, nullptr);
    EXPECT_EQ(settings.user_data, nullptr);
    EXPECT_EQ(settings.callbacks.cb_connect, nullptr);
    EXPECT_EQ(settings.callbacks.cb_delall_error, nullptr);
}

TEST_F(PldEngine, OpensCheckTheAddressAndTakeSlotsInTurn) {
    PldRecorder& recorder = newRecorder();
    EXPECT_EQ(open(recorder, "127.0.0.1234567", 80), 1) << "15 characters";
    EXPECT_EQ(open(recorder, "127.0.0.12345678", 80), -1) << "16 characters";
    EXPECT_EQ(pldErrorCode(0), 13);
    qvpld_settings noAddress = recorder.settings(nullptr, 80);
    EXPECT_EQ(qvpld_open(&noAddress), -1);
    EXPECT_EQ(pldErrorCode(0), 13);
    EXPECT_EQ(open(recorder, "127.0.0.1", 80), 2);
    EXPECT_EQ(open(recorder, "127.0.0.1", 80), 3);
    EXPECT_EQ(qvpld_close(1), 0);
    EXPECT_EQ(open(recorder, "127.0.0.1", 80), 4) << "the cursor moves on to the following slot";
    // Up to the last slot; then the closed slot 1 is found from the bottom.
    for (int expected = 5; expected <= 99; ++expected) ASSERT_EQ(open(recorder, "127.0.0.1", 80), expected);
    EXPECT_EQ(open(recorder, "127.0.0.1", 80), 1);
    EXPECT_EQ(open(recorder, "127.0.0.1", 80), -1) << "all 99 slots serve modules";
    EXPECT_EQ(pldErrorCode(0), 18);
    EXPECT_EQ(qvpld_close(50), 0);
    EXPECT_EQ(open(recorder, "127.0.0.1", 80), 50);
    EXPECT_EQ(qvpld_close(50), 0);
    EXPECT_EQ(qvpld_close(50), -1) << "closed already";
    EXPECT_EQ(qvpld_close(0), -1);
    EXPECT_EQ(qvpld_close(100), -1);
    EXPECT_EQ(qvpld_get_spilog_csv(50), -1) << "no module there";
    EXPECT_EQ(qvpld_get_spilog_csv(-1), -1);
}

TEST_F(PldEngine, CredentialsLongerThanTheirFieldsAreRefused) {
    PldRecorder& recorder = newRecorder();
    const std::string longest(127, 'u');
    const std::string tooLong(128, 'u');
    const int id = open(recorder, "127.0.0.1", 80, longest.c_str(), longest.c_str());
    EXPECT_GE(id, 1);
    EXPECT_EQ(open(recorder, "127.0.0.1", 80, tooLong.c_str(), nullptr), -1);
    EXPECT_EQ(pldErrorCode(0), 43);
    EXPECT_EQ(open(recorder, "127.0.0.1", 80, nullptr, tooLong.c_str()), -1);
    EXPECT_EQ(pldErrorCode(0), 42);
}

TEST_F(PldEngine, RequestsAsTheyAppearOnTheWire) {
    RecordingPeer peer;
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        int (*request)(int);
        std::string bytes;
    };
    const Case cases[] = {
        {"a text log without credentials", nullptr, nullptr, &qvpld_get_spilog_csv, "GET /spilog.txt HTTP/1.0\r\n\r\n"},
        {"a binary log with credentials", "admin", "s3cret", &qvpld_get_spilog_bin,
         "GET /spilog.bin HTTP/1.0\r\nAuthorization: Basic YWRtaW46czNjcmV0\r\n\r\n"},
        {"empty credentials still authorize, as a lone colon", "", "", &qvpld_get_spilog_del,
         "GET /spilog.del HTTP/1.0\r\nAuthorization: Basic Og==\r\n\r\n"},
        {"a password alone", nullptr, "pw", &qvpld_get_spilog_delall,
         "GET /spilog.delall HTTP/1.0\r\nAuthorization: Basic OnB3\r\n\r\n"},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        PldRecorder& recorder = newRecorder();
        const int id = open(recorder, "127.0.0.1", peer.port(), c.user, c.password);
        ASSERT_GE(id, 1) << c.name;
        ASSERT_EQ(c.request(id), 0) << c.name;
        ASSERT_TRUE(recorder.waitForEnd(1)) << c.name;
        ASSERT_TRUE(peer.waitFor(++seen)) << c.name;
        EXPECT_EQ(peer.requests().back(), c.bytes) << c.name;
        EXPECT_EQ(qvpld_close(id), 0);
    }
}

TEST_F(PldEngine, ADeleteIsAnsweredWhateverItsBody) {
    RecordingPeer peer("HTTP/1.0 200 OK\r\n\r\nanything at all");
    PldRecorder& recorder = newRecorder();
    const int id = open(recorder, "127.0.0.1", peer.port());
    ASSERT_EQ(qvpld_get_spilog_del(id), 0);
    ASSERT_TRUE(recorder.waitForEnd(1));
    EXPECT_EQ(recorder.kinds(), (std::vector<PldEvent::Kind>{PldEvent::Connect, PldEvent::Del}));
    ASSERT_EQ(qvpld_get_spilog_delall(id), 0);
    ASSERT_TRUE(recorder.waitForEnd(2));
    EXPECT_EQ(recorder.last().kind, PldEvent::DelAll);
}

// devsim's first device with `rounds` rounds of log records (three records each), the first at
// 2011-03-14 08:05:09 UTC.
class PldDevsim : public PldEngine {
protected:
    void addRounds(int rounds, std::int32_t from = 1300089909) {
        sim.command("log 1 add count=" + std::to_string(rounds) + " time=" + std::to_string(from));
    }
    std::string ip() const { return sim.device(1).address; }
    int port() const { return sim.device(1).httpPort; }

    DevsimProcess sim;
};

TEST_F(PldDevsim, TheTextLogArrivesFilteredAndTheBinaryLogWhole) {
    addRounds(4);
    PldRecorder& all = newRecorder();
    PldRecorder& inputs = newRecorder();
    const int id = open(all, ip(), port());
    const int inputsOnly = open(inputs, ip(), port(), nullptr, nullptr, 0, 3);
    ASSERT_GE(id, 1);
    ASSERT_EQ(qvpld_get_spilog_bin(id), 0);
    ASSERT_TRUE(all.waitForEnd(1));
    const PldEvent bin = all.last();
    ASSERT_EQ(bin.kind, PldEvent::Bin);
    EXPECT_TRUE(bin.endsWithNul);
    EXPECT_EQ(all.readData(), bin.data) << "the pieces make up the download";
    EXPECT_EQ(all.kinds().front(), PldEvent::Connect);

    // The text log is the CSV of the same records; the module's filter applies to it.
    std::vector<char> csv(4 * bin.data.size() + 1);
    int size = static_cast<int>(csv.size());
    ASSERT_EQ(qvpld_bin2csv(0, reinterpret_cast<const unsigned char*>(bin.data.data()), static_cast<int>(bin.data.size()),
                            csv.data(), &size),
              0);
    const std::string wholeCsv(csv.data(), static_cast<std::size_t>(size));
    EXPECT_EQ(std::count(wholeCsv.begin(), wholeCsv.end(), '\n'), 12);
    all.clear();
    ASSERT_EQ(qvpld_get_spilog_csv(id), 0);
    ASSERT_TRUE(all.waitForEnd(1));
    EXPECT_EQ(all.last().kind, PldEvent::Csv);
    EXPECT_EQ(all.last().data, wholeCsv);
    EXPECT_TRUE(all.last().endsWithNul);

    ASSERT_EQ(qvpld_get_spilog_csv(inputsOnly), 0);
    ASSERT_TRUE(inputs.waitForEnd(1));
    size = static_cast<int>(csv.size());
    ASSERT_EQ(qvpld_bin2csv(inputsOnly, reinterpret_cast<const unsigned char*>(bin.data.data()),
                            static_cast<int>(bin.data.size()), csv.data(), &size),
              0);
    const std::string inputsCsv = inputs.last().data;
    EXPECT_EQ(inputsCsv, std::string(csv.data(), static_cast<std::size_t>(size)));
    EXPECT_EQ(std::count(inputsCsv.begin(), inputsCsv.end(), '\n'), 4) << "the inputs' records";
}

TEST_F(PldDevsim, ALogLargerThanTheFirstBufferArrivesWholeOnePieceAfterAnother) {
    addRounds(2500);
    PldRecorder& recorder = newRecorder();
    const int id = open(recorder, ip(), port());
    ASSERT_EQ(qvpld_get_spilog_bin(id), 0);
    ASSERT_TRUE(recorder.waitForEnd(1));
    const PldEvent bin = recorder.last();
    ASSERT_EQ(bin.kind, PldEvent::Bin);
    EXPECT_GT(bin.data.size(), 102400u);
    EXPECT_EQ(recorder.readData(), bin.data) << "the pieces make up the download";
    // The records are whole: they convert without a fault.
    std::vector<char> csv(static_cast<std::size_t>(qvpld_csv_area(static_cast<int>(bin.data.size()))));
    int size = static_cast<int>(csv.size());
    EXPECT_EQ(qvpld_bin2csv(id, reinterpret_cast<const unsigned char*>(bin.data.data()), static_cast<int>(bin.data.size()),
                            csv.data(), &size),
              0);
}

TEST_F(PldDevsim, ADeleteRemovesWhatWasDownloadedAndDeleteAllTheRest) {
    addRounds(2);
    PldRecorder& recorder = newRecorder();
    const int id = open(recorder, ip(), port());
    ASSERT_EQ(qvpld_get_spilog_bin(id), 0);
    ASSERT_TRUE(recorder.waitForEnd(1));
    addRounds(1, 1400000000);  // comes after the download
    ASSERT_EQ(qvpld_get_spilog_del(id), 0);
    ASSERT_TRUE(recorder.waitForEnd(2));
    EXPECT_EQ(recorder.last().kind, PldEvent::Del);
    EXPECT_EQ(sim.command("log 1"), "ok records=3 served=0") << "the round that came after the download stays";
    ASSERT_EQ(qvpld_get_spilog_delall(id), 0);
    ASSERT_TRUE(recorder.waitForEnd(3));
    EXPECT_EQ(recorder.last().kind, PldEvent::DelAll);
    EXPECT_EQ(sim.command("log 1"), "ok records=0 served=0");
}

TEST_F(PldEngine, AWrongPasswordEndsInTheRequestsErrorCallback) {
    const platform::testing::TempFolder temporary("pld-password");
    const std::string folder = temporary.path().string();
    const std::string passwordFile = folder + "/password";
    std::ofstream(passwordFile) << "right\n";
    DevsimProcess sim({}, {"--user", "admin", "--password-file", passwordFile});
    sim.command("log 1 add count=1 time=0");
    PldRecorder& recorder = newRecorder();
    const int wrong = open(recorder, sim.device(1).address, sim.device(1).httpPort, "admin", "wrong");
    ASSERT_EQ(qvpld_get_spilog_bin(wrong), 0);
    ASSERT_TRUE(recorder.waitForEnd(1));
    EXPECT_EQ(recorder.last().kind, PldEvent::BinError);
    EXPECT_EQ(recorder.last().errorCode, 48);
    EXPECT_EQ(pldErrorCode(wrong), 48);
    EXPECT_EQ(recorder.count(PldEvent::Bin), 0u);
    EXPECT_EQ(recorder.readData(), "") << "an error status hands no piece on";

    PldRecorder& right = newRecorder();
    const int id = open(right, sim.device(1).address, sim.device(1).httpPort, "admin", "right");
    ASSERT_EQ(qvpld_get_spilog_csv(id), 0);
    ASSERT_TRUE(right.waitForEnd(1));
    EXPECT_EQ(right.last().kind, PldEvent::Csv);
}

TEST_F(PldDevsim, HttpFaultsEndAsTheirAnswersSay) {
    addRounds(3);
    struct Case {
        const char* name;
        std::string fault;
        PldEvent::Kind ends;
        int code;  // of an error callback
        bool timed = false;
    };
    const Case cases[] = {
        {"an error status", "http-status code=500", PldEvent::BinError, 65},
        {"not found", "http-status code=404", PldEvent::BinError, 51},
        {"a redirection", "http-status code=302", PldEvent::BinError, 71},
        {"no answer at all is a time-out, not an empty log", "http-silent", PldEvent::BinError, 33, true},
        {"a late answer", "http-delay ms=150", PldEvent::Bin, 0},
        {"an answer in pieces", "http-split bytes=7 ms=5", PldEvent::Bin, 0},
        {"a connection kept open after the answer", "http-keep-open", PldEvent::Bin, 0},
    };
    PldRecorder& plain = newRecorder();
    const int reference = open(plain, ip(), port());
    ASSERT_EQ(qvpld_get_spilog_bin(reference), 0);
    ASSERT_TRUE(plain.waitForEnd(1));
    const std::string log = plain.last().data;
    ASSERT_FALSE(log.empty());
    for (const Case& c : cases) {
        sim.command("fault 1 clear");
        sim.command("fault 1 " + c.fault + " path=/spilog.bin");
        PldRecorder& recorder = newRecorder();
        const int id = open(recorder, ip(), port());
        ASSERT_EQ(qvpld_get_spilog_bin(id), 0) << c.name;
        ASSERT_TRUE(waitForEnd(recorder, 1, c.timed)) << c.name;
        EXPECT_EQ(recorder.last().kind, c.ends) << c.name;
        if (c.ends == PldEvent::Bin) {
            EXPECT_EQ(recorder.last().data, log) << c.name;
        } else {
            EXPECT_EQ(recorder.last().errorCode, c.code) << c.name;
            EXPECT_EQ(recorder.count(PldEvent::Bin), 0u) << c.name;
        }
        EXPECT_EQ(qvpld_close(id), 0);
    }
}

TEST_F(PldEngine, AnUnreachableDeviceEndsInTheConnectionErrorCallbackOnly) {
    PldRecorder& recorder = newRecorder();
    const HeldPort nobody;
    const int id = open(recorder, "127.0.0.1", nobody.port());
    ASSERT_EQ(qvpld_get_spilog_csv(id), 0);
    ASSERT_TRUE(recorder.waitForEnd(1));
    EXPECT_EQ(recorder.kinds(), std::vector<PldEvent::Kind>{PldEvent::ConnectError});
    EXPECT_EQ(recorder.last().errorCode, 28);
    EXPECT_EQ(pldErrorCode(id), 28);
}

TEST_F(PldDevsim, ALogAboveTheCapIsRefusedAndNothingIsHandedOn) {
    const platform::testing::TempFolder temporary("pld-cap");
    const std::string folder = temporary.path().string();
    ::setenv("LANTRIX_APP_PATH", folder.c_str(), 1);
    std::ofstream(folder + "/Ventrel.ini") << "[DeviceLog]\r\nMaxLogBytes=4096\r\n";
    addRounds(200);
    PldRecorder& recorder = newRecorder();
    const int id = open(recorder, ip(), port());
    ASSERT_EQ(qvpld_get_spilog_bin(id), 0);
    ASSERT_TRUE(recorder.waitForEnd(1));
    EXPECT_EQ(recorder.last().kind, PldEvent::BinError);
    EXPECT_EQ(recorder.last().errorCode, 12);
    EXPECT_EQ(recorder.count(PldEvent::Bin), 0u);
    EXPECT_EQ(recorder.readData(), "") << "the announced length is refused before any piece is read";
    ::unsetenv("LANTRIX_APP_PATH");
}

// A log that keeps coming, never silent for 10 s, arrives whole however long it takes, past the
// XML engine's bound on a document (here 1 s); the setting DownloadSeconds may bound a whole
// download (19 "Timeout").
TEST_F(PldDevsim, ASlowLogArrivesWholeUnlessASettingBoundsTheDownload) {
    const platform::testing::TempFolder temporary("pld-bound");
    const std::string folder = temporary.path().string();
    ::setenv("LANTRIX_APP_PATH", folder.c_str(), 1);
    addRounds(4);
    sim.command("fault 1 http-split bytes=2 ms=5 path=/spilog.bin");  // about a second in real time
    for (const int seconds : {0, 5}) {
        SCOPED_TRACE("DownloadSeconds=" + std::to_string(seconds));
        std::ofstream(folder + "/Ventrel.ini")
            << "[XmlEngine]\r\nExchangeSeconds=1\r\n[DeviceLog]\r\nDownloadSeconds=" << seconds << "\r\n";
        PldRecorder& recorder = newRecorder();
        const int id = open(recorder, ip(), port());
        const std::uint64_t start = platform::monotonicMs();
        ASSERT_EQ(qvpld_get_spilog_bin(id), 0);
        // A quarter of a virtual second for every few real milliseconds: the log takes many
        // seconds of the clock, though never 10 without a byte.
        ASSERT_TRUE(advanceUntil([&] { return recorder.waitForEnd(1, std::chrono::seconds(0)); }, waitUntil,
                                 std::chrono::milliseconds(250)));
        if (seconds == 0) {
            EXPECT_EQ(recorder.last().kind, PldEvent::Bin);
            EXPECT_GT(platform::monotonicMs() - start, 1000u) << "longer than the XML engine's bound";
        } else {
            EXPECT_EQ(recorder.last().kind, PldEvent::BinError);
            EXPECT_EQ(recorder.last().errorCode, QV_ERR_TIMEOUT);
        }
        EXPECT_EQ(qvpld_close(id), 0);
    }
    ::unsetenv("LANTRIX_APP_PATH");
}

// Devices that answer with less than a whole answer, or more: only a status line, a whole head
// that frames its body plainly, status 200 and exactly the body its Content-Length announces
// (without one, all until the close) make a log, and only a log whose last line or record is
// whole; anything else ends in the request's error callback with its code, and no log is handed
// on.
TEST_F(PldEngine, OnlyAWholeAnswerIsALog) {
    RecordingPeer peer;
    const std::string text = "2011/03/14;08:05:09;0;1;2;101;235;102;-12;\r\n2011/03/14;08:06:09;1;3;1;1;1;\r\n";
    const Bytes records = join({record(0, 1300089909, 1, {{101, 235}, {102, -12}}), record(1, 1300089969, 3, {{1, 1}})});
    for (const bool csv : {true, false}) {
        const std::string log = csv ? text : std::string(records.begin(), records.end());
        for (const PeerAnswer& answer : peerAnswers(log, csv ? LogKind::Text : LogKind::Binary)) {
            SCOPED_TRACE(std::string(csv ? "text log: " : "binary log: ") + answer.name);
            peer.setAnswer(answer.bytes, answer.close);
            PldRecorder& recorder = newRecorder();
            const int id = open(recorder, "127.0.0.1", peer.port());
            ASSERT_EQ(csv ? qvpld_get_spilog_csv(id) : qvpld_get_spilog_bin(id), 0);
            ASSERT_TRUE(waitForEnd(recorder, 1, answer.timed()));
            const PldEvent last = recorder.last();
            if (answer.code == 0) {
                EXPECT_EQ(last.kind, csv ? PldEvent::Csv : PldEvent::Bin);
                EXPECT_EQ(last.data, answer.log);
                EXPECT_TRUE(last.endsWithNul);
            } else {
                EXPECT_EQ(last.kind, csv ? PldEvent::CsvError : PldEvent::BinError);
                EXPECT_EQ(last.errorCode, answer.code);
                EXPECT_EQ(recorder.count(csv ? PldEvent::Csv : PldEvent::Bin), 0u);
                qv_last_error error{};
                qvpld_error(id, &error);
                EXPECT_EQ(error.sys_code, answer.code == 33 ? WSAETIMEDOUT : 0) << "a system text only for a system's failure";
            }
            EXPECT_EQ(qvpld_close(id), 0);
        }
    }
    // A delete's answer is not examined: without a length, silence ends it as the close does.
    peer.setAnswer(logHead(-1) + "OK", false);
    PldRecorder& recorder = newRecorder();
    const int id = open(recorder, "127.0.0.1", peer.port());
    ASSERT_EQ(qvpld_get_spilog_del(id), 0);
    ASSERT_TRUE(waitForEnd(recorder, 1, true));
    EXPECT_EQ(recorder.last().kind, PldEvent::Del);
    EXPECT_EQ(qvpld_close(id), 0);
}

// The body is read straight into the module's buffer: a log without a length makes its room as
// it comes, past the first buffer, every piece handed to cb_read; a log longer than the cap
// (MaxLogBytes) without a length fails with 12 and nothing is handed on, however it grew (and
// however few of its lines the filter keeps). A text log's lines arrive filtered by the module's
// settings wherever they came in the buffer.
TEST_F(PldEngine, ALogWithoutALengthGrowsItsRoomUpToTheCap) {
    const platform::testing::TempFolder temporary("pld-room");
    const std::string folder = temporary.path().string();
    ::setenv("LANTRIX_APP_PATH", folder.c_str(), 1);
    std::ofstream(folder + "/Ventrel.ini") << "[DeviceLog]\r\nMaxLogBytes=400000\r\n";
    std::string text, inputs;
    for (int n = 0; text.size() < 350000; ++n) {
        const std::string sensors = "2011/03/14;08:" + std::to_string(n % 60) + ":09;0;1;2;101;" + std::to_string(n) + ";\r\n";
        const std::string input = "2011/03/14;08:" + std::to_string(n % 60) + ":10;1;3;1;1;" + std::to_string(n % 2) + ";\r\n";
        text += sensors + input;
        inputs += input;
    }
    const struct {
        const char* name;
        std::string log;
        int group;
        int code;
        std::string arrives;
    } cases[] = {
        {"a text log, every record kept", text, 0, 0, text},
        {"a text log, its inputs kept", text, 3, 0, inputs},
        {"a text log above the cap", text + text, 0, 12, {}},
        {"a text log above the cap, none of its lines kept", text + text, 4, 12, {}},
    };
    RecordingPeer peer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.setAnswer(logHead(-1) + c.log);
        PldRecorder& recorder = newRecorder();
        const int id = open(recorder, "127.0.0.1", peer.port(), nullptr, nullptr, 0, c.group);
        ASSERT_EQ(qvpld_get_spilog_csv(id), 0);
        ASSERT_TRUE(recorder.waitForEnd(1));
        if (c.code == 0) {
            EXPECT_EQ(recorder.last().kind, PldEvent::Csv);
            EXPECT_EQ(recorder.last().data, c.arrives);
            EXPECT_TRUE(recorder.last().endsWithNul);
            EXPECT_EQ(recorder.readData(), c.log) << "every piece handed to cb_read";
        } else {
            EXPECT_EQ(recorder.last().kind, PldEvent::CsvError);
            EXPECT_EQ(recorder.last().errorCode, c.code);
            EXPECT_EQ(recorder.count(PldEvent::Csv), 0u);
        }
        EXPECT_EQ(qvpld_close(id), 0);
    }
    ::unsetenv("LANTRIX_APP_PATH");
}

// DownloadSeconds bounds a download by a day at most: a larger setting is that bound, and only 0
// leaves a download unbounded. A device stalls in the middle of its log and the clock jumps past
// a day: with a bound the download fails with 19, without one at the silence (33).
TEST_F(PldEngine, ADownloadIsBoundByADayAtMost) {
    const platform::testing::TempFolder temporary("pld-day");
    const std::string folder = temporary.path().string();
    ::setenv("LANTRIX_APP_PATH", folder.c_str(), 1);
    const std::string line = "2011/03/14;08:05:09;0;1;0;\r\n";
    RecordingPeer peer;
    peer.setAnswer(logHead(static_cast<long long>(line.size()) * 2) + line, false);
    const struct {
        const char* setting;
        int code;
    } cases[] = {{"0", 33}, {"86400", 19}, {"100000", 19}, {"99999999999", 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("DownloadSeconds=") + c.setting);
        std::ofstream(folder + "/Ventrel.ini") << "[DeviceLog]\r\nDownloadSeconds=" << c.setting << "\r\n";
        PldRecorder& recorder = newRecorder();
        const int id = open(recorder, "127.0.0.1", peer.port());
        ASSERT_EQ(qvpld_get_spilog_csv(id), 0);
        ASSERT_TRUE(waitUntil([&] { return !recorder.readData().empty(); }));
        const auto day = std::chrono::seconds(86401);
        ASSERT_TRUE(advanceUntil([&] { return recorder.waitForEnd(1, std::chrono::seconds(0)); }, waitUntil, day, 3 * day));
        EXPECT_EQ(recorder.last().kind, PldEvent::CsvError);
        EXPECT_EQ(recorder.last().errorCode, c.code);
        EXPECT_EQ(qvpld_close(id), 0);
    }
    ::unsetenv("LANTRIX_APP_PATH");
}

TEST_F(PldDevsim, ACloseEndsARequestUnderWayAndNothingIsCalledBackAfterIt) {
    addRounds(1);
    sim.command("fault 1 http-silent");
    PldRecorder& recorder = newRecorder();
    const int id = open(recorder, ip(), port());
    ASSERT_EQ(qvpld_get_spilog_bin(id), 0);
    ASSERT_TRUE(waitUntil([&] { return recorder.count(PldEvent::Connect) == 1; }));
    EXPECT_EQ(qvpld_close(id), 0);
    const auto events = recorder.events();
    EXPECT_EQ(events.size(), 1u) << "only the connection";
}

TEST_F(PldDevsim, AModuleClosedFromItsOwnCallbackEndsWhenTheCallbackReturns) {
    addRounds(1);
    PldRecorder& recorder = newRecorder();
    int id = -1;
    std::atomic<int> closeResult{99};
    recorder.onEvent = [&](const PldEvent& event) {
        if (event.kind == PldEvent::Bin) closeResult = qvpld_close(event.id);
    };
    id = open(recorder, ip(), port());
    ASSERT_EQ(qvpld_get_spilog_bin(id), 0);
    ASSERT_TRUE(recorder.waitForEnd(1));
    ASSERT_TRUE(waitUntil([&] { return closeResult != 99; }));
    EXPECT_EQ(closeResult, 0) << "at once, not after waiting for the calling thread itself";
    EXPECT_EQ(qvpld_get_spilog_bin(id), -1) << "the module is gone for its callers";
    // The family's end joins the worker and frees the slot (TearDown checks it ends cleanly).
}

TEST_F(PldDevsim, ARequestWhileOneIsPendingReplacesIt) {
    addRounds(1);
    sim.command("fault 1 http-delay ms=100");  // well below the ten silent steps
    PldRecorder& recorder = newRecorder();
    const int id = open(recorder, ip(), port());
    ASSERT_EQ(qvpld_get_spilog_bin(id), 0);
    ASSERT_TRUE(waitUntil([&] { return recorder.count(PldEvent::Connect) == 1; }));
    // The worker is busy: the first request waits, the second replaces it.
    ASSERT_EQ(qvpld_get_spilog_del(id), 0);
    EXPECT_EQ(qvpld_get_spilog_delall(id), 0);
    EXPECT_EQ(pldErrorCode(id), 21);
    ASSERT_TRUE(recorder.waitForEnd(2));
    EXPECT_EQ(recorder.kinds(),
              (std::vector<PldEvent::Kind>{PldEvent::Connect, PldEvent::Bin, PldEvent::Connect, PldEvent::DelAll}));
}

// ---- text logs filtered as they arrive ---------------------------------------------------------

// A device's lines, CR LF after each: "yyyy/mm/dd;hh:mm:ss;type;kind;count;id;value;...;", normal
// and alarm records of every kind, up to eight values, until `bytes` are written.
std::string deviceLines(std::mt19937& random, std::size_t bytes) {
    std::uniform_int_distribution<int> type(0, 1), kind(0, 4), count(0, 8), value(-400, 1200), minute(0, 59);
    std::string text;
    while (text.size() < bytes) {
        char stamp[24];
        std::snprintf(stamp, sizeof stamp, "2011/03/14;08:%02d:%02d;", minute(random), minute(random));
        const int values = count(random);
        text += stamp + std::to_string(type(random)) + ";" + std::to_string(kind(random)) + ";" + std::to_string(values) + ";";
        for (int n = 0; n < values; ++n) text += std::to_string(101 + n) + ";" + std::to_string(value(random)) + ";";
        text += "\r\n";
    }
    return text;
}

// Lines of a plain log that the filter must read field by field: fewer than four fields (they
// keep the type and kind of the line before), runs of semicolons, blanks and signs before the
// numbers, numbers past a byte, the fields past a line's first 32 bytes, the type and kind past
// the 10,239 bytes the filter reads of a line, lines of one byte and of 23, a short line before
// one whose first bytes look like the start of a device's line where the short one would be.
std::string oddRecords() {
    const std::string longDate(40, '2');
    return "note;x\r\n"
           "2011/03/14;08:05:09;1;3;1;1;1;\r\n"
           "x\r\n"
           ";;2011/03/14;;08:05:09;;;0;;4;1;151;0;\r\n"
           "2011/03/14;08:05:09; 1;+3;1;1;1;\r\n"
           "2011/03/14;08:05:09;-0;259;1;1;1;\r\n"
           "2011/03/14;08:05:09;256;003;1;1;1;\r\n"
           "2011/03/14;08:05:09;1x;4y;\r\n"
           "2011/03/14;08:05:09;10;0;\r\n" +
           longDate + ";08:05:09;1;4;2;151;1;152;0;\r\n"
           "2011/03/14;08:05:09;0;2;" + std::string(100, '7') + ";\r\n" +
           std::string(10300, 'd') + ";08:05:09;0;4;1;151;0;\r\n"
           "2011/03/14;08:05:09;0;0;\r\n"
           "12345678901234567890123\r\n"
           "2011/03/14;08:05:09;;1;\r\n"
           "abcdefgh\r\n;20110314;1;4;\r\n"
           "2011/03/14;08:05:09;0;\r\n";
}

// Logs as devices send them and as they should not, each around a few stretches of the walk
// (8 KiB) long, so that a log that stops being plain does so after lines were already filtered
// in place; whether each is a whole text log follows from its bytes. A log filters in its own
// buffer unless its lines gain more than the room the buffer keeps for their CR or LF.
struct NamedText {
    const char* name;
    std::string body;
    bool outgrowsRoom = false;
};

std::vector<NamedText> edgeLogs() {
    std::mt19937 random(61);
    const auto lines = [&](std::size_t bytes) { return deviceLines(random, bytes); };
    const auto lfOnly = [](std::string text) {
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
        return text;
    };
    // The first line's CR or LF, or the last line's CR, left out.
    const auto firstEnd = [](std::string text, char left) { return text.erase(text.find("\r\n") + (left == '\n'), 1); };
    const auto lastLf = [](std::string text) { return text.erase(text.size() - 2, 1); };
    const std::string cut = "2011/03/14;08:05:09;0;3;1;1;1;";
    std::string nul = lines(20000);
    nul[nul.size() / 2] = '\0';
    std::string lfLines;  // lines of one byte, far more than the room for their CRs
    while (lfLines.size() < 10000) lfLines += "x\n";
    return {
        {"device lines ending in CR LF", lines(30000)},
        {"a last line without its line end", lines(20000) + cut},
        {"a last line cut between its CR and LF", lines(20000) + cut + "\r"},
        {"an empty line after 20 KB", lines(20000) + "\r\n" + lines(10000)},
        {"empty lines first", "\r\n\r\n" + lines(10000)},
        {"LF alone after 20 KB", lines(20000) + lfOnly(lines(10000))},
        {"LF alone everywhere", lfOnly(lines(10000))},
        {"LF alone after the first line", firstEnd(lines(20000), '\r')},
        {"a CR alone after the first line", firstEnd(lines(20000), '\n')},
        {"LF alone after the last line", lastLf(lines(20000))},
        {"5000 lines of one byte, each ending in an LF alone", lfLines, true},
        {"a CR alone after 12 KB", lines(12000) + cut + "\r" + lines(5000)},
        {"odd records among device lines", lines(9000) + oddRecords() + lines(9000) + oddRecords()},
        {"odd records, an LF alone after them",
         oddRecords() + "2011/03/14;08:05:09;1;4;1;151;1;\r\nx;\ny\r\n" + oddRecords()},
        {"a NUL inside a line", nul},
        {"nothing", ""},
        {"one line of one byte", "x\r\n"},
    };
}

bool wholeText(const std::string& body) {
    return body.find('\0') == std::string::npos && (body.empty() || body.back() == '\n');
}

// Whatever the pieces a log arrives in (lines cut after every byte, around the walk's 64-byte
// blocks and its 8 KiB stretches), however wide the walk compares, and whatever the buffer held
// from the download before: for every setting of the filter (types 0-3, groups 0-5) a whole log
// is handed on exactly as the reference filter writes it, and cb_read gets the log as it came;
// a log that is no whole text fails with 11.
TEST(PldDownload, ATextLogFilteredAsItArrivesIsWhatTheReferenceWrites) {
    struct Narrowed {
        ~Narrowed() { QvpldTextWalk::narrowTo(0); }
    } restore;
    QvpldDownload download;  // one buffer for every request, as a worker keeps it
    ASSERT_TRUE(download.start());
    const std::vector<NamedText> logs = edgeLogs();
    for (const NamedText& log : logs) {
        SCOPED_TRACE(log.name);
        const bool whole = wholeText(log.body);
        for (int setting = 0; setting < 24; ++setting) {
            const QvpldFilter filter{setting % 4, setting / 4};
            const std::string expected = textLogByRule(filter, log.body);
            for (const int width : {0, 32, 16, 8}) {
                QvpldTextWalk::narrowTo(width);
                const std::vector<std::size_t> pieces =
                    width == 0 ? std::vector<std::size_t>{1, 7, 24, 63, 64, 65, 8191, 8193, log.body.size() + 1}
                               : std::vector<std::size_t>{65, log.body.size() + 1};
                for (const std::size_t piece : pieces) {
                    SCOPED_TRACE("rec_type " + std::to_string(filter.rec_type) + ", rec_group " +
                                 std::to_string(filter.rec_group) + ", walk of " + std::to_string(QvpldTextWalk::width()) +
                                 " bytes, pieces of " + std::to_string(piece));
                    const TextDownload got = downloadText(download, filter, log.body, piece);
                    if (!whole) {
                        ASSERT_EQ(got.code, 11);
                        continue;
                    }
                    ASSERT_EQ(got.code, 0);
                    ASSERT_EQ(got.text, expected);
                    ASSERT_TRUE(got.endsWithNul);
                    ASSERT_EQ(got.pieces, log.body);
                    if (!log.outgrowsRoom) {
                        ASSERT_TRUE(got.inOwnBuffer) << "filtered in a second buffer";
                    }
                }
            }
        }
    }
}

// The same through a module and a device on loopback, for every setting: logs that need several
// reads, filtered in place to their end, or until they stop being plain.
TEST_F(PldEngine, TextLogsArriveAsTheReferenceFiltersThemForEverySetting) {
    std::mt19937 random(2011);
    const std::string plain = deviceLines(random, 400000);
    std::string lfAfter = deviceLines(random, 300000);
    for (const std::string lines = deviceLines(random, 50000); const char c : lines)
        if (c != '\r') lfAfter += c;
    std::string lfFirst = deviceLines(random, 400000);
    lfFirst.erase(lfFirst.find("\r\n"), 1);
    const NamedText logs[] = {
        {"device lines ending in CR LF", plain},
        {"LF alone after 300 KB", lfAfter},
        {"LF alone after the first line", lfFirst},
        {"odd records among device lines", deviceLines(random, 100000) + oddRecords() + deviceLines(random, 100000)},
    };
    RecordingPeer peer;
    for (const NamedText& log : logs) {
        peer.setAnswer(logHead(static_cast<long long>(log.body.size())) + log.body);
        for (int setting = 0; setting < 24; ++setting) {
            const QvpldFilter filter{setting % 4, setting / 4};
            SCOPED_TRACE(std::string(log.name) + ", rec_type " + std::to_string(filter.rec_type) + ", rec_group " +
                         std::to_string(filter.rec_group));
            PldRecorder& recorder = newRecorder();
            const int id = open(recorder, "127.0.0.1", peer.port(), nullptr, nullptr, filter.rec_type, filter.rec_group);
            ASSERT_EQ(qvpld_get_spilog_csv(id), 0);
            ASSERT_TRUE(recorder.waitForEnd(1));
            ASSERT_EQ(recorder.last().kind, PldEvent::Csv);
            EXPECT_EQ(recorder.last().data, textLogByRule(filter, log.body));
            EXPECT_TRUE(recorder.last().endsWithNul);
            EXPECT_EQ(recorder.readData(), log.body) << "every piece handed to cb_read as it came";
            EXPECT_EQ(qvpld_close(id), 0);
        }
    }
}

// ---- the overlap search ----------------------------------------------------------------------

class PldOverlap : public PldEngine {
protected:
    std::string file(const std::string& content) {
        const std::string path = folder + "/log.csv";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    int seek(const std::string& path, const char* lastLine, const std::string& text, int* result = nullptr) {
        int offset = -1;
        const int r = qvpld_duplicate_seek(path.empty() ? nullptr : path.c_str(), lastLine, text.data(),
                                           static_cast<int>(text.size()), &offset);
        if (result != nullptr) *result = r;
        return offset;
    }
    const platform::testing::TempFolder temporary{"pld-overlap"};
    const std::string folder = temporary.path().string();
};

TEST_F(PldOverlap, TheNewTextBeginsAfterTheLineTheFileEndsWith) {
    const std::string a(10, 'a'), b(12, 'b'), c(14, 'c'), d(5, 'd');
    const std::string text = a + "\r\n" + b + "\r\n" + c + "\r\n" + d + "\r\n";
    struct Case {
        const char* name;
        std::string content;
        int offset;
    };
    const Case cases[] = {
        {"the file ends with the third line", "old\r\n" + a + "\r\n" + c + "\r\n", 42},
        {"the file ends with the last line", c + "\r\n" + d + "\r\n", static_cast<int>(text.size())},
        {"no line is the same", "other\r\n", 0},
        {"a file of one line", b + "\r\n", 26},
        {"an empty file", "", 0},
        {"a last line without its line end", a + "\r\n" + b, 26},
        {"LF line ends", a + "\n" + b + "\n", 26},
    };
    for (const Case& cs : cases) {
        int result = -2;
        EXPECT_EQ(seek(file(cs.content), nullptr, text, &result), cs.offset) << cs.name;
        EXPECT_EQ(result, 0) << cs.name;
    }
    // A line the caller gives stands for the file's.
    EXPECT_EQ(seek("", b.c_str(), text), 26);
    EXPECT_EQ(seek(file(c + "\r\n"), a.c_str(), text), 12) << "the given line wins over the file";
    EXPECT_EQ(seek("", "", text), 0);
}

// Every line has its length: a NUL inside the file's last line is one of its bytes, so the line
// is found again in a new text whole, not only up to the NUL; and a line of the text that matches
// the file's line only up to a NUL is no match.
TEST_F(PldOverlap, ALineIsAllItsBytesANulAmongThem) {
    const std::string withNul("ab\0cd", 5);
    const std::string path = file("old\r\n" + withNul + "\r\n");
    EXPECT_EQ(seek(path, nullptr, "x\r\n" + withNul + "\r\nnew\r\n"), 10);
    EXPECT_EQ(seek(path, nullptr, "x\r\nab\r\nnew\r\n"), 0) << "ab is not the line";
    EXPECT_EQ(seek(file("old\r\nab\r\n"), nullptr, "x\r\n" + withNul + "\r\nab\r\nnew\r\n"), 14);
}

TEST_F(PldOverlap, MissingFilesAndMissingArgumentsAreTold) {
    int result = -2;
    EXPECT_EQ(seek(folder + "/missing.csv", nullptr, "x\r\n", &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pldErrorCode(0), 6);
    EXPECT_EQ(seek("", nullptr, "x\r\n", &result), 0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(pldErrorCode(0), 73);
}

TEST_F(PldOverlap, OnlyTheEndOfALongFileIsRead) {
    // A last line longer than the scan: what the scan reaches is compared, and a new text that
    // does not hold it is appended whole.
    const std::string longLine(20000, 'x');
    EXPECT_EQ(seek(file("first\r\n" + longLine + "\r\n"), nullptr, "first\r\n" + longLine + "\r\n"), 0);
    std::string many;
    for (int n = 0; n < 5000; ++n) many += "line " + std::to_string(n) + "\r\n";
    EXPECT_EQ(seek(file(many), nullptr, many + "line 5000\r\n"), static_cast<int>(many.size()));
}

}  // namespace
}  // namespace ventrel::testing
