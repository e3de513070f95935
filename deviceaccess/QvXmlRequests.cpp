// The XML engine's request and completion functions (declared in QvXmlEngine.h).
//
// A request function only changes the module's record under its lock (the kind pending, its
// buffer emptied, a POST text prepared) and wakes the worker; it returns at once. Completion is
// learned from qvxml_finish, qvxml_wait_finish or a callback. POST texts are built on the
// caller's thread before the request is marked pending, so the worker never sends a text that
// is still being written, and a build that fails leaves no POST pending.
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/QvXmlHttp.h"
#include "deviceaccess/QvXmlManyDevices.h"
#include "deviceaccess/QvXmlModuleTable.h"

using namespace ventrel;

namespace {

bool refuseNotRunning(int id, const QvxmlSlot& slot) {
    if (slot.module.state == QVXML_STATE_RUNNING) return false;
    qvxml_record_error(id, QV_ERR_THREAD_NOT_RUN);
    return true;
}

// Wakes the worker (the slot's lock held, so a close cannot take the semaphore away meanwhile).
// A wake-up the semaphore already holds is as good: the worker serves every pending request
// before it sleeps again.
void wake(QvxmlSlot& slot) {
    if (slot.wake != nullptr) qv_sem_post(&slot.wake);
}

// Runs `change` on the record of a running module under its lock, then wakes the worker.
template <class Change>
int queueRequest(int id, Change change) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (refuseNotRunning(id, slot)) return -1;
    change(slot.module);
    wake(slot);
    return 0;
}

// A GET empties its document's buffer, unless the buffer holds a handed-in text still waiting
// to be parsed (the two share it).
void emptyValues(qvxml_module& module) {
    if (qvxml_flag(module, QvxmlRequest::LoadValues) == QVXML_PENDING) return;
    module.values_len = 0;
    module.values_text[0] = '\0';
}

void emptySetup(qvxml_module& module) {
    if (qvxml_flag(module, QvxmlRequest::LoadSetup) == QVXML_PENDING) return;
    module.setup_len = 0;
    module.setup_text[0] = '\0';
}

int loadText(int id, const char* text, int length, bool values) {
    if (!qvxml_check_id(id)) return -1;
    if (length < 0 || length >= QVXML_TEXT_SIZE) {
        qvxml_record_error(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    if (text == nullptr) {
        qvxml_record_error(id, QV_ERR_POINTER_NULL);
        return -1;
    }
    return queueRequest(id, [&](qvxml_module& module) {
        qvxml_mark_pending(module, values ? QvxmlRequest::LoadValues : QvxmlRequest::LoadSetup);
        char* target = values ? module.values_text : module.setup_text;
        std::memcpy(target, text, static_cast<std::size_t>(length));
        target[length] = '\0';
        (values ? module.values_len : module.setup_len) = length;
        if (!values) module.manager_pending = 0;
    });
}

// A buffer for one POST request, built before it is handed to the module.
using PostBuffer = std::unique_ptr<char[]>;

PostBuffer newPostBuffer(int id) {
    PostBuffer buffer(new (std::nothrow) char[QVXML_TEXT_SIZE]());
    if (!buffer) qvxml_record_error(id, QV_ERR_MEMORY);
    return buffer;
}

// The module's settings (for its credentials) when it runs.
bool settingsOfRunning(int id, qvxml_settings& settings) {
    if (!qvxml_check_id(id)) return false;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (refuseNotRunning(id, slot)) return false;
    settings = slot.module.settings;
    return true;
}

// Hands a built POST text to a single-device module and queues it.
int queuePost(int id, PostBuffer& post) {
    const int result = queueRequest(id, [&](qvxml_module& module) {
        qvxml_mark_pending(module, QvxmlRequest::Post);
        std::memcpy(module.post_text, post.get(), QVXML_TEXT_SIZE);
    });
    explicit_bzero(post.get(), QVXML_TEXT_SIZE);  // it may carry credentials
    return result;
}

// Builds one POST text per device of a many-device module, each with the device's settings,
// then queues the POST pass. `build` makes the text of one device into its buffer; the first
// failure ends it without a wake.
template <class Build>
int queuePostMany(int id, Build build) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    int count;
    {
        std::lock_guard guard(slot.lock);
        if (refuseNotRunning(id, slot)) return -1;
        if (slot.devices.count < 0) {
            qvxml_record_error(id, QV_ERR_ID_NOT_FOUND);
            return -1;
        }
        count = slot.devices.count;
    }
    PostBuffer post = newPostBuffer(id);
    if (!post) return -1;
    for (int index = 0; index < count; ++index) {
        qvxml_device* device;
        qvxml_settings settings;
        {
            std::lock_guard guard(slot.lock);
            device = qvxml_device_at(slot, index);
            if (device == nullptr) return -1;  // closed meanwhile
            settings = device->settings;
        }
        const bool built = build(*device, settings, post.get());
        explicit_bzero(&settings, sizeof settings);
        if (!built) return -1;
        std::lock_guard guard(slot.lock);
        if (qvxml_device_at(slot, index) != device) return -1;
        std::memcpy(device->post_text, post.get(), QVXML_TEXT_SIZE);
    }
    explicit_bzero(post.get(), QVXML_TEXT_SIZE);
    return queueRequest(id, [](qvxml_module& module) { qvxml_mark_pending(module, QvxmlRequest::Post); });
}

// Whether the kind of qvxml_finish has finished (the slot's lock held).
bool kindFinished(const qvxml_module& module, int kind) {
    const auto flag = [&](QvxmlRequest request) { return module.requests[static_cast<std::size_t>(request)].done; };
    switch (kind) {
        case 0: case 1: return module.state == QVXML_STATE_RUNNING;
        case 2: case 3: return flag(QvxmlRequest::Values) == QVXML_FINISHED;
        case 4: case 5: return flag(QvxmlRequest::Setup) == QVXML_FINISHED;
        case 6: return module.manager_done == QVXML_FINISHED;
        case 7: case 8: return flag(QvxmlRequest::Post) == QVXML_FINISHED;
        case 9: return flag(QvxmlRequest::LoadValues) == QVXML_FINISHED;
        case 10: return flag(QvxmlRequest::LoadSetup) == QVXML_FINISHED;
        default: return false;
    }
}

bool validKind(int kind) {
    if (kind >= 0 && kind <= QVXML_FINISH_KIND_MAX) return true;
    qvxml_record_error(0, QV_ERR_ACTION_NOT_VALID);
    return false;
}

}  // namespace

// ---- requests ------------------------------------------------------------------------------

extern "C" int qvxml_get_values(int id) {
    return queueRequest(id, [](qvxml_module& module) {
        qvxml_mark_pending(module, QvxmlRequest::Values);
        emptyValues(module);
    });
}

extern "C" int qvxml_get_setup(int id) {
    return queueRequest(id, [](qvxml_module& module) {
        qvxml_mark_pending(module, QvxmlRequest::Setup);
        module.manager_pending = 0;
        emptySetup(module);
    });
}

extern "C" int qvxml_load_values(int id, const char* text, int length) { return loadText(id, text, length, true); }

extern "C" int qvxml_load_setup(int id, const char* text, int length) { return loadText(id, text, length, false); }

extern "C" int qvxml_get_snmp_manager(int id) {
    return queueRequest(id, [](qvxml_module& module) {
        qvxml_mark_pending(module, QvxmlRequest::Setup);
        module.manager_done = QVXML_PENDING;
        module.manager_pending = 1;
        emptySetup(module);
    });
}

extern "C" int qvxml_set_snmp_manager(int id, const char* ip, int port) {
    qvxml_settings settings;
    if (!settingsOfRunning(id, settings)) return -1;
    PostBuffer post = newPostBuffer(id);
    if (!post) return -1;
    const int built = qvxml_build_manager_post(id, ip, port, settings, post.get());
    explicit_bzero(&settings, sizeof settings);
    if (built != 0) return -1;
    return queuePost(id, post);
}

extern "C" int qvxml_send_setup_xml(int id, const char* text, int length) {
    qvxml_settings settings;
    if (!settingsOfRunning(id, settings)) return -1;
    PostBuffer post = newPostBuffer(id);
    if (!post) return -1;
    const int built = qvxml_build_post_text(id, text, length, settings, post.get());
    explicit_bzero(&settings, sizeof settings);
    if (built != 0) return -1;
    return queuePost(id, post);
}

extern "C" int qvxml_send_setup(int id, const qvxml_setup* setup, const qvxml_setup_counts* counts) {
    qvxml_settings settings;
    if (!settingsOfRunning(id, settings)) return -1;
    if (setup == nullptr || counts == nullptr) {
        qvxml_record_error(id, QV_ERR_POINTER_NULL);
        return -1;
    }
    PostBuffer post = newPostBuffer(id);
    if (!post) return -1;
    const int built = qvxml_build_post_setup(id, *setup, *counts, settings, post.get());
    explicit_bzero(&settings, sizeof settings);
    if (built != 0) return -1;
    return queuePost(id, post);
}

extern "C" int qvxml_send_setup_xml_many(int id, const char* text, int length) {
    return queuePostMany(id, [&](qvxml_device&, const qvxml_settings& settings, char* target) {
        return qvxml_build_post_text(id, text, length, settings, target) == 0;
    });
}

extern "C" int qvxml_send_setup_many(int id, void (*edit)(qvxml_setup* setup)) {
    // The edit function works on a copy of the device's record, which then replaces the
    // device's: no lock is held while the caller's code runs.
    auto setup = std::unique_ptr<qvxml_setup>(new (std::nothrow) qvxml_setup);
    auto counts = std::unique_ptr<qvxml_setup_counts>(new (std::nothrow) qvxml_setup_counts);
    if (!setup || !counts) {
        if (qvxml_check_id(id)) qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    return queuePostMany(id, [&](qvxml_device& device, const qvxml_settings& settings, char* target) {
        {
            std::lock_guard parse(qvxml_parse_lock());
            *setup = device.setup;
            *counts = device.setup_counts;
        }
        if (edit != nullptr) {
            edit(setup.get());
            std::lock_guard parse(qvxml_parse_lock());
            device.setup = *setup;
        }
        return qvxml_build_post_setup(id, *setup, *counts, settings, target) == 0;
    });
}

// ---- completion ----------------------------------------------------------------------------

extern "C" int qvxml_finish(int id, int kind) {
    if (!validKind(kind) || !qvxml_check_id(id)) return -1;
    bool finished;
    {
        QvxmlSlot& slot = qvxml_slot(id);
        std::lock_guard guard(slot.lock);
        finished = kindFinished(slot.module, kind);
    }
    if (finished) return 0;
    qvxml_record_error(0, QV_ERR_ACTION_NOT_FINISH);
    return -1;
}

extern "C" int qvxml_wait_finish(int id, int kind, int seconds) {
    if (!validKind(kind) || !qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    const bool needsRunning = kind >= 2;
    int failure = QV_ERR_NULL;
    {
        std::unique_lock lock(slot.lock);
        if (needsRunning && slot.module.state != QVXML_STATE_RUNNING) {
            lock.unlock();
            qvxml_record_error(id, QV_ERR_THREAD_NOT_RUN);
            return -1;
        }
        if (kindFinished(slot.module, kind)) return 0;
        QvxmlWaiter waiter;
        waiter.deadline = static_cast<std::int64_t>(qvxml_now()) + seconds;
        slot.waiters.push_back(&waiter);
        // A module closed meanwhile will not finish the kind: the wait ends then too.
        const auto closed = [&] { return needsRunning && slot.module.state != QVXML_STATE_RUNNING; };
        slot.changed.wait(lock, [&] { return waiter.expired || kindFinished(slot.module, kind) || closed(); });
        std::erase(slot.waiters, &waiter);
        if (kindFinished(slot.module, kind)) return 0;
        failure = closed() ? QV_ERR_THREAD_NOT_RUN : QV_ERR_TIMEOUT;
    }
    qvxml_record_error(0, failure);
    return -1;
}
