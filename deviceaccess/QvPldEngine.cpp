// The device-log family's table, its start and end, opening and closing modules, the request
// functions and the conversion export (QvPld.h, QvPldEngine.h).
#include "deviceaccess/QvPldEngine.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "deviceaccess/ProcessLifetime.h"
#include "deviceaccess/QvHttpExchange.h"

using namespace ventrel;

namespace ventrel {

// Made once and never destroyed: the library's unload code ends the family from a static
// destructor, which may run after this file's statics had gone.
QvpldFamily& qvpld_family() { return processLifetime<QvpldFamily>(); }

QvpldSlot& qvpld_slot(int id) { return qvpld_family().slots.at(static_cast<std::size_t>(id)); }

void qvpld_record_error(int id, int sdk_code) {
    const int number = errno;  // the lock must not change what is recorded
    QvpldSlot& slot = qvpld_slot(id);
    std::lock_guard guard(slot.lock);
    errno = number;
    qv_error_record(&slot.lastError, sdk_code);
}

QvpldFilter qvpld_filter_of(int id) {
    if (id <= 0 || !qvpld_valid_id(id)) return {};
    QvpldSlot& slot = qvpld_slot(id);
    std::lock_guard guard(slot.lock);
    return {slot.module.rec_type, slot.module.rec_group};
}

}  // namespace ventrel

namespace {

// Records an error that is not the system's.
void recordOwnError(int id, int sdk_code) {
    errno = 0;
    qvpld_record_error(id, sdk_code);
}

bool isFree(int id) {
    QvpldSlot& slot = qvpld_slot(id);
    std::lock_guard guard(slot.lock);
    return slot.module.state == QVPLD_STATE_FREE;
}

int lowestFreeId() {
    for (int id = 1; id < QVPLD_ID_COUNT_MAX; ++id)
        if (isFree(id)) return id;
    return -1;
}

// Moves the cursor on after an open took `id`: to the following slot when it is free, else to
// the lowest free slot; it stays when none is free.
void moveCursor(QvpldFamily& family, int id) {
    if (id + 1 < QVPLD_ID_COUNT_MAX && isFree(id + 1)) {
        family.cursor = id + 1;
        return;
    }
    if (const int lowest = lowestFreeId(); lowest > 0) family.cursor = lowest;
}

// Frees a slot whose worker has been joined (or never started).
void freeSlot(int id) {
    QvpldSlot& slot = qvpld_slot(id);
    std::lock_guard guard(slot.lock);
    if (slot.module.wake != nullptr) qv_sem_destroy(&slot.module.wake);
    explicit_bzero(&slot.module, sizeof slot.module);  // the credentials go with it
    slot.module.state = QVPLD_STATE_FREE;
    slot.thread = nullptr;
    slot.workerThread = std::thread::id();
    slot.closedByCallback = false;
    slot.run = 0;
}

// Joins the worker of the slot's module of open number `serial` once it was told to stop, and
// frees the slot; true when that module is gone afterwards (also when another join did it).
bool reclaim(int id, std::uint64_t serial, int waitMs) {
    QvpldSlot& slot = qvpld_slot(id);
    std::lock_guard close(slot.closeLock);
    qv_thread_t thread;
    {
        std::lock_guard guard(slot.lock);
        if (slot.serial != serial || slot.module.state != QVPLD_STATE_CLOSING) return true;
        thread = slot.thread;
    }
    if (thread != nullptr && qv_thread_join_for(thread, waitMs) != 0) return false;
    freeSlot(id);
    return true;
}

// Frees the slots whose modules were closed from their own callbacks and whose workers have
// ended since.
void reclaimEnded() {
    for (int id = 1; id < QVPLD_ID_COUNT_MAX; ++id) {
        QvpldSlot& slot = qvpld_slot(id);
        std::uint64_t serial;
        {
            std::lock_guard guard(slot.lock);
            if (!slot.closedByCallback || slot.module.state != QVPLD_STATE_CLOSING) continue;
            serial = slot.serial;
        }
        reclaim(id, serial, 0);
    }
}

// Copies a caller's text into a field; false when it does not fit.
bool copyField(char* field, std::size_t width, const char* text) {
    const std::size_t length = strnlen(text, width);
    if (length >= width) return false;
    std::memcpy(field, text, length);
    field[length] = '\0';
    return true;
}

// Takes a request of the module: its action and request text, then wakes the worker.
int request(int id, QvpldAction action, const char* path) {
    if (id <= 0 || !qvpld_valid_id(id)) {
        recordOwnError(0, QV_ERR_ID_NOT_FOUND);
        return -1;
    }
    QvpldSlot& slot = qvpld_slot(id);
    qv_sem_t wake;
    {
        std::lock_guard guard(slot.lock);
        qvpld_module& module = slot.module;
        if (module.state != QVPLD_STATE_RUNNING && module.state != QVPLD_STATE_OPENING) {
            recordOwnError(id, QV_ERR_ID_NOT_FOUND);
            return -1;
        }
        module.action = action;
        char authorization[512] = "";
        if (module.auth != 0)
            qv_http_basic_authorization(module.user, strnlen(module.user, QVPLD_AUTH_SIZE - 1), module.password,
                                        strnlen(module.password, QVPLD_AUTH_SIZE - 1), authorization,
                                        sizeof authorization);
        explicit_bzero(module.request, sizeof module.request);
        std::snprintf(module.request, sizeof module.request, "GET %s HTTP/1.0\r\n%s\r\n", path, authorization);
        explicit_bzero(authorization, sizeof authorization);
        wake = module.wake;
    }
    // One wake-up at most is pending: a request before the worker took the last one replaces it.
    if (qv_sem_post(&wake) != 0) qvpld_record_error(id, QV_ERR_SEMAPHORE_POST);
    return 0;
}

}  // namespace

// ---- errors --------------------------------------------------------------------------------

extern "C" int qvpld_error(int id, qv_last_error* error) {
    if (!qvpld_valid_id(id) || error == nullptr) return -1;
    QvpldSlot& slot = qvpld_slot(id);
    std::lock_guard guard(slot.lock);
    *error = slot.lastError;
    return 0;
}

extern "C" int qvpld_error_print(int id) {
    qv_last_error record;
    if (qvpld_error(id, &record) != 0) return -1;
    return qv_error_print(&record);
}

// ---- family --------------------------------------------------------------------------------

extern "C" int qvpld_init(void) {
    QvpldFamily& family = qvpld_family();
    std::lock_guard open(family.lock);
    if (++family.initCount != 0) {
        recordOwnError(0, QV_ERR_MODULE_IN_USE);
        return -1;
    }
    family.cursor = 1;
    return 0;
}

extern "C" int qvpld_uninit(void) {
    QvpldFamily& family = qvpld_family();
    {
        std::lock_guard open(family.lock);
        if (family.initCount < 0) return 0;
        if (family.initCount > 0) {
            --family.initCount;
            recordOwnError(0, QV_ERR_MODULE_IN_USE);
            return -1;
        }
        family.initCount = -1;  // no open from now on
    }
    for (int id = 1; id < QVPLD_ID_COUNT_MAX; ++id) {
        if (isFree(id)) continue;
        std::uint64_t serial;
        {
            QvpldSlot& slot = qvpld_slot(id);
            std::lock_guard guard(slot.lock);
            serial = slot.serial;
        }
        // Closed from its own callback, or a worker slow to end: wait for it once more.
        if (qvpld_close(id) != 0 || !isFree(id)) reclaim(id, serial, QV_THREAD_JOIN_MS);
    }
    return 0;
}

extern "C" void qvpld_count_ref2zero(void) {
    QvpldFamily& family = qvpld_family();
    std::lock_guard open(family.lock);
    if (family.initCount > 0) family.initCount = 0;
}

// ---- modules -------------------------------------------------------------------------------

extern "C" int qvpld_clr_settings_struct(qvpld_settings* settings) {
    if (settings == nullptr) return -1;
    *settings = qvpld_settings{};
    settings->port = 80;
    return 0;
}

extern "C" int qvpld_open(const qvpld_settings* settings) {
    if (settings == nullptr || settings->ip == nullptr || strnlen(settings->ip, QVPLD_IP_SIZE) >= QVPLD_IP_SIZE) {
        recordOwnError(0, QV_ERR_IP_NOT_VALID);
        return -1;
    }
    reclaimEnded();
    QvpldFamily& family = qvpld_family();
    std::lock_guard open(family.lock);
    if (family.initCount < 0) {
        recordOwnError(0, QV_ERR_THREAD_NOT_RUN);
        return -1;
    }
    // The slot under the cursor; when that is taken, the lowest free one, so that all 99 slots
    // serve modules and an open finding none free fails instead of opening a dead module.
    int id = family.cursor;
    if (id < 1 || id >= QVPLD_ID_COUNT_MAX || !isFree(id)) id = lowestFreeId();
    if (id < 0) {
        recordOwnError(0, QV_ERR_ID_COUNT_MAX);
        return -1;
    }
    QvpldSlot& slot = qvpld_slot(id);
    int failure = QV_ERR_NULL;
    {
        std::lock_guard guard(slot.lock);
        qvpld_module& module = slot.module;
        module = qvpld_module{};
        module.state = QVPLD_STATE_OPENING;
        std::memcpy(module.ip, settings->ip, std::strlen(settings->ip) + 1);
        // Longer texts are refused rather than cut: a cut password only fails later, at the device.
        if (settings->user != nullptr) {
            module.auth = 1;
            if (!copyField(module.user, sizeof module.user, settings->user)) failure = QV_ERR_USER_MAX;
        }
        if (settings->password != nullptr) {
            module.auth = 1;
            if (!copyField(module.password, sizeof module.password, settings->password)) failure = QV_ERR_PASSWORD_MAX;
        }
        module.user_data = settings->user_data;
        module.port = settings->port;
        module.rec_type = settings->rec_type;
        module.rec_group = settings->rec_group;
        module.callbacks = settings->callbacks;
        slot.lastError = qv_last_error{};  // nothing of an earlier module of this id
        slot.closedByCallback = false;
        ++slot.serial;
        slot.run = 1;
        if (failure == QV_ERR_NULL && qv_sem_init(&module.wake) != 0) failure = QV_ERR_SEMAPHORE_INIT;
        if (failure == QV_ERR_NULL) {
            // Started under the slot's lock: the worker waits for it before it looks at its slot.
            slot.thread = qv_thread_start(qvpld_worker_thread, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
            if (slot.thread == nullptr) failure = QV_ERR_THREAD_CREATE;
        }
    }
    if (failure != QV_ERR_NULL) {
        freeSlot(id);
        qvpld_record_error(0, failure);
        return -1;
    }
    moveCursor(family, id);
    return id;
}

extern "C" int qvpld_close(int id) {
    if (id <= 0 || !qvpld_valid_id(id)) {
        recordOwnError(0, QV_ERR_ID_NOT_FOUND);
        return -1;
    }
    QvpldSlot& slot = qvpld_slot(id);
    std::uint64_t serial;
    {
        std::lock_guard guard(slot.lock);
        if (slot.module.state == QVPLD_STATE_FREE) {
            recordOwnError(0, QV_ERR_ID_NOT_FOUND);
            return -1;
        }
        serial = slot.serial;
        slot.module.state = QVPLD_STATE_CLOSING;
        slot.run = 0;
        if (slot.module.wake != nullptr) qv_sem_post(&slot.module.wake);  // may be pending already
        if (slot.workerThread == std::this_thread::get_id()) {
            // From the module's own callback: the worker ends when the callback returns; the slot
            // is freed at the next open or at the end of the family.
            slot.closedByCallback = true;
            return 0;
        }
    }
    if (!reclaim(id, serial, QV_THREAD_JOIN_MS)) {
        recordOwnError(id, QV_ERR_THREAD_NOT_EXIT);
        return -1;
    }
    return 0;
}

// ---- requests ------------------------------------------------------------------------------

extern "C" int qvpld_get_spilog_csv(int id) { return request(id, QVPLD_ACTION_CSV, "/spilog.txt"); }
extern "C" int qvpld_get_spilog_bin(int id) { return request(id, QVPLD_ACTION_BIN, "/spilog.bin"); }
extern "C" int qvpld_get_spilog_del(int id) { return request(id, QVPLD_ACTION_DEL, "/spilog.del"); }
extern "C" int qvpld_get_spilog_delall(int id) { return request(id, QVPLD_ACTION_DELALL, "/spilog.delall"); }

// ---- conversion ----------------------------------------------------------------------------

extern "C" int qvpld_bin2csv(int id, const unsigned char* data, int length, char* text, int* size) {
    if (text == nullptr || size == nullptr || length < 0 || !qvpld_valid_id(id)) return -1;
    return qvpld_convert(qvpld_filter_of(id), data, length, text, *size);
}
