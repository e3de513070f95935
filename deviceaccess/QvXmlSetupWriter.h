// The setup writer: a qvxml_setup record back into a complete setup document.
//
// `qvxml_send_setup` has a record written by this, passed through the POST filter
// (QvXmlPostFilter) and posted to the device. The document has one fixed shape: the
// declaration, then every element of the setup path table in row order, one per line,
// containers ("Agent", "Entry", "Dest", ...) on lines of their own, no indentation; every field
// is written, empty or not; each list writes as many "Entry" elements as its count says.
#pragma once

#include "deviceaccess/QvXml.h"

namespace ventrel {

// Writes the document for `setup` and `counts` into `buffer` (`size` bytes, NUL included) and
// returns its length. A count below 0 writes no entry, one above the list's capacity writes the
// capacity's worth. A document that does not fit leaves the buffer empty and returns -1 (with
// every list near its capacity the tags alone take about 100 KB).
int qvxml_setup_writer(const qvxml_setup& setup, const qvxml_setup_counts& counts, char* buffer, int size);

}  // namespace ventrel
