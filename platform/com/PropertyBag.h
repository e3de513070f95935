// Saved properties: the property bag that a form hands each control to read its properties
// from when it is created (ReadProperties) and to write them into when it is saved
// (WriteProperties).
//
// A bag is a set of named values. Names are matched without regard to letter case and keep the
// spelling of their last write. WriteProperty(name, value, default) leaves a value out when it
// equals its default, so a saved control carries only what differs from its defaults;
// ReadProperty(name, default) gives the default for a name that is not there, and without a
// default raises error 327 "Data value named not found". Values equal when the runtime's "="
// would say so for their kinds: numbers and Booleans by value (True is -1, so a Boolean False
// equals an Integer 0), texts exactly, objects by identity (Nothing equals Nothing); arrays,
// fonts and pictures never equal a default and are always written.
//
// The saved form is a JSON object (the form files in resources/forms hold the same form):
// Booleans, numbers and texts as JSON values, Empty as null, and tagged objects for the rest:
//     {"$bytes": "<base64>"}            a byte array
//     {"$font": {"Name": "Arial", "Size": 8.25, "Bold": false, ...}}
//     {"$picture": "<base64 of the picture file>"}   ("" for an empty picture object)
//     {"$object": null}                  Nothing
//     {"$date": 45000.5}                 a date (an OLE day number)
//     {"$null": true}                    Null
// and JSON arrays for arrays of values. A document that is not such an object is refused with
// error 380 "Invalid property value" naming what is wrong; a picture that cannot be read, with
// 481. User-interface thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Variant.h"

namespace platform {

class PropertyBag {
public:
    PropertyBag();
    ~PropertyBag();
    PropertyBag(const PropertyBag& other);
    PropertyBag& operator=(const PropertyBag& other);
    PropertyBag(PropertyBag&& other) noexcept;
    PropertyBag& operator=(PropertyBag&& other) noexcept;

    // A bag read from its saved form; raises 380 for a malformed document.
    static PropertyBag fromJson(std::string_view json);
    // The saved form: a JSON object with the values in the order they were first written.
    std::string toJson(int indent = -1) const;

    // The value saved under `name`, else `defaultValue`; without a default, error 327.
    Variant ReadProperty(std::string_view name, const Variant& defaultValue = Variant::missing()) const;
    // Saves the value under `name`, or removes the name when the value equals the default.
    void WriteProperty(std::string_view name, const Variant& value, const Variant& defaultValue = Variant::missing());

    // The saved form as bytes (UTF-8 JSON), and a bag set from such bytes.
    ByteArray Contents() const;
    void setContents(const ByteArray& contents);

    bool contains(std::string_view name) const;
    void remove(std::string_view name);
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // The names held, in the order they were first written.
    std::vector<std::string> names() const;

private:
    struct Entries;
    std::unique_ptr<Entries> entries_;
};

// Whether WriteProperty would leave `value` out for `defaultValue` (see the file comment).
bool propertyEqualsDefault(const Variant& value, const Variant& defaultValue);

// The runtime's error for a name that a bag does not hold.
constexpr std::int32_t kDataValueNotFoundError = 327;

}  // namespace platform
