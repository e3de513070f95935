// The path table of a device document: which element path fills which field of its record.
//
// The reader (QvXmlReader) looks the current element path up here; the setup writer walks the
// rows in order to write a document back. The two tables are built from the field lists of
// QvXml.h: valuesPathTable() (QvXmlValues.cpp) and setupPathTable() (QvXmlSetup.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>

namespace ventrel {

constexpr int kNoList = -1;

// One element path and the record field that receives its text.
struct PathRow {
    std::string_view path;       // "Root_SenSet_Entry_Value"
    std::size_t offset;          // of the field in the record
    int width;                   // bytes per slot; at most width - 2 bytes of text are kept
    int slots;                   // 1, or the list's capacity for an entry field
    int list;                    // index of the list's count in the counts record, or kNoList
    std::string_view entryPath;  // "Root_SenSet_Entry" for an entry field, else empty
};

// What an element path names: a field (row), the "Entry" element of a list, both or neither.
struct PathMeaning {
    const PathRow* row = nullptr;
    int list = kNoList;  // set for a list's entry path ("Root_SenSet_Entry")
};

class PathTable {
public:
    static constexpr int kMaxLists = 9;

    // `listCount` lists, numbered as their counts in the counts record; each list's capacity
    // is the slot count of its rows.
    PathTable(std::span<const PathRow> rows, int listCount);

    std::span<const PathRow> rows() const { return rows_; }
    int listCount() const { return listCount_; }
    int capacity(int list) const { return capacities_[static_cast<std::size_t>(list)]; }

    // Whole-path comparison, as if the rows were searched from the first.
    PathMeaning lookup(std::string_view path) const {
        const auto found = byPath_.find(path);
        return found == byPath_.end() ? PathMeaning{} : found->second;
    }

    // Slot `slot` of a row's field inside `record` (slot 0 for a single field).
    static char* field(void* record, const PathRow& row, int slot) {
        return static_cast<char*>(record) + row.offset + static_cast<std::size_t>(slot) * static_cast<std::size_t>(row.width);
    }
    static const char* field(const void* record, const PathRow& row, int slot) {
        return static_cast<const char*>(record) + row.offset + static_cast<std::size_t>(slot) * static_cast<std::size_t>(row.width);
    }

private:
    std::span<const PathRow> rows_;
    int listCount_;
    std::array<int, kMaxLists> capacities_{};
    std::unordered_map<std::string_view, PathMeaning> byPath_;
};

const PathTable& valuesPathTable();  // 43 rows, lists BinaryInSet, BinaryOutSet, SenSet
const PathTable& setupPathTable();   // 158 rows, the nine lists of qvxml_setup_counts

// Rows of the field lists in QvXml.h, for the two table files.
#define VENTREL_PATH_FIELD(Record, path, width) \
    ::ventrel::PathRow{"Root_" #path, offsetof(Record, path), width, 1, ::ventrel::kNoList, {}},
#define VENTREL_PATH_ENTRY(Record, Counts, list, path, width)                                              \
    ::ventrel::PathRow{"Root_" #list "_Entry_" #path, offsetof(Record, list##_Entry_##path), width,        \
                       QVXML_CAP_##list, static_cast<int>(offsetof(Counts, list) / sizeof(std::int32_t)), \
                       "Root_" #list "_Entry"},

}  // namespace ventrel
