// The tree of a document's element paths (QvXmlPathTable.h).
#include "deviceaccess/QvXmlPathTable.h"

#include <algorithm>
#include <stdexcept>

namespace ventrel {

// Turns the rows into a tree with one node per path component, held in a single vector and linked
// by index. The constructor grows it through addPath, which reuses nodes that earlier rows made.
// Look-ups then go down one component at a time through childByComponent, the search both sides
// share. Nodes keep views and pointers into the caller's rows, so the rows and their strings must
// outlive the table.
PathTable::PathTable(std::span<const PathRow> rows, int listCount) : rows_(rows), listCount_(listCount) {
    if (listCount < 0 || listCount > kMaxLists) throw std::logic_error("path table: too many lists");
    nodes_.emplace_back();  // kTop
    for (const PathRow& row : rows) {
        // The first row with a path wins, as a search from row 0 would find it.
        NodeData& node = nodes_[static_cast<std::size_t>(addPath(row.path))];
        if (node.row == nullptr) node.row = &row;
        if (row.list == kNoList) continue;
        if (row.list >= listCount) throw std::logic_error("path table: list outside the counts record");
        // Each row of a list overwrites this, so the last row's slot count stands.
        capacities_[static_cast<std::size_t>(row.list)] = row.slots;
        nodes_[static_cast<std::size_t>(addPath(row.entryPath))].list = row.list;
    }
}

std::uint32_t PathTable::keyOf(std::string_view component) {
    if (component.empty()) return 0;
    const auto first = static_cast<unsigned char>(component.front());
    const auto last = static_cast<unsigned char>(component.back());
    // "Entry" gives 5 << 16 | 'E' << 8 | 'y' = 0x00054579; the cap keeps the length within the
    // upper 16 bits.
    return static_cast<std::uint32_t>(std::min<std::size_t>(component.size(), 0xFFFF)) << 16 | first << 8 | last;
}

PathTable::Node PathTable::childByComponent(Node node, std::string_view component) const {
    const std::uint32_t key = keyOf(component);
    for (const Child& child : nodes_[static_cast<std::size_t>(node)].children)
        if (child.key == key && nodes_[static_cast<std::size_t>(child.node)].name == component) return child.node;
    return kUnknown;
}

PathTable::Node PathTable::child(Node node, std::string_view name) const {
    std::size_t start = 0;
    for (std::size_t i = 0; node != kUnknown; ++i) {
        // The end of the name closes a component too, so "A_B" takes two steps, and an unknown
        // step ends the walk.
        if (i == name.size() || name[i] == '_') {
            node = childByComponent(node, name.substr(start, i - start));
            if (i == name.size()) break;
            start = i + 1;
        }
    }
    return node;
}

PathTable::Node PathTable::addPath(std::string_view path) {
    Node node = kTop;
    while (true) {
        const std::size_t separator = path.find('_');
        const std::string_view component = path.substr(0, separator);
        Node next = childByComponent(node, component);
        if (next == kUnknown) {
            next = static_cast<Node>(nodes_.size());
            nodes_.push_back(NodeData{component, nullptr, kNoList, {}});
            // The parent is indexed afresh because the push_back above may have moved all nodes.
            nodes_[static_cast<std::size_t>(node)].children.push_back(Child{keyOf(component), next});
        }
        node = next;
        if (separator == std::string_view::npos) return node;
        path.remove_prefix(separator + 1);
    }
}

}  // namespace ventrel
