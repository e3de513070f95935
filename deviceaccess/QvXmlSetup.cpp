// The setup document ("setup.xml"): its path table of 158 rows and nine lists.
//
// A device serves its configuration in it and takes changes as a posted setup document. The
// reader (QvXmlReader) fills a qvxml_setup from it; the setup writer (QvXmlSetupWriter) writes
// a qvxml_setup back in the rows' order, which is also the document's order.
#include <cstddef>

#include "deviceaccess/QvXml.h"
#include "deviceaccess/QvXmlPathTable.h"

namespace ventrel {
namespace {

#define SETUP_FIELD(path, width) VENTREL_PATH_FIELD(qvxml_setup, path, width)
#define SETUP_ENTRY(list, path, width) VENTREL_PATH_ENTRY(qvxml_setup, qvxml_setup_counts, list, path, width)
constexpr PathRow kSetupRows[] = {QVXML_SETUP_FIELDS(SETUP_FIELD, SETUP_ENTRY)};
#undef SETUP_FIELD
#undef SETUP_ENTRY

static_assert(std::size(kSetupRows) == 158);

}  // namespace

const PathTable& setupPathTable() {
    static const PathTable table(kSetupRows, sizeof(qvxml_setup_counts) / sizeof(std::int32_t));
    return table;
}

}  // namespace ventrel
