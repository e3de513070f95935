// The reader of the device documents: values.xml and setup.xml into a module's records.
//
// The XML engine's workers call qvxml_parse after a values or setup request, after a setup
// POST (the device answers with a setup document) and for texts handed in with
// qvxml_load_values / qvxml_load_setup, each time under module 0's lock. The text is read with
// libxml2's SAX parser (XmlSaxParser), so it is never held as a tree: each element's text goes
// into the record field that its element path names (QvXmlPathTable).
#pragma once

#include <cstddef>

namespace ventrel {

enum QvxmlDocumentKind : int {
    QVXML_KIND_VALUES = 0,  // values.xml into qvxml_values / qvxml_values_counts
    QVXML_KIND_SETUP = 1,   // setup.xml into qvxml_setup / qvxml_setup_counts
};

// Reads `length` bytes of `text` (no NUL needed) into module `id`'s records of that kind, which
// it creates on the module's first parse and clears first every time. The root start tag is
// rewritten in place (qvxml_replace_root). Returns 0 when the document was read to its end (a
// prefixed root's end tag, which the rewrite leaves unmatched, counts as the end), else -1 with
// the module's last error: 5 the records could not be made, 45 the text is not a well-formed
// document (what was read before the parser stopped stays in the record), 81 a text above
// kMaxXmlTextBytes, 18 (module 0) an id outside 0-99. A kind other than 0 or 1 gives -1 and
// records nothing.
int qvxml_parse(int id, char* text, int length, int kind);

// Devices may send the root as "<val:Root ...>" (values) or "<set:Root ...>" (setup). The first
// such start tag, up to its ">", is overwritten with "<Root>" and blanks; without a ">" after
// it, or without the pattern, the text stays as it is. True when the text was rewritten.
bool qvxml_replace_root(char* text, std::size_t length, int kind);

}  // namespace ventrel
