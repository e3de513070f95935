// The module table of the XML engine (QvXmlModuleTable.h) and the per-module records and
// last-error records that the document layer reaches through QvXmlModuleRecords.h.
#include "deviceaccess/QvXmlModuleTable.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#include "deviceaccess/common/QvSockets.h"
#include "platform/base/Clock.h"

namespace ventrel {
namespace {

// The engine's state is made once and outlives every static of the library: the library's
// unload code shuts the engine down from a static destructor, which may run after this file's
// statics had gone. That code frees it last (qvxml_free_tables), so a library loaded and
// unloaded again and again does not leave its tables behind each time.
struct EngineTables {
    std::array<QvxmlSlot, QVXML_ID_COUNT_MAX> slots;
    QvxmlEngine engine;
    std::mutex parseLock;
};

// A plain pointer: nothing destroys it before the unload code has run.
EngineTables*& tablesPointer() {
    static EngineTables* instance = new EngineTables;
    return instance;
}

EngineTables& tables() { return *tablesPointer(); }
std::atomic<bool> gFailNextCreation{false};
std::atomic<int> gNetworkStepMs{QV_SELECT_STEP_MS};

template <class Record>
bool create(std::unique_ptr<Record>& slot) {
    if (slot) return true;
    if (gFailNextCreation.exchange(false)) return false;
    slot.reset(new (std::nothrow) Record{});
    return slot != nullptr;
}

bool isFree(int id) {
    QvxmlSlot& slot = tables().slots[static_cast<std::size_t>(id)];
    std::lock_guard guard(slot.lock);
    return slot.module.state == QVXML_STATE_FREE;
}

int lowestFreeId() {
    for (int id = 1; id < QVXML_ID_COUNT_MAX; ++id)
        if (isFree(id)) return id;
    return -1;
}

}  // namespace

// ---- the document layer's view: records and last-error records -------------------------------

QvxmlModuleRecords& qvxml_module_records(int id) { return qvxml_slot(id).records; }

bool qvxml_create_values_records(int id) {
    QvxmlModuleRecords& records = qvxml_module_records(id);
    // The counts first, then the record, as the engine has always made them.
    return create(records.values_counts) && create(records.values);
}

bool qvxml_create_setup_records(int id) {
    QvxmlModuleRecords& records = qvxml_module_records(id);
    return create(records.setup_counts) && create(records.setup);
}

void qvxml_free_records(int id) { qvxml_module_records(id) = QvxmlModuleRecords{}; }

qv_last_error& qvxml_last_error(int id) { return qvxml_slot(id).lastError; }

void qvxml_record_error(int id, int sdk_code) {
    const int number = errno;  // the lock must not change what is recorded
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    errno = number;
    qv_error_record(&slot.lastError, sdk_code);
}

void qvxml_record_own_error(int id, int sdk_code) {
    errno = 0;
    qvxml_record_error(id, sdk_code);
}

bool qvxml_check_id(int id) {
    if (qvxml_valid_id(id)) return true;
    qvxml_record_error(0, QV_ERR_ID_COUNT_MAX);
    return false;
}

namespace testing {
void failNextRecordCreation() { gFailNextCreation = true; }
void setNetworkStepMs(int milliseconds) { gNetworkStepMs = milliseconds > 0 ? milliseconds : QV_SELECT_STEP_MS; }
}  // namespace testing

// ---- the table -----------------------------------------------------------------------------

QvxmlEngine& qvxml_engine() { return tables().engine; }
std::mutex& qvxml_parse_lock() { return tables().parseLock; }
QvxmlSlot& qvxml_slot(int id) { return tables().slots.at(static_cast<std::size_t>(id)); }
int qvxml_network_step_ms() { return gNetworkStepMs; }

void qvxml_store_text(char (&buffer)[QVXML_TEXT_SIZE], int& bufferLength, const char* text, int length) {
    const int size = length > 0 && length < QVXML_TEXT_SIZE ? length : 0;
    std::memcpy(buffer, text, static_cast<std::size_t>(size));
    buffer[size] = '\0';
    bufferLength = size;
}

void qvxml_copy_settings(qvxml_settings& target, const qvxml_settings* source) {
    target = source != nullptr ? *source : qvxml_settings{};
    target.get_user[QVXML_AUTHENTICATE_MAX - 1] = '\0';
    target.get_password[QVXML_AUTHENTICATE_MAX - 1] = '\0';
    target.set_user[QVXML_AUTHENTICATE_MAX - 1] = '\0';
    target.set_password[QVXML_AUTHENTICATE_MAX - 1] = '\0';
}

void qvxml_mark_pending(qvxml_module& module, QvxmlRequest kind) {
    QvxmlRequestState& request = module.requests[static_cast<std::size_t>(kind)];
    request.done = QVXML_PENDING;
    ++request.serial;
}

bool qvxml_document_usable(int sdk_code) {
    switch (sdk_code) {
        case QV_ERR_NULL:
        case QV_ERR_ACTION_NOT_FINISH:
        case QV_ERR_INDEX_NOT_VALID:
        case QV_ERR_FILE_NOT_FOUND:
        case QV_ERR_FILE_NOT_VALID:
        case QV_ERR_ID_NOT_FOUND:
        case QV_ERR_PASSWORD_MAX:
        case QV_ERR_USER_MAX: return true;
        default: return false;
    }
}

std::int32_t qvxml_now() {
    const auto since1970 = platform::wallNow().time_since_epoch();
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(since1970).count());
}

void qvxml_record_socket_error(int id, int sdk_code) {
    const int number = qv_socket_error();
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    WSASetLastError(number);
    qv_error_record_socket(&slot.lastError, sdk_code);
}

void qvxml_copy_error(int id, qv_last_error& target) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    target = slot.lastError;
}

void qvxml_notify_waiters(QvxmlSlot& slot) { slot.changed.notify_all(); }

int qvxml_take_id() {
    QvxmlEngine& engine = qvxml_engine();
    int id = engine.nextId;
    if (id < 1 || id >= QVXML_ID_COUNT_MAX || !isFree(id)) id = lowestFreeId();
    if (id < 0) return -1;
    {
        QvxmlSlot& slot = qvxml_slot(id);
        std::lock_guard guard(slot.lock);
        slot.module.state = QVXML_STATE_OPENING;
    }
    // Where the next open looks first (-1: it searches).
    const int following = id + 1;
    engine.nextId = following < QVXML_ID_COUNT_MAX && isFree(following) ? following : lowestFreeId();
    return id;
}

void qvxml_free_slot(int id) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::unique_ptr<QvxmlDeviceTable> devices;
    {
        std::lock_guard parse(qvxml_parse_lock());
        std::lock_guard guard(slot.lock);
        slot.records = QvxmlModuleRecords{};
        devices = std::make_unique<QvxmlDeviceTable>(std::move(slot.devices));
        slot.devices = QvxmlDeviceTable{};
        if (slot.wake != nullptr) qv_sem_destroy(&slot.wake);
        slot.thread = nullptr;
        slot.workerThread = std::thread::id();
        slot.run = 0;
        slot.module = qvxml_module{};
        slot.module.state = QVXML_STATE_FREE;
        qvxml_notify_waiters(slot);
    }
    // The entries (up to 500 of about 215 KB) are released outside the locks.
}

bool qvxml_reclaim(int id, int waitMs) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::unique_lock close(slot.closeLock, std::defer_lock);
    if (waitMs == 0) {
        if (!close.try_lock()) return false;  // a close is joining it right now
    } else {
        close.lock();
    }
    qv_thread_t thread;
    {
        std::lock_guard guard(slot.lock);
        if (slot.module.state != QVXML_STATE_CLOSING) return slot.module.state == QVXML_STATE_FREE;
        thread = slot.thread;
    }
    if (thread != nullptr && qv_thread_join_for(thread, waitMs) != 0) return false;
    qvxml_free_slot(id);
    return true;
}

bool qvxml_free_tables() {
    EngineTables*& instance = tablesPointer();
    if (instance == nullptr) return true;
    // A watcher or a worker that did not end still reads its slot: its tables stay.
    if (instance->engine.watcher != nullptr) return false;
    for (int id = 1; id < QVXML_ID_COUNT_MAX; ++id) {
        QvxmlSlot& slot = instance->slots[static_cast<std::size_t>(id)];
        std::lock_guard guard(slot.lock);
        if (slot.module.state != QVXML_STATE_FREE) return false;
    }
    delete std::exchange(instance, nullptr);
    return true;
}

void qvxml_reclaim_ended() {
    for (int id = 1; id < QVXML_ID_COUNT_MAX; ++id) {
        QvxmlSlot& slot = qvxml_slot(id);
        bool closing;
        {
            std::lock_guard guard(slot.lock);
            closing = slot.module.state == QVXML_STATE_CLOSING;
        }
        if (closing) qvxml_reclaim(id, 0);
    }
}

}  // namespace ventrel
