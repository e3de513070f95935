// The worker of a device-log module: it sleeps until a request wakes it, makes the request's
// HTTP exchange, keeps the answer's body in its receive buffer and calls the module back.
//
// Only a whole answer is a device's log, and only a log that is whole by its own framing
// (QvPldDownload.h). Anything else ends in the request's error callback and hands no log on, so
// a caller that appends its downloads to a file and then deletes the device's log never keeps a
// cut or foreign text, and the file's last line stays one the next download holds.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "deviceaccess/QvHttpExchange.h"
#include "deviceaccess/QvPldDownload.h"
#include "deviceaccess/QvPldEngine.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "deviceaccess/VentrelSettings.h"

namespace ventrel {
namespace {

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

// A text log whose lines outgrew the room its buffer keeps for their line ends has its filtered
// copy here until the next request, like the receive buffer.
void dispatchResult(int id, const Job& job, QvpldDownload& download, std::unique_ptr<char[]>& filtered) {
    const qvpld_callbacks& c = job.callbacks;
    switch (job.action) {
        case QVPLD_ACTION_CSV: {
            // Filtered as it arrived: the log stands filtered in the buffer. Without memory for the
            // rest of the filter the text goes on as far as it was filtered.
            char* text = nullptr;
            int length = 0;
            if (download.filteredText(filtered, text, length) != 0) qvpld_record_error(id, QV_ERR_MEMORY);
            if (c.cb_csv != nullptr) c.cb_csv(id, job.userData, text, length);
            break;
        }
        case QVPLD_ACTION_BIN:
            if (c.cb_bin != nullptr) c.cb_bin(id, job.userData, download.data(), download.length());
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

// One request's exchange; false when the module was closed meanwhile (nothing is called back).
bool serve(int id, const Job& job, QvpldDownload& download, std::unique_ptr<char[]>& filtered) {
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
        download.begin(job.action, qvpld_max_log_bytes(), job.filter, job.callbacks.cb_read, id, job.userData);
        QvxmlHttpAnswer answer(download, download.rules());
        result = qv_http_receive(exchange, socket, answer);
        if (result == QV_HTTP_STOPPED) return false;
    }
    closer.close();
    if (result == QV_HTTP_DONE) {
        if (const int code = download.framingError()) {
            errno = 0;
            qvpld_record_error(id, code);
            result = QV_HTTP_FAILED;
        }
    }
    if (result != QV_HTTP_DONE) dispatchError(id, job);
    else dispatchResult(id, job, download, filtered);
    return true;
}

}  // namespace

void qvpld_worker_thread(void* argument) {
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(argument));
    QvpldSlot& slot = qvpld_slot(id);
    QvpldDownload download;
    std::unique_ptr<char[]> filtered;
    qv_sem_t wake;
    {
        std::lock_guard guard(slot.lock);  // open holds it until the slot is complete
        slot.workerThread = std::this_thread::get_id();
        wake = slot.module.wake;
    }
    if (!download.start()) {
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
        const bool served = serve(id, job, download, filtered);
        explicit_bzero(job.request, sizeof job.request);  // it may carry credentials
        if (!served) break;
    }
}

}  // namespace ventrel
