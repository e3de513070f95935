/*
 * Checks the error list and the last-error record built from it. The first tests look texts up by
 * number and measure the longest; the later ones fill a record from a code with errno, or from a
 * message with a given system error, and read back both halves. The last one prints such a record
 * and compares the whole line. System texts are compared with strerror, so no wording of the
 * platform is fixed here.
 */
#include "deviceaccess/common/QvErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

TEST(QvErrors, CodeToTextFollowsTheList) {
    struct Case {
        int code;
        const char* text;
    };
    // The cases sit at the edges of the list and of its HTTP runs: 47 is status 400, so 417 lands
    // at 47 + 17 = 64, and 500 follows directly at 65. Numbers on either side of the list, such as
    // -1 and 89, give "NULL" just as 0 does.
    const Case cases[] = {
        {0, "NULL"},
        {13, "IP not valid"},
        {28, "Socket connect failure"},
        {47, "HTTP: Bad Request"},
        {48, "HTTP: Unauthorized"},
        {64, "HTTP: Expectation Failed"},   // status 417, last of the 4xx run
        {65, "HTTP: Internal Server Error"},  // status 500
        {70, "HTTP Version Not Supported"},
        {80, "Modul use more somewhere"},
        {88, "Socket linger setup failed"},
        {89, "NULL"},
        {-1, "NULL"},
    };
    for (const auto& c : cases) {
        char buffer[QV_ERROR_TEXT_MAX] = {};
        // The function returns the caller's own buffer, so it can be used inside an expression.
        EXPECT_EQ(qv_error_i2s(c.code, buffer), buffer);
        EXPECT_STREQ(buffer, c.text) << "code " << c.code;
    }
}

TEST(QvErrors, LongestTextFitsTheDocumentedBuffer) {
    std::size_t longest = 0;
    for (int code = 0; code < QV_ERROR_COUNT; ++code) longest = std::max(longest, std::strlen(qv_error_text(code)));
    // Equality, not a bound: a longer text added to the list fails here until the constant grows,
    // and so does a constant larger than needed.
    EXPECT_EQ(longest + 1, static_cast<std::size_t>(QV_ERROR_TEXT_MAX));
}

TEST(QvErrors, RecordTakesCodeAndSystemError) {
    qv_last_error record{};
    // The record takes its system half from errno, so it is set immediately before the call.
    errno = ECONNREFUSED;
    qv_error_record(&record, QV_ERR_SOCKET_CONNECT);
    EXPECT_EQ(record.sdk_code, 28);
    EXPECT_STREQ(record.sdk_text, "Socket connect failure");
    EXPECT_EQ(record.sys_code, ECONNREFUSED);
    EXPECT_STREQ(record.sys_text, std::strerror(ECONNREFUSED));
}

TEST(QvErrors, CodeOutsideTheListKeepsItsNumberWithTextNull) {
    qv_last_error record{};
    qv_error_record(&record, 120);
    EXPECT_EQ(record.sdk_code, 120);
    EXPECT_STREQ(record.sdk_text, "NULL");
}

TEST(QvErrors, OwnMessageIsCutToTheFieldAndCode0) {
    qv_last_error record{};
    const std::string longMessage(300, 'm');
    qv_error_record_message(&record, longMessage.c_str(), 0);
    EXPECT_EQ(record.sdk_code, 0);
    // Of 300 characters 103 remain, followed by the terminating NUL.
    EXPECT_EQ(std::string(record.sdk_text), std::string(103, 'm'));
    EXPECT_EQ(record.sys_code, 0);
    // System error 0 leaves the text empty instead of storing strerror's text for 0.
    EXPECT_STREQ(record.sys_text, "");

    // The same record is used again: a shorter message must fully replace the long one.
    qv_error_record_message(&record, "Sendto failed", EACCES);
    EXPECT_STREQ(record.sdk_text, "Sendto failed");
    EXPECT_EQ(record.sys_code, EACCES);
    EXPECT_STREQ(record.sys_text, std::strerror(EACCES));
}

TEST(QvErrors, PrintShowsBothTextsAndCodes) {
    qv_last_error record{};
    errno = ECONNREFUSED;
    qv_error_record(&record, QV_ERR_SOCKET_CONNECT);
    testing::internal::CaptureStdout();
    qv_error_print(&record);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Socket connect failure (28): " + std::string(std::strerror(ECONNREFUSED)) + " (" +
                  std::to_string(ECONNREFUSED) + ")\n");
}
