// One device-log request's answer as a module's worker takes it: the body kept in the worker's
// receive buffer, and the log checked against its own framing as the body arrives.
//
// The receive loop (QvHttpExchange.h) feeds the answer reader (QvXmlHttpAnswer.h), which hands
// the body here piece by piece. Only a whole answer under the request's rules counts, and only a
// log that is whole by its own framing, whoever ended it (the close, or a wrong Content-Length):
// a text log is text (no NUL byte) and ends with the LF of its last line, a binary log ends with
// the last byte of its last record. The records and lines are walked as their pieces arrive,
// while those are still in the cache, so the check costs no second pass over a log of many
// megabytes. A text log also goes through the record filter as it arrives (QvpldTextFilter): it
// stands filtered in the buffer when its last piece came, and a plain one under a filter that
// keeps every record is its own result. The room of the lines the filter dropped takes the next
// piece, so a log of which the filter keeps a few lines touches little more memory than those.
//
// The buffer is kept across requests and never grows beyond the log cap (a body that would pass
// it fails with 12 before any of it is handed on) and, for a text log, a few KB for the CR or LF
// that lines ending in an LF or a CR alone gain. A body the head announces gets its room at once;
// one without a length doubles the room as it grows, so a download costs a few copies at most
// whatever its size. The receive loop reads the body straight into the room. A NUL always
// follows the data.
#pragma once

#include <cstdint>
#include <memory>

#include "deviceaccess/QvPld.h"
#include "deviceaccess/QvPldEngine.h"
#include "deviceaccess/QvPldRecords.h"
#include "deviceaccess/QvXmlHttpAnswer.h"

namespace ventrel {

class QvpldDownload final : public QvxmlHttpAnswer::BodySink {
public:
    // The first room (102,400 bytes); false when memory is lacking.
    bool start();
    // A new request of `action` (QvpldAction): the last body goes, its first 102,400 bytes are
    // cleared, a text log will be filtered by `filter`, and every piece stored is handed to
    // `onRead` (when given, before the filter moves any of its lines) with `id` and `userData`.
    void begin(std::uint8_t action, int maxBytes, const QvpldFilter& filter = {}, qvpld_cb_data onRead = nullptr,
               int id = 0, void* userData = nullptr);
    // What the request takes as an answer: a log's, or a delete's whose body is not examined.
    const QvHttpAnswerRules& rules() const;

    int expect(std::int64_t length) override;
    int append(const char* bytes, int length) override;
    // The body is read straight into the buffer: the room after what it holds (made when it is
    // full and below the cap), and the bytes that came there.
    char* room(int& capacity) override;
    int appendInPlace(int length) override;

    // After the exchange took a whole answer: 0 when the body is whole by the log's own framing
    // (a delete's answer always is), else 11 "File not valid".
    int framingError() const;
    // A whole text log as the filter writes it, NUL-ended (QvpldTextFilter::finish): in the buffer,
    // or in `spare`. -1 when memory lacked for that: the text then stands partly filtered.
    int filteredText(std::unique_ptr<char[]>& spare, char*& text, int& textLength) {
        return text_.finish(data_.get(), stored_, capacity_ - stored_, spare, text, textLength);
    }

    // A binary log as it came, NUL-ended. (A text log is filtered as it comes: the buffer holds the
    // lines written so far, then those not yet judged; cb_read saw it as it came.)
    char* data() { return data_.get(); }
    // The body's length as it came.
    int length() const { return received_; }

private:
    bool reserve(int capacity) { return capacity <= capacity_ || grow(capacity); }
    // The room beyond the body that a request's buffer keeps (kLineEndRoom for a text log).
    int extraRoom() const;
    bool grow(int capacity);
    // The `length` bytes at the end of the data are new: the walks and cb_read see them.
    void took(int length);

    std::unique_ptr<char[]> data_;
    int capacity_ = 0;
    int stored_ = 0;    // the bytes in the buffer
    int received_ = 0;  // the body's bytes that came
    std::uint8_t action_ = QVPLD_ACTION_NONE;
    int maxBytes_ = 0;
    qvpld_cb_data onRead_ = nullptr;
    int id_ = 0;
    void* userData_ = nullptr;
    QvpldRecordWalk records_;
    QvpldTextFilter text_;
};

}  // namespace ventrel
