// Helpers of the device-log engine's tests: a recorder of a module's callbacks, settings that
// install it, the code in a slot's last-error record, and the ways a device may answer a log
// request, whole or not.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "deviceaccess/QvPld.h"
#include "deviceaccess/tests/SpilogTestSupport.h"
#include "platform/net/testing/LoopbackPorts.h"

namespace ventrel::testing {

struct PldEvent {
    enum Kind { Connect, ConnectError, Read, Csv, Bin, Del, DelAll, CsvError, BinError, DelError, DelAllError };
    PldEvent(Kind k = Connect, int i = 0) : kind(k), id(i) {}
    Kind kind;
    int id;
    std::string data;   // of Read, Csv and Bin
    int errorCode = 0;  // of the error callbacks
    bool endsWithNul = false;  // Csv and Bin: a zero byte follows the data
};

// Collects the callbacks of the modules whose user_data it is. `onEvent` (set before the module
// opens) runs on the worker after each event is stored.
class PldRecorder {
public:
    std::function<void(const PldEvent&)> onEvent;

    qvpld_settings settings(const char* ip, int port) {
        qvpld_settings settings;
        qvpld_clr_settings_struct(&settings);
        settings.ip = ip;
        settings.port = port;
        settings.user_data = this;
        settings.callbacks = {&connect, &connectError, &read,     &csv,      &bin,        &del,
                              &delall,  &csvError,     &binError, &delError, &delallError};
        return settings;
    }

    // Waits (bounded by a generous real-time guard) until an event ends a request: a result or an
    // error callback.
    bool waitForEnd(std::size_t ends, std::chrono::seconds guard = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] { return endsSeen() >= ends; });
    }

    std::vector<PldEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

    std::vector<PldEvent::Kind> kinds() {
        std::vector<PldEvent::Kind> all;
        for (const PldEvent& event : events())
            if (event.kind != PldEvent::Read) all.push_back(event.kind);
        return all;
    }

    // The last event that ended a request.
    PldEvent last() {
        const auto all = events();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->kind != PldEvent::Read && it->kind != PldEvent::Connect) return *it;
        return {};
    }

    std::string readData() {
        std::string all;
        for (const PldEvent& event : events())
            if (event.kind == PldEvent::Read) all += event.data;
        return all;
    }

    std::size_t count(PldEvent::Kind kind) {
        std::size_t n = 0;
        for (const PldEvent& event : events()) n += event.kind == kind ? 1 : 0;
        return n;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    std::size_t endsSeen() const {
        std::size_t n = 0;
        for (const PldEvent& event : events_) n += event.kind != PldEvent::Read && event.kind != PldEvent::Connect ? 1 : 0;
        return n;
    }

    void add(PldEvent event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        }
        changed_.notify_all();
        if (onEvent) onEvent(event);
    }
    static void plain(PldEvent::Kind kind, int id, void* user) { static_cast<PldRecorder*>(user)->add({kind, id}); }
    static void error(PldEvent::Kind kind, int id, void* user, qv_last_error* record) {
        PldEvent event{kind, id};
        event.errorCode = record != nullptr ? record->sdk_code : -1;
        static_cast<PldRecorder*>(user)->add(event);
    }
    static void data(PldEvent::Kind kind, int id, void* user, char* bytes, int length) {
        PldEvent event{kind, id};
        event.data.assign(bytes, static_cast<std::size_t>(length));
        event.endsWithNul = kind != PldEvent::Read && bytes[length] == '\0';
        static_cast<PldRecorder*>(user)->add(event);
    }
    static void connect(int id, void* user) { plain(PldEvent::Connect, id, user); }
    static void connectError(int id, void* user, qv_last_error* record) { error(PldEvent::ConnectError, id, user, record); }
    static void read(int id, void* user, char* bytes, int length) { data(PldEvent::Read, id, user, bytes, length); }
    static void csv(int id, void* user, char* bytes, int length) { data(PldEvent::Csv, id, user, bytes, length); }
    static void bin(int id, void* user, char* bytes, int length) { data(PldEvent::Bin, id, user, bytes, length); }
    static void del(int id, void* user) { plain(PldEvent::Del, id, user); }
    static void delall(int id, void* user) { plain(PldEvent::DelAll, id, user); }
    static void csvError(int id, void* user, qv_last_error* record) { error(PldEvent::CsvError, id, user, record); }
    static void binError(int id, void* user, qv_last_error* record) { error(PldEvent::BinError, id, user, record); }
    static void delError(int id, void* user, qv_last_error* record) { error(PldEvent::DelError, id, user, record); }
    static void delallError(int id, void* user, qv_last_error* record) { error(PldEvent::DelAllError, id, user, record); }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PldEvent> events_;
};

// A loopback TCP port where nothing listens while it lives: connections to it are refused.
using platform::testing::HeldPort;

// One way a device answers a log request, and how the request must end.
struct PeerAnswer {
    const char* name;
    std::string bytes;
    bool close = true;  // false: the connection then stays open and silent
    int code = 0;       // the SDK code of the request's error callback; 0: the log arrives
    std::string log;    // what arrives when it does
    // Only the clock's moving on ends the request.
    bool timed() const { return !close && code != 0; }
};

// "HTTP/1.0 200 OK" with a Content-Length of `length` (none when negative).
inline std::string logHead(long long length) {
    return std::string("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n") +
           (length >= 0 ? "Content-Length: " + std::to_string(length) + "\r\n" : std::string()) + "\r\n";
}

// "HTTP/1.0 200 OK" with the head's fields `fields` (each ending in CR LF).
inline std::string logHeadWith(const std::string& fields) { return "HTTP/1.0 200 OK\r\n" + fields + "\r\n"; }

// 800 bytes of binary records whose last byte is `last`, the high byte of every value: what a
// device's binary log may look like to a text request. With a CR they hold no LF; with an LF
// they end as a whole text log would, and hold NUL bytes (a normal record's type is 0).
inline std::string recordsEndingIn(char last) {
    Bytes records;
    for (int n = 0; n < 20; ++n) {
        std::vector<std::pair<int, int>> values;
        for (int k = 0; k < 8; ++k) values.emplace_back(101 + k, (last << 8) + 0x20 + 8 * n + k);
        records = join({records, record(0, 1300089909 + 60 * n, 1, values)});
    }
    const std::string bytes(records.begin(), records.end());
    const bool crWithoutLf = last == '\r' && bytes.find('\n') == std::string::npos;
    const bool lfWithNul = last == '\n' && bytes.find('\0') != std::string::npos;
    if (bytes.size() != 800 || bytes.back() != last || !(crWithoutLf || lfWithNul))
        ADD_FAILURE() << "the records must end in a CR without an LF, or in an LF with a NUL";
    return bytes;
}

// Answers to a text request that end with a whole line (`log`: CR LF lines, the first one longer
// than 10 bytes) but are no text: a NUL byte inside the first line, one inside the last
// line, and binary records. Each fails with 11.
struct NamedLog {
    const char* name;
    std::string bytes;
};

inline std::vector<NamedLog> textLogsWithNul(const std::string& log) {
    std::string inFirst = log, inLast = log;
    inFirst[5] = '\0';
    inLast[log.rfind("\r\n", log.size() - 3) + 4] = '\0';
    return {{"a NUL inside the first line", inFirst},
            {"a NUL inside the last line", inLast},
            {"800 bytes of binary records ending in an LF", recordsEndingIn('\n')}};
}

enum class LogKind { Text, Binary };

// The answers of misbehaving devices around a whole `log`: only a status line, a whole head that
// frames its body plainly, status 200 and the body its Content-Length announces (without one,
// all until the close) make a log, and only when the log ends where its last line or record ends.
// The log is a text log of CR LF lines or binary records, longer than 20 bytes, in which the cuts
// below fall inside a line or record: after 10 bytes, after two fifths, 20 bytes before the end
// and a byte before it. A text log also meets a cut between a line's CR and its LF, and binary
// records that end in a CR.
inline std::vector<PeerAnswer> peerAnswers(const std::string& log, LogKind kind) {
    const auto size = static_cast<long long>(log.size());
    const std::string length = "Content-Length: " + std::to_string(size) + "\r\n";
    const std::string fewer = log.substr(0, log.size() * 2 / 5);
    char chunkSize[32];
    std::snprintf(chunkSize, sizeof chunkSize, "%llx", size);
    std::vector<PeerAnswer> answers = {
        {"a body cut short of its Content-Length", logHead(size) + fewer, true, 11, {}},
        {"a stall in the middle of the body", logHead(size) + log.substr(0, log.size() / 2), false, 33, {}},
        {"no HTTP head at all", log, true, 46, {}},
        {"a connection closed inside the head", "HTTP/1.0 200 OK\r\nContent-Ty", true, 46, {}},
        {"a redirection with an HTML body",
         "HTTP/1.0 302 Found\r\nLocation: /login.html\r\nContent-Type: text/html\r\n\r\n<html>Moved</html>", true, 71, {}},
        {"a connection closed without a byte", "", true, 46, {}},
        {"a device silent from the start", "", false, 33, {}},
        {"an error status", "HTTP/1.0 500 Internal Server Error\r\n\r\n", true, 65, {}},
        // Whole by what the head says, but not by the log's own framing.
        {"a Content-Length of 10, then the whole log", logHead(10) + log, true, 11, {}},
        {"a Content-Length 20 bytes short of the log", logHead(size - 20) + log, true, 11, {}},
        {"a log that ends inside its last line or record, its Content-Length given and sent",
         logHead(size - 1) + log.substr(0, log.size() - 1), true, 11, {}},
        {"no Content-Length: the close cuts the log", logHead(-1) + fewer, true, 11, {}},
        // Heads that frame no body plainly.
        {"two Content-Length fields that differ", logHeadWith("Content-Length: 10\r\n" + length) + log, true, 71, {}},
        {"a negative Content-Length", logHeadWith("Content-Length: -1\r\n") + fewer, true, 71, {}},
        {"a Content-Length that is no number", logHeadWith("Content-Length: " + std::to_string(size) + "x\r\n") + log,
         true, 71, {}},
        {"a chunked answer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(chunkSize) + "\r\n" + log + "\r\n0\r\n\r\n",
         true, 71, {}},
        // Without a length only the close ends a log.
        {"no Content-Length: a stall in the middle of the log", logHead(-1) + log.substr(0, log.size() / 2), false, 33, {}},
        {"no Content-Length: the whole log, the connection kept open", logHead(-1) + log, false, 33, {}},
        {"the whole log, the connection kept open", logHead(size) + log, false, 0, log},
        {"more than its Content-Length", logHead(size) + log + std::string(100077, 'x'), true, 0, log},
        {"no Content-Length: the close ends it", logHead(-1) + log, true, 0, log},
        {"one Content-Length given twice", logHeadWith(length + length) + log, true, 0, log},
        {"an empty log", logHead(0), true, 0, ""},
    };
    if (kind == LogKind::Text) {
        // Whole by every other look: the cut line ends in a CR, and the records hold no LF.
        const std::string firstLine = log.substr(0, log.find("\r\n") + 1);
        const std::string records = recordsEndingIn('\r');
        answers.insert(answers.end(), {
            {"the close cuts the first line between its CR and LF", logHead(-1) + firstLine, true, 11, {}},
            {"a Content-Length that ends between the first line's CR and LF",
             logHead(static_cast<long long>(firstLine.size())) + log, true, 11, {}},
            {"800 bytes of binary records ending in a CR",
             logHead(static_cast<long long>(records.size())) + records, true, 11, {}},
        });
        // A text log is text: whole lines that hold a NUL are none.
        for (const NamedLog& text : textLogsWithNul(log))
            answers.push_back({text.name, logHead(static_cast<long long>(text.bytes.size())) + text.bytes, true, 11, {}});
    }
    return answers;
}

// The SDK code in a slot's last-error record.
inline int pldErrorCode(int id) {
    qv_last_error error{};
    qvpld_error(id, &error);
    return error.sdk_code;
}

}  // namespace ventrel::testing
