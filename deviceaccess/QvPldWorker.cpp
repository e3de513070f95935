// The worker of a device-log module: it sleeps until a request wakes it, makes the request's
// HTTP exchange, keeps the answer's body in its receive buffer and calls the module back.
//
// Only a whole answer is a device's log: a status line, a whole head that frames its body plainly,
// status 200 and, when the head gives a Content-Length, exactly that many bytes of body; without
// one, everything until the device closes the connection (QvXmlHttpAnswer.h). The log must also
// be whole by its own framing, whoever ended it (the close, or a Content-Length that is wrong):
// a text log ends with the LF that ends its last line, a binary log with the last byte of its
// last record. Anything else ends in the request's error callback and hands no log on, so a caller
// that appends its downloads to a file and then deletes the device's log never keeps a cut or
// foreign text, and the file's last line stays one the next download holds.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "deviceaccess/QvHttpExchange.h"
#include "deviceaccess/QvPldEngine.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "deviceaccess/VentrelSettings.h"

namespace ventrel {
namespace {

constexpr int kBufferStartBytes = 102400;

// The module as the owner of its exchanges: its last-error record and its run flag. The engines
// share one network step (shorter in tests). A log has no bound on its whole download but its
// own setting's: a big log from a slow device takes as long as it takes while bytes keep coming.
class ModuleExchange final : public QvHttpOwner {
public:
    explicit ModuleExchange(int id) : id_(id) {}
    void recordSocketError(int sdk_code) override {
        const int number = qv_socket_error();
        QvpldSlot& slot = qvpld_slot(id_);
        std::lock_guard guard(slot.lock);
        WSASetLastError(number);
        qv_error_record_socket(&slot.lastError, sdk_code);
    }
    void recordError(int sdk_code) override {
        // Memory is the one failure here that the system reports.
        if (sdk_code != QV_ERR_MEMORY) errno = 0;
        qvpld_record_error(id_, sdk_code);
    }
    const std::atomic<int>* runFlag() const override { return &qvpld_slot(id_).run; }
    int stepMs() const override { return qvxml_network_step_ms(); }
    std::uint64_t answerLimitMs() const override { return static_cast<std::uint64_t>(qvpld_download_seconds()) * 1000; }

private:
    int id_;
};

// The worker's receive buffer: kept across requests, never beyond the log cap (a body that would
// pass it fails with 12 before any of it is handed on). A body the head announces gets its room
// at once; one without a length doubles the room as it grows, so a download costs a few copies
// at most whatever its size. A NUL always follows the data. Each piece stored is handed to
// cb_read.
class ReceiveBuffer final : public QvxmlHttpAnswer::BodySink {
public:
    bool start() { return grow(kBufferStartBytes); }
    void begin(int id, void* userData, qvpld_cb_data onRead, int maxBytes) {
        id_ = id;
        userData_ = userData;
        onRead_ = onRead;
        maxBytes_ = maxBytes;
        length_ = 0;
        std::memset(data_.get(), 0, static_cast<std::size_t>(std::min(capacity_, kBufferStartBytes)));
    }
    int expect(std::int64_t length) override {
        if (length > maxBytes_) return QV_ERR_FILE_SIZE;
        return reserve(static_cast<int>(length) + 1) ? 0 : QV_ERR_MEMORY;
    }
    int append(const char* bytes, int length) override {
        if (length > maxBytes_ - length_) return QV_ERR_FILE_SIZE;
        const int needed = length_ + length + 1;
        if (needed > capacity_) {
            const long long doubled = std::max<long long>(needed, 2LL * capacity_);
            if (!reserve(static_cast<int>(std::min<long long>(doubled, static_cast<long long>(maxBytes_) + 1))))
                return QV_ERR_MEMORY;
        }
        char* piece = data_.get() + length_;
        std::memcpy(piece, bytes, static_cast<std::size_t>(length));
        length_ += length;
        data_[static_cast<std::size_t>(length_)] = '\0';
        if (onRead_ != nullptr) onRead_(id_, userData_, piece, length);
        return 0;
    }
    char* data() { return data_.get(); }
    int length() const { return length_; }

private:
    bool reserve(int capacity) { return capacity <= capacity_ || grow(capacity); }
    bool grow(int capacity) {
        std::unique_ptr<char[]> larger(new (std::nothrow) char[static_cast<std::size_t>(capacity)]);
        if (!larger) return false;
        if (data_) std::memcpy(larger.get(), data_.get(), static_cast<std::size_t>(length_) + 1);
        else larger[0] = '\0';
        data_ = std::move(larger);
        capacity_ = capacity;
        return true;
    }

    std::unique_ptr<char[]> data_;
    int capacity_ = 0;
    int length_ = 0;
    int id_ = 0;
    void* userData_ = nullptr;
    qvpld_cb_data onRead_ = nullptr;
    int maxBytes_ = 0;
};

// What a wake-up asks for, copied under the slot's lock.
struct Job {
    std::uint8_t action = QVPLD_ACTION_NONE;
    char request[QVPLD_REQUEST_SIZE];
    char ip[QVPLD_IP_SIZE];
    int port = 0;
    qvpld_callbacks callbacks{};
    void* userData = nullptr;
    QvpldFilter filter;
};

qv_last_error copyOfRecord(int id) {
    qv_last_error record;
    qvpld_error(id, &record);
    return record;
}

void callError(qvpld_cb_error callback, int id, void* userData) {
    if (callback == nullptr) return;
    qv_last_error record = copyOfRecord(id);
    callback(id, userData, &record);
}

void dispatchError(int id, const Job& job) {
    const qvpld_callbacks& c = job.callbacks;
    switch (job.action) {
        case QVPLD_ACTION_CSV: callError(c.cb_csv_error, id, job.userData); break;
        case QVPLD_ACTION_BIN: callError(c.cb_bin_error, id, job.userData); break;
        case QVPLD_ACTION_DEL: callError(c.cb_del_error, id, job.userData); break;
        case QVPLD_ACTION_DELALL: callError(c.cb_delall_error, id, job.userData); break;
        default: break;
    }
}

// The text log's filtered copy lives here until the next request, like the receive buffer.
void dispatchResult(int id, const Job& job, ReceiveBuffer& buffer, std::unique_ptr<char[]>& filtered) {
    const qvpld_callbacks& c = job.callbacks;
    switch (job.action) {
        case QVPLD_ACTION_CSV: {
            int length = 0;
            if (qvpld_filter_text(job.filter, buffer.data(), buffer.length(), filtered, length) != 0) {
                // Without memory for the filter the text goes on unfiltered.
                qvpld_record_error(id, QV_ERR_MEMORY);
                if (c.cb_csv != nullptr) c.cb_csv(id, job.userData, buffer.data(), buffer.length());
            } else if (c.cb_csv != nullptr) {
                c.cb_csv(id, job.userData, filtered.get(), length);
            }
            break;
        }
        case QVPLD_ACTION_BIN:
            if (c.cb_bin != nullptr) c.cb_bin(id, job.userData, buffer.data(), buffer.length());
            break;
        case QVPLD_ACTION_DEL:
            if (c.cb_del != nullptr) c.cb_del(id, job.userData);
            break;
        case QVPLD_ACTION_DELALL:
            if (c.cb_delall != nullptr) c.cb_delall(id, job.userData);
            break;
        default: break;
    }
}

// Whether a log ends where its last line or record ends. The text is judged as the device sent
// it: the filter gives every line it keeps a line end, a cut one too.
bool logWhole(std::uint8_t action, ReceiveBuffer& buffer) {
    switch (action) {
        case QVPLD_ACTION_CSV: return qvpld_text_whole(buffer.data(), buffer.length());
        case QVPLD_ACTION_BIN:
            return qvpld_records_whole(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.length());
        default: return true;  // a delete's answer is not examined
    }
}

// One request's exchange; false when the module was closed meanwhile (nothing is called back).
bool serve(int id, const Job& job, ReceiveBuffer& buffer, std::unique_ptr<char[]>& filtered) {
    ModuleExchange exchange(id);
    qv_socket_t socket;
    int result = qv_http_connect(exchange, job.ip, job.port, socket);
    if (result == QV_HTTP_STOPPED) return false;
    if (result != QV_HTTP_DONE) {
        callError(job.callbacks.cb_connect_error, id, job.userData);
        return true;
    }
    QvSocketCloser closer(socket);
    if (job.callbacks.cb_connect != nullptr) job.callbacks.cb_connect(id, job.userData);
    result = qv_http_send(exchange, socket, job.request, static_cast<int>(strnlen(job.request, sizeof job.request)));
    if (result == QV_HTTP_STOPPED) return false;
    if (result == QV_HTTP_DONE) {
        filtered.reset();  // the last download's data goes now
        buffer.begin(id, job.userData, job.callbacks.cb_read, qvpld_max_log_bytes());
        const bool log = job.action == QVPLD_ACTION_CSV || job.action == QVPLD_ACTION_BIN;
        QvxmlHttpAnswer answer(buffer, log ? kDeviceLogAnswer : kDeviceLogDeleteAnswer);
        result = qv_http_receive(exchange, socket, answer);
        if (result == QV_HTTP_STOPPED) return false;
    }
    closer.close();
    if (result == QV_HTTP_DONE && !logWhole(job.action, buffer)) {
        errno = 0;
        qvpld_record_error(id, QV_ERR_FILE_NOT_VALID);
        result = QV_HTTP_FAILED;
    }
    if (result != QV_HTTP_DONE) dispatchError(id, job);
    else dispatchResult(id, job, buffer, filtered);
    return true;
}

}  // namespace

void qvpld_worker_thread(void* argument) {
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(argument));
    QvpldSlot& slot = qvpld_slot(id);
    ReceiveBuffer buffer;
    std::unique_ptr<char[]> filtered;
    qv_sem_t wake;
    {
        std::lock_guard guard(slot.lock);  // open holds it until the slot is complete
        slot.workerThread = std::this_thread::get_id();
        wake = slot.module.wake;
    }
    if (!buffer.start()) {
        errno = ENOMEM;
        qvpld_record_error(0, QV_ERR_MEMORY);
        return;
    }
    {
        std::lock_guard guard(slot.lock);
        // A close that came first has already made it closing: that stays.
        if (slot.module.state == QVPLD_STATE_OPENING) slot.module.state = QVPLD_STATE_RUNNING;
    }
    Job job;
    for (;;) {
        qv_sem_wait(&wake);
        {
            std::lock_guard guard(slot.lock);
            if (slot.run.load() == 0) break;
            const qvpld_module& module = slot.module;
            job.action = module.action;
            if (job.action == QVPLD_ACTION_NONE) continue;
            std::memcpy(job.request, module.request, sizeof job.request);
            std::memcpy(job.ip, module.ip, sizeof job.ip);
            job.port = module.port;
            job.callbacks = module.callbacks;
            job.userData = module.user_data;
            job.filter = {module.rec_type, module.rec_group};
        }
        const bool served = serve(id, job, buffer, filtered);
        explicit_bzero(job.request, sizeof job.request);  // it may carry credentials
        if (!served) break;
    }
}

}  // namespace ventrel
