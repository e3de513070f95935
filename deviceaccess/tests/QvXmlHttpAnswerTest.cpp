// The reader of a device's HTTP answer: the head is found however the reads split it, the status
// decides as the engine's rules say, an answer that is no whole HTTP answer fails, the body ends
// where its Content-Length says, and it is bounded by its buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deviceaccess/QvXmlHttpAnswer.h"

using ventrel::kDeviceLogAnswer;
using ventrel::kXmlDocumentAnswer;
using ventrel::QvHttpAnswerRules;
using ventrel::QvxmlHttpAnswer;
using ventrel::qvxml_http_status_error;

namespace {

constexpr int kBuffer = 20000;
using End = QvxmlHttpAnswer::End;

struct Outcome {
    int code = 0;  // the first SDK code feed or finish gave
    std::string body;
    bool complete = false;  // the reader wanted nothing more before the end
};

// Feeds `answer` in reads of `piece` bytes (the whole at once for 0), then ends it as `how`.
Outcome read(const std::string& answer, std::size_t piece, const QvHttpAnswerRules& rules = kXmlDocumentAnswer,
             End how = End::Closed, int capacity = kBuffer) {
    std::vector<char> body(static_cast<std::size_t>(capacity));
    QvxmlHttpAnswer reader(body.data(), capacity, rules);
    Outcome outcome;
    const std::size_t step = piece == 0 ? std::max<std::size_t>(answer.size(), 1) : piece;
    for (std::size_t at = 0; at < answer.size() && outcome.code == 0 && !reader.complete(); at += step) {
        const std::string chunk = answer.substr(at, step);
        outcome.code = reader.feed(chunk.data(), static_cast<int>(chunk.size()));
    }
    outcome.complete = reader.complete();
    if (outcome.code == 0) outcome.code = reader.finish(how);
    if (outcome.code == 0) outcome.body.assign(body.data(), static_cast<std::size_t>(reader.bodyLength()));
    return outcome;
}

const std::string kDocument = "<?xml version=\"1.0\"?><Root/>";

std::string answer(const std::string& statusLine, const std::string& body = kDocument) {
    return statusLine + "\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + body;
}

std::string withLength(const std::string& body, const std::string& field = "Content-Length: ") {
    return "HTTP/1.0 200 OK\r\n" + field + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

TEST(HttpAnswer, TheHeadIsFoundHoweverTheReadsSplitIt) {
    for (const std::string& whole : {answer("HTTP/1.0 200 OK"), withLength(kDocument)}) {
        for (std::size_t piece = 0; piece <= whole.size(); ++piece) {
            const Outcome outcome = read(whole, piece);
            EXPECT_EQ(outcome.code, 0) << "reads of " << piece;
            EXPECT_EQ(outcome.body, kDocument) << "reads of " << piece;
        }
    }
    // An error status in a head that arrives a byte at a time still fails the answer.
    EXPECT_EQ(read(answer("HTTP/1.0 401 Unauthorized"), 1).code, 48);
}

// Device documents take the body of every status but the error ones; device logs only a 200.
TEST(HttpAnswer, StatusesDecideAsTheEnginesRulesSay) {
    const struct {
        const char* line;
        int document;
        int log;
    } cases[] = {
        {"HTTP/1.0 200 OK", 0, 0},
        {"HTTP/1.1 204 No Content", 0, 71},
        {"HTTP/1.1 302 Found", 0, 71},
        {"HTTP/1.0 400 Bad Request", 47, 47},
        {"HTTP/1.0 401 Unauthorized", 48, 48},
        {"HTTP/1.0 417 Expectation Failed", 64, 64},
        {"HTTP/1.0 418 Teapot", 0, 71},
        {"HTTP/1.0 500 Internal Server Error", 65, 65},
        {"HTTP/1.0 505 HTTP Version Not Supported", 70, 70},
        {"HTTP/1.0 506 Variant", 0, 71},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(answer(c.line), 0).code, c.document) << c.line;
        EXPECT_EQ(read(answer(c.line), 3, kDeviceLogAnswer).code, c.log) << c.line;
    }
    EXPECT_EQ(qvxml_http_status_error(399), 0);
    EXPECT_EQ(qvxml_http_status_error(404), 51);
}

// Bytes that never make a status line and a whole head are no answer, however they are split:
// no document (45) and no log (46).
TEST(HttpAnswer, WhatIsNoHttpAnswerFails) {
    const struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"nothing at all", ""},
        {"shorter than 15 bytes", "HTTP/1.0 200\r\n"},
        {"an empty line before index 14", "HTTP/1.0\r\n\r\n<Root/>"},
        {"a bare document", kDocument},
        {"lines of junk", "2011/03/14;08:05:09;0;1;2;101;235;\r\n2011/03/14;08:05:10;0;1;0;\r\n"},
        {"a status that is no number", answer("HTTP/1.0 2x0 OK")},
        {"a head cut off by the close", "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n"},
        {"a status line cut off by the close", "HTTP/1.0 20"},
        {"a head longer than any device sends", "HTTP/1.0 200 OK\r\n" + std::string(QvxmlHttpAnswer::kMaxHeadBytes, 'x')},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
            EXPECT_EQ(read(c.answer, piece).code, 45) << c.name << ", reads of " << piece;
            EXPECT_EQ(read(c.answer, piece, kDeviceLogAnswer).code, 46) << c.name << ", reads of " << piece;
        }
    }
}

TEST(HttpAnswer, TheBodyEndsWhereItsContentLengthSays) {
    const std::string body = "0123456789";
    const std::string cut = withLength(body).substr(0, withLength(body).size() - 4);
    const struct {
        const char* name;
        std::string answer;
        End end;
        int document, log;  // the codes
        std::string delivered;
        bool complete;
    } cases[] = {
        {"whole", withLength(body), End::Closed, 0, 0, body, true},
        {"longer: the rest is no part of it", withLength(body) + std::string(100077, 'x'), End::Closed, 0, 0, body, true},
        {"cut by the close", cut, End::Closed, 45, 11, "", false},
        {"cut by silence", cut, End::Silent, 45, 33, "", false},
        {"a head silent before its end", "HTTP/1.0 200 OK\r\nContent-", End::Silent, 45, 33, "", false},
        {"the field's name in any letter case", withLength(body, "content-LENGTH:\t"), End::Closed, 0, 0, body, true},
        {"an empty body announced", withLength(""), End::Closed, 0, 0, "", true},
        {"no length: the close ends it", answer("HTTP/1.0 200 OK", body), End::Closed, 0, 0, body, false},
        // A log without a length ends only at the close: silence is a stall.
        {"no length: silence ends a document", answer("HTTP/1.0 200 OK", body), End::Silent, 0, 33, body, false},
        // Heads that frame no body plainly are no log; a document takes the first length that is
        // a number, as it always did.
        {"a length that is no number", withLength(body, "Content-Length: 1x"), End::Closed, 0, 71, body, false},
        {"a negative length", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n" + body, End::Closed, 0, 71, body,
         false},
        {"two lengths that differ", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\nContent-Length: 10\r\n\r\n" + body,
         End::Closed, 0, 71, "0123", true},
        {"an empty length", "HTTP/1.0 200 OK\r\nContent-Length:\r\n\r\n" + body, End::Closed, 0, 71, body, false},
        {"a transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\n" + body + "\r\n0\r\n\r\n",
         End::Closed, 0, 71, "a\r\n" + body + "\r\n0\r\n\r\n", false},
        {"one length given twice and as a list",
         "HTTP/1.0 200 OK\r\nContent-Length: 10\r\ncontent-length: 10 , 10\r\n\r\n" + body + "more", End::Closed, 0,
         0, body, true},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{7}}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(piece));
            const Outcome document = read(c.answer, piece, kXmlDocumentAnswer, c.end);
            EXPECT_EQ(document.code, c.document);
            EXPECT_EQ(document.body, c.delivered);
            EXPECT_EQ(document.complete, c.complete);
            EXPECT_EQ(read(c.answer, piece, kDeviceLogAnswer, c.end).code, c.log);
        }
    }
}

TEST(HttpAnswer, TheBodyIsBoundedByItsBuffer) {
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    const Outcome largest = read(head + std::string(kBuffer - 1, 'a'), 1024);
    EXPECT_EQ(largest.code, 0);
    EXPECT_EQ(largest.body.size(), static_cast<std::size_t>(kBuffer - 1));
    EXPECT_EQ(read(head + std::string(kBuffer, 'a'), 1024).code, 12);
    // A length announced beyond the buffer fails at the head, before any of the body is read.
    EXPECT_EQ(read("HTTP/1.0 200 OK\r\nContent-Length: 20000\r\n\r\n", 0).code, 12);
    EXPECT_EQ(read("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", 0).code, 12);
    EXPECT_EQ(read(withLength(std::string(kBuffer - 1, 'a')), 0).code, 0);
}

namespace {

// A sink that records what the reader hands it and may refuse an announced length.
class RecordingSink final : public QvxmlHttpAnswer::BodySink {
public:
    int expect(std::int64_t length) override {
        announced = length;
        return length > limit ? 12 : 0;
    }
    int append(const char* bytes, int length) override {
        body.append(bytes, static_cast<std::size_t>(length));
        return 0;
    }
    std::int64_t limit = 1000;
    std::int64_t announced = -1;
    std::string body;
};

}  // namespace

TEST(HttpAnswer, ASinkHearsTheAnnouncedLengthFirst) {
    RecordingSink sink;
    QvxmlHttpAnswer reader(sink, kDeviceLogAnswer);
    const std::string whole = withLength("abc") + "def";
    ASSERT_EQ(reader.feed(whole.data(), static_cast<int>(whole.size())), 0);
    EXPECT_EQ(sink.announced, 3);
    EXPECT_EQ(sink.body, "abc");
    EXPECT_TRUE(reader.complete());
    EXPECT_EQ(reader.finish(End::Closed), 0);

    RecordingSink small;
    small.limit = 2;
    QvxmlHttpAnswer refused(small, kDeviceLogAnswer);
    EXPECT_EQ(refused.feed(whole.data(), static_cast<int>(whole.size())), 12);
    EXPECT_EQ(small.body, "") << "nothing of a refused body is handed on";
}
