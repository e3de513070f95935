// The setup writer (QvXmlSetupWriter.h).
//
// Format notes. After the declaration and "<Root>" every element starts on a new line: a text
// element as "<Name>text</Name>", a container as its start tag, its children, then its end tag
// on a line of its own. A section whose entry list is followed by a further element of its own
// ("BinaryInSet": its entries, then "AlarmAction") has an empty line between the two. The
// document ends with "</Root>" and no line break. Texts are XML-escaped (XmlTextBuffer).
#include "deviceaccess/QvXmlSetupWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "deviceaccess/QvXmlPathTable.h"
#include "deviceaccess/XmlTextBuffer.h"

namespace ventrel {
namespace {

// The element names of a path below "Root": "Root_SenSet_Entry_Dest_E" gives SenSet, Entry,
// Dest, E.
struct PathNames {
    static constexpr std::size_t kMaxNames = 8;
    std::array<std::string_view, kMaxNames> names{};
    std::size_t size = 0;

    explicit PathNames(std::string_view path) {
        path.remove_prefix(std::min(path.size(), std::string_view("Root_").size()));
        while (!path.empty() && size < kMaxNames) {
            const std::size_t end = path.find('_');
            names[size++] = path.substr(0, end);
            path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
        }
    }
    // All but the last name: the containers the element stands in.
    PathNames containers() const {
        PathNames parent = *this;
        if (parent.size > 0) --parent.size;
        return parent;
    }
    std::string_view last() const { return size > 0 ? names[size - 1] : std::string_view(); }
    bool operator==(const PathNames& other) const {
        return size == other.size && std::equal(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(size), other.names.begin());
    }
};

// The containers open below "Root" while writing.
class Writer {
public:
    explicit Writer(XmlTextBuffer& out) : out_(out) {}

    // Closes the open containers that `target` does not share and opens the ones it adds.
    void enter(const PathNames& target) {
        std::size_t shared = 0;
        while (shared < open_.size && shared < target.size && open_.names[shared] == target.names[shared]) ++shared;
        while (open_.size > shared) endTag(open_.names[--open_.size]);
        while (open_.size < target.size) {
            startTag(target.names[open_.size]);
            open_.names[open_.size] = target.names[open_.size];
            ++open_.size;
        }
    }

    void textElement(std::string_view name, const char* field, int width) {
        out_.append("\n<");
        out_.append(name);
        out_.append('>');
        out_.appendEscaped(std::string_view(field, strnlen(field, static_cast<std::size_t>(width))));
        out_.append("</");
        out_.append(name);
        out_.append('>');
    }

    void emptyLine() { out_.append('\n'); }

private:
    void startTag(std::string_view name) {
        out_.append("\n<");
        out_.append(name);
        out_.append('>');
    }
    void endTag(std::string_view name) {
        out_.append("\n</");
        out_.append(name);
        out_.append('>');
    }

    XmlTextBuffer& out_;
    PathNames open_{""};
};

}  // namespace

int qvxml_setup_writer(const qvxml_setup& setup, const qvxml_setup_counts& counts, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return -1;
    XmlTextBuffer out(buffer, static_cast<std::size_t>(size));
    out.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>");
    Writer writer(out);

    const PathTable& table = setupPathTable();
    const auto rows = table.rows();
    const std::int32_t* listCounts = &counts.BinaryInSet;
    PathNames lastListSection{""};  // the section of the list written just before, if any

    for (std::size_t i = 0; i < rows.size();) {
        const PathRow& row = rows[i];
        if (row.list == kNoList) {
            const PathNames names(row.path);
            writer.enter(names.containers());
            if (lastListSection.size > 0 && lastListSection == names.containers()) writer.emptyLine();
            lastListSection = PathNames{""};
            writer.textElement(names.last(), PathTable::field(&setup, row, 0), row.width);
            ++i;
            continue;
        }
        // A list: its rows follow each other; each entry writes slot k of all of them.
        std::size_t end = i;
        while (end < rows.size() && rows[end].list == row.list) ++end;
        const PathNames section = PathNames(row.entryPath).containers();
        writer.enter(section);
        const int count = std::clamp(listCounts[row.list], 0, table.capacity(row.list));
        for (int slot = 0; slot < count; ++slot) {
            for (std::size_t r = i; r < end; ++r) {
                const PathNames names(rows[r].path);
                writer.enter(names.containers());
                writer.textElement(names.last(), PathTable::field(&setup, rows[r], slot), rows[r].width);
            }
            writer.enter(section);  // closes the entry
        }
        lastListSection = section;
        i = end;
    }
    writer.enter(PathNames{""});
    out.append("\n</Root>");

    if (out.full()) {
        buffer[0] = '\0';
        return -1;
    }
    return static_cast<int>(out.length());
}

}  // namespace ventrel
