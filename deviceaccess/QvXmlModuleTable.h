// The XML engine's module table: the process-wide state of the engine and one slot per module
// id 0-99.
//
// A slot holds the module record (address, request flags, text buffers, callbacks), its
// last-error record, its parsed records, its worker thread and, for a many-device module, its
// device list. Every part of the engine reaches a module through qvxml_slot(id).
//
// Locks, always taken in this order and never held across network I/O or a callback:
//   engine lock  (qvxml_engine().lock)   init count, next id, the watcher; serialises opens
//   parse lock   (qvxml_parse_lock())    every qvxml_parse; the parsed records of all modules
//                                        and of all device entries, and their pointers
//   module lock  (slot.lock, recursive)  everything else of one slot; module 0's lock is taken
//                                        last when an error goes to module 0's record
// The slot's close lock serialises the closes of one slot.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/QvXmlModuleRecords.h"
#include "deviceaccess/common/QvErrors.h"
#include "deviceaccess/common/QvThreads.h"
#include "platform/thread/ClockWait.h"

namespace ventrel {

// A module's `state`. Closing: the worker was told to end (by a close that could not join it
// yet, or by a close from the module's own callback) and the slot is not free until it has
// been joined.
enum QvxmlState : int {
    QVXML_STATE_FREE = 0,
    QVXML_STATE_OPENING = -1,
    QVXML_STATE_RUNNING = 1,
    QVXML_STATE_CLOSING = -2,
};

// A request flag: -1 never asked, 0 pending, 1 finished.
enum QvxmlFlag : int { QVXML_NEVER = -1, QVXML_PENDING = 0, QVXML_FINISHED = 1 };

// What a worker can be asked to do, in the order it serves them.
enum class QvxmlRequest : int { Values, Setup, LoadValues, LoadSetup, Post };
constexpr int kQvxmlRequestKinds = 5;

// One request kind: its flag and how often it was asked for. A worker marks a kind finished
// only when nobody asked again while it served the kind, so a request made meanwhile is served
// too instead of being taken as done.
struct QvxmlRequestState {
    int done = QVXML_NEVER;
    unsigned serial = 0;
};

// What the engine knows of one module.
struct qvxml_module {
    char ip[QVXML_IP_SIZE];  // emptied by close
    int port;
    int state;  // QvxmlState
    // values_done, setup_done, load_values_done, load_setup_done, post_done, by QvxmlRequest
    std::array<QvxmlRequestState, kQvxmlRequestKinds> requests;
    int manager_done;
    char manager_ip[QVXML_IP_SIZE];  // the device's first SNMP trap destination; empty: none known
    int manager_port;
    std::uint8_t manager_pending;  // read the manager when the next setup GET finishes
    int values_len;
    int setup_len;
    char values_text[QVXML_TEXT_SIZE];  // body of the last values.xml received or handed in
    char setup_text[QVXML_TEXT_SIZE];   // ... setup.xml received, handed in or answered to a POST
    char post_text[QVXML_TEXT_SIZE];    // the complete POST request, headers and body
    void* user;
    qvxml_settings settings;
};

// One device of a many-device module.
struct qvxml_device {
    char ip[QVXML_IP_SIZE];
    int active;  // 0: skipped by the passes
    int port;
    int values_len;
    int setup_len;
    char values_text[QVXML_TEXT_SIZE];
    char setup_text[QVXML_TEXT_SIZE];
    char post_text[QVXML_TEXT_SIZE];
    // Parsed records (under the parse lock): copies of the module's after the device's last
    // successful request of the kind; read_time: the time of its last request of the kind.
    qvxml_values values;
    qvxml_values_counts values_counts;
    qvxml_setup setup;
    qvxml_setup_counts setup_counts;
    qv_last_error last_error;  // how the device's last request ended
    qvxml_settings settings;   // the device's credentials (its callbacks are not used)
};

// The devices of one module; count -1 for a module that is not a many-device module. Entries
// are owned here and freed once, when the module is freed.
struct QvxmlDeviceTable {
    int count = -1;
    std::array<std::unique_ptr<qvxml_device>, QVXML_MODULES_MAX> entries;
};

// A running qvxml_wait_finish.
struct QvxmlWaiter {
    std::int64_t deadline = 0;  // seconds since 1970; the watcher ends the wait after it
    bool expired = false;
};

struct QvxmlSlot {
    std::recursive_mutex lock;            // the module's mutex
    std::condition_variable_any changed;  // a kind finished, the worker runs, a wait expired
    std::mutex closeLock;
    qvxml_module module{};
    qv_last_error lastError{};
    QvxmlModuleRecords records;           // under the parse lock
    QvxmlDeviceTable devices;
    std::vector<QvxmlWaiter*> waiters;
    qv_sem_t wake = nullptr;              // the worker sleeps on it
    qv_thread_t thread = nullptr;
    std::thread::id workerThread;         // tells a close from the module's own callback
    std::atomic<int> run{0};              // network waits end when it is 0
};

// The process-wide state.
struct QvxmlEngine {
    std::mutex lock;
    int initCount = -1;  // -1 uninitialised; above 0: further holders
    int nextId = 1;
    std::atomic<bool> stop{false};
    qv_thread_t watcher = nullptr;
    const std::shared_ptr<platform::WaitPoint> sleepPoint = platform::WaitPoint::create();  // the watcher's
};

QvxmlEngine& qvxml_engine();
std::mutex& qvxml_parse_lock();

// The slot of a valid id (0-99).
QvxmlSlot& qvxml_slot(int id);

// The module's flag of a request kind (`module` under its slot's lock).
inline int& qvxml_flag(qvxml_module& module, QvxmlRequest kind) {
    return module.requests[static_cast<std::size_t>(kind)].done;
}

// Stores a received text (`length` bytes) NUL-terminated in a document buffer; a length of 0 or
// less (a failed request), or one that does not fit, leaves the buffer empty.
void qvxml_store_text(char (&buffer)[QVXML_TEXT_SIZE], int& bufferLength, const char* text, int length);

// Copies a caller's settings (all zero when null) with every text cut to its field.
void qvxml_copy_settings(qvxml_settings& target, const qvxml_settings* source);

// Marks the kind pending (under the slot's lock).
void qvxml_mark_pending(qvxml_module& module, QvxmlRequest kind);

// Whether a module (or device) whose last-error record holds `sdk_code` may hand out its
// documents: not after a transport, HTTP or XML failure of its last request.
bool qvxml_document_usable(int sdk_code);

// Seconds since 1970 on the process clock.
std::int32_t qvxml_now();

// Records `sdk_code` in the module's record with the socket layer's error number.
void qvxml_record_socket_error(int id, int sdk_code);
// Copies a record under the module's lock.
void qvxml_copy_error(int id, qv_last_error& target);

// Wakes every qvxml_wait_finish of the slot so it looks at its kind again.
void qvxml_notify_waiters(QvxmlSlot& slot);

// Takes the next id for an open (the engine lock held) and marks its slot opening: next id if
// that slot is free, else the lowest free id from 1; -1 when none is free. Next id then moves on
// as the engine hands ids out: in rising order, reused from the bottom after 99.
int qvxml_take_id();

// Resets a slot to free after its worker was joined (or never started): frees the records, the
// device entries and the wake semaphore and clears the module record.
void qvxml_free_slot(int id);

// Joins the worker of a slot that is closing and frees it. `waitMs` 0 only looks whether the
// worker has ended. True when the slot is free afterwards.
bool qvxml_reclaim(int id, int waitMs);

// Frees every slot whose worker ended after a close from its own callback.
void qvxml_reclaim_ended();

// The library's last word on the engine, after qvxml_uninit: frees the module table when no
// thread of the engine is left (true), else keeps it for the threads still running (false).
// Nothing of the engine may be called afterwards.
bool qvxml_free_tables();

namespace testing {
// Network waits look at their run flag and the clock every this many milliseconds instead of
// every second (0: back to one second), so a test that moves its virtual clock sees a wait end
// soon after.
void setNetworkStepMs(int milliseconds);
}  // namespace testing

// The longest step of a network wait, in real milliseconds.
int qvxml_network_step_ms();

}  // namespace ventrel
