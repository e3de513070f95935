// The device name over HTTP against scripted peers on loopback: what the answers give, how
// failures are recorded, and that a peer which never answers, or trickles its answer, ends the
// exchange within its limits. The limits are shortened here (the program's are 2 s per wait and
// 5 s per exchange).
#include "lansetup/UdpsHttpName.h"

#include "lansetup/tests/ScriptedHttpPeer.h"
#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>

using namespace lorvik;
using lorvik::testing::ScriptedHttpPeer;

namespace {

// Ends with the blank line that closes the headers, so whatever a test appends is the body.
constexpr const char* kHead = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n";

// Gives each test a virtual clock, shortened limits and an error record that shares lock_.
// lastError_ is constructed with lock_ before SetUp initialises the mutex, so no error may be
// recorded or read until SetUp has run.
class HttpName : public ::testing::Test {
protected:
    void SetUp() override {
        qv_thread_mutex_init(&lock_);
        config_.httpWaitMs = 300;
        // More than two waits of 300 ms but less than three, so a test can reach either limit
        // separately.
        config_.httpExchangeMs = 800;
    }
    void TearDown() override { qv_thread_mutex_destroy(&lock_); }

    std::string lastText() const { return lastError_.snapshot().sdk_text; }

    // Reads the name from a peer that answers `answer` and closes.
    int readFrom(const std::string& answer, char* name) {
        // The answer is captured by reference, which holds because the peer is destroyed before
        // this function returns. The name buffer must have room for kNameFieldSize characters.
        ScriptedHttpPeer peer([&](int fd, ScriptedHttpPeer&) { ScriptedHttpPeer::sendAll(fd, answer); });
        UdpsHttpName http(config_, lastError_);
        return http.qvudps_read_xml_name("127.0.0.1", peer.port(), name);
    }

    platform::VirtualClock clock_;  // the limits pass only as the peers move the clock
    qv_thread_mutex_t lock_;
    UdpsLastError lastError_{lock_};
    UdpsConfig config_;
};

}  // namespace

TEST_F(HttpName, AnswersAndWhatTheyGive) {
    const std::string longName(150, 'N');
    struct Case {
        const char* label;
        std::string answer;
        int result;
        std::string name;       // the name afterwards (it starts as "old")
        const char* errorText;  // the last error afterwards ("" when none was recorded)
    };
    // A name counts only when the opening tag is followed by a closing one; otherwise the caller's
    // buffer keeps its old text. Entities are not decoded on reading, and 150 characters come back
    // as 99. An empty answer is told apart from an answer without the tags by its error text.
    const Case cases[] = {
        {"plain name", std::string(kHead) + "<Root><DeviceName>Boiler room</DeviceName></Root>", 0, "Boiler room", ""},
        {"empty name", std::string(kHead) + "<DeviceName></DeviceName>", 0, "", ""},
        {"taken as it stands", std::string(kHead) + "<DeviceName>A &amp; B</DeviceName>", 0, "A &amp; B", ""},
        {"cut to 99", std::string(kHead) + "<DeviceName>" + longName + "</DeviceName>", 0, std::string(99, 'N'), ""},
        {"closing tag first", std::string(kHead) + "</DeviceName>x<DeviceName>", -1, "old", "DeviceName not found"},
        {"no closing tag", std::string(kHead) + "<DeviceName>x", -1, "old", "DeviceName not found"},
        {"no tags", std::string(kHead) + "<Root/>", -1, "old", "DeviceName not found"},
        {"nothing at all", "", -1, "old", "XML file not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new record for each case, since an error left by an earlier case would break those
        // that expect none.
        UdpsLastError fresh{lock_};
        char name[kNameFieldSize] = "old";
        ScriptedHttpPeer peer([&](int fd, ScriptedHttpPeer&) { ScriptedHttpPeer::sendAll(fd, c.answer); });
        UdpsHttpName http(config_, fresh);
        EXPECT_EQ(http.qvudps_read_xml_name("127.0.0.1", peer.port(), name), c.result);
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_STREQ(fresh.snapshot().sdk_text, c.errorText);
        // One exchange is one request, and it ends with the blank line straight after the request
        // line.
        ASSERT_EQ(peer.requests().size(), 1u);
        EXPECT_EQ(peer.requests()[0], "GET /values.xml HTTP/1.0\r\n\r\n");
    }
}

TEST_F(HttpName, AnAnswerThatFillsTheBufferIsStillSearched) {
    // The padding alone is as long as UDPS_XML_FILE_SIZE, so the answer must overflow, while the
    // name sits near the front in the part that is kept. The read then returns 0 although an error
    // is recorded, so success has to be judged by the result and not by the last error.
    const std::string answer = std::string(kHead) + "<DeviceName>Kept</DeviceName>" + std::string(UDPS_XML_FILE_SIZE, 'x');
    char name[kNameFieldSize] = "old";
    EXPECT_EQ(readFrom(answer, name), 0);
    EXPECT_STREQ(name, "Kept");
    EXPECT_STREQ(lastError_.snapshot().sdk_text, "XML file size >= UDPS_XML_FILE_SIZE");
}

TEST_F(HttpName, APeerThatNeverAnswersEndsAfterOneWait) {
    // The peer has read the request and says nothing while the time of one wait passes, again
    // and again until the exchange is over.
    ScriptedHttpPeer peer([this](int, ScriptedHttpPeer& self) {
        // A single advance could come before the client has begun to wait and would then be lost,
        // so the peer repeats it until it is stopped.
        while (!self.stopping()) {
            platform::VirtualClock::advance(std::chrono::milliseconds(config_.httpWaitMs));
            self.waitWhileRunning(1);
        }
    });
    UdpsHttpName http(config_, lastError_);
    char name[kNameFieldSize] = "old";
    EXPECT_EQ(http.qvudps_read_xml_name("127.0.0.1", peer.port(), name), -1);
    EXPECT_STREQ(name, "old");
    // The wait ran out ("Socket timeout"), then nothing had arrived.
    EXPECT_STREQ(lastError_.snapshot().sdk_text, "XML file not found");
}

TEST_F(HttpName, ATricklingPeerIsCutOffByTheExchangeDeadline) {
    // One byte every 100 ms never lets a 300 ms wait run out; only the 800 ms exchange limit ends it.
    std::atomic<int> sent{0};
    // The counter is atomic because the peer's handler changes it while the test is reading the
    // name. It is declared before the peer so that it outlives the handler.
    ScriptedHttpPeer peer([&sent](int fd, ScriptedHttpPeer& self) {
        ScriptedHttpPeer::sendAll(fd, kHead);
        while (!self.stopping()) {
            ScriptedHttpPeer::sendAll(fd, "x");
            ++sent;
            platform::VirtualClock::advance(std::chrono::milliseconds(100));
            self.waitWhileRunning(1);
        }
    });
    UdpsHttpName http(config_, lastError_);
    char name[kNameFieldSize] = "old";
    EXPECT_EQ(http.qvudps_read_xml_name("127.0.0.1", peer.port(), name), -1);
    // Eight steps of 100 ms use up the 800 ms. The bound is far looser because the peer may send
    // more bytes before the client notices the deadline.
    EXPECT_LT(sent.load(), 100) << "the exchange must end by itself";
    // The headers and some filler did arrive, so the text is searched and the tags are missing;
    // "XML file not found" is for an answer with no bytes.
    EXPECT_STREQ(lastError_.snapshot().sdk_text, "DeviceName not found");
}

TEST_F(HttpName, NobodyListening) {
    std::uint16_t port;
    {
        // The peer lives only in this block: it supplies a port number that was just in use, and
        // nobody listens there by the time of the read.
        ScriptedHttpPeer peer([](int, ScriptedHttpPeer&) {});
        port = peer.port();
    }
    UdpsHttpName http(config_, lastError_);
    char name[kNameFieldSize] = "old";
    EXPECT_EQ(http.qvudps_read_xml_name("127.0.0.1", port, name), -1);
    const std::string text = lastError_.snapshot().sdk_text;
    // Either text will do, but the system's own error code must be recorded with it.
    EXPECT_TRUE(text == "Socket connect failure" || text == "Connect module failed") << text;
    EXPECT_NE(lastError_.snapshot().sys_code, 0);
}

TEST_F(HttpName, AnAddressTextThatIsNoAddressConnectsNowhere) {
    UdpsHttpName http(config_, lastError_);
    char name[kNameFieldSize] = "old";
    // 300 does not fit an address byte, so the text is refused without a peer having to exist.
    EXPECT_EQ(http.qvudps_read_xml_name("127.0.0.300", 80, name), -1);
    EXPECT_STREQ(lastError_.snapshot().sdk_text, "Connect module failed");
}

TEST_F(HttpName, WriteSendsTheNameInASetupDocument) {
    ScriptedHttpPeer peer([](int fd, ScriptedHttpPeer&) { ScriptedHttpPeer::sendAll(fd, "HTTP/1.0 200 OK\r\n\r\n"); });
    UdpsHttpName http(config_, lastError_);
    EXPECT_EQ(http.qvudps_write_xml_name("127.0.0.1", peer.port(), "Lab-7"), 0);
    ASSERT_EQ(peer.requests().size(), 1u);
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n<Network>\n<Name>Lab-7</Name>\n</Network>\n</Root>";
    // Ties the literal 93 in the expected header to the body above, so an edit to the document
    // shows up here first. There is no line break after the closing Root tag.
    EXPECT_EQ(body.size(), 93u);
    EXPECT_EQ(peer.requests()[0],
              "POST /setup.xml HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: 93\r\n\r\n" + body);
}

TEST_F(HttpName, WrittenNamesAreEscapedAndUtf8) {
    struct Case {
        const char* label;
        std::string name;
        std::string inBody;
    };
    // The last two rows must give the same bytes. A lone FC is not valid UTF-8, so it is taken as
    // the 8-bit character U+00FC and written as C3 BC, while text that is already UTF-8 must not
    // be converted a second time.
    const Case cases[] = {
        {"markup characters", "A<B>&C", "<Name>A&lt;B&gt;&amp;C</Name>"},
        {"UTF-8 stays", "K\xC3\xBChlraum", "<Name>K\xC3\xBChlraum</Name>"},
        {"8-bit text is converted", "K\xFChlraum", "<Name>K\xC3\xBChlraum</Name>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string request = buildWriteNameRequest(c.name);
        EXPECT_NE(request.find(c.inBody), std::string::npos) << request;
        // The body starts after the four characters of the blank line. The length must count the
        // bytes after escaping: the six characters of A<B>&C take up 16 in the body.
        const std::size_t body = request.find("\r\n\r\n") + 4;
        EXPECT_NE(request.find("Content-Length: " + std::to_string(request.size() - body) + "\r\n"), std::string::npos);
    }
}

TEST_F(HttpName, AStopEndsAWaitAtOnce) {
    ScriptedHttpPeer peer([](int, ScriptedHttpPeer& self) { self.waitWhileRunning(); });
    // With limits of 60 s and a clock that nobody advances, only the stop can end the wait.
    config_.httpWaitMs = 60000;
    config_.httpExchangeMs = 60000;
    UdpsJobControl control;
    // The stop is requested before the read begins, so one that is already pending must count as
    // well as one that arrives during a wait. The control is declared before the client, which
    // holds a pointer to it.
    control.requestStop();
    UdpsHttpName http(config_, lastError_, &control);
    char name[kNameFieldSize] = "old";
    EXPECT_EQ(http.qvudps_read_xml_name("127.0.0.1", peer.port(), name), -1);
    EXPECT_STREQ(name, "old");
}
