// A text log taken by a module's download buffer the way its worker takes it, only without the
// socket: the answer's head, then the body read straight into the buffer's room a piece at a time
// (so lines are cut wherever the pieces end), then the close, the framing check and the text the
// worker hands to cb_csv. For the tests and fuzz targets that hold the filter as a download runs
// it to the rule (TextLogRule.h).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "deviceaccess/QvHttpExchange.h"
#include "deviceaccess/QvPldDownload.h"
#include "deviceaccess/QvPldEngine.h"

namespace ventrel::testing {

struct TextDownload {
    int code = 0;        // 0: handed on; else the request's error code
    std::string text;    // what cb_csv gets
    bool endsWithNul = false;
    bool inOwnBuffer = false;  // it stands in the download's buffer, not in a second one
    std::string pieces;  // what cb_read got, one piece after another
};

// Where an exchange without a worker records its failures; never stopped.
class RecordingOwner final : public QvHttpOwner {
public:
    void recordSocketError(int sdk_code) override { code = sdk_code; }
    void recordError(int sdk_code) override { code = sdk_code; }
    const std::atomic<int>* runFlag() const override { return &run_; }
    int stepMs() const override { return 1; }
    int code = 0;

private:
    std::atomic<int> run_{1};
};

inline TextDownload downloadText(QvpldDownload& download, const QvpldFilter& filter, const std::string& body,
                                 std::size_t piece) {
    RecordingOwner owner;
    TextDownload outcome;
    const auto onRead = [](int, void* user, char* data, int length) {
        static_cast<TextDownload*>(user)->pieces.append(data, static_cast<std::size_t>(length));
    };
    download.begin(QVPLD_ACTION_CSV, 1 << 26, filter, onRead, 1, &outcome);
    QvxmlHttpAnswer answer(download, download.rules());
    const std::string head =
        "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    int result = qv_http_take(owner, answer, head.data(), static_cast<int>(head.size()));
    for (std::size_t at = 0; at < body.size() && result == QV_HTTP_MORE;) {
        int room = 0;
        char* into = answer.bodyRoom(room);
        if (into == nullptr) break;
        const std::size_t taken = std::min({piece, body.size() - at, static_cast<std::size_t>(room)});
        std::memcpy(into, body.data() + at, taken);
        at += taken;
        result = qv_http_take_in_place(owner, answer, static_cast<int>(taken));
    }
    if (result == QV_HTTP_MORE) result = qv_http_take(owner, answer, nullptr, 0);
    if (result == QV_HTTP_DONE) owner.code = download.framingError();
    outcome.code = result == QV_HTTP_DONE || result == QV_HTTP_FAILED ? owner.code : -1;
    if (outcome.code != 0) return outcome;
    std::unique_ptr<char[]> spare;
    char* text = nullptr;
    int length = 0;
    if (download.filteredText(spare, text, length) != 0) outcome.code = QV_ERR_MEMORY;
    outcome.text.assign(text, static_cast<std::size_t>(length));
    outcome.endsWithNul = text[length] == '\0';
    outcome.inOwnBuffer = text == download.data();
    return outcome;
}

}  // namespace ventrel::testing
