/*
 * Checks that a ResponseReader yields the same head, status, content length and body however the
 * response is cut into reads. One table of responses goes through readAll, which feeds the pieces
 * in order to a fresh reader and gathers the outcome for expectSame to compare. Three tests share
 * that table: whole, cut in two and byte by byte. Two more feed a reader directly, for the limit
 * on the head's size and for Content-Length.
 */
#include "httpclient/ResponseReader.h"

#include <gtest/gtest.h>

namespace nerith {
namespace {

// The head is kept without the empty line that ends it; status and contentLength are 0 where the
// response gives none.
struct Expected {
    std::string head;
    int status;
    std::int64_t contentLength;
    std::string body;
};

struct Case {
    const char* name;
    std::string response;
    Expected expected;
};

// It stands before kCases because the table's initializer reads it, and globals in one source file
// are initialized in order.
const std::string kBigBody(40000, 'b');

const Case kCases[] = {
    {"CR LF head with Content-Type",
     "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 7\r\n\r\n<a>x</a>",
     {"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 7", 200, 7, "<a>x</a>"}},
    {"head without Content-Type", "HTTP/1.0 200 OK\r\nServer: dev\r\n\r\nbody",
     {"HTTP/1.0 200 OK\r\nServer: dev", 200, 0, "body"}},
    {"LF LF head", "HTTP/1.0 200 OK\nContent-Type: text/plain\n\nline\n",
     {"HTTP/1.0 200 OK\nContent-Type: text/plain", 200, 0, "line\n"}},
    {"status 404", "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>404</h1>",
     {"HTTP/1.0 404 Not Found\r\nContent-Type: text/html", 404, 0, "<h1>404</h1>"}},
    {"404 with another reason text", "HTTP/1.1 404 File not found\r\n\r\n", {"HTTP/1.1 404 File not found", 404, 0, ""}},
    {"404 inside a body is body",
     "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nHTTP/1.0 404 Not Found\r\nContent-Type: x\r\n\r\n",
     {"HTTP/1.0 200 OK\r\nContent-Type: text/html", 200, 0, "HTTP/1.0 404 Not Found\r\nContent-Type: x\r\n\r\n"}},
    {"body over 32 KB in the first read", "HTTP/1.0 200 OK\r\nContent-Type: a\r\n\r\n" + kBigBody,
     {"HTTP/1.0 200 OK\r\nContent-Type: a", 200, 0, kBigBody}},
    {"empty line at once", "\r\n\r\nrest", {"", 0, 0, "rest"}},
    {"LF LF before a later CR LF CR LF", "HTTP/1.0 200 OK\n\nx\r\n\r\ny", {"HTTP/1.0 200 OK", 200, 0, "x\r\n\r\ny"}},
    {"no status line", "garbage\r\n\r\n", {"garbage", 0, 0, ""}},
};

// Feeds the pieces one read each; collects the body.
Expected readAll(const std::vector<std::string_view>& pieces) {
    ResponseReader reader;
    Expected got{};
    for (const auto piece : pieces) {
        std::string_view body;
        const auto result = reader.feed(piece, body);
        EXPECT_NE(result, ResponseReader::Result::HeadTooLong);
        // Until the empty line has come, no byte may be handed out as body, since it could still
        // belong to the head.
        if (result == ResponseReader::Result::NeedMore) {
            EXPECT_TRUE(body.empty());
        }
        // The read that ends the head can carry body bytes too: "\r\n\r\nrest" in one read must
        // give "rest".
        got.body.append(body);
    }
    EXPECT_TRUE(reader.headComplete());
    got.head = reader.head();
    got.status = reader.statusCode();
    got.contentLength = reader.contentLength();
    return got;
}

void expectSame(const Expected& got, const Expected& expected, const std::string& where) {
    EXPECT_EQ(got.head, expected.head) << where;
    EXPECT_EQ(got.status, expected.status) << where;
    EXPECT_EQ(got.contentLength, expected.contentLength) << where;
    EXPECT_EQ(got.body, expected.body) << where;
}

TEST(ResponseReader, OneRead) {
    for (const Case& c : kCases) expectSame(readAll({c.response}), c.expected, c.name);
}

TEST(ResponseReader, SplitInTwoAtEveryByte) {
    for (const Case& c : kCases) {
        const std::string_view all = c.response;
        const std::size_t last = std::min<std::size_t>(all.size(), 200);  // the head lies in the first bytes
        // Both ends count: at 0 the first piece is empty, and in a response of up to 200 bytes the
        // last cut leaves the second one empty.
        for (std::size_t at = 0; at <= last; ++at) {
            expectSame(readAll({all.substr(0, at), all.substr(at)}), c.expected,
                       std::string(c.name) + " split at " + std::to_string(at));
        }
    }
}

TEST(ResponseReader, OneByteAtATime) {
    for (const Case& c : kCases) {
        if (c.response.size() > 1000) continue;
        std::vector<std::string_view> pieces;
        // The view is made before substr because std::string::substr returns a temporary string,
        // which would leave the stored view dangling.
        for (std::size_t i = 0; i < c.response.size(); ++i) pieces.push_back(std::string_view(c.response).substr(i, 1));
        expectSame(readAll(pieces), c.expected, c.name);
    }
}

TEST(ResponseReader, AHeadWithoutEndIsRefusedPastItsLimit) {
    ResponseReader reader;
    std::string_view body;
    // 1,012 bytes with one line end, so repeating it never forms the empty line that would end the
    // head.
    const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    std::size_t fed = 0;
    ResponseReader::Result result = ResponseReader::Result::NeedMore;
    while (result == ResponseReader::Result::NeedMore && fed <= 2 * ResponseReader::kMaxHeadBytes) {
        result = reader.feed(line, body);
        fed += line.size();
    }
    EXPECT_EQ(result, ResponseReader::Result::HeadTooLong);
    EXPECT_GT(fed, ResponseReader::kMaxHeadBytes);
    // The refusal has to come with the very line that takes the total past the limit, so the
    // excess is at most one line.
    EXPECT_LE(fed, ResponseReader::kMaxHeadBytes + line.size());
}

// Digits count up to the first other character, so 12abc gives 12, and a value that starts with
// none gives 0.
TEST(ResponseReader, ContentLengthIsReadAsTheServerWroteIt) {
    const struct {
        const char* field;
        std::int64_t expected;
    } cases[] = {
        {"Content-Length: 68719476736", 68719476736},  // past 32 bits
        {"Content-Length: 12abc", 12},
        {"Content-Length: -5", 0},
        {"Content-Length: ", 0},
        {"content-length: 9", 0},  // the field name's letter case counts
    };
    for (const auto& c : cases) {
        ResponseReader reader;
        std::string_view body;
        reader.feed("HTTP/1.0 200 OK\r\n" + std::string(c.field) + "\r\n\r\n", body);
        EXPECT_EQ(reader.contentLength(), c.expected) << c.field;
    }
}

}  // namespace
}  // namespace nerith
