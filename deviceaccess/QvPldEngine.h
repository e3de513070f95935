// Inside the device-log family (QvPld.h): its slot table and the pieces its files share.
//
// One slot per id 0-99. A slot's lock guards everything of the slot (module fields, last-error
// record, state); it is never held during network work or a callback. The family lock guards the
// init count and the next-slot cursor and serialises opens and closes of the table.
//
// A slot is free (0) until an open takes it (-1), running (1) once its worker has started, and
// closing (-2) while a close waits for a worker that has not ended yet (it stays taken until the
// worker has been joined). A worker's network waits end when the slot's run flag is 0.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "deviceaccess/QvPld.h"
#include "deviceaccess/QvPldRecords.h"
#include "deviceaccess/common/QvThreads.h"

namespace ventrel {

enum QvpldState : int {
    QVPLD_STATE_FREE = 0,
    QVPLD_STATE_OPENING = -1,
    QVPLD_STATE_RUNNING = 1,
    QVPLD_STATE_CLOSING = -2,
};

// The kind of a module's last request; never cleared.
enum QvpldAction : std::uint8_t {
    QVPLD_ACTION_NONE = 0,
    QVPLD_ACTION_CSV = 1,
    QVPLD_ACTION_BIN = 2,
    QVPLD_ACTION_DEL = 3,
    QVPLD_ACTION_DELALL = 4,
};

struct qvpld_module {
    char ip[QVPLD_IP_SIZE];
    int port;
    int state;  // QvpldState
    int rec_type;
    int rec_group;
    int auth;  // the settings gave a user or a password (even an empty one)
    void* user_data;
    char request[QVPLD_REQUEST_SIZE];  // the last request's text; may carry credentials
    char user[QVPLD_AUTH_SIZE];
    char password[QVPLD_AUTH_SIZE];
    qv_sem_t wake;
    std::uint8_t action;  // QvpldAction
    qvpld_callbacks callbacks;
};

struct QvpldSlot {
    std::recursive_mutex lock;
    std::mutex closeLock;  // one join of the slot's worker at a time
    qvpld_module module{};
    qv_last_error lastError{};
    qv_thread_t thread = nullptr;
    std::thread::id workerThread;  // tells a close from the module's own callback
    bool closedByCallback = false;  // freed once its worker has ended
    std::uint64_t serial = 0;       // counts the opens of the slot
    std::atomic<int> run{0};
};

struct QvpldFamily {
    std::mutex lock;
    int initCount = -1;  // -1 not initialised; above 0: further holders
    int cursor = 1;      // the slot the next open takes
    std::array<QvpldSlot, QVPLD_ID_COUNT_MAX> slots;
};

QvpldFamily& qvpld_family();
inline bool qvpld_valid_id(int id) { return id >= 0 && id < QVPLD_ID_COUNT_MAX; }
QvpldSlot& qvpld_slot(int id);

// Records `sdk_code` with the current errno in slot `id`'s record, under its lock.
void qvpld_record_error(int id, int sdk_code);

// The record filter of a module (all records pass for slot 0 or a free slot).
QvpldFilter qvpld_filter_of(int id);

// The worker of a module (its id as the argument).
void qvpld_worker_thread(void* argument);

}  // namespace ventrel
