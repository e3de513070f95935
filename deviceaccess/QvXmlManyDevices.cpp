// The many-device worker and the functions that fill and read a module's device list
// (QvXmlManyDevices.h).
#include "deviceaccess/QvXmlManyDevices.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "deviceaccess/QvXmlHttp.h"
#include "deviceaccess/QvXmlWorker.h"

using namespace ventrel;

namespace ventrel {
namespace {

// One pass: the kind it serves for every active device, and the request's serial when the pass
// began (QvxmlRequestState).
struct Pass {
    QvxmlRequest kind = QvxmlRequest::Values;
    unsigned serial = 0;
};

// The kind to serve next: values GET, then setup GET, then POST. Handed-in texts are a
// single-device affair and are not served here.
// A function for many-device modules on another module: error 16 (the slot's lock held).
bool refuseNotMany(int id, const QvxmlSlot& slot) {
    if (slot.module.state != QVXML_STATE_FREE && slot.devices.count >= 0) return false;
    qvxml_record_error(id, QV_ERR_ID_NOT_FOUND);
    return true;
}

bool nextPass(int id, Pass& pass) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    for (const QvxmlRequest kind : {QvxmlRequest::Values, QvxmlRequest::Setup, QvxmlRequest::Post}) {
        const QvxmlRequestState& request = slot.module.requests[static_cast<std::size_t>(kind)];
        if (request.done != QVXML_PENDING) continue;
        pass.kind = kind;
        pass.serial = request.serial;
        return true;
    }
    return false;
}

// What the worker needs of device j: false when the list has fewer devices.
struct Target {
    qvxml_device* device = nullptr;
    bool active = false;
    char ip[QVXML_IP_SIZE] = "";
    int port = 0;
};

bool targetAt(int id, int index, QvxmlWorkArea& area, bool post, Target& target) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    target.device = qvxml_device_at(slot, index);
    if (target.device == nullptr) return false;
    target.active = target.device->active != 0;
    std::memcpy(target.ip, target.device->ip, sizeof target.ip);
    target.port = target.device->port;
    if (post && target.active) {
        // A device added after the POST texts were built has none: nothing to post to it. The
        // text may carry credentials, so it does not stay in the entry once taken.
        target.active = target.device->post_text[0] != '\0';
        std::memcpy(area.request, target.device->post_text, sizeof area.request);
        explicit_bzero(target.device->post_text, sizeof target.device->post_text);
    }
    return true;
}

// The module's last-error record into the device's.
void copyErrorToDevice(int id, qvxml_device& device) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    device.last_error = slot.lastError;
}

void publishDeviceText(int id, qvxml_device& device, bool values, const char* text, int length) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (values)
        qvxml_store_text(device.values_text, device.values_len, text, length);
    else
        qvxml_store_text(device.setup_text, device.setup_len, text, length);
}

// After a successful GET the module's parsed records (the working area every device's answer
// is parsed into) become the device's.
void keepRecords(int id, qvxml_device& device, bool values) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard parse(qvxml_parse_lock());
    const QvxmlModuleRecords& records = slot.records;
    if (values && records.values && records.values_counts) {
        device.values = *records.values;
        device.values_counts = *records.values_counts;
    } else if (!values && records.setup && records.setup_counts) {
        device.setup = *records.setup;
        device.setup_counts = *records.setup_counts;
    }
}

// One device's request of the pass's kind. False when the module was closed meanwhile.
bool serveDevice(int id, int index, QvxmlWorkArea& area, const Pass& pass, const Target& target) {
    qvxml_device& device = *target.device;
    qvxml_reset_error(id);
    copyErrorToDevice(id, device);
    int length = QVXML_TEXT_SIZE;
    if (pass.kind == QvxmlRequest::Post) {
        const int result = qvxml_http_post_setup(id, index, target.ip, target.port, area.request, area.text, length);
        explicit_bzero(area.request, sizeof area.request);  // it may carry credentials
        if (result == QVXML_EXCHANGE_STOPPED) return false;
        const bool failed = result != QVXML_EXCHANGE_DONE;
        publishDeviceText(id, device, false, area.text, failed ? 0 : length);
        // The device's record tells how its POST ended too, so qvxml_error_many shows it after
        // the pass has reset the module's record.
        if (failed) copyErrorToDevice(id, device);
        qvxml_stamp_time(id, index, QvxmlCallback::SetupSent, qvxml_now());
        qvxml_dispatch(area, id, index, QvxmlCallback::SetupSent, failed);
        return qvxml_worker_running(id);
    }
    const bool values = pass.kind == QvxmlRequest::Values;
    const int result = qvxml_http_request(id, target.ip, target.port, area.text, length,
                                          values ? QVXML_DOCUMENT_VALUES : QVXML_DOCUMENT_SETUP, index);
    if (result == QVXML_EXCHANGE_STOPPED) return false;
    const bool failed = result != QVXML_EXCHANGE_DONE;
    publishDeviceText(id, device, values, area.text, failed ? 0 : length);
    const QvxmlCallback callback = values ? QvxmlCallback::Values : QvxmlCallback::Setup;
    qvxml_stamp_time(id, index, callback, qvxml_now());
    if (failed) copyErrorToDevice(id, device);
    qvxml_dispatch(area, id, index, callback, failed);
    if (!failed) keepRecords(id, device, values);
    return qvxml_worker_running(id);
}

void callPassCallback(int id, QvxmlRequest kind) {
    if (kind == QvxmlRequest::Post) return;  // a POST pass ends without one
    QvxmlSlot& slot = qvxml_slot(id);
    qvxml_cb_pass callback;
    void* user;
    {
        std::lock_guard guard(slot.lock);
        callback = kind == QvxmlRequest::Values ? slot.module.settings.callbacks.cb_values_many
                                                : slot.module.settings.callbacks.cb_setup_many;
        user = slot.module.user;
    }
    if (callback != nullptr) callback(id, user);
}

// Serves the pass's kind for every active device, devices added meanwhile included. A pass in
// which no device is served (none added, all inactive) ends like any other: its callback is
// called and the request finished, so waits end. False when the module was closed meanwhile.
bool runPass(int id, QvxmlWorkArea& area, const Pass& pass) {
    const bool post = pass.kind == QvxmlRequest::Post;
    Target target;
    for (int index = 0; targetAt(id, index, area, post, target); ++index) {
        if (!target.active) continue;
        if (!serveDevice(id, index, area, pass, target)) return false;
    }
    qvxml_reset_error(id);
    callPassCallback(id, pass.kind);
    if (!qvxml_worker_running(id)) return false;
    qvxml_mark_finished(id, pass.kind, pass.serial);
    return true;
}

void clearText(char* text, std::size_t size, const char* source) {
    std::memset(text, 0, size);
    if (source != nullptr) std::memcpy(text, source, strnlen(source, size - 1));
}

}  // namespace

qvxml_device* qvxml_device_at(QvxmlSlot& slot, int index) {
    if (index < 0 || index >= slot.devices.count) return nullptr;
    return slot.devices.entries[static_cast<std::size_t>(index)].get();
}

void qvxml_many_worker(void* argument) {
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(argument));
    const auto area = qvxml_new_work_area();
    if (!area || !qvxml_worker_begin(id) || !qvxml_worker_runs(id)) return;
    // Closed: the close frees the device entries once the worker has ended.
    while (qvxml_worker_wait(id)) {
        Pass pass;
        while (nextPass(id, pass)) {
            if (!runPass(id, *area, pass)) return;
        }
    }
}

}  // namespace ventrel

extern "C" int qvxml_add_module(int id, const char* ip, int port, const qvxml_settings* settings) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (refuseNotMany(id, slot)) return -1;
    if (ip == nullptr || strnlen(ip, QVXML_IP_SIZE) >= QVXML_IP_SIZE) {
        qvxml_record_error(id, QV_ERR_IP_NOT_VALID);
        return -1;
    }
    if (slot.devices.count >= QVXML_MODULES_MAX) {
        qvxml_record_error(id, QV_ERR_MODULES_MAX);
        return -1;
    }
    for (int index = 0; index < slot.devices.count; ++index) {
        const qvxml_device& device = *slot.devices.entries[static_cast<std::size_t>(index)];
        if (device.port == port && std::strcmp(device.ip, ip) == 0) {
            qvxml_record_error(id, QV_ERR_IP_PORT_IN_USE);
            return -1;
        }
    }
    auto device = std::unique_ptr<qvxml_device>(new (std::nothrow) qvxml_device{});
    if (!device) {
        qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    clearText(device->ip, sizeof device->ip, ip);
    device->port = port;
    device->active = 1;
    qvxml_copy_settings(device->settings, settings);
    const int index = slot.devices.count;
    slot.devices.entries[static_cast<std::size_t>(index)] = std::move(device);
    slot.devices.count = index + 1;
    return index;
}

extern "C" int qvxml_count_modules(int id) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (refuseNotMany(id, slot)) return -1;
    return slot.devices.count;
}

extern "C" int qvxml_active_modules(int id, const int* active) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (refuseNotMany(id, slot)) return -1;
    if (active == nullptr) {
        qvxml_record_error(id, QV_ERR_POINTER_NULL);
        return -1;
    }
    for (int index = 0; index < slot.devices.count; ++index)
        slot.devices.entries[static_cast<std::size_t>(index)]->active = active[index];
    return 0;
}

extern "C" int qvxml_get_module_many(int id, int index, char* ip, int* port) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (refuseNotMany(id, slot)) return -1;
    const qvxml_device* device = qvxml_device_at(slot, index);
    if (device == nullptr) {
        qvxml_record_error(id, QV_ERR_INDEX_NOT_FOUND);
        return -1;
    }
    if (ip == nullptr || port == nullptr) {
        qvxml_record_error(id, QV_ERR_POINTER_NULL);
        return -1;
    }
    std::memcpy(ip, device->ip, QVXML_IP_SIZE);
    *port = device->port;
    return 0;
}

extern "C" int qvxml_error_many(int id, int index, qv_last_error* error) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    const qvxml_device* device = qvxml_device_at(slot, index);
    if (device == nullptr) {
        qvxml_record_error(id, QV_ERR_INDEX_NOT_VALID);
        return -1;
    }
    if (error == nullptr) {
        qvxml_record_error(id, QV_ERR_POINTER_NULL);
        return -1;
    }
    *error = device->last_error;
    return 0;
}
