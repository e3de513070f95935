// Builds the look-up of a document's path table (QvXmlPathTable.h).
#include "deviceaccess/QvXmlPathTable.h"

#include <stdexcept>

namespace ventrel {

PathTable::PathTable(std::span<const PathRow> rows, int listCount) : rows_(rows), listCount_(listCount) {
    if (listCount < 0 || listCount > kMaxLists) throw std::logic_error("path table: too many lists");
    byPath_.reserve(rows.size() * 2);
    for (const PathRow& row : rows) {
        // The first row with a path wins, as a search from row 0 would find it.
        PathMeaning& meaning = byPath_[row.path];
        if (meaning.row == nullptr) meaning.row = &row;
        if (row.list == kNoList) continue;
        if (row.list >= listCount) throw std::logic_error("path table: list outside the counts record");
        capacities_[static_cast<std::size_t>(row.list)] = row.slots;
        byPath_[row.entryPath].list = row.list;
    }
}

}  // namespace ventrel
