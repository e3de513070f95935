// The setup POST filter (QvXmlPostFilter.h).
//
// Format notes. Pass 1 collects one item per non-empty "Idx" element: the path of its parent
// (element names from the root down joined by "_") and its text. Pass 2 writes the body: at the
// start of each element whose path equals the next item's path, that item's "\n<Idx>text</Idx>"
// follows the start tag, so items are handed out in document order to the next element with
// the matching path; the "Idx" elements where they stood, and dropped elements with their
// subtrees, are not written, while the text around them is (the collapse of line breaks tidies
// up the empty lines this leaves). When the last "Idx" of the document is empty, its parent's
// path is still the last item, which has no text and no item after it: pass 2 meets it and
// runs past the end (error 85).
#include "deviceaccess/QvXmlPostFilter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "deviceaccess/QvXmlModuleRecords.h"
#include "deviceaccess/XmlSaxParser.h"
#include "deviceaccess/XmlTextBuffer.h"

namespace ventrel {
namespace {

constexpr std::size_t kBodyBytes = 20000;
constexpr std::size_t kMaxItems = 1000;  // item slots; the last one stays without text
constexpr std::size_t kMaxIdxTextBytes = 99;
constexpr std::size_t kMaxPathBytes = 9999;
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

constexpr std::string_view kDropList[] = {
    "Root_Agent",
    "Root_BinaryInSet_Entry_Value",
    "Root_BinaryInSet_Entry_State",
    "Root_BinaryOutSet_Entry_Type",
    "Root_SenSet_Entry_Value",
    "Root_SenSet_Entry_Units",
    "Root_SenSet_Entry_State",
    "Root_Network_IPAddr",
    "Root_Network_Submask",
    "Root_Network_Gateway",
    "Root_Network_HTTPport",
    "Root_Network_DHCP",
    "Root_Time_TimeShift",
    "Root_Time_Date",
    "Root_Time_Time",
    "Root_MIBIISysGroup_SysName",
    "Root_User_Entry_Idx",
    "Root_User_Entry_Name",
    "Root_User_Entry_Pswd",
};

bool qvxml_filter_dropped(std::string_view path) {
    return std::find(std::begin(kDropList), std::end(kDropList), path) != std::end(kDropList);
}

struct IdxItem {
    std::string parentPath;
    std::string text;
};

// Why a pass ended early, in the order the run reports them.
enum class Refusal { None, Memory, TooLarge };

struct FilterState {
    int pass = 1;
    std::string path;
    int droppedDepth = 0;  // open elements on the drop list (a dropped subtree is not written)
    int idxDepth = 0;      // open "Idx" elements
    std::vector<IdxItem> items;
    std::size_t cursor = 0;
    bool ranPast = false;
    Refusal refusal = Refusal::None;
    XmlTextBuffer* body = nullptr;

    bool writing() const { return droppedDepth == 0 && idxDepth == 0; }
};

const char* text(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

// An element's name in paths and in the body. Devices may write their root with a prefix
// ("<set:Root xmlns:set=...>"); it is filtered and written as "Root", so its addresses and
// passwords are dropped as under a plain root, and the body never names a prefix whose
// declaration (an attribute) is not written.
std::string_view elementName(const FilterState& state, std::string_view name, bool closing) {
    const bool atRoot = closing ? state.path.find('_') == std::string::npos : state.path.empty();
    const std::size_t colon = name.find(':');
    if (atRoot && colon != std::string_view::npos && name.substr(colon + 1) == "Root") return "Root";
    return name;
}

void refuse(void* context, FilterState& state, Refusal refusal) {
    if (state.refusal == Refusal::None) state.refusal = refusal;
    stopSaxParser(context);
}

// Pass 1, at the end of an "Idx" with text: the next item begins.
void qvxml_filter_new_item(void* context, FilterState& state) {
    if (state.items.size() >= kMaxItems) return refuse(context, state, Refusal::TooLarge);
    try {
        state.items.emplace_back();
        state.items.back().text.reserve(kMaxIdxTextBytes);
        state.cursor = state.items.size() - 1;
    } catch (const std::bad_alloc&) {
        refuse(context, state, Refusal::Memory);
    }
}

void qvxml_filter_start(void* context, const xmlChar* nameText, const xmlChar**) {
    FilterState& state = saxState<FilterState>(context);
    const std::string_view name = elementName(state, text(nameText), false);
    const bool isIdx = name == "Idx";
    try {
        if (isIdx && state.idxDepth == 0 && state.pass == 1) {
            state.items[state.cursor].parentPath = state.path;
            state.items[state.cursor].text.clear();
        }
        if (state.path.size() + 1 + name.size() > kMaxPathBytes) return refuse(context, state, Refusal::TooLarge);
        if (!state.path.empty()) state.path += '_';
        state.path += name;
    } catch (const std::bad_alloc&) {
        return refuse(context, state, Refusal::Memory);
    }
    if (isIdx) ++state.idxDepth;
    if (qvxml_filter_dropped(state.path)) ++state.droppedDepth;
    if (state.pass != 2) return;

    if (state.writing()) {
        state.body->append('<');
        state.body->append(name);
        state.body->append('>');
    }
    if (state.path == state.items[state.cursor].parentPath) {
        state.body->append("\n<Idx>");
        state.body->appendEscaped(state.items[state.cursor].text);
        state.body->append("</Idx>");
        if (state.cursor + 1 < state.items.size()) {
            ++state.cursor;
        } else {
            state.ranPast = true;
        }
    }
}

void qvxml_filter_end(void* context, const xmlChar* nameText) {
    FilterState& state = saxState<FilterState>(context);
    const std::string_view name = elementName(state, text(nameText), true);
    const bool isIdx = name == "Idx";
    if (state.pass == 2 && state.writing() && !isIdx) {
        state.body->append("</");
        state.body->append(name);
        state.body->append('>');
    }
    if (qvxml_filter_dropped(state.path)) --state.droppedDepth;
    if (isIdx && --state.idxDepth == 0 && state.pass == 1 && !state.items[state.cursor].text.empty())
        qvxml_filter_new_item(context, state);
    state.path.resize(state.path.size() > name.size() ? state.path.size() - name.size() - 1 : 0);
}

void qvxml_filter_characters(void* context, const xmlChar* chunk, int length) {
    FilterState& state = saxState<FilterState>(context);
    const std::string_view characters(text(chunk), static_cast<std::size_t>(length));
    if (state.pass == 1 && state.idxDepth > 0) {
        std::string& itemText = state.items[state.cursor].text;
        if (itemText.size() + characters.size() > kMaxIdxTextBytes) return refuse(context, state, Refusal::TooLarge);
        itemText.append(characters);  // within the room reserved when the item was made
    } else if (state.pass == 2 && state.writing()) {
        // The parser resolved the document's references; text content is escaped again.
        state.body->appendEscaped(characters);
    }
}

// The body behind the declaration, each line feed that directly follows another dropped.
std::string composeResult(std::string_view body) {
    std::string result(kDeclaration);
    result.reserve(kDeclaration.size() + body.size());
    char previous = '\0';
    for (const char c : body) {
        if (!(c == '\n' && previous == '\n')) result += c;
        previous = c;
    }
    return result;
}

int fail(int id, int code) {
    qvxml_record_error(id, code);
    return -1;
}

}  // namespace

int qvxml_post_filter(int id, char* buffer, int size) {
    if (!qvxml_check_id(id)) return -1;
    if (buffer == nullptr || size <= 0) return fail(id, QV_ERR_XML_NOT_VALID);
    const std::size_t length = strnlen(buffer, static_cast<std::size_t>(size));
    if (length > kMaxXmlTextBytes) return fail(id, QV_ERR_LENGTH_MAX);

    std::unique_ptr<char[]> bodyStorage;
    FilterState state;
    try {
        bodyStorage.reset(new char[kBodyBytes]);
        state.items.reserve(kMaxItems);
        state.items.emplace_back();
        state.items.back().text.reserve(kMaxIdxTextBytes);
    } catch (const std::bad_alloc&) {
        return fail(id, QV_ERR_MEMORY);
    }
    XmlTextBuffer body(bodyStorage.get(), kBodyBytes);
    state.body = &body;

    xmlSAXHandler handler = saxHandler(qvxml_filter_start, qvxml_filter_end, qvxml_filter_characters);
    for (const int pass : {1, 2}) {
        state.pass = pass;
        state.cursor = 0;
        state.path.clear();
        state.droppedDepth = 0;
        state.idxDepth = 0;
        const SaxOutcome outcome = runSaxParser(buffer, length, handler, &state);
        if (outcome.kind == SaxOutcome::Kind::NotStarted) return fail(id, QV_ERR_XML_NOT_VALID);
        if (state.refusal == Refusal::Memory) return fail(id, QV_ERR_MEMORY);
        if (state.ranPast) return fail(id, QV_ERR_POINTER_NULL);
        if (state.refusal == Refusal::TooLarge || body.full()) return fail(id, QV_ERR_LENGTH_MAX);
        if (outcome.kind != SaxOutcome::Kind::WellFormed) return fail(id, QV_ERR_XML_NOT_VALID);
    }
    // A root whose name makes it a dropped path ("Root_Agent") leaves no document at all.
    if (body.length() == 0) return fail(id, QV_ERR_XML_NOT_VALID);

    std::string result;
    try {
        result = composeResult(body.text());
    } catch (const std::bad_alloc&) {
        return fail(id, QV_ERR_MEMORY);
    }
    if (result.size() >= static_cast<std::size_t>(size)) return fail(id, QV_ERR_LENGTH_MAX);
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    std::memcpy(buffer, result.data(), result.size());
    return 0;
}

}  // namespace ventrel
