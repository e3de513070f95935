// The XML engine's getters (declared in QvXmlEngine.h): a module's or a device's last document
// as raw text, as a file, or as its parsed record, and the SNMP manager a setup read found.
//
// Raw texts are the device's bodies as stored after parsing (the reader rewrites a prefixed
// root start tag in place). Pointer getters hand out the live buffers, which the next request
// of that kind changes; the _copy forms and the files do not. A getter refuses while the last
// request's error says the document cannot be trusted (a transport, HTTP or XML failure) and
// leaves that error in place, so qvxml_error tells why.
#include <cstring>
#include <mutex>
#include <string_view>

#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/QvXmlManyDevices.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "platform/runtime/AtomicFile.h"

using namespace ventrel;

namespace {

enum class Document { Values, Setup };

// Where a document lives: in the module record of a single-device module or in a device entry.
struct Source {
    char* text = nullptr;
    int length = 0;
    qvxml_values* values = nullptr;
    qvxml_values_counts* values_counts = nullptr;
    qvxml_setup* setup = nullptr;
    qvxml_setup_counts* setup_counts = nullptr;
};

// The text must hold a document: not empty (10), with an XML declaration (11).
bool holdsDocument(int id, const char* text, int length) {
    if (length == 0) {
        qvxml_record_error(id, QV_ERR_FILE_NOT_FOUND);
        return false;
    }
    if (std::strstr(text, "<?xml ") == nullptr) {
        qvxml_record_error(id, QV_ERR_FILE_NOT_VALID);
        return false;
    }
    return true;
}

// The checks of a single-device getter (the slot's lock held); fills `source`.
bool checkModule(int id, QvxmlSlot& slot, Document document, Source& source) {
    if (!qvxml_document_usable(slot.lastError.sdk_code)) return false;
    qvxml_module& module = slot.module;
    const bool values = document == Document::Values;
    if (qvxml_flag(module, values ? QvxmlRequest::Values : QvxmlRequest::Setup) != QVXML_FINISHED) {
        qvxml_record_error(id, QV_ERR_ACTION_NOT_FINISH);
        return false;
    }
    source.text = values ? module.values_text : module.setup_text;
    source.length = values ? module.values_len : module.setup_len;
    if (!holdsDocument(id, source.text, source.length)) return false;
    QvxmlModuleRecords& records = slot.records;
    source.values = records.values.get();
    source.values_counts = records.values_counts.get();
    source.setup = records.setup.get();
    source.setup_counts = records.setup_counts.get();
    return true;
}

// The checks of a many-device getter (the slot's lock held): the index (4), the device's own
// error (copied into the module's record when it refuses), its document.
bool checkDevice(int id, QvxmlSlot& slot, int index, Document document, Source& source) {
    qvxml_device* device = qvxml_device_at(slot, index);
    if (device == nullptr) {
        qvxml_record_error(id, QV_ERR_INDEX_NOT_VALID);
        return false;
    }
    if (!qvxml_document_usable(device->last_error.sdk_code)) {
        slot.lastError = device->last_error;
        return false;
    }
    const bool values = document == Document::Values;
    source.text = values ? device->values_text : device->setup_text;
    source.length = values ? device->values_len : device->setup_len;
    if (!holdsDocument(id, source.text, source.length)) return false;
    source.values = &device->values;
    source.values_counts = &device->values_counts;
    source.setup = &device->setup;
    source.setup_counts = &device->setup_counts;
    return true;
}

// A single-device module, or device `index` of a many-device module.
struct Where {
    bool many = false;
    int index = -1;
};
constexpr Where kModule{};
Where inDevice(int index) { return {true, index}; }

// Runs `deliver` with the document's source under the slot's lock (and the parse lock, which
// guards the records and is taken first) when the checks pass.
template <class Deliver>
int withDocument(int id, const Where& where, Document document, Deliver deliver) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard parse(qvxml_parse_lock());
    std::lock_guard guard(slot.lock);
    Source source;
    const bool usable = where.many ? checkDevice(id, slot, where.index, document, source)
                                   : checkModule(id, slot, document, source);
    if (!usable) return -1;
    return deliver(source);
}

int textPointer(int id, const Where& where, Document document, char** text, int* length) {
    return withDocument(id, where, document, [&](const Source& source) {
        if (text == nullptr || length == nullptr) {
            qvxml_record_error(id, QV_ERR_POINTER_NULL);
            return -1;
        }
        *text = source.text;
        *length = source.length;
        return 0;
    });
}

int textCopy(int id, const Where& where, Document document, char* text, int* length) {
    return withDocument(id, where, document, [&](const Source& source) {
        if (text == nullptr || length == nullptr) {
            qvxml_record_error(id, QV_ERR_POINTER_NULL);
            return -1;
        }
        const std::size_t size = strnlen(source.text, QVXML_TEXT_SIZE - 1);
        std::memcpy(text, source.text, size + 1);
        *length = source.length;
        return 0;
    });
}

// The raw text into a file, which replaces an existing one only when it was written whole.
// Setup documents may carry device passwords: a new file for one is readable by its owner only.
int textToFile(int id, const Where& where, Document document, const char* path) {
    return withDocument(id, where, document, [&](const Source& source) {
        if (path == nullptr) {
            qvxml_record_error(id, QV_ERR_POINTER_NULL);
            return -1;
        }
        platform::FileReplacement file(path, document == Document::Setup ? 0600 : 0666);
        if (!file.write({})) {
            qvxml_record_error(id, QV_ERR_FILE_OPEN);
            return -1;
        }
        if (!file.write(std::string_view(source.text, static_cast<std::size_t>(source.length)))) {
            qvxml_record_error(id, QV_ERR_FILE_WRITE);
            return -1;
        }
        if (!file.commit()) {
            qvxml_record_error(id, QV_ERR_FILE_CLOSE);
            return -1;
        }
        return 0;
    });
}

template <class Record, class Counts>
int recordPointers(int id, const Where& where, Document document, Record** record, Counts** counts) {
    return withDocument(id, where, document, [&](const Source& source) {
        if (record == nullptr || counts == nullptr) {
            qvxml_record_error(id, QV_ERR_POINTER_NULL);
            return -1;
        }
        if constexpr (std::is_same_v<Record, qvxml_values>) {
            *record = source.values;
            *counts = source.values_counts;
        } else {
            *record = source.setup;
            *counts = source.setup_counts;
        }
        return 0;
    });
}

template <class Record, class Counts>
int recordCopies(int id, const Where& where, Document document, Record* record, Counts* counts) {
    return withDocument(id, where, document, [&](const Source& source) {
        if (record == nullptr || counts == nullptr) {
            qvxml_record_error(id, QV_ERR_POINTER_NULL);
            return -1;
        }
        const Record* from;
        const Counts* fromCounts;
        if constexpr (std::is_same_v<Record, qvxml_values>) {
            from = source.values;
            fromCounts = source.values_counts;
        } else {
            from = source.setup;
            fromCounts = source.setup_counts;
        }
        if (from == nullptr || fromCounts == nullptr) {  // handed-in text never parsed
            qvxml_record_error(id, QV_ERR_FILE_NOT_VALID);
            return -1;
        }
        *record = *from;
        *counts = *fromCounts;
        return 0;
    });
}

// The time of the device's last request of the kind (delivered whatever follows), then whether
// its text holds a document.
int deviceStatus(int id, int index, Document document, std::int32_t* time) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard parse(qvxml_parse_lock());
    std::lock_guard guard(slot.lock);
    const qvxml_device* device = qvxml_device_at(slot, index);
    if (device == nullptr) {
        qvxml_record_error(id, QV_ERR_INDEX_NOT_VALID);
        return -1;
    }
    const bool values = document == Document::Values;
    if (time != nullptr) *time = values ? device->values.read_time : device->setup.read_time;
    return holdsDocument(id, values ? device->values_text : device->setup_text,
                         values ? device->values_len : device->setup_len)
               ? 0
               : -1;
}

}  // namespace

// ---- single-device module ------------------------------------------------------------------

extern "C" int qvxml_get_values_xml(int id, char** text, int* length) {
    return textPointer(id, kModule, Document::Values, text, length);
}
extern "C" int qvxml_get_setup_xml(int id, char** text, int* length) {
    return textPointer(id, kModule, Document::Setup, text, length);
}
extern "C" int qvxml_get_values_xml_copy(int id, char* text, int* length) {
    return textCopy(id, kModule, Document::Values, text, length);
}
extern "C" int qvxml_get_setup_xml_copy(int id, char* text, int* length) {
    return textCopy(id, kModule, Document::Setup, text, length);
}
extern "C" int qvxml_get_values_to_file(int id, const char* path) { return textToFile(id, kModule, Document::Values, path); }
extern "C" int qvxml_get_setup_to_file(int id, const char* path) { return textToFile(id, kModule, Document::Setup, path); }
extern "C" int qvxml_get_values_cache(int id, qvxml_values** values, qvxml_values_counts** counts) {
    return recordPointers(id, kModule, Document::Values, values, counts);
}
extern "C" int qvxml_get_setup_cache(int id, qvxml_setup** setup, qvxml_setup_counts** counts) {
    return recordPointers(id, kModule, Document::Setup, setup, counts);
}
extern "C" int qvxml_get_values_cache_copy(int id, qvxml_values* values, qvxml_values_counts* counts) {
    return recordCopies(id, kModule, Document::Values, values, counts);
}
extern "C" int qvxml_get_setup_cache_copy(int id, qvxml_setup* setup, qvxml_setup_counts* counts) {
    return recordCopies(id, kModule, Document::Setup, setup, counts);
}

extern "C" int qvxml_get_snmp_manager_cache(int id, char* ip, int* port) {
    if (!qvxml_check_id(id)) return -1;
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    const qvxml_module& module = slot.module;
    if (module.manager_ip[0] == '\0') {
        qvxml_record_error(id, QV_ERR_IP_PORT_NOT_FOUND);
        return -1;
    }
    if (ip == nullptr || port == nullptr) {
        qvxml_record_error(id, QV_ERR_POINTER_NULL);
        return -1;
    }
    std::memset(ip, 0, QVXML_IP_SIZE);
    std::memcpy(ip, module.manager_ip, strnlen(module.manager_ip, QVXML_IP_SIZE - 1));
    *port = module.manager_port;
    return 0;
}

// ---- many-device module --------------------------------------------------------------------

extern "C" int qvxml_get_values_xml_many(int id, int index, char** text, int* length) {
    return textPointer(id, inDevice(index), Document::Values, text, length);
}
extern "C" int qvxml_get_setup_xml_many(int id, int index, char** text, int* length) {
    return textPointer(id, inDevice(index), Document::Setup, text, length);
}
extern "C" int qvxml_get_values_xml_many_copy(int id, int index, char* text, int* length) {
    return textCopy(id, inDevice(index), Document::Values, text, length);
}
extern "C" int qvxml_get_setup_xml_many_copy(int id, int index, char* text, int* length) {
    return textCopy(id, inDevice(index), Document::Setup, text, length);
}
extern "C" int qvxml_get_values_to_file_many(int id, int index, const char* path) {
    return textToFile(id, inDevice(index), Document::Values, path);
}
extern "C" int qvxml_get_setup_to_file_many(int id, int index, const char* path) {
    return textToFile(id, inDevice(index), Document::Setup, path);
}
extern "C" int qvxml_get_values_cache_many(int id, int index, qvxml_values** values, qvxml_values_counts** counts) {
    return recordPointers(id, inDevice(index), Document::Values, values, counts);
}
extern "C" int qvxml_get_setup_cache_many(int id, int index, qvxml_setup** setup, qvxml_setup_counts** counts) {
    return recordPointers(id, inDevice(index), Document::Setup, setup, counts);
}
extern "C" int qvxml_get_values_cache_many_copy(int id, int index, qvxml_values* values, qvxml_values_counts* counts) {
    return recordCopies(id, inDevice(index), Document::Values, values, counts);
}
extern "C" int qvxml_get_setup_cache_many_copy(int id, int index, qvxml_setup* setup, qvxml_setup_counts* counts) {
    return recordCopies(id, inDevice(index), Document::Setup, setup, counts);
}
extern "C" int qvxml_get_values_many_status(int id, int index, int32_t* time) {
    return deviceStatus(id, index, Document::Values, time);
}
extern "C" int qvxml_get_setup_many_status(int id, int index, int32_t* time) {
    return deviceStatus(id, index, Document::Setup, time);
}
