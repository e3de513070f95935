// Text as it crosses automation interfaces: counted UTF-16 code units that may hold NUL.
//
// Inside the program text is UTF-8 (std::string); a BStr is what a method's string parameter,
// an event's text argument or a property's value is at the boundary, where lengths count
// 16-bit units. Conversion goes through platform/text/CodePage.h only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class BStr {
public:
    BStr() = default;
    BStr(std::u16string units) : units_(std::move(units)) {}
    BStr(std::u16string_view units) : units_(units) {}
    BStr(const char16_t* units) : units_(units) {}

    // Invalid UTF-8 becomes U+FFFD; a lone surrogate coming back becomes U+FFFD as well.
    static BStr fromUtf8(std::string_view utf8);
    std::string toUtf8() const;

    const std::u16string& units() const { return units_; }
    const char16_t* data() const { return units_.data(); }
    std::size_t length() const { return units_.size(); }  // in 16-bit units, NULs included
    std::size_t byteLength() const { return units_.size() * sizeof(char16_t); }
    bool empty() const { return units_.empty(); }

    friend bool operator==(const BStr&, const BStr&) = default;

private:
    std::u16string units_;
};

}  // namespace platform
