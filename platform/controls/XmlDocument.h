// The XML document object: a document loaded from text, elements selected by XPath, and the
// child walk (nodeName, text, childNodes) that the program's answer readers use.
//
// It stands for the platform's XML DOM object: `loadXML` parses a text and answers whether it
// was parsed; `selectNodes` gives the nodes a path selects, in document order; a node list has
// `length` and `item` (from 0) and can be walked with range-for; a node gives `nodeName` (the
// element's name, "#text" for text), `text` (its text content, all descendants' text joined)
// and `childNodes`. Text made only of blanks between elements is dropped when loading, as the
// platform's object does by default.
//
// Untrusted documents are parsed by libxml2 without network access, DTD loading or entity
// substitution; a document with a DTD (which the platform's object prohibits by default) and
// texts above kMaxXmlText bytes are refused (loadXML answers false).
// Nodes and lists keep their document alive. One thread at a time per document.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace platform {

inline constexpr std::size_t kMaxXmlText = 4 * 1024 * 1024;

class XmlNodeList;

class XmlNode {
public:
    XmlNode(std::shared_ptr<_xmlDoc> document, _xmlNode* node) : document_(std::move(document)), node_(node) {}

    std::string nodeName() const;
    std::string text() const;
    XmlNodeList childNodes() const;

private:
    std::shared_ptr<_xmlDoc> document_;
    _xmlNode* node_;
};

class XmlNodeList {
public:
    XmlNodeList() = default;
    explicit XmlNodeList(std::vector<XmlNode> nodes) : nodes_(std::move(nodes)) {}

    std::size_t length() const { return nodes_.size(); }
    // Raises 9 (subscript out of range) outside 0..length() - 1.
    const XmlNode& item(std::size_t index) const;

    auto begin() const { return nodes_.begin(); }
    auto end() const { return nodes_.end(); }

private:
    std::vector<XmlNode> nodes_;
};

class XmlDocument {
public:
    // Replaces the document by the one in `text`; false (and no document) when it is not
    // well-formed XML or too large.
    bool loadXML(std::string_view text);
    // The nodes `path` selects (an XPath 1.0 expression); raises 5 when there is no document
    // or the path is not valid.
    XmlNodeList selectNodes(const std::string& path) const;

private:
    std::shared_ptr<_xmlDoc> document_;
};

}  // namespace platform
