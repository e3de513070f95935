// The single-device worker and the shared worker steps (QvXmlWorker.h).
#include "deviceaccess/QvXmlWorker.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "deviceaccess/QvXmlHttp.h"
#include "deviceaccess/QvXmlReader.h"

namespace ventrel {
namespace {

// After the setup GET that qvxml_get_snmp_manager asked for, successful or not: the first
// SnmpTraps entry of the module's setup record, when the record can be read as the setup getters
// read it.
void readManager(int id) {
    QvxmlSlot& slot = qvxml_slot(id);
    // The parse lock is taken before slot.lock, the order qvxml_stamp_time uses too. Taking them
    // the other way round here could deadlock the two.
    std::lock_guard parse(qvxml_parse_lock());
    std::lock_guard guard(slot.lock);
    qvxml_module& module = slot.module;
    const QvxmlModuleRecords& records = slot.records;
    // The record counts only when the setup request stands as finished, the stored text is not
    // empty and holds an XML declaration, and both the record and its counts exist. Anything else
    // ends in the branch that empties manager_ip.
    const bool readable = qvxml_document_usable(slot.lastError.sdk_code) &&
                          qvxml_flag(module, QvxmlRequest::Setup) == QVXML_FINISHED && module.setup_len != 0 &&
                          std::strstr(module.setup_text, "<?xml ") != nullptr && records.setup && records.setup_counts;
    if (readable && records.setup_counts->SnmpTraps >= 1) {
        std::memset(module.manager_ip, 0, sizeof module.manager_ip);
        // Slot 0 is the first entry, which the count of at least 1 vouches for. The copy below
        // stops one byte short of the smaller array, so the zeros from memset still end the
        // string.
        const char* address = records.setup->SnmpTraps_Entry_IPaddr[0];
        std::memcpy(module.manager_ip, address,
                    strnlen(address, std::min(sizeof module.manager_ip, sizeof records.setup->SnmpTraps_Entry_IPaddr[0]) - 1));
        // An empty or non-numeric port text gives 0.
        module.manager_port = std::atoi(records.setup->SnmpTraps_Entry_Port[0]);
    } else {
        // An empty address is the sign that no manager was found; manager_port is left as it was.
        module.manager_ip[0] = '\0';
    }
    // Set on both paths, so that a caller waiting for the manager is released even when there is
    // none.
    module.manager_done = QVXML_FINISHED;
    qvxml_notify_waiters(slot);
}

// Moves a received (or parsed) text into the module's buffer for the kind. A received text
// leaves the buffer alone while it holds a handed-in text that is still to be parsed: that
// request comes next and its text must reach the parser as it was handed in.
void publishText(int id, QvxmlRequest kind, const char* text, int length) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    qvxml_module& module = slot.module;
    const bool values = kind == QvxmlRequest::Values || kind == QvxmlRequest::LoadValues;
    const bool received = kind == QvxmlRequest::Values || kind == QvxmlRequest::Setup;
    // With a setup GET just answered and a qvxml_load_setup text still pending, this returns and
    // setup_text keeps the handed-in text. A post's reply arrives here as Setup and is held back
    // in the same way. The two load kinds skip the test, since they write back the very text they
    // took.
    if (received && qvxml_flag(module, values ? QvxmlRequest::LoadValues : QvxmlRequest::LoadSetup) == QVXML_PENDING)
        return;
    if (values)
        qvxml_store_text(module.values_text, module.values_len, text, length);
    else
        qvxml_store_text(module.setup_text, module.setup_len, text, length);
}

// The request that a wake-up serves next, with what the worker needs of it.
struct Job {
    QvxmlRequest kind;
    // The request's serial when it was taken; qvxml_mark_finished compares it with the current
    // one.
    unsigned serial = 0;
    char ip[QVXML_IP_SIZE];
    int port = 0;
    int length = 0;  // of a handed-in text
};

// Picks the first pending kind in enum order and copies what it needs under slot.lock, so the
// exchange or parse can run without that lock. The request stays pending here; only
// qvxml_mark_finished ends it. Returns false when nothing is pending.
bool nextJob(int id, QvxmlWorkArea& area, Job& job) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    qvxml_module& module = slot.module;
    for (int k = 0; k < kQvxmlRequestKinds; ++k) {
        if (module.requests[static_cast<std::size_t>(k)].done != QVXML_PENDING) continue;
        job.kind = static_cast<QvxmlRequest>(k);
        job.serial = module.requests[static_cast<std::size_t>(k)].serial;
        std::memcpy(job.ip, module.ip, sizeof job.ip);
        job.port = module.port;
        if (job.kind == QvxmlRequest::LoadValues || job.kind == QvxmlRequest::LoadSetup) {
            const bool values = job.kind == QvxmlRequest::LoadValues;
            job.length = values ? module.values_len : module.setup_len;
            // The extra byte takes the terminating NUL along; a text of length 0 still copies one
            // byte.
            std::memcpy(area.text, values ? module.values_text : module.setup_text,
                        static_cast<std::size_t>(job.length) + 1);
        } else if (job.kind == QvxmlRequest::Post) {
            // The text may carry credentials: it does not stay in the module once taken.
            std::memcpy(area.request, module.post_text, sizeof area.request);
            explicit_bzero(module.post_text, sizeof module.post_text);
        }
        return true;
    }
    return false;
}

// A GET of values.xml or setup.xml. A failure calls back before the request is marked finished,
// a success after.
void serveGet(int id, QvxmlWorkArea& area, const Job& job) {
    const bool values = job.kind == QvxmlRequest::Values;
    // Passed in as the size of area.text and afterwards used as the length of the received
    // document.
    int length = QVXML_TEXT_SIZE;
    const int result = qvxml_http_request(id, job.ip, job.port, area.text, length,
                                          values ? QVXML_DOCUMENT_VALUES : QVXML_DOCUMENT_SETUP, -1);
    // A stopped exchange publishes nothing, calls nobody and leaves the request pending; the
    // worker loop then looks at the run flag.
    if (result == QVXML_EXCHANGE_STOPPED) return;
    const bool failed = result != QVXML_EXCHANGE_DONE;
    // The text is stored before the request is marked finished, so a waiter that wakes finds the
    // new text. A failure stores length 0 instead of whatever part arrived.
    publishText(id, job.kind, area.text, failed ? 0 : length);
    const QvxmlCallback callback = values ? QvxmlCallback::Values : QvxmlCallback::Setup;
    // The stamp must come before the dispatch, which copies the record: the callback then sees the
    // time of this very document.
    qvxml_stamp_time(id, -1, callback, qvxml_now());
    if (failed) {
        qvxml_dispatch(area, id, -1, callback, true);
        qvxml_mark_finished(id, job.kind, job.serial);
    } else {
        qvxml_mark_finished(id, job.kind, job.serial);
        qvxml_dispatch(area, id, -1, callback, false);
    }
}

// A text handed in with qvxml_load_values / qvxml_load_setup, parsed as if the device had sent it.
void serveLoad(int id, QvxmlWorkArea& area, const Job& job) {
    const bool values = job.kind == QvxmlRequest::LoadValues;
    const int kind = values ? QVXML_KIND_VALUES : QVXML_KIND_SETUP;
    int parsed;
    {
        // Held for the parse alone and released before qvxml_stamp_time and qvxml_dispatch, which
        // both take this lock themselves.
        std::lock_guard parse(qvxml_parse_lock());
        parsed = qvxml_parse(id, area.text, job.length, kind);
    }
    publishText(id, job.kind, area.text, parsed == 0 ? job.length : 0);
    const QvxmlCallback callback = values ? QvxmlCallback::Values : QvxmlCallback::Setup;
    qvxml_stamp_time(id, -1, callback, qvxml_now());
    // Unlike a GET, a load is marked finished before the callback whether or not the parse
    // succeeded.
    qvxml_mark_finished(id, job.kind, job.serial);
    qvxml_dispatch(area, id, -1, callback, parsed != 0);
}

// Sends area.request and receives the device's answer in area.text. The answer is a setup
// document, so it is published as the module's setup text, and the callback gets the setup record.
// The order of callback and finish mark follows serveGet.
void servePost(int id, QvxmlWorkArea& area, const Job& job) {
    int length = QVXML_TEXT_SIZE;
    const int result = qvxml_http_post_setup(id, -1, job.ip, job.port, area.request, area.text, length);
    // Wiped ahead of the checks below, so that a stopped or failed post leaves no copy in the work
    // area either.
    explicit_bzero(area.request, sizeof area.request);  // it may carry credentials
    if (result == QVXML_EXCHANGE_STOPPED) return;
    const bool failed = result != QVXML_EXCHANGE_DONE;
    publishText(id, QvxmlRequest::Setup, area.text, failed ? 0 : length);
    qvxml_stamp_time(id, -1, QvxmlCallback::SetupSent, qvxml_now());
    if (failed) {
        qvxml_dispatch(area, id, -1, QvxmlCallback::SetupSent, true);
        qvxml_mark_finished(id, job.kind, job.serial);
    } else {
        qvxml_mark_finished(id, job.kind, job.serial);
        qvxml_dispatch(area, id, -1, QvxmlCallback::SetupSent, false);
    }
}

}  // namespace

// Run before each job, so that an error left by an earlier request is not taken for one of this
// request, for instance by the check in readManager.
void qvxml_reset_error(int id) {
    errno = 0;
    qvxml_record_error(id, QV_ERR_NULL);
}

bool qvxml_worker_running(int id) { return qvxml_slot(id).run.load() != 0; }

// Stamps the module's record and, when `index` names a device, that device's record as well.
// SetupSent counts as setup. The parse lock is held throughout because it guards the records;
// slot.lock is needed only to look up the device.
void qvxml_stamp_time(int id, int index, QvxmlCallback kind, std::int32_t now) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard parse(qvxml_parse_lock());
    qvxml_device* device = nullptr;
    {
        std::lock_guard guard(slot.lock);
        // An index of -1, as the single-device worker passes, or one past the end leaves `device`
        // null, and only the module's record is stamped.
        if (index >= 0 && index < slot.devices.count) device = slot.devices.entries[static_cast<std::size_t>(index)].get();
    }
    if (kind == QvxmlCallback::Values) {
        if (slot.records.values) slot.records.values->read_time = now;
        if (device != nullptr) device->values.read_time = now;
    } else {
        if (slot.records.setup) slot.records.setup->read_time = now;
        if (device != nullptr) device->setup.read_time = now;
    }
}

// Callbacks and user pointer are copied under slot.lock, the records under the parse lock, and the
// callback runs with neither held, so it may take its time or call back into the engine. It
// receives the copies in `area`, which the next dispatch with the same area overwrites. After a
// failure, or without records, both pointers are null.
void qvxml_dispatch(QvxmlWorkArea& area, int id, int index, QvxmlCallback kind, bool failed) {
    QvxmlSlot& slot = qvxml_slot(id);
    qvxml_callbacks callbacks;
    void* user;
    {
        std::lock_guard guard(slot.lock);
        callbacks = slot.module.settings.callbacks;
        user = slot.module.user;
    }
    const bool values = kind == QvxmlCallback::Values;
    // Without a callback for this kind the copying of the large records is spared.
    if (values ? callbacks.cb_values == nullptr
               : (kind == QvxmlCallback::Setup ? callbacks.cb_setup : callbacks.cb_setup_sent) == nullptr)
        return;
    bool copied = false;
    if (!failed) {
        std::lock_guard parse(qvxml_parse_lock());
        const QvxmlModuleRecords& records = slot.records;
        if (values && records.values && records.values_counts) {
            area.values = *records.values;
            area.values_counts = *records.values_counts;
            copied = true;
        } else if (!values && records.setup && records.setup_counts) {
            area.setup = *records.setup;
            area.setup_counts = *records.setup_counts;
            copied = true;
        }
    }
    if (values) {
        callbacks.cb_values(id, user, index, copied ? &area.values : nullptr, copied ? &area.values_counts : nullptr);
        return;
    }
    qvxml_setup* setup = copied ? &area.setup : nullptr;
    qvxml_setup_counts* counts = copied ? &area.setup_counts : nullptr;
    if (kind == QvxmlCallback::Setup)
        callbacks.cb_setup(id, user, index, setup, counts);
    else
        callbacks.cb_setup_sent(id, user, index, setup, counts);
}

// Ends a request, wakes the waiters and, if asked for, starts the reading of the manager.
void qvxml_mark_finished(int id, QvxmlRequest kind, unsigned serial) {
    QvxmlSlot& slot = qvxml_slot(id);
    bool manager = false;
    {
        std::lock_guard guard(slot.lock);
        qvxml_module& module = slot.module;
        QvxmlRequestState& request = module.requests[static_cast<std::size_t>(kind)];
        // If the job was taken with serial 7 and the request now carries 8, it was renewed
        // meanwhile: `done` stays pending and nextJob hands it out again.
        const bool finished = request.serial == serial;
        if (finished) request.done = QVXML_FINISHED;
        // The GET whose document this request also delivered counts as finished, unless a GET of
        // its own is waiting to be served.
        QvxmlRequest alsoDone = kind;
        if (kind == QvxmlRequest::Post || kind == QvxmlRequest::LoadSetup) alsoDone = QvxmlRequest::Setup;
        if (kind == QvxmlRequest::LoadValues) alsoDone = QvxmlRequest::Values;
        // After a post, a Setup flag that is not pending becomes finished, while a pending one is
        // kept so that its GET is still served.
        if (alsoDone != kind && qvxml_flag(module, alsoDone) != QVXML_PENDING) qvxml_flag(module, alsoDone) = QVXML_FINISHED;
        // The manager is read from a single device's setup; a many-device module has no one
        // setup to read it from.
        if (kind == QvxmlRequest::Setup && finished && module.manager_pending == 1 && slot.devices.count < 0) {
            module.manager_pending = 0;
            manager = true;
        }
        qvxml_notify_waiters(slot);
    }
    // Called once slot.lock is released, because readManager takes the parse lock first and then
    // slot.lock itself.
    if (manager) readManager(id);
}

// Notes the worker's thread id and returns false when the module was stopped before its thread got
// this far.
bool qvxml_worker_begin(int id) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    slot.workerThread = std::this_thread::get_id();
    return slot.run.load() != 0;
}

// The run flag is read again because the test connect lies between qvxml_worker_begin and this
// call; a module stopped during it is not set to running.
bool qvxml_worker_runs(int id) {
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (slot.run.load() == 0) return false;
    slot.module.state = QVXML_STATE_RUNNING;
    qvxml_notify_waiters(slot);
    return true;
}

// Returns null instead of throwing out of the thread function. No module id is known here, so the
// error is recorded under id 0.
std::unique_ptr<QvxmlWorkArea> qvxml_new_work_area() {
    auto area = std::unique_ptr<QvxmlWorkArea>(new (std::nothrow) QvxmlWorkArea);
    if (!area) qvxml_record_error(0, QV_ERR_MEMORY);
    return area;
}

// False ends the worker loop, either because the wait failed or because the wake-up came with the
// run flag already cleared.
bool qvxml_worker_wait(int id) {
    if (qv_sem_wait(&qvxml_slot(id).wake) != 0) {
        qvxml_record_error(id, QV_ERR_SEMAPHORE_WAIT);
        return false;
    }
    return qvxml_worker_running(id);
}

// The module id travels in the pointer value itself. One work area is allocated for the thread's
// lifetime and reused by every job.
void qvxml_module_worker(void* argument) {
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(argument));
    QvxmlSlot& slot = qvxml_slot(id);
    const auto area = qvxml_new_work_area();
    if (!area || !qvxml_worker_begin(id)) return;

    bool testConnect;
    Job target{};
    {
        std::lock_guard guard(slot.lock);
        testConnect = slot.module.settings.test_connect != 0;
        std::memcpy(target.ip, slot.module.ip, sizeof target.ip);
        target.port = slot.module.port;
    }
    if (testConnect) {
        qv_socket_t socket;
        // The connection is closed at once, and a failed one does not keep the worker from
        // starting.
        if (qvxml_http_connect(id, -1, target.ip, target.port, socket) == QVXML_EXCHANGE_DONE) qv_socket_close(socket);
    }
    if (!qvxml_worker_runs(id)) return;

    while (qvxml_worker_wait(id)) {
        Job job{};
        // One wake-up serves all that is pending, so a later wake-up may find nothing to do and
        // simply waits again.
        while (nextJob(id, *area, job)) {
            qvxml_reset_error(id);
            switch (job.kind) {
                case QvxmlRequest::Values:
                case QvxmlRequest::Setup: serveGet(id, *area, job); break;
                case QvxmlRequest::LoadValues:
                case QvxmlRequest::LoadSetup: serveLoad(id, *area, job); break;
                case QvxmlRequest::Post: servePost(id, *area, job); break;
            }
            if (!qvxml_worker_running(id)) return;  // closed meanwhile, or from the callback
        }
    }
}

}  // namespace ventrel
