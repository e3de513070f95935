// The parsed records and last-error record of each XML engine module (ids 0-99).
//
// Per module the engine keeps one qvxml_values and one qvxml_setup with their counts: the
// reader (qvxml_parse) creates them on the module's first parse of that kind and reuses them
// after; the engine frees them when it closes the module (qvxml_free_records) and hands them
// out through its getters. Every function family records its failures in the module's
// qv_last_error; errors that concern no valid module go to module 0's record.
//
// The tables live in the engine's module table (QvXmlModuleTable). The records are guarded by
// the engine's parse lock (every qvxml_parse runs under it); an error record by its module's
// lock, which qvxml_record_error takes.
#pragma once

#include <memory>

#include "deviceaccess/QvXml.h"
#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/common/QvErrors.h"

namespace ventrel {

struct QvxmlModuleRecords {
    std::unique_ptr<qvxml_values> values;
    std::unique_ptr<qvxml_values_counts> values_counts;
    std::unique_ptr<qvxml_setup> setup;
    std::unique_ptr<qvxml_setup_counts> setup_counts;
};

// True for ids 0 to 99.
inline bool qvxml_valid_id(int id) { return id >= 0 && id < QVXML_ID_COUNT_MAX; }

// The records of module `id` (a valid id).
QvxmlModuleRecords& qvxml_module_records(int id);

// Creates whichever of the module's records of that kind do not exist yet; false when memory
// ran out (the records that could be made stay).
bool qvxml_create_values_records(int id);
bool qvxml_create_setup_records(int id);

// Frees the module's four records.
void qvxml_free_records(int id);

// The module's last-error record (read it under the module's lock while the engine runs), and
// recording an SDK code in it with the current errno.
qv_last_error& qvxml_last_error(int id);
void qvxml_record_error(int id, int sdk_code);
// Records a failure that is no system call's (a document, a status, a length) with system code
// 0, so no stale system text goes with it.
void qvxml_record_own_error(int id, int sdk_code);

// Refuses an id outside 0-99 with error 18 in module 0's record.
bool qvxml_check_id(int id);

namespace testing {
// The next record creation fails as if memory had run out.
void failNextRecordCreation();
}  // namespace testing

}  // namespace ventrel
