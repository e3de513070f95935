// Per-module records of the XML engine (QvXmlModuleRecords.h).
#include "deviceaccess/QvXmlModuleRecords.h"

#include <array>
#include <atomic>
#include <new>

namespace ventrel {
namespace {

// Keeps each module's parsed records and last-error record in two tables indexed by id. Parsed
// records are allocated on first demand and reused until freed, while error records exist from the
// start.
std::array<QvxmlModuleRecords, QVXML_ID_COUNT_MAX> gRecords;
std::array<qv_last_error, QVXML_ID_COUNT_MAX> gLastErrors{};
std::atomic<bool> gFailNextCreation{false};

template <class Record>
bool create(std::unique_ptr<Record>& slot) {
    if (slot) return true;
    // The exchange clears the flag, so one request fails one creation; an existing record returns
    // earlier and leaves it set.
    if (gFailNextCreation.exchange(false)) return false;
    slot.reset(new (std::nothrow) Record{});
    return slot != nullptr;
}

}  // namespace

// A negative id converts to a huge index, so at() throws for it as for 100.
QvxmlModuleRecords& qvxml_module_records(int id) { return gRecords.at(static_cast<std::size_t>(id)); }

bool qvxml_create_values_records(int id) {
    QvxmlModuleRecords& records = qvxml_module_records(id);
    // The counts first, then the record, as the engine has always made them.
    return create(records.values_counts) && create(records.values);
}

bool qvxml_create_setup_records(int id) {
    QvxmlModuleRecords& records = qvxml_module_records(id);
    return create(records.setup_counts) && create(records.setup);
}

// Pointers to the old records dangle after this assignment.
void qvxml_free_records(int id) { qvxml_module_records(id) = QvxmlModuleRecords{}; }

qv_last_error& qvxml_last_error(int id) { return gLastErrors.at(static_cast<std::size_t>(id)); }

void qvxml_record_error(int id, int sdk_code) { qv_error_record(&qvxml_last_error(id), sdk_code); }

bool qvxml_check_id(int id) {
    if (qvxml_valid_id(id)) return true;
    // The refused id has no record, and using it here would throw.
    qvxml_record_error(0, QV_ERR_ID_COUNT_MAX);
    return false;
}

namespace testing {
void failNextRecordCreation() { gFailNextCreation = true; }
}  // namespace testing

}  // namespace ventrel
