// The request engine against a scripted web server on loopback (and python3's own web server):
// the request texts byte for byte, answers as they come apart over reads, failures and their
// codes, saving to a file, and the rule that results arrive from the completion step only, on a
// later turn of the loop.
#include "httpclient/BQsock.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <optional>

#include "httpclient/tests/LoopbackPeer.h"
#include "platform/controls/tests/PythonPeer.h"
#include "platform/base/Clock.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "platform/net/WinsockErrors.h"
#include "platform/net/testing/LoopbackPorts.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/tests/ReadOnlyFile.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Timers.h"

namespace nerith {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using platform::Variant;
using platform::testing::readFile;
using platform::testing::TempFolder;
using platform::testing::writeFile;
using testing::LoopbackPeer;

// The head announces no Content-Length, so a body appended to it lasts until the server closes.
// Tests that keep the connection open after it therefore end by time-out.
const std::string kOkHead = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n";

// The Referer and Host lines name the address without the port, although the server listens on a
// port passed to the engine separately. A change of any byte here, blanks and order of lines
// included, is a change of what devices receive.
std::string getRequest(const std::string& path) {
    return "GET " + path + " HTTP/1.0\r\nAccept: *.*, */*\r\nUser-Agent: Nerith\r\nReferer: 127.0.0.1\r\n" +
           "Host: 127.0.0.1\r\n\r\n";
}

// `bytes` must already be in the form that is sent, since Content-Length is its size. The CR LF
// after the body is not counted: for "a\r\nb" the length says 4, while 6 bytes follow the empty
// line. The blank in "Accept -Language" and "Accept -Encoding" is part of the expected text.
std::string postRequest(const std::string& path, const std::string& bytes) {
    return "POST " + path + " HTTP/1.0\r\nAccept: *.*, */*\r\nAccept -Language: pt\r\nContent-Type: Nerith\r\n" +
           "Accept -Encoding: deflate\r\nUser-Agent: Nerith\r\nHost: 127.0.0.1\r\nContent-Length: " +
           std::to_string(bytes.size()) + "\r\n\r\n" + bytes + "\r\n";
}

// One call of the owner's callback.
struct Delivered {
    DISPID member = 0;
    // Copies of the event's arguments, so that a test can read them after the callback has
    // returned. Their order depends on the event: ErrorR has its code first, the other two have
    // the text of the body there.
    std::vector<Variant> args;
    // The engine's state as the owner sees it during the callback; -1 if the fixture held no
    // engine at that moment.
    std::int32_t stateInside = -1;

    // Gives 0 for a result that is no error, which is why the tables below use code 0 for a row
    // that must succeed.
    std::int32_t errorCode() const { return member == dispid::ErrorR ? args.at(0).toLong() : 0; }
    // Reads the same slot as errorCode(), so it is the body's text just for a Downloaded or
    // PostResponse result. For an ErrorR it would be the error number as text.
    std::string data() const { return args.at(0).toString(); }
};

// Fixture that joins an engine, a scripted server and a sink that records every result. A test
// scripts the server, starts a request and calls finish() for its single result. Tests of
// time-outs, of several results or of none turn the loop themselves and look at `delivered`
// directly; they must clear it before a later finish(), which expects it empty.
class BQsockTest : public ::testing::Test {
protected:
    platform::testing::LoopbackOnly loopbackOnly;

    BQsockTest() {
        // One handler serves all three events, so a result under the wrong event is still recorded
        // and shows in `member`, where an unhandled event would look like no result at all.
        for (const DISPID member : {dispid::ErrorR, dispid::Downloaded, dispid::PostResponse}) {
            sink->on(member, [this, member](std::span<Variant> args) {
                // The result is recorded before the hook runs, because the hook may start another
                // request or release `sock`. The check of `sock` covers a result that comes after
                // such a release.
                delivered.push_back({member, {args.begin(), args.end()}, sock ? sock->State() : -1});
                if (onDelivered) onDelivered();
            });
        }
        sock->setCallback(platform::unknownOf(sink));
    }

    // The two flags are "to a string" and "to a file". The default id 7 is what the 404 test
    // expects back in the error's arguments.
    void get(const std::string& path, std::int32_t timeOut = 3000, std::int32_t id = 7) {
        sock->StartDownload(LoopbackPeer::url(path), server.port(), timeOut, true, false, id, std::nullopt);
    }
    // The file target is on in each call and the string copy is optional, so both ways of saving
    // can be tested together or the file alone.
    void getToFile(const std::string& file, bool toString = false) {
        sock->StartDownload(LoopbackPeer::url("/log.bin"), server.port(), 3000, toString, true, 9, file);
    }
    void post(const std::string& data, std::int32_t id = 8) {
        sock->SendPost(LoopbackPeer::url("/setup.xml"), server.port(), 3000, true, false, data, id, std::nullopt);
    }

    // Waits, on the sockets alone, until the transport has ended the request; checks that
    // nothing reached the owner from inside a transport event; then lets the loop's next turn
    // run the completion step, which delivers the one result without waiting for any timer.
    Delivered finish() {
        // No time passes here: the wait ends by what the sockets do. A request that can end just
        // by its time-out must not come this way unless something else moves the clock.
        platform::MessageLoop::pumpUntil([&] { return sock->requestEnded(); });
        EXPECT_TRUE(delivered.empty()) << "a result reached the owner inside a transport event";
        // The virtual clock is read before and after the turn that delivers. Equal values prove
        // that the result did not have to wait for a timer, however short.
        const std::uint64_t ended = platform::monotonicMs();
        platform::pumpUntilIdle();
        EXPECT_EQ(platform::monotonicMs(), ended);
        EXPECT_EQ(delivered.size(), 1u);
        // The expectation above does not stop the test, and back() of an empty vector is
        // undefined, so an empty result is returned instead.
        if (delivered.empty()) return {};
        Delivered last = delivered.back();
        // Clearing makes finish() repeatable: the next call in a loop again requires that nothing
        // has been delivered before the completion step.
        delivered.clear();
        return last;
    }

    // Waits, on the sockets alone, until the server holds the next complete request.
    void awaitRequest() {
        // The count is taken on entry, so this must be called after the request is started and
        // before anything else turns the loop. Had the request already been counted, this would
        // wait for one more that does not come.
        const std::size_t next = server.requests() + 1;
        platform::MessageLoop::pumpUntil([&] { return server.requests() >= next; });
    }

    // Runs one GET that the server answers with `response` and returns what was delivered.
    Delivered getAnswer(const std::string& response) {
        // The answer is scripted before the request starts, because the server may reply during
        // the first turns of the loop that finish() makes.
        server.answer(response);
        get("/values.xml");
        return finish();
    }

    // Declared ahead of the server and the engine, so it is in place before either is built and is
    // destroyed after both.
    platform::VirtualClock clock;
    LoopbackPeer server;
    platform::Ref<platform::EventSink> sink = platform::makeObject<platform::EventSink>(iidBQsockEvents);
    platform::Ref<BQsock> sock = platform::makeObject<BQsock>();
    std::vector<Delivered> delivered;
    // Optional hook, run inside the owner's callback after the result is recorded. It lets a test
    // act as an owner that posts again or releases the engine there.
    std::function<void()> onDelivered;
};

// ---- Requests ----

TEST_F(BQsockTest, RequestTextsByteForByte) {
    // The last row shows that code units are encoded one by one: U+1F600 is the pair D83D DE00 in
    // UTF-16, sent as ED A0 BD and ED B8 80. That makes a Content-Length of 6, where standard
    // UTF-8 would have 4 bytes.
    const struct {
        const char* name;
        bool isPost;
        std::string url;
        std::string data;
        std::string expected;
    } cases[] = {
        {"GET of a device document", false, "http://127.0.0.1/values.xml", "", getRequest("/values.xml")},
        {"capital scheme, folder and query", false, "HTTP://127.0.0.1/dir/setup.xml?a=1", "",
         getRequest("/dir/setup.xml?a=1")},
        {"POST of a document", true, "http://127.0.0.1/setup.xml", "<a>1</a>", postRequest("/setup.xml", "<a>1</a>")},
        {"POST counts U+00E9 as two bytes", true, "http://127.0.0.1/setup.xml", "\u00E9",
         postRequest("/setup.xml", "\xC3\xA9")},
        {"POST sends a line feed as CR LF", true, "http://127.0.0.1/setup.xml", "a\nb", postRequest("/setup.xml", "a\r\nb")},
        {"POST of nothing", true, "http://127.0.0.1/setup.xml", "", postRequest("/setup.xml", "")},
        {"POST of a character above U+FFFF", true, "http://127.0.0.1/setup.xml", "\U0001F600",
         postRequest("/setup.xml", "\xED\xA0\xBD\xED\xB8\x80")},
    };
    server.answer(kOkHead);
    for (const auto& c : cases) {
        if (c.isPost) sock->SendPost(c.url, server.port(), 3000, true, false, c.data, 1, std::nullopt);
        else sock->StartDownload(c.url, server.port(), 3000, true, false, 1, std::nullopt);
        const Delivered result = finish();
        // The server's copy is compared after finish(), when the exchange is over, so the trailing
        // CR LF of a POST is in it too.
        EXPECT_EQ(server.request(), c.expected) << c.name;
        EXPECT_EQ(result.member, c.isPost ? dispid::PostResponse : dispid::Downloaded) << c.name;
    }
}

// ---- Answers ----

TEST_F(BQsockTest, AnswersAsTheHeadEndsAtItsEmptyLine) {
    const std::string big(40000, 'x');
    // The first empty line ends the head for good. That is why a second status line in the body
    // stays text, and why 40000 bytes, more than 32768, may follow the head at once. In the UTF-8
    // row the bytes C3 A9 become one U+00E9 and the closing line feed becomes two characters.
    const struct {
        const char* name;
        std::string response;
        std::string body;
    } cases[] = {
        {"head with Content-Type", kOkHead + "<v>1</v>", "<v>1</v>"},
        {"head without Content-Type", "HTTP/1.0 200 OK\r\nServer: dev\r\n\r\n<v>2</v>", "<v>2</v>"},
        {"lines ended by LF alone", "HTTP/1.0 200 OK\nContent-Type: text/xml\n\n<v>3</v>", "<v>3</v>"},
        {"first read over 32 KB", kOkHead + big, big},
        {"404 inside a body is body", kOkHead + "HTTP/1.0 404 Not Found\r\n", "HTTP/1.0 404 Not Found\r\n"},
        {"UTF-8 text is decoded, line feeds become CR LF", kOkHead + "<n>\xC3\xA9</n>\n", "<n>\u00E9</n>\r\n"},
        {"empty body", kOkHead, ""},
    };
    for (const auto& c : cases) {
        const Delivered result = getAnswer(c.response);
        // Stops the test on an error, since data() would then compare the error number with the
        // body.
        ASSERT_EQ(result.member, dispid::Downloaded) << c.name << " failed with " << result.errorCode();
        EXPECT_EQ(result.data(), c.body) << c.name;
    }
}

TEST_F(BQsockTest, AnAnswerSplitAtEveryByteGivesTheSameBody) {
    const std::string response = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<v>\xC3\xA9</v>";
    // The response has 43 bytes of head and 9 of body, so there are 53 splits, the first and last
    // with one empty part. Split 42 separates the CR and LF that end the head; split 47 separates
    // C3 from A9, which the decoder must join again.
    for (std::size_t at = 0; at <= response.size(); ++at) {
        get("/values.xml");
        awaitRequest();
        server.send(response.substr(0, at));
        platform::pumpUntilIdle();  // the client reads the first part on its own
        server.send(response.substr(at));
        server.close();
        const Delivered result = finish();
        ASSERT_EQ(result.member, dispid::Downloaded) << "split at " << at;
        EXPECT_EQ(result.data(), "<v>\u00E9</v>") << "split at " << at;
    }
}

TEST_F(BQsockTest, DownloadedCarriesSizeRateElapsedIdAndIndex) {
    // The size and rate are compared as text with a decimal point, so the locale is fixed for this
    // test.
    const platform::ScopedLocale invariant(platform::Locale::invariant());
    sock->setIIndex(4);
    get("/values.xml", 3000, 21);
    awaitRequest();
    platform::advanceAndPump(250ms);  // the server takes a quarter of a second to answer
    // 1536 bytes are 1536 / 1024 = 1.50 KB. In 0.25 s they make 6144 bytes a second, reported as
    // 6.14: the rate counts in thousands, unlike the size.
    server.send(kOkHead + std::string(1536, 'a'));
    server.close();
    const Delivered result = finish();
    ASSERT_EQ(result.member, dispid::Downloaded);
    ASSERT_EQ(result.args.size(), 8u);
    EXPECT_EQ(result.args[1].toString(), "") << "no file";
    EXPECT_EQ(result.args[2].toString(), "1.50");
    EXPECT_EQ(result.args[3].toString(), "KB");
    EXPECT_EQ(result.args[4].toString(), "6.14") << "1536 bytes in 0.25 s";
    EXPECT_EQ(result.args[5].toLong(), 250) << "elapsed from the start to the server's close";
    EXPECT_EQ(result.args[6].toLong(), 21);
    EXPECT_EQ(result.args[7].toLong(), 4);
    // The connection is already closed when the owner is called, which is what lets it start the
    // next request from there.
    EXPECT_EQ(result.stateInside, CLOSED);
}

// ---- Failures ----

TEST_F(BQsockTest, NotFoundFailsWith2003ForGetAndPost) {
    // In an error's arguments, slot 1 tells a POST from a GET, slot 2 is the caller's id and slot
    // 4 the description. The page sent with the 404 must not arrive as a download.
    const std::string notFound = "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>Not Found</h1>";
    Delivered result = getAnswer(notFound);
    EXPECT_EQ(result.errorCode(), errorcode::NotFound);
    EXPECT_FALSE(result.args.at(1).toBool()) << "a GET";
    EXPECT_EQ(result.args.at(2).toLong(), 7);

    server.answer("HTTP/1.1 404 File not found\r\n\r\n");  // the status line decides, not its text
    post("<a/>");
    result = finish();
    EXPECT_EQ(result.errorCode(), errorcode::NotFound);
    EXPECT_TRUE(result.args.at(1).toBool()) << "a POST";
    EXPECT_EQ(result.args.at(4).toString(), "");
    EXPECT_EQ(result.stateInside, CLOSED);
}

TEST_F(BQsockTest, ARefusedConnectionReportsTheWinsockNumberAndSixLines) {
    const platform::testing::HeldPort nothingListens;
    sock->StartDownload(LoopbackPeer::url("/values.xml"), nothingListens.port(), 3000, true, false, 3,
                        std::nullopt);
    const Delivered result = finish();
    // The code is 300000 plus the Winsock number 10061. The Scode line holds the same number:
    // 0x800A0000 + 10061, read as a signed 32-bit value, is -2146818227.
    EXPECT_EQ(result.errorCode(), 310061);
    EXPECT_EQ(result.args.at(4).toString(),
              "Number: 10061\r\nDescription: " + platform::net::winsockErrorDescription(10061) +
                  "\r\nScode: -2146818227\r\nSource: Winsock\r\nHelpFile: \r\nHelpContext: 0");
}

TEST_F(BQsockTest, AServerThatNeverClosesTimesOut) {
    // The head is whole and announces no length, so part of a body with no close leaves the
    // request open until its time-out. finish() would wait on the sockets alone, so the test
    // advances the clock itself.
    server.answer(LoopbackPeer::Answer{{kOkHead, "<v>part"}, false});
    get("/values.xml", 3000);
    awaitRequest();
    platform::pumpUntilIdle();
    platform::advanceAndPump(2999ms);
    EXPECT_TRUE(delivered.empty());
    platform::advanceAndPump(11ms);  // the time-out, then the completion step
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].errorCode(), errorcode::TimeOut);
    EXPECT_EQ(delivered[0].args.at(4).toString(), "");
    platform::pumpUntilIdle();
    EXPECT_TRUE(server.clientClosed()) << "the connection is closed after a time-out";
}

TEST_F(BQsockTest, TimeOutsAreHeldBetweenOneAndSixtyThousandMilliseconds) {
    // Given 90000, the limit of 60000 applies: nothing may come by 59999 ms, and the remaining
    // step of 60010 - 59999 = 11 ms must bring the result. For 0 and -5 the quiet step is 0 ms,
    // which turns the loop without letting time pass.
    const struct {
        std::int32_t given;
        std::chrono::milliseconds quiet, fires;  // nothing until `quiet`, the time-out by `fires`
    } cases[] = {
        {0, 0ms, 10ms},  // 1 ms, raised to the loop's 10 ms minimum, then the completion step
        {-5, 0ms, 10ms},
        {90000, 59999ms, 60010ms},
    };
    server.answer(LoopbackPeer::Answer{{kOkHead}, false});
    for (const auto& c : cases) {
        get("/values.xml", c.given);
        platform::advanceAndPump(c.quiet);
        EXPECT_TRUE(delivered.empty()) << c.given;
        platform::advanceAndPump(c.fires - c.quiet);
        ASSERT_EQ(delivered.size(), 1u) << c.given;
        EXPECT_EQ(delivered[0].errorCode(), errorcode::TimeOut) << c.given;
        delivered.clear();
    }
}

TEST_F(BQsockTest, AFailureAtTheStartArrivesOnTheLoopsNextTurn) {
    // The owner's callback may start the next request; it must not run inside the call that
    // started this one, nor wait for a timer.
    const std::uint64_t before = platform::monotonicMs();
    sock->StartDownload("https://127.0.0.1/values.xml", server.port(), 3000, true, false, 1, std::nullopt);
    EXPECT_TRUE(delivered.empty()) << "StartDownload called back from inside";
    // The first failure is still waiting for its completion step when this request starts.
    // Starting must therefore withdraw a pending result as well as a running transfer, so that id
    // 2 alone is reported.
    sock->SendPost("ftp://127.0.0.1/setup.xml", server.port(), 3000, true, false, "<a/>", 2, std::nullopt);
    EXPECT_TRUE(delivered.empty()) << "SendPost called back from inside";
    platform::pumpUntilIdle();
    ASSERT_EQ(delivered.size(), 1u) << "the second request ended the first one unreported";
    EXPECT_EQ(delivered[0].member, dispid::ErrorR);
    EXPECT_EQ(delivered[0].args.at(2).toLong(), 2);
    EXPECT_EQ(platform::monotonicMs(), before);
}

TEST_F(BQsockTest, RefusedUrlsNeverConnect) {
    // The URL's path goes into the request line, so a line break in it would end that line and
    // turn the rest into a header. Such a URL is refused whole.
    const struct {
        const char* name;
        std::string url;
        std::int32_t code;
    } cases[] = {
        {"https", "https://127.0.0.1/values.xml", errorcode::BadUrl},
        {"no scheme", "127.0.0.1/values.xml", errorcode::BadUrl},
        {"empty", "", errorcode::BadUrl},
        {"line break that would add a header", "http://127.0.0.1/a\r\nX-Extra: 1", errorcode::BadUrl},
    };
    for (const auto& c : cases) {
        sock->StartDownload(c.url, server.port(), 3000, true, false, 1, std::nullopt);
        EXPECT_EQ(finish().errorCode(), c.code) << c.name;
    }
    // Cut to 16 bits, 70000 would be port 4464 and the engine would call a different service. The
    // number has to be refused before any connection, as the count of zero below confirms for all
    // rows.
    sock->StartDownload(LoopbackPeer::url("/values.xml"), 70000, 3000, true, false, 1, std::nullopt);
    EXPECT_EQ(finish().errorCode(), errorcode::Connect) << "a port above 65535";
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(BQsockTest, AServerThatClosesBeforeTheHeadEndsFails) {
    // Both answers end before the empty line: one with no bytes at all, the other within a header
    // line. Without a complete head neither may pass for an empty body.
    for (const std::string& response : {std::string(), std::string("HTTP/1.0 200 OK\r\nContent-Type: te")}) {
        EXPECT_EQ(getAnswer(response).errorCode(), errorcode::DataArrival) << response;
    }
}

TEST_F(BQsockTest, NoCallbackMeansNothingIsDelivered) {
    sock->setCallback(nullptr);
    server.answer(kOkHead + "x");
    get("/values.xml");
    // finish() cannot serve here, as it demands one result. The request itself still runs to its
    // end without an owner, and the engine must be back in the closed state.
    platform::MessageLoop::pumpUntil([&] { return sock->requestEnded(); });
    platform::advanceAndPump(10ms);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(sock->State(), CLOSED);
}

TEST_F(BQsockTest, ACallbackMustBeABQsockEventsObject) {
    // A sink of the same class under another interface id. The id has to be checked before the old
    // callback is replaced, or the failed call would leave the engine without its owner.
    const auto other = platform::makeObject<platform::EventSink>("{0B1E0004-0000-4000-8000-000000000002}"_guid);
    try {
        sock->setCallback(platform::unknownOf(other));
        FAIL() << "accepted an object of another interface";
    } catch (const platform::VbError& error) {
        EXPECT_EQ(error.number(), platform::vberr::TypeMismatch);
    }
    // The sink is cast to the interface type that Callback() holds, so that two pointers of one
    // type are compared.
    EXPECT_EQ(sock->Callback().get(), static_cast<platform::IDispatch*>(sink.get())) << "the old callback stays";
}

// ---- Saving to a file ----

TEST_F(BQsockTest, SaveToFileWritesTheBodyOverAnOlderFile) {
    TempFolder folder;
    const std::string file = folder.file("log.bin");
    writeFile(file, std::string(5000, 'o'));  // longer than the new body: nothing of it may stay
    // The string literal carries the s suffix because a plain one would end at its zero byte. The
    // body has 18 + 3000 = 3018 bytes; with the one added, 3019 / 1024 gives the 2.95 expected
    // below.
    const std::string body = "line 1\nline 2\n\xC3\xA9\x00\xFF"s + std::string(3000, 'z');
    server.answer(kOkHead + body);
    getToFile(file, true);
    const Delivered result = finish();
    ASSERT_EQ(result.member, dispid::Downloaded);
    EXPECT_EQ(readFile(file), body) << "the file holds the bytes as they came";
    EXPECT_EQ(result.args[1].toString(), file);
    EXPECT_EQ(result.args[2].toString(), "2.95") << "the size is the next write position: one more than the bytes";
    EXPECT_EQ(result.args[0].toString().substr(0, 16), "line 1\r\nline 2\r\n") << "the string copy is decoded";
    EXPECT_EQ(folder.entryCount(), 1u) << "no temporary file stays";
}

TEST_F(BQsockTest, SmallFileSizeCountsOneMore) {
    TempFolder folder;
    const std::string file = folder.file("small.txt");
    // Ten bytes are reported as 11. With so small a body the added one is visible in the text,
    // where rounding to KB would hide it.
    server.answer(kOkHead + "0123456789");
    getToFile(file);
    const Delivered result = finish();
    EXPECT_EQ(readFile(file), "0123456789");
    EXPECT_EQ(result.args[0].toString(), "") << "not saved to a string";
    EXPECT_EQ(result.args[2].toString(), "11");
    EXPECT_EQ(result.args[3].toString(), "Bytes");
}

TEST_F(BQsockTest, AFailedDownloadLeavesAnExistingFileUntouched) {
    const struct {
        const char* name;
        LoopbackPeer::Answer answer;
        bool diskFull;
        std::int32_t code;
    } cases[] = {
        {"404", {{"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\nmissing"}, true}, false, errorcode::NotFound},
        {"time-out after part of the body", {{kOkHead, "partial body"}, false}, false, errorcode::TimeOut},
        {"closed before the head ended", {{"HTTP/1.0 200"}, true}, false, errorcode::DataArrival},
        {"disk full", {{kOkHead, std::string(10000, 'd')}, true}, true, errorcode::WriteFile},
    };
    // Each failure is run with and without an older file. Where there was none, the folder must
    // end up empty: a failure may not leave a new, partial file either.
    for (const bool existing : {true, false}) {
        for (const auto& c : cases) {
            TempFolder folder;
            const std::string file = folder.file("values.xml");
            if (existing) writeFile(file, "precious");
            server.answer(c.answer);
            // Armed before the request, since the fault strikes the next replacing of a file,
            // which is the one this download makes at its end.
            if (c.diskFull) platform::failNextFileReplace(platform::FileReplaceFault::PartialWrite);
            getToFile(file);
            awaitRequest();
            platform::pumpUntilIdle();
            // Enough for the 3000 ms time-out and its completion step. The rows that fail earlier
            // go through the same wait, which shows that the time-out adds no second result to
            // theirs.
            platform::advanceAndPump(3010ms);
            ASSERT_EQ(delivered.size(), 1u) << c.name;
            EXPECT_EQ(delivered[0].errorCode(), c.code) << c.name;
            delivered.clear();
            if (existing) {
                EXPECT_EQ(readFile(file), "precious") << c.name;
            }
            EXPECT_EQ(folder.entryCount(), existing ? 1u : 0u) << c.name << ": a temporary file stayed";
        }
    }
}

// A close before the body that Content-Length announced is a cut answer: it fails, and a file
// target keeps what it held. The whole body, or one without a length, is an answer; bytes past
// the length are no part of it, and the body's last byte ends the transfer, whether the server
// closes then or not.
TEST_F(BQsockTest, ABodyIsAsLongAsItsContentLengthSays) {
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100\r\n\r\n";
    const struct {
        const char* name;
        std::string body;
        std::int32_t code;
        // False leaves the connection open after the answer. finish() lets no time-out run, so
        // such a row passes just when the hundredth byte itself ends the transfer.
        bool close = true;
    } cases[] = {
        {"cut", std::string(40, 'x'), errorcode::ServerClose},
        {"nothing of it", "", errorcode::ServerClose},
        {"whole", std::string(100, 'x'), 0},
        {"longer", std::string(100, 'x') + std::string(100077, 'y'), 0},
        {"whole, the connection kept open", std::string(100, 'x'), 0, false},
        {"longer, the connection kept open", std::string(100, 'x') + "more", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string file = folder.file("values.xml");
        writeFile(file, "precious");
        server.answer(LoopbackPeer::Answer{{head + c.body}, c.close});
        getToFile(file, true);
        const Delivered result = finish();
        EXPECT_EQ(result.errorCode(), c.code);
        if (c.code != 0) {
            EXPECT_EQ(result.args.at(4).toString(), "The server closed the connection after " +
                                                        std::to_string(c.body.size()) +
                                                        " of the 100 bytes of body its Content-Length announced");
            EXPECT_EQ(readFile(file), "precious");
        } else {
            // Of a longer answer, the first 100 bytes count, both in the file and in the string.
            EXPECT_EQ(readFile(file), c.body.substr(0, 100));
            EXPECT_EQ(result.data(), c.body.substr(0, 100));
        }
        EXPECT_EQ(folder.entryCount(), 1u) << "no temporary file stays";
    }
}

// Downloads one after another, each by a new object as the search dialog makes them, read
// their bytes in the receive memory the thread's previous connection left: each gets its own
// body whole and nothing a download that ended early left unread (a 404 with its page, a cut
// answer), also a body larger than the connection holds at once.
TEST_F(BQsockTest, EachDownloadGetsItsOwnBytesWhenTheReceiveMemoryIsReused) {
    std::string large(3 << 20, '\0');
    // The letters follow a cycle of 26 that moves on by one every 4093 bytes. A lost or repeated
    // block of 4096 bytes would shift them by 21 or 22 places, so it cannot go unnoticed. Plain
    // letters also pass the decoder unchanged, which lets the text be compared with the bytes
    // sent.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    const struct {
        const char* name;
        std::string answer;
        std::int32_t code;
        std::string body;
    } cases[] = {
        {"a 404 with its page", "HTTP/1.0 404 Not Found\r\n\r\n" + std::string(300000, 'n'), errorcode::NotFound, ""},
        {"a large body", kOkHead + large, 0, large},
        {"a cut answer", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'c'),
         errorcode::ServerClose, ""},
        {"a small body", kOkHead + "<a/>", 0, "<a/>"},
        {"the large body again", kOkHead + large, 0, large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The assignment releases the previous engine. The fixture's constructor connected the
        // sink to the first engine alone, so each new one needs its callback set.
        sock = platform::makeObject<BQsock>();
        sock->setCallback(platform::unknownOf(sink));
        server.answer(c.answer);
        get("/values.xml");
        const Delivered result = finish();
        EXPECT_EQ(result.errorCode(), c.code);
        if (c.code == 0) {
            // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of
            // text.
            EXPECT_TRUE(result.data() == c.body) << result.data().size() << " bytes";
        }
    }
}

// A body saved to a string has a cap, a setting of the library: a longer answer fails with
// 1008 and says so; a file download is not held to it.
TEST_F(BQsockTest, AStringBodyHasACapOfItsOwn) {
    // The library reads its setting from the ini file in the folder that the environment variable
    // names. The variable holds for the whole process, so it is removed at the end of the test.
    TempFolder program;
    ::setenv("LANTRIX_APP_PATH", program.path().c_str(), 1);
    writeFile(program.file("Nerith.ini"), "[BQsock]\r\nMaxStringBody=2048\r\n");
    // The limit is inclusive: 2048 bytes pass and 2049 fail. The last row sends 300000 bytes to a
    // file without a string copy and is not limited.
    const struct {
        const char* name;
        std::size_t bodyBytes;
        bool toString;
        std::int32_t code;
    } cases[] = {
        {"at the cap", 2048, true, 0},
        {"beyond it", 2049, true, errorcode::DataArrival},
        {"far beyond it", 300000, true, errorcode::DataArrival},
        {"to a file only", 300000, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        server.answer(kOkHead + std::string(c.bodyBytes, 'b'));
        if (c.toString) get("/values.xml");
        else getToFile(folder.file("log.bin"));
        const Delivered result = finish();
        EXPECT_EQ(result.errorCode(), c.code);
        if (c.code != 0) {
            EXPECT_EQ(result.args.at(4).toString(),
                      "The answer's body is longer than the 2048 bytes a text may hold (MaxStringBody)");
        } else if (c.toString) {
            EXPECT_EQ(result.data().size(), c.bodyBytes);
        }
    }
    // The same engine is used again after the file is rewritten, so this also needs the setting to
    // be read anew. The default has to leave room for the 300000 bytes that follow.
    writeFile(program.file("Nerith.ini"), "[BQsock]\r\nMaxStringBody=12\r\n");  // unusable: the default
    server.answer(kOkHead + std::string(300000, 'b'));
    get("/values.xml");
    EXPECT_EQ(finish().data().size(), 300000u);
    ::unsetenv("LANTRIX_APP_PATH");
}

// A file that cannot be written fails with 1011 and the system's reason; a file marked
// read-only is one, for root too, and keeps its bytes and mode.
TEST_F(BQsockTest, AFileThatCannotBeWrittenSaysWhy) {
    TempFolder folder;
    const struct {
        const char* name;
        std::string file;
        bool diskFull;
        bool readOnly;
        std::string reason;
    } cases[] = {
        {"no such folder", folder.file("none/values.xml"), false, false, "No such file or directory"},
        {"disk full", folder.file("values.xml"), true, false, "No space left on device"},
        {"marked read-only", folder.file("locked.xml"), false, true, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled for the read-only row alone. It lives until the end of the pass, so the bytes and
        // mode can still be checked after the download has failed.
        std::optional<platform::testing::ReadOnlyFile> locked;
        if (c.readOnly) locked.emplace(c.file, "precious", 0444);
        server.answer(kOkHead + std::string(5000, 'd'));
        if (c.diskFull) platform::failNextFileReplace(platform::FileReplaceFault::PartialWrite);
        getToFile(c.file);
        const Delivered result = finish();
        EXPECT_EQ(result.errorCode(), errorcode::WriteFile);
        // The description is the full path, a colon and the system's text for the error, so the
        // owner can show it as it is.
        EXPECT_EQ(result.args.at(4).toString(), c.file + ": " + c.reason);
        if (locked) {
            EXPECT_TRUE(locked->unchanged());
        }
    }
}

// ---- Download ----

TEST_F(BQsockTest, DownloadReturnsTheBodyAndCallsNoCallback) {
    const struct {
        const char* name;
        LoopbackPeer::Answer answer;
        std::string url;
        std::string result;
    } cases[] = {
        {"a document", {{kOkHead + "<a>\xC3\xA9\n</a>"}, true}, LoopbackPeer::url("/values.xml"), "<a>\u00E9\r\n</a>"},
        {"404", {{"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\nx"}, true}, LoopbackPeer::url("/x"), ""},
        {"never closes", {{kOkHead + "<a>"}, false}, LoopbackPeer::url("/values.xml"), ""},
        {"not http", {{kOkHead}, true}, "ftp://127.0.0.1/values.xml", ""},
    };
    // Download returns after the request has ended, turning the loop meanwhile. Without this
    // object the virtual clock would stand still and the row that never closes would not return.
    const platform::AdvanceWhileIdle idle;  // the time-out runs at once
    for (const auto& c : cases) {
        server.answer(c.answer);
        // Every failure gives an empty string, so a caller cannot tell it from an empty document.
        EXPECT_EQ(sock->Download(c.url, server.port(), 3000), c.result) << c.name;
        EXPECT_EQ(sock->State(), CLOSED) << c.name;
    }
    EXPECT_TRUE(delivered.empty());
}

TEST_F(BQsockTest, DownloadWithoutACallbackReturnsNothing) {
    sock->setCallback(nullptr);
    server.answer(kOkHead + "<a/>");
    const platform::AdvanceWhileIdle idle;
    // The result is empty even though the server sends a document: without an owner the text is
    // not kept. The connection count below shows that the request was really made.
    EXPECT_EQ(sock->Download(LoopbackPeer::url("/values.xml"), server.port(), 60000), "");
    EXPECT_EQ(server.connections(), 1u) << "the server was asked and answered";
}

TEST_F(BQsockTest, OtherTimersKeepFiringWhileDownloadWaits) {
    int ticks = 0;
    platform::CallbackTimer blink;
    blink.start(100ms, [&] { ++ticks; });
    server.answer(LoopbackPeer::Answer{{}, false});  // takes the request and never answers
    const platform::AdvanceWhileIdle idle;
    const std::uint64_t before = platform::monotonicMs();
    EXPECT_EQ(sock->Download(LoopbackPeer::url("/values.xml"), server.port(), 1000), "");
    EXPECT_GE(platform::monotonicMs() - before, 1000u);
    // A 100 ms timer fires up to 10 times in 1000 ms. Nine are required, as the tenth falls
    // together with the time-out that ends the wait.
    EXPECT_GE(ticks, 9);
}

// ---- One request at a time ----

TEST_F(BQsockTest, ANewRequestEndsTheRunningOneUnreported) {
    get("/first.xml", 3000, 1);
    // The first request must have reached the server before the second starts, so that a running
    // transfer is replaced and not one still about to connect.
    awaitRequest();
    get("/second.xml", 3000, 2);
    awaitRequest();
    EXPECT_EQ(server.request(), getRequest("/second.xml"));
    server.send(kOkHead + "second");
    server.close();
    const Delivered result = finish();
    EXPECT_EQ(result.args.at(6).toLong(), 2);
    EXPECT_EQ(result.data(), "second");
    // Goes past the 3000 ms time-out of both requests, which would otherwise be free to fire after
    // this test had looked.
    platform::advanceAndPump(5000ms);
    EXPECT_TRUE(delivered.empty()) << "the first request never reports";
}

TEST_F(BQsockTest, TheOwnerMayPostAgainFromItsCallback) {
    server.answer(kOkHead + "ok");
    int posts = 0;
    // The counter stops the chain: results one and two each post again, the third does not. With
    // the first post that makes three requests, with ids 0, 1 and 2.
    onDelivered = [&] {
        if (++posts < 3) post("<again/>", posts);
    };
    post("<first/>", 0);
    // Each result comes on the loop's next turn, and the request posted from it runs on.
    platform::MessageLoop::pumpUntil([&] { return delivered.size() >= 3; });
    // Gives a surplus fourth result the chance to appear before the count is checked.
    platform::pumpUntilIdle();
    ASSERT_EQ(delivered.size(), 3u);
    for (const auto& d : delivered) EXPECT_EQ(d.member, dispid::PostResponse);
    EXPECT_EQ(server.connections(), 3u);
}

TEST_F(BQsockTest, TheOwnerMayLetGoOfTheObjectInItsCallback) {
    server.answer(kOkHead + "ok");
    // This may drop the last reference from within the engine's own call to its owner, so delivery
    // must not depend on the owner still holding the object.
    onDelivered = [&] { sock.reset(); };
    get("/values.xml");
    // Reading through `sock` is possible because the request ends one turn before the callback,
    // and it is the callback that empties the pointer.
    platform::MessageLoop::pumpUntil([&] { return sock->requestEnded(); });
    platform::advanceAndPump(10ms);
    EXPECT_FALSE(sock);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(platform::MessageLoop::nextTimerDue().has_value()) << "its timers went with it";
}


// ---- A real web server ----

// python3's own web server, serving one folder on 127.0.0.1 (HTTP/1.0: it closes after each answer).
std::string pythonWebServer(const std::string& folder) {
    // Port 0 lets the system choose a free port, and the printed line tells the test which. The
    // flush is needed because Python buffers output to a pipe, and the test waits for that line.
    // `folder` is put into a raw string literal in single quotes, so it may not contain one.
    return "import functools, http.server\n"
           "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
           "    def log_message(self, *args): pass\n"
           "server = http.server.HTTPServer(('127.0.0.1', 0), functools.partial(Quiet, directory=r'" + folder + "'))\n"
           "print(server.server_port, flush=True)\n"
           "server.serve_forever()\n";
}

TEST_F(BQsockTest, FetchesFromPythonsWebServer) {
    TempFolder folder;
    writeFile(folder.file("values.xml"), "<Root><Name>Sal\xC3\xA3o</Name></Root>\n");
    std::string binary(200000, '\0');
    // The bytes run through all 256 values, line feeds, zeros and bytes from 0x80 up among them,
    // so any text conversion on the way to the file would change them.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7 + i / 251);
    writeFile(folder.file("log.bin"), binary);
    const std::string script = pythonWebServer(folder.path().string());
    platform::testing::PythonPeer python(script.c_str());
    // If python3 does not start and the line is empty, the leading zero gives port 0 and the check
    // below fails with its message, where stoi of an empty string would throw. A real number is
    // not changed by it.
    const auto port = static_cast<std::int32_t>(std::stoi("0" + python.readLine()));
    ASSERT_GT(port, 0) << "python3's web server did not start";

    sock->StartDownload("http://127.0.0.1/values.xml", port, 10000, true, false, 1, std::nullopt);
    Delivered result = finish();
    ASSERT_EQ(result.member, dispid::Downloaded) << result.errorCode();
    EXPECT_EQ(result.data(), "<Root><Name>Sal\u00E3o</Name></Root>\r\n");

    const std::string saved = folder.file("copy.bin");
    sock->StartDownload("http://127.0.0.1/log.bin", port, 10000, false, true, 2, saved);
    result = finish();
    ASSERT_EQ(result.member, dispid::Downloaded) << result.errorCode();
    EXPECT_EQ(readFile(saved), binary);

    // Its 404 has the reason text "File not found": the status line decides.
    sock->StartDownload("http://127.0.0.1/missing.xml", port, 10000, true, false, 3, std::nullopt);
    EXPECT_EQ(finish().errorCode(), errorcode::NotFound);
}

}  // namespace
}  // namespace nerith
