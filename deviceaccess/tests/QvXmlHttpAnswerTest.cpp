// The reader of a device's HTTP answer: the head is found however the reads split it, the
// status decides, and the body is bounded by its buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deviceaccess/QvXmlHttpAnswer.h"

using ventrel::QvxmlHttpAnswer;
using ventrel::qvxml_http_status_error;

namespace {

constexpr int kBuffer = 20000;

struct Outcome {
    int code = 0;  // the first SDK code feed or finish gave
    std::string body;
};

// Feeds `answer` in reads of `piece` bytes (the whole at once for 0), then finishes.
Outcome read(const std::string& answer, std::size_t piece, int capacity = kBuffer) {
    std::vector<char> body(static_cast<std::size_t>(capacity));
    QvxmlHttpAnswer reader(body.data(), capacity);
    Outcome outcome;
    const std::size_t step = piece == 0 ? answer.size() : piece;
    for (std::size_t at = 0; at < answer.size() && outcome.code == 0; at += step) {
        const std::string chunk = answer.substr(at, step);
        outcome.code = reader.feed(chunk.data(), static_cast<int>(chunk.size()));
    }
    if (outcome.code == 0) outcome.code = reader.finish();
    if (outcome.code == 0) outcome.body.assign(body.data(), static_cast<std::size_t>(reader.bodyLength()));
    return outcome;
}

const std::string kDocument = "<?xml version=\"1.0\"?><Root/>";

std::string answer(const std::string& statusLine, const std::string& body = kDocument) {
    return statusLine + "\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

TEST(HttpAnswer, TheHeadIsFoundHoweverTheReadsSplitIt) {
    const std::string whole = answer("HTTP/1.0 200 OK");
    for (std::size_t piece = 0; piece <= whole.size(); ++piece) {
        const Outcome outcome = read(whole, piece);
        EXPECT_EQ(outcome.code, 0) << "reads of " << piece;
        EXPECT_EQ(outcome.body, kDocument) << "reads of " << piece;
    }
    // An error status in a head that arrives a byte at a time still fails the answer.
    EXPECT_EQ(read(answer("HTTP/1.0 401 Unauthorized"), 1).code, 48);
}

TEST(HttpAnswer, StatusesDecide) {
    const struct {
        const char* line;
        int code;
    } cases[] = {
        {"HTTP/1.0 200 OK", 0},
        {"HTTP/1.1 302 Found", 0},
        {"HTTP/1.0 400 Bad Request", 47},
        {"HTTP/1.0 401 Unauthorized", 48},
        {"HTTP/1.0 417 Expectation Failed", 64},
        {"HTTP/1.0 418 Teapot", 0},
        {"HTTP/1.0 500 Internal Server Error", 65},
        {"HTTP/1.0 505 HTTP Version Not Supported", 70},
        {"HTTP/1.0 506 Variant", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(read(answer(c.line), 0).code, c.code) << c.line;
    EXPECT_EQ(qvxml_http_status_error(399), 0);
    EXPECT_EQ(qvxml_http_status_error(404), 51);
}

TEST(HttpAnswer, AnswersWithoutAHeadEndAreBody) {
    const struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"shorter than 15 bytes", "HTTP/1.0 200\r\n"},
        {"an empty line before index 14", "HTTP/1.0\r\n\r\n<Root/>"},
        {"a bare document", kDocument},
        {"a head cut off by the close", "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n"},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
            const Outcome outcome = read(c.answer, piece);
            EXPECT_EQ(outcome.code, 0) << c.name;
            EXPECT_EQ(outcome.body, c.answer) << c.name << ", reads of " << piece;
        }
    }
    // A head longer than any device sends is body too, whole.
    const std::string endless(QvxmlHttpAnswer::kMaxHeadBytes + 100, 'x');
    EXPECT_EQ(read(endless, 1000).body, endless);
}

TEST(HttpAnswer, TheBodyIsBoundedByItsBuffer) {
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    const Outcome largest = read(head + std::string(kBuffer - 1, 'a'), 1024);
    EXPECT_EQ(largest.code, 0);
    EXPECT_EQ(largest.body.size(), static_cast<std::size_t>(kBuffer - 1));
    EXPECT_EQ(read(head + std::string(kBuffer, 'a'), 1024).code, 12);
    // Bytes still waiting for a head end count when they turn out to be body.
    EXPECT_EQ(read(std::string(kBuffer, 'a'), 7000).code, 12);
    EXPECT_EQ(read("abc", 0, 3).code, 12);
    EXPECT_EQ(read("ab", 0, 3).body, "ab");
}
