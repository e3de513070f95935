// The device document reader (QvXmlReader.h).
//
// Format notes. The reader names the current element by its path: the names of all open
// elements from the root down joined by "_" ("Root_SenSet_Entry_Value"). A text chunk goes to
// the field of the path table row with that path; chunks of other paths (the blanks between
// elements belong to container paths) are ignored. Entry k of a list (in document order) fills
// slot k of the list's fields, and the list's count is the number of its "Entry" elements seen
// closed, never more than the list's capacity: entries past it are ignored and not counted.
#include "deviceaccess/QvXmlReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "deviceaccess/QvXml.h"
#include "deviceaccess/QvXmlModuleRecords.h"
#include "deviceaccess/QvXmlPathTable.h"
#include "deviceaccess/XmlSaxParser.h"

namespace ventrel {
namespace {

// Paths of at most 9,999 bytes fit the reader's path; a deeper document is refused. libxml2
// itself refuses documents nested more than 256 elements deep.
constexpr std::size_t kMaxPathBytes = 9999;
constexpr std::size_t kMaxDepth = 1024;
// No chunk is longer than the widest field anyway.
constexpr int kMaxChunkBytes = 152;

struct ReaderState {
    const PathTable* table = nullptr;
    void* record = nullptr;
    std::int32_t* counts = nullptr;
    const PathRow* row = nullptr;  // the row of the current path, if it has one
    std::size_t depth = 0;         // open elements
    bool refused = false;
    // Of each open element (index 0: above the root): its path as a node of the table's tree,
    // and the path's length in bytes.
    std::array<PathTable::Node, kMaxDepth + 1> nodes{PathTable::kTop};
    std::array<std::size_t, kMaxDepth + 1> pathLengths{0};
};

const char* text(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

// The storage rule of both documents: a chunk is appended only while the field's text stays
// below width - 1 bytes; a chunk that does not fit is dropped, later chunks are tried again.
void qvxml_store_text(char* field, int width, const char* chunk, int length) {
    const std::size_t size = static_cast<std::size_t>(std::min(length, kMaxChunkBytes));
    const std::size_t current = strnlen(field, static_cast<std::size_t>(width));
    if (current + size >= static_cast<std::size_t>(width - 1)) return;
    std::memcpy(field + current, chunk, size);
    field[current + size] = '\0';
}

void qvxml_start_element(void* context, const xmlChar* name, const xmlChar**) {
    ReaderState& state = saxState<ReaderState>(context);
    const std::string_view element = text(name);
    const std::size_t pathLength = state.pathLengths[state.depth] + (state.depth == 0 ? 0 : 1) + element.size();
    if (pathLength > kMaxPathBytes || state.depth == kMaxDepth) {
        state.refused = true;
        stopSaxParser(context);
        return;
    }
    const PathTable::Node node = state.table->child(state.nodes[state.depth], element);
    ++state.depth;
    state.nodes[state.depth] = node;
    state.pathLengths[state.depth] = pathLength;
    state.row = state.table->row(node);
}

void qvxml_end_element(void* context, const xmlChar* name) {
    ReaderState& state = saxState<ReaderState>(context);
    const int list = state.table->list(state.nodes[state.depth]);
    if (list != kNoList && std::strcmp(text(name), "Entry") == 0 && state.counts[list] < state.table->capacity(list))
        ++state.counts[list];
    --state.depth;
    state.row = state.table->row(state.nodes[state.depth]);
}

void qvxml_characters(void* context, const xmlChar* chunk, int length) {
    ReaderState& state = saxState<ReaderState>(context);
    const PathRow* row = state.row;
    if (row == nullptr) return;
    int slot = 0;
    if (row->list != kNoList) {
        slot = state.counts[row->list];  // the entry being read is the list's next one
        if (slot >= row->slots) return;  // past the list's capacity
    }
    qvxml_store_text(PathTable::field(state.record, *row, slot), row->width, text(chunk), length);
}

// Creates (first time) and clears the module's records of the kind; false when memory ran out.
bool prepareRecords(int id, int kind, ReaderState& state) {
    QvxmlModuleRecords& records = qvxml_module_records(id);
    if (kind == QVXML_KIND_VALUES) {
        if (!qvxml_create_values_records(id)) return false;
        std::memset(records.values.get(), 0, sizeof(qvxml_values));
        *records.values_counts = qvxml_values_counts{};
        state.table = &valuesPathTable();
        state.record = records.values.get();
        state.counts = &records.values_counts->BinaryInSet;
    } else {
        if (!qvxml_create_setup_records(id)) return false;
        std::memset(records.setup.get(), 0, sizeof(qvxml_setup));
        *records.setup_counts = qvxml_setup_counts{};
        state.table = &setupPathTable();
        state.record = records.setup.get();
        state.counts = &records.setup_counts->BinaryInSet;
    }
    return true;
}

const char* prefixedRoot(int kind) { return kind == QVXML_KIND_VALUES ? "val:Root" : "set:Root"; }

// The rewrite leaves the prefixed end tag alone, so libxml2 stops at the very end with a tag
// mismatch between "Root" and it, after every element was delivered. Only that counts as read,
// and only when nothing but blanks follows it.
bool endsAtRewrittenRoot(const SaxOutcome& outcome, const ReaderState& state, int kind) {
    return outcome.errorCount == 1 && outcome.errorCode == XML_ERR_TAG_NAME_MISMATCH && outcome.errorName1 == "Root" &&
           outcome.errorName2 == prefixedRoot(kind) && state.depth == 1 && !state.refused;
}

}  // namespace

bool qvxml_replace_root(char* text, std::size_t length, int kind) {
    if (text == nullptr) return false;
    const std::string pattern = std::string("<") + prefixedRoot(kind);
    auto* start = static_cast<char*>(memmem(text, length, pattern.data(), pattern.size()));
    if (start == nullptr) return false;
    auto* close = static_cast<char*>(std::memchr(start, '>', length - static_cast<std::size_t>(start - text)));
    if (close == nullptr) return false;
    std::memset(start, ' ', static_cast<std::size_t>(close - start) + 1);
    std::memcpy(start, "<Root>", 6);
    return true;
}

int qvxml_parse(int id, char* text, int length, int kind) {
    if (kind != QVXML_KIND_VALUES && kind != QVXML_KIND_SETUP) return -1;
    if (!qvxml_check_id(id)) return -1;

    ReaderState state;
    if (!prepareRecords(id, kind, state)) {
        qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    const std::size_t size = text != nullptr && length > 0 ? static_cast<std::size_t>(length) : 0;
    if (size > kMaxXmlTextBytes) {
        qvxml_record_own_error(id, QV_ERR_LENGTH_MAX);
        return -1;
    }

    const bool rewritten = qvxml_replace_root(text, size, kind);
    xmlSAXHandler handler = saxHandler(qvxml_start_element, qvxml_end_element, qvxml_characters);
    const SaxOutcome outcome = runSaxParser(text, size, handler, &state);
    if (outcome.kind == SaxOutcome::Kind::WellFormed) return 0;
    if (outcome.kind == SaxOutcome::Kind::Broken && rewritten && endsAtRewrittenRoot(outcome, state, kind)) return 0;
    qvxml_record_own_error(id, QV_ERR_XML_NOT_VALID);
    return -1;
}

}  // namespace ventrel
