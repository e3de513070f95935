// A device-log request's answer as the worker takes it (QvPldDownload.h).
#include "deviceaccess/QvPldDownload.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace ventrel {
namespace {

constexpr int kBufferStartBytes = 102400;
// What the lines of a text log may gain in the buffer beyond the bytes that came: the CR or LF of
// lines that end in an LF or a CR alone, which the filter writes in place (QvpldTextFilter). A few
// thousand such lines cost no second buffer; a log of more (a device that ends every line with
// an LF alone) is filtered into one from where the room ran out, as it grows by its line ends
// anyway.
constexpr int kLineEndRoom = 4096;

}  // namespace

bool QvpldDownload::start() { return reserve(kBufferStartBytes); }

void QvpldDownload::begin(std::uint8_t action, int maxBytes, const QvpldFilter& filter, qvpld_cb_data onRead, int id,
                          void* userData) {
    action_ = action;
    maxBytes_ = maxBytes;
    onRead_ = onRead;
    id_ = id;
    userData_ = userData;
    stored_ = 0;
    received_ = 0;
    records_ = QvpldRecordWalk();
    text_ = QvpldTextFilter(filter);
    if (data_) std::memset(data_.get(), 0, static_cast<std::size_t>(std::min(capacity_, kBufferStartBytes)));
}

const QvHttpAnswerRules& QvpldDownload::rules() const {
    const bool log = action_ == QVPLD_ACTION_CSV || action_ == QVPLD_ACTION_BIN;
    return log ? kDeviceLogAnswer : kDeviceLogDeleteAnswer;
}

int QvpldDownload::extraRoom() const {
    // Within the lengths the interface hands on, whatever the cap.
    return action_ == QVPLD_ACTION_CSV ? std::min(kLineEndRoom, INT_MAX - 1 - maxBytes_) : 0;
}

int QvpldDownload::expect(std::int64_t length) {
    if (length > maxBytes_) return QV_ERR_FILE_SIZE;
    return reserve(static_cast<int>(length) + 1 + extraRoom()) ? 0 : QV_ERR_MEMORY;
}

int QvpldDownload::append(const char* bytes, int length) {
    if (length > maxBytes_ - received_) return QV_ERR_FILE_SIZE;
    const int needed = stored_ + length + 1;
    if (needed > capacity_) {
        const long long doubled = std::max<long long>(needed, 2LL * capacity_);
        if (!reserve(static_cast<int>(std::min<long long>(doubled, static_cast<long long>(maxBytes_) + 1 + extraRoom()))))
            return QV_ERR_MEMORY;
    }
    std::memcpy(data_.get() + stored_, bytes, static_cast<std::size_t>(length));
    took(length);
    return 0;
}

char* QvpldDownload::room(int& capacity) {
    capacity = 0;
    if (!data_) return nullptr;
    // A full buffer doubles, up to the cap; at the cap, and without memory, the next read goes
    // through append, which refuses it.
    if (capacity_ - 1 - stored_ <= 0 &&
        (received_ >= maxBytes_ ||
         !reserve(static_cast<int>(std::min<long long>(2LL * capacity_, static_cast<long long>(maxBytes_) + 1 + extraRoom())))))
        return nullptr;
    capacity = std::min(capacity_ - 1 - stored_, maxBytes_ - received_);
    return data_.get() + stored_;
}

int QvpldDownload::appendInPlace(int length) {
    if (length <= 0) return 0;
    if (!data_ || length > capacity_ - 1 - stored_ || length > maxBytes_ - received_) return QV_ERR_FILE_SIZE;
    took(length);
    return 0;
}

void QvpldDownload::took(int length) {
    char* piece = data_.get() + stored_;
    stored_ += length;
    received_ += length;
    data_[static_cast<std::size_t>(stored_)] = '\0';
    if (onRead_ != nullptr) onRead_(id_, userData_, piece, length);
    if (action_ == QVPLD_ACTION_BIN) records_.advance(reinterpret_cast<const unsigned char*>(data_.get()), stored_);
    if (action_ == QVPLD_ACTION_CSV) {
        // The lines the filter dropped leave their room to the next piece; what lines gained comes
        // out of the room kept for that, which the rest of the body never needs.
        const int room = std::max(0, std::min(capacity_ - 1 - stored_, extraRoom() - (stored_ - received_)));
        stored_ = static_cast<int>(text_.advance(data_.get(), stored_, room));
        data_[static_cast<std::size_t>(stored_)] = '\0';
    }
}

int QvpldDownload::framingError() const {
    switch (action_) {
        case QVPLD_ACTION_CSV: return text_.walk().whole(received_) ? 0 : QV_ERR_FILE_NOT_VALID;
        case QVPLD_ACTION_BIN: return records_.whole(stored_) ? 0 : QV_ERR_FILE_NOT_VALID;
        default: return 0;  // a delete's answer is not examined
    }
}

bool QvpldDownload::grow(int capacity) {
    std::unique_ptr<char[]> larger(new (std::nothrow) char[static_cast<std::size_t>(capacity)]);
    if (!larger) return false;
    if (data_) std::memcpy(larger.get(), data_.get(), static_cast<std::size_t>(stored_) + 1);
    else larger[0] = '\0';
    data_ = std::move(larger);
    capacity_ = capacity;
    return true;
}

}  // namespace ventrel
