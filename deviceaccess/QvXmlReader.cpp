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
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "deviceaccess/QvXml.h"
#include "deviceaccess/QvXmlModuleRecords.h"
#include "deviceaccess/QvXmlPathTable.h"
#include "deviceaccess/XmlSaxParser.h"

namespace ventrel {
namespace {

// The path buffer holds paths of at most 9,999 bytes; a deeper document is refused.
constexpr std::size_t kPathBufferBytes = 10000;
// No chunk is longer than the widest field anyway.
constexpr int kMaxChunkBytes = 152;

struct ReaderState {
    const PathTable* table = nullptr;
    void* record = nullptr;
    std::int32_t* counts = nullptr;
    const PathRow* row = nullptr;  // the row of the current path, if it has one
    int depth = 0;                 // open elements
    bool pathTooLong = false;
    std::size_t pathLength = 0;
    char path[kPathBufferBytes];

    std::string_view currentPath() const { return {path, pathLength}; }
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
    const std::size_t length = std::strlen(text(name));
    const std::size_t separator = state.pathLength == 0 ? 0 : 1;
    if (state.pathLength + separator + length >= kPathBufferBytes) {
        state.pathTooLong = true;
        stopSaxParser(context);
        return;
    }
    if (separator != 0) state.path[state.pathLength++] = '_';
    std::memcpy(state.path + state.pathLength, name, length);
    state.pathLength += length;
    ++state.depth;
    state.row = state.table->lookup(state.currentPath()).row;
}

void qvxml_end_element(void* context, const xmlChar* name) {
    ReaderState& state = saxState<ReaderState>(context);
    if (std::strcmp(text(name), "Entry") == 0) {
        const int list = state.table->lookup(state.currentPath()).list;
        if (list != kNoList && state.counts[list] < state.table->capacity(list)) ++state.counts[list];
    }
    const std::size_t length = std::strlen(text(name));
    state.pathLength = state.pathLength > length ? state.pathLength - length - 1 : 0;
    --state.depth;
    state.row = state.table->lookup(state.currentPath()).row;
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
           outcome.errorName2 == prefixedRoot(kind) && state.depth == 1 && !state.pathTooLong;
}

}  // namespace

bool qvxml_replace_root(char* text, std::size_t length, int kind) {
    if (text == nullptr) return false;
    const std::string_view document(text, length);
    const std::string pattern = std::string("<") + prefixedRoot(kind);
    const std::size_t start = document.find(pattern);
    if (start == std::string_view::npos) return false;
    const std::size_t close = document.find('>', start);
    if (close == std::string_view::npos) return false;
    std::memset(text + start, ' ', close - start + 1);
    std::memcpy(text + start, "<Root>", 6);
    return true;
}

int qvxml_parse(int id, char* text, int length, int kind) {
    if (kind != QVXML_KIND_VALUES && kind != QVXML_KIND_SETUP) return -1;
    if (!qvxml_check_id(id)) return -1;

    // About 10 KB of path: kept off the worker's stack.
    auto state = std::make_unique<ReaderState>();
    if (!prepareRecords(id, kind, *state)) {
        qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    const std::size_t size = text != nullptr && length > 0 ? static_cast<std::size_t>(length) : 0;
    if (size > kMaxXmlTextBytes) {
        qvxml_record_error(id, QV_ERR_LENGTH_MAX);
        return -1;
    }

    const bool rewritten = qvxml_replace_root(text, size, kind);
    xmlSAXHandler handler = saxHandler(qvxml_start_element, qvxml_end_element, qvxml_characters);
    const SaxOutcome outcome = runSaxParser(text, size, handler, state.get());
    if (outcome.kind == SaxOutcome::Kind::WellFormed) return 0;
    if (outcome.kind == SaxOutcome::Kind::Broken && rewritten && endsAtRewrittenRoot(outcome, *state, kind)) return 0;
    qvxml_record_error(id, QV_ERR_XML_NOT_VALID);
    return -1;
}

}  // namespace ventrel
