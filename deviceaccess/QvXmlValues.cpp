// The values document ("values.xml"): its path table of 43 rows and three lists.
//
// A device serves its current readings in it; the reader (QvXmlReader) fills a qvxml_values
// from it, and the typed sensor records (XmlSensorFields) read the record.
#include <cstddef>

#include "deviceaccess/QvXml.h"
#include "deviceaccess/QvXmlPathTable.h"

namespace ventrel {
namespace {

#define VALUES_FIELD(path, width) VENTREL_PATH_FIELD(qvxml_values, path, width)
#define VALUES_ENTRY(list, path, width) VENTREL_PATH_ENTRY(qvxml_values, qvxml_values_counts, list, path, width)
constexpr PathRow kValuesRows[] = {QVXML_VALUES_FIELDS(VALUES_FIELD, VALUES_ENTRY)};
#undef VALUES_FIELD
#undef VALUES_ENTRY

static_assert(std::size(kValuesRows) == 43);

}  // namespace

const PathTable& valuesPathTable() {
    static const PathTable table(kValuesRows, sizeof(qvxml_values_counts) / sizeof(std::int32_t));
    return table;
}

}  // namespace ventrel
