// The worker thread of a single-device module, and the steps every worker shares: calling the
// record callbacks and marking a request finished.
//
// The worker sleeps on its module's wake semaphore. Woken, it serves every pending request, in
// the order values GET, setup GET, handed-in values text, handed-in setup text, setup POST, and
// only then sleeps again, so a request that arrived while another was served is never left
// waiting for a wake-up. Each request is one HTTP exchange (QvXmlHttp) or one parse, then the
// callbacks. The worker ends when its module is closed: it sees the run flag at 0 when it wakes,
// inside a network wait, or when a callback that closed the module returns.
#pragma once

#include <cstdint>
#include <memory>

#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/QvXmlModuleTable.h"

namespace ventrel {

// Buffers one worker owns: an answer (or handed-in text) on its way into the module, the POST
// being sent, and the copies of the records that the callbacks receive.
struct QvxmlWorkArea {
    char text[QVXML_TEXT_SIZE];
    char request[QVXML_TEXT_SIZE];
    qvxml_values values;
    qvxml_values_counts values_counts;
    qvxml_setup setup;
    qvxml_setup_counts setup_counts;
};

// Which callback a request ends with.
enum class QvxmlCallback { Values, Setup, SetupSent };

// Writes the time into read_time of the module's record of that kind (values; setup for setup
// and POST), if it exists, and for a device of a many-device module (index >= 0) into the
// device's record too. Done for failed requests as well.
void qvxml_stamp_time(int id, int index, QvxmlCallback kind, std::int32_t now);

// Calls cb_values, cb_setup or cb_setup_sent of the module: null records when `failed`, else
// copies of the module's records made in `area`. No lock is held during the call.
void qvxml_dispatch(QvxmlWorkArea& area, int id, int index, QvxmlCallback kind, bool failed);

// Marks the request of `kind` finished unless it was asked for again after `serial` was taken,
// and wakes the waits. A POST also finishes the setup GET, a handed-in text its document's GET
// (unless one is pending); a finished setup GET reads the SNMP manager when one was asked for.
void qvxml_mark_finished(int id, QvxmlRequest kind, unsigned serial);

// Sets the module's last error to code 0 "NULL": a worker does it before every request, so the
// record tells how that request ended.
void qvxml_reset_error(int id);

// True while the module's worker is to go on (not closed).
bool qvxml_worker_running(int id);

// Thread procedure of a single-device module; the argument is the module id (as a
// pointer-sized number).
void qvxml_module_worker(void* argument);

// The buffers of a starting worker; null (error 5 in module 0's record) when memory lacks, and
// the worker then ends with its module left opening until it is closed.
std::unique_ptr<QvxmlWorkArea> qvxml_new_work_area();

// Sleeps until the worker is woken; false when it is to end (closed, or the wait failed).
bool qvxml_worker_wait(int id);

// Common start of both workers: notes the worker's thread in the slot; false when the module
// was closed before the worker ran. `runs` then sets the state running and wakes the waits.
bool qvxml_worker_begin(int id);
bool qvxml_worker_runs(int id);

}  // namespace ventrel
