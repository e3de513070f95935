// The XML document object over libxml2 (see XmlDocument.h).
#include "platform/controls/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "platform/runtime/VbError.h"

namespace platform {
namespace {

// Network, DTD loading and entity substitution stay off (and a document with a DTD is refused
// after parsing); blank text between elements is dropped; libxml2 reports nothing on standard
// error.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Takes ownership of a string that libxml2 allocated: the bytes are copied out and the original is
// released with xmlFree. Null gives an empty string.
std::string fromXmlText(xmlChar* text) {
    if (text == nullptr) return {};
    std::string result(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

}  // namespace

std::string XmlNode::nodeName() const {
    switch (node_->type) {
        case XML_TEXT_NODE:
            return "#text";
        case XML_CDATA_SECTION_NODE:
            return "#cdata-section";
        case XML_COMMENT_NODE:
            return "#comment";
        default:
            return node_->name != nullptr ? reinterpret_cast<const char*>(node_->name) : std::string();
    }
}

std::string XmlNode::text() const { return fromXmlText(xmlNodeGetContent(node_)); }

XmlNodeList XmlNode::childNodes() const {
    std::vector<XmlNode> children;
    // Each child carries its own share of the document, because the raw node pointer is valid only
    // while the tree exists.
    for (xmlNode* child = node_->children; child != nullptr; child = child->next) children.emplace_back(document_, child);
    return XmlNodeList(std::move(children));
}

const XmlNode& XmlNodeList::item(std::size_t index) const {
    if (index >= nodes_.size()) raiseError(vberr::SubscriptOutOfRange);
    return nodes_[index];
}

bool XmlDocument::loadXML(std::string_view text) {
    // Dropped before any check, so each failure below leaves no document. Nodes handed out earlier
    // still hold their share of the old tree.
    document_.reset();
    // This check also keeps the cast to int below in range.
    if (text.size() > kMaxXmlText) return false;
    xmlDoc* parsed = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kParseOptions);
    if (parsed == nullptr) return false;
    // No shared_ptr owns the tree yet, so this exit has to free it by hand.
    if (parsed->intSubset != nullptr || parsed->extSubset != nullptr) {
        xmlFreeDoc(parsed);
        return false;
    }
    document_ = std::shared_ptr<_xmlDoc>(parsed, xmlFreeDoc);
    return true;
}

XmlNodeList XmlDocument::selectNodes(const std::string& path) const {
    if (!document_) raiseError(vberr::InvalidProcedureCall);
    // Declared before the result, so the result is freed first and the context after it.
    const std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(document_.get()),
                                                                                   xmlXPathFreeContext);
    if (!context) raiseError(vberr::OutOfMemory);
    const std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context.get()), xmlXPathFreeObject);
    if (!result) raiseError(vberr::InvalidProcedureCall);
    std::vector<XmlNode> nodes;
    // An expression such as count(//a) yields a number, not a node set, and ends in an empty list
    // rather than an error. The set pointer may be null when nothing matched.
    if (result->type == XPATH_NODESET && result->nodesetval != nullptr) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) nodes.emplace_back(document_, result->nodesetval->nodeTab[i]);
    }
    return XmlNodeList(std::move(nodes));
}

}  // namespace platform
