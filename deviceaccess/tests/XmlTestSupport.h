// Helpers shared by Ventrel's document tests: test files, parsing a text into a module's
// records, reading record fields and the module's last error, and xmllint as the judge of
// well-formedness.
#pragma once

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "deviceaccess/QvXml.h"
#include "deviceaccess/QvXmlModuleRecords.h"
#include "deviceaccess/QvXmlReader.h"
#include "tools/devsim/testing/ChildProcess.h"

namespace ventrel::testing {

inline std::string readTestFile(const std::string& name) {
    std::ifstream in(std::string(LANTRIX_TEST_DATA) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing test file " + name);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Parses `text` (a copy, rewritten in place) into module `id`; `rewritten` receives the text
// as the reader left it.
inline int parse(int id, const std::string& text, int kind, std::string* rewritten = nullptr) {
    std::vector<char> buffer(text.begin(), text.end());
    const int result = qvxml_parse(id, buffer.data(), static_cast<int>(buffer.size()), kind);
    if (rewritten != nullptr) rewritten->assign(buffer.begin(), buffer.end());
    return result;
}

inline const qvxml_values& values(int id) { return *qvxml_module_records(id).values; }
inline const qvxml_values_counts& valuesCounts(int id) { return *qvxml_module_records(id).values_counts; }
inline const qvxml_setup& setup(int id) { return *qvxml_module_records(id).setup; }
inline const qvxml_setup_counts& setupCounts(int id) { return *qvxml_module_records(id).setup_counts; }

// A field's text, never read past its width.
template <std::size_t Width>
std::string text(const char (&field)[Width]) {
    return std::string(field, strnlen(field, Width));
}

template <std::size_t Width>
void setText(char (&field)[Width], const std::string& value) {
    if (value.size() >= Width) throw std::logic_error("text wider than its field");
    std::memset(field, 0, Width);
    std::memcpy(field, value.data(), value.size());
}

inline int lastErrorCode(int id) { return qvxml_last_error(id).sdk_code; }
inline void clearLastError(int id) { qvxml_last_error(id) = qv_last_error{}; }

// xmllint --noout over the text: true when libxml2's own tool finds it well-formed.
inline bool xmllintAccepts(const std::string& document, std::string* complaint = nullptr) {
    const auto result = devsim::testing::runProgram({"xmllint", "--noout", "-"}, document);
    if (complaint != nullptr) *complaint = result.err;
    return result.exitCode == 0;
}

// A document with `body` under a plain root.
inline std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n" + body + "\n</Root>";
}

// The same under a root with a prefix ("val" or "set") and a namespace declaration, as some
// devices send it.
inline std::string prefixedDocument(const std::string& prefix, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + prefix + ":Root xmlns:" + prefix + "=\"urn:ostrel\">\n" +
           body + "\n</" + prefix + ":Root>";
}

}  // namespace ventrel::testing
