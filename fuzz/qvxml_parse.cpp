// Fuzz target for the device document reader: any bytes are read as a values document and as
// a setup document. Every field must stay NUL-terminated within its width and every count
// within its list. A setup that reads must also come back the same through the setup writer,
// and the writer's document must pass the POST filter or be refused for a reason of its own
// (too large, an empty last Idx), never for not being well-formed.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "deviceaccess/QvXmlModuleRecords.h"
#include "deviceaccess/QvXmlPathTable.h"
#include "deviceaccess/QvXmlPostFilter.h"
#include "deviceaccess/QvXmlReader.h"
#include "deviceaccess/QvXmlSetupWriter.h"

using namespace ventrel;

namespace {

constexpr int kModule = 1;
constexpr int kCopyModule = 2;

// Fields hold at most width - 2 bytes, so both their last bytes are NUL.
void checkRecord(const PathTable& table, const void* record, const std::int32_t* counts) {
    for (const PathRow& row : table.rows()) {
        for (int slot = 0; slot < row.slots; ++slot) {
            const char* field = PathTable::field(record, row, slot);
            if (field[row.width - 1] != '\0' || field[row.width - 2] != '\0') __builtin_trap();
        }
    }
    for (int list = 0; list < table.listCount(); ++list)
        if (counts[list] < 0 || counts[list] > table.capacity(list)) __builtin_trap();
}

// The fields the writer writes: every single field, and the slots of the counted entries.
bool sameWrittenFields(const qvxml_setup& a, const qvxml_setup& b, const qvxml_setup_counts& counts) {
    const std::int32_t* listCounts = &counts.BinaryInSet;
    for (const PathRow& row : setupPathTable().rows()) {
        const int slots = row.list == kNoList ? 1 : listCounts[row.list];
        for (int slot = 0; slot < slots; ++slot)
            if (std::strcmp(PathTable::field(&a, row, slot), PathTable::field(&b, row, slot)) != 0) return false;
    }
    return true;
}

void roundTrip(const qvxml_setup& read, const qvxml_setup_counts& counts) {
    static std::vector<char> document(1 << 20);
    const int length = qvxml_setup_writer(read, counts, document.data(), static_cast<int>(document.size()));
    if (length <= 0) __builtin_trap();  // any record fits a megabyte

    std::vector<char> again(document.data(), document.data() + length);
    if (qvxml_parse(kCopyModule, again.data(), length, QVXML_KIND_SETUP) != 0) __builtin_trap();
    const QvxmlModuleRecords& copy = qvxml_module_records(kCopyModule);
    if (std::memcmp(copy.setup_counts.get(), &counts, sizeof counts) != 0) __builtin_trap();
    if (!sameWrittenFields(*copy.setup, read, counts)) __builtin_trap();

    if (qvxml_post_filter(kCopyModule, document.data(), length) != 0) {
        const int code = qvxml_last_error(kCopyModule).sdk_code;
        if (code != QV_ERR_LENGTH_MAX && code != QV_ERR_POINTER_NULL) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const int kind : {QVXML_KIND_VALUES, QVXML_KIND_SETUP}) {
        std::vector<char> text(data, data + size);
        const int result = qvxml_parse(kModule, text.data(), static_cast<int>(text.size()), kind);
        const QvxmlModuleRecords& records = qvxml_module_records(kModule);
        if (kind == QVXML_KIND_VALUES) {
            checkRecord(valuesPathTable(), records.values.get(), &records.values_counts->BinaryInSet);
        } else {
            checkRecord(setupPathTable(), records.setup.get(), &records.setup_counts->BinaryInSet);
            if (result == 0) {
                const auto read = std::make_unique<qvxml_setup>(*records.setup);
                roundTrip(*read, *records.setup_counts);
            }
        }
    }
    return 0;
}
