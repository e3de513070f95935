// The exported functions of the XML engine that start and stop it, open and close modules and
// set their settings, and copy out error records (QvXmlEngine.h).
#include "deviceaccess/QvXmlEngine.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "deviceaccess/QvXmlManyDevices.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "deviceaccess/QvXmlWatcher.h"
#include "deviceaccess/QvXmlWorker.h"

using namespace ventrel;

namespace {

// Prepares the slot a new module takes and starts its worker; the module id, or -1 with the
// error in module 0's record.
int openModule(const char* ip, int port, const qvxml_settings* settings, void* user, bool many) {
    qvxml_reclaim_ended();
    QvxmlEngine& engine = qvxml_engine();
    std::lock_guard open(engine.lock);
    if (engine.initCount < 0) {  // no watcher: waits would never end
        qvxml_record_error(0, QV_ERR_THREAD_NOT_RUN);
        return -1;
    }
    const int id = qvxml_take_id();
    if (id < 0) {
        qvxml_record_error(0, QV_ERR_ID_COUNT_MAX);
        return -1;
    }
    int failure = QV_ERR_NULL;
    {
        QvxmlSlot& slot = qvxml_slot(id);
        std::lock_guard guard(slot.lock);
        qvxml_module& module = slot.module;
        qvxml_copy_settings(module.settings, many ? nullptr : settings);
        module.user = user;
        slot.lastError = qv_last_error{};  // nothing of an earlier module of this id
        for (QvxmlRequestState& request : module.requests) request.done = QVXML_NEVER;
        qvxml_flag(module, QvxmlRequest::Post) = QVXML_FINISHED;
        module.manager_done = QVXML_FINISHED;
        if (!many) {
            std::memcpy(module.ip, ip, std::strlen(ip) + 1);
            module.port = port;
        }
        slot.devices.count = many ? 0 : -1;
        slot.run = 1;
        if (qv_sem_init(&slot.wake) != 0) {
            failure = QV_ERR_SEMAPHORE_INIT;
        } else {
            // Started under the slot's lock: the worker waits for it before it looks at its slot.
            slot.thread = qv_thread_start(many ? qvxml_many_worker : qvxml_module_worker,
                                          reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
            if (slot.thread == nullptr) failure = QV_ERR_THREAD_CREATE;
        }
    }
    if (failure != QV_ERR_NULL) {
        qvxml_record_error(0, failure);
        qvxml_free_slot(id);  // the id is free again at once
        return -1;
    }
    return id;
}

// Runs `read` on the module's slot under its lock when the module runs; else error 40.
template <class Read>
int withRunningModule(int id, Read read) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (slot.module.state != QVXML_STATE_RUNNING) {
        qvxml_record_error(id, QV_ERR_THREAD_NOT_RUN);
        return -1;
    }
    return read(slot);
}

int authenticate(int id, const char* user, const char* password, bool forPost) {
    if (!qvxml_check_id(id)) return -1;
    if (user == nullptr || password == nullptr) {
        qvxml_record_error(id, QV_ERR_POINTER_NULL);
        return -1;
    }
    if (strnlen(user, QVXML_AUTHENTICATE_MAX) >= QVXML_AUTHENTICATE_MAX) {
        qvxml_record_error(id, QV_ERR_USER_MAX);
        return -1;
    }
    if (strnlen(password, QVXML_AUTHENTICATE_MAX) >= QVXML_AUTHENTICATE_MAX) {
        qvxml_record_error(id, QV_ERR_PASSWORD_MAX);
        return -1;
    }
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    qvxml_settings& settings = slot.module.settings;
    char* targetUser = forPost ? settings.set_user : settings.get_user;
    char* targetPassword = forPost ? settings.set_password : settings.get_password;
    std::memset(targetUser, 0, QVXML_AUTHENTICATE_MAX);
    std::memset(targetPassword, 0, QVXML_AUTHENTICATE_MAX);
    std::memcpy(targetUser, user, std::strlen(user));
    std::memcpy(targetPassword, password, std::strlen(password));
    return 0;
}

}  // namespace

// ---- errors --------------------------------------------------------------------------------

extern "C" int qvxml_error(int id, qv_last_error* error) {
    if (!qvxml_check_id(id) || error == nullptr) return -1;
    qvxml_copy_error(id, *error);
    return 0;
}

extern "C" int qvxml_error_print(int id) {
    if (!qvxml_check_id(id)) return -1;
    qv_last_error record;
    qvxml_copy_error(id, record);
    return qv_error_print(&record);
}

// ---- engine --------------------------------------------------------------------------------

extern "C" int qvxml_init(void) {
    QvxmlEngine& engine = qvxml_engine();
    std::lock_guard open(engine.lock);
    if (++engine.initCount != 0) {
        qvxml_record_error(0, QV_ERR_MODULE_IN_USE);
        return -1;
    }
    engine.nextId = 1;
    if (!qvxml_start_watcher()) {
        engine.initCount = -1;  // a later init tries again
        qvxml_record_error(0, QV_ERR_THREAD0_CREATE);
        return -1;
    }
    return 0;
}

extern "C" int qvxml_uninit(void) {
    QvxmlEngine& engine = qvxml_engine();
    {
        std::lock_guard open(engine.lock);
        if (engine.initCount < 0) return 0;
        if (engine.initCount > 0) {
            --engine.initCount;
            qvxml_record_error(0, QV_ERR_MODULE_IN_USE);
            return -1;
        }
        engine.initCount = -1;  // no open from now on
    }
    for (int id = 1; id < QVXML_ID_COUNT_MAX; ++id) {
        bool used;
        {
            QvxmlSlot& slot = qvxml_slot(id);
            std::lock_guard guard(slot.lock);
            used = slot.module.state != QVXML_STATE_FREE;
        }
        if (used && qvxml_close(id) == 0) continue;
        // A module closed from its own callback is freed once its worker has ended.
        if (used) qvxml_reclaim(id, QV_THREAD_JOIN_MS);
    }
    if (!qvxml_stop_watcher()) {
        qvxml_record_error(0, QV_ERR_THREAD0_NOT_EXIT);
        return -1;
    }
    return 0;
}

extern "C" void qvxml_count_ref2zero(void) {
    QvxmlEngine& engine = qvxml_engine();
    std::lock_guard open(engine.lock);
    if (engine.initCount > 0) engine.initCount = 0;
}

// ---- modules -------------------------------------------------------------------------------

extern "C" int qvxml_open(const char* ip, int port, const qvxml_settings* settings, void* user) {
    if (ip == nullptr || strnlen(ip, QVXML_IP_SIZE) >= QVXML_IP_SIZE) {
        qvxml_record_error(0, QV_ERR_IP_NOT_VALID);
        return -1;
    }
    return openModule(ip, port, settings, user, false);
}

extern "C" int qvxml_open_many(void* user) { return openModule(nullptr, 0, nullptr, user, true); }

extern "C" int qvxml_close(int id) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    {
        std::lock_guard guard(slot.lock);
        if (slot.module.state == QVXML_STATE_FREE) {
            qvxml_record_error(id, QV_ERR_ID_NOT_FOUND);
            return -1;
        }
        if (slot.workerThread == std::this_thread::get_id()) {
            // From the module's own callback: the worker ends when the callback returns, and
            // the slot is freed once it has ended.
            slot.run = 0;
            slot.module.state = QVXML_STATE_CLOSING;
            qvxml_notify_waiters(slot);
            return 0;
        }
    }
    std::lock_guard close(slot.closeLock);
    qv_thread_t thread;
    {
        std::lock_guard guard(slot.lock);
        if (slot.module.state == QVXML_STATE_FREE) return 0;  // another close was quicker
        slot.run = 0;
        slot.module.state = QVXML_STATE_CLOSING;
        thread = slot.thread;
        if (slot.wake != nullptr) qv_sem_post(&slot.wake);  // already signalled is as good
        qvxml_notify_waiters(slot);
    }
    if (thread != nullptr && qv_thread_join(thread) != 0) {
        // Still busy (in a callback that does not return): the slot stays closing and is freed
        // when the worker has ended (by a later close, the watcher or uninit).
        qvxml_record_error(id, QV_ERR_THREAD_NOT_EXIT);
        return -1;
    }
    qvxml_free_slot(id);
    return 0;
}

extern "C" int qvxml_close_for_callback(int id) { return qvxml_close(id); }

extern "C" int qvxml_type_of(int id) {
    return withRunningModule(id, [](QvxmlSlot& slot) { return slot.devices.count >= 0 ? 1 : 0; });
}

extern "C" int qvxml_clr_settings_struct(qvxml_settings* settings) {
    if (settings == nullptr) return -1;
    std::memset(settings, 0, sizeof *settings);
    return 0;
}

extern "C" int qvxml_clr_callback(int, qvxml_callbacks* callbacks) {
    if (callbacks == nullptr) return -1;
    *callbacks = qvxml_callbacks{};
    return 0;
}

extern "C" int qvxml_callback(int id, const qvxml_callbacks* callbacks) {
    return withRunningModule(id, [&](QvxmlSlot& slot) {
        if (callbacks == nullptr) {
            qvxml_record_error(id, QV_ERR_POINTER_NULL);
            return -1;
        }
        slot.module.settings.callbacks = *callbacks;
        return 0;
    });
}

extern "C" int qvxml_authenticate_get(int id, const char* user, const char* password) {
    return authenticate(id, user, password, false);
}

extern "C" int qvxml_authenticate_set(int id, const char* user, const char* password) {
    return authenticate(id, user, password, true);
}

extern "C" int qvxml_get_module(int id, char* ip, int* port) {
    return withRunningModule(id, [&](QvxmlSlot& slot) {
        if (slot.devices.count >= 0) {
            qvxml_record_error(id, QV_ERR_ID_NOT_FOUND);
            return -1;
        }
        if (ip == nullptr || port == nullptr) {
            qvxml_record_error(id, QV_ERR_POINTER_NULL);
            return -1;
        }
        std::memcpy(ip, slot.module.ip, QVXML_IP_SIZE);
        *port = slot.module.port;
        return 0;
    });
}
