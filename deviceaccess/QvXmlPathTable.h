// The path table of a device document: which element path fills which field of its record.
//
// An element path is the names of all open elements from the root down joined by "_"
// ("Root_SenSet_Entry_Value"). The table keeps its paths as a tree of their components, so the
// reader finds the meaning of an element from its parent's in one short look-up, however deep
// the document (two paths are equal exactly when their components are, since a name that holds
// "_" counts as the components it joins). The setup writer walks the rows in order to write a
// document back. The two tables are built from the field lists of QvXml.h: valuesPathTable()
// (QvXmlValues.cpp) and setupPathTable() (QvXmlSetup.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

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

class PathTable {
public:
    static constexpr int kMaxLists = 9;
    // A node of the tree: the path above the root ("") or a prefix of a row's path.
    using Node = int;
    static constexpr Node kTop = 0;
    static constexpr Node kUnknown = -1;  // a path that neither is nor begins a row's path

    // `listCount` lists, numbered as their counts in the counts record; each list's capacity
    // is the slot count of its rows.
    PathTable(std::span<const PathRow> rows, int listCount);

    std::span<const PathRow> rows() const { return rows_; }
    int listCount() const { return listCount_; }
    int capacity(int list) const { return capacities_[static_cast<std::size_t>(list)]; }

    // The path of `node` followed by "_" and `name` (kUnknown stays kUnknown).
    Node child(Node node, std::string_view name) const;
    // The row whose path `node` is, if any.
    const PathRow* row(Node node) const { return node == kUnknown ? nullptr : nodes_[static_cast<std::size_t>(node)].row; }
    // The list whose entry path ("Root_SenSet_Entry") `node` is, or kNoList.
    int list(Node node) const { return node == kUnknown ? kNoList : nodes_[static_cast<std::size_t>(node)].list; }

    // Slot `slot` of a row's field inside `record` (slot 0 for a single field).
    static char* field(void* record, const PathRow& row, int slot) {
        return static_cast<char*>(record) + row.offset + static_cast<std::size_t>(slot) * static_cast<std::size_t>(row.width);
    }
    static const char* field(const void* record, const PathRow& row, int slot) {
        return static_cast<const char*>(record) + row.offset + static_cast<std::size_t>(slot) * static_cast<std::size_t>(row.width);
    }

private:
    // A child as its parent looks it up: most names differ from a sibling's in length, first
    // or last letter, which `key` holds, so the bytes are compared only when those agree.
    struct Child {
        std::uint32_t key;
        Node node;
    };
    struct NodeData {
        std::string_view name;  // the last component
        const PathRow* row = nullptr;
        int list = kNoList;
        std::vector<Child> children;
    };
    static std::uint32_t keyOf(std::string_view component);
    Node childByComponent(Node node, std::string_view component) const;
    Node addPath(std::string_view path);

    std::span<const PathRow> rows_;
    int listCount_;
    std::array<int, kMaxLists> capacities_{};
    std::vector<NodeData> nodes_;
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
