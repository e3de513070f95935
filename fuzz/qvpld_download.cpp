// Fuzz target for a device-log module's worker taking a device's answer: any bytes as what the
// device sends to a text or a binary log request, through the steps of the receive loop
// (qv_http_take, qv_http_silence), the answer reader and the worker's download buffer with its
// framing check, as the worker runs them, only without the socket.
//
// The first byte picks the request (bit 0: binary, else text), how the device ends (bit 1: it
// falls silent, else it closes the connection), the log cap (bit 2: 512 bytes, else 1 MiB) and
// the size of the reads (bits 3-7: 1 to 31 bytes, or all at once for 0). The reads of the body
// land straight in the download's buffer as the receive loop reads them (the whole answer, read
// at once, goes through the answer reader's copy instead). Whatever the reads, the request must
// end the same way (the same result, code and log). A log handed on is whole by its head (exactly
// its Content-Length) and by its own framing, within the cap and NUL-ended; a whole answer is
// refused with 11 exactly when its body is not whole by that framing (a text log: no NUL, the
// last byte LF; binary records: whole records). The body as it came is what cb_read got piece by
// piece (and a binary log's data); a text log goes on as the worker hands it to cb_csv, as the
// filter that keeps every record writes it, and a plain one stands so in the buffer it came into.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "deviceaccess/QvHttpExchange.h"
#include "deviceaccess/QvPldDownload.h"
#include "deviceaccess/QvPldRecords.h"
#include "deviceaccess/tests/TextDownload.h"
#include "deviceaccess/tests/TextLogRule.h"

using namespace ventrel;

namespace {

using Owner = ventrel::testing::RecordingOwner;

struct Outcome {
    int result = 0;
    int code = 0;
    std::string log;  // what cb_csv or cb_bin gets
    bool operator==(const Outcome&) const = default;
};

void onRead(int, void* user, char* data, int length) {
    static_cast<std::string*>(user)->append(data, static_cast<std::size_t>(length));
}

bool bodyWhole(std::uint8_t action, const char* data, int length) {
    if (action == QVPLD_ACTION_CSV) {
        return length == 0 || (std::memchr(data, 0, static_cast<std::size_t>(length)) == nullptr && data[length - 1] == '\n');
    }
    return qvpld_records_whole(reinterpret_cast<const unsigned char*>(data), length);
}

// One read of the receive loop: into the body's room when it offers one (as much as fits), else
// through the reader's copy. The bytes it took.
std::size_t read(Owner& owner, QvxmlHttpAnswer& answer, const char* bytes, std::size_t length, bool inPlace,
                 int& result) {
    int room = 0;
    char* body = inPlace ? answer.bodyRoom(room) : nullptr;
    if (body == nullptr) {
        result = qv_http_take(owner, answer, bytes, static_cast<int>(length));
        return length;
    }
    const std::size_t taken = std::min(length, static_cast<std::size_t>(room));
    std::memcpy(body, bytes, taken);
    result = qv_http_take_in_place(owner, answer, static_cast<int>(taken));
    return taken;
}

// The worker's steps for one request: the answer fed read by read, then its end, then the
// framing check of a whole answer.
Outcome take(QvpldDownload& download, std::uint8_t action, bool silent, int cap, const char* bytes, std::size_t size,
             std::size_t piece, bool inPlace) {
    std::string body;  // as it came
    download.begin(action, cap, {}, onRead, 1, &body);
    QvxmlHttpAnswer answer(download, download.rules());
    Owner owner;
    int result = QV_HTTP_MORE;
    for (std::size_t at = 0; at < size && result == QV_HTTP_MORE;) {
        const std::size_t length = size - at < piece ? size - at : piece;
        at += read(owner, answer, bytes + at, length, inPlace, result);
    }
    if (result == QV_HTTP_MORE)
        result = silent ? qv_http_silence(owner, answer) : qv_http_take(owner, answer, nullptr, 0);
    // The exchange took a whole answer; the worker's check then refuses it (11) exactly when its
    // body, judged whole at once, is not whole by the log's framing.
    const bool answered = result == QV_HTTP_DONE;
    if (answered) {
        const bool refused = download.framingError() != 0;
        if (static_cast<int>(body.size()) != download.length()) __builtin_trap();
        if (action == QVPLD_ACTION_BIN && body.compare(0, body.size(), download.data(), body.size()) != 0) __builtin_trap();
        if (refused == bodyWhole(action, body.data(), download.length())) __builtin_trap();
        if (refused) {
            owner.code = QV_ERR_FILE_NOT_VALID;
            result = QV_HTTP_FAILED;
        }
    } else if (result != QV_HTTP_FAILED || owner.code == 0) {
        __builtin_trap();  // a request ends done or with its code
    }
    Outcome outcome{result, owner.code, {}};
    if (result == QV_HTTP_DONE) {
        const int length = download.length();
        if (length < 0 || length > cap) __builtin_trap();
        if (answer.contentLength() >= 0 && length != answer.contentLength()) __builtin_trap();
        if (action == QVPLD_ACTION_BIN) {
            if (download.data()[length] != '\0') __builtin_trap();
            outcome.log.assign(download.data(), static_cast<std::size_t>(length));
        } else {
            std::unique_ptr<char[]> spare;
            char* text = nullptr;
            int textLength = 0;
            if (download.filteredText(spare, text, textLength) != 0 || text[textLength] != '\0') __builtin_trap();
            outcome.log.assign(text, static_cast<std::size_t>(textLength));
            if (outcome.log != testing::textLogByRule({}, body)) __builtin_trap();
            if (testing::plainTextLog(body) && text != download.data()) __builtin_trap();
        }
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    const std::uint8_t action = (data[0] & 1) != 0 ? QVPLD_ACTION_BIN : QVPLD_ACTION_CSV;
    const bool silent = (data[0] & 2) != 0;
    const int cap = (data[0] & 4) != 0 ? 512 : 1 << 20;
    const std::size_t reads = data[0] >> 3;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    --size;
    // One buffer for every request, as a worker keeps it.
    static QvpldDownload download;
    static const bool started = download.start();
    if (!started) __builtin_trap();
    const Outcome whole = take(download, action, silent, cap, bytes, size, size == 0 ? 1 : size, false);
    const Outcome split = take(download, action, silent, cap, bytes, size, reads == 0 ? size + 1 : reads, true);
    if (!(whole == split)) __builtin_trap();
    return 0;
}
