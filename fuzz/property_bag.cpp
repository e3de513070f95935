// Saved properties as form files and property bags carry them: whatever text a bag holds, reading
// it and each of its values gives values or a clear error, and what was read saves and reads back
// with the same names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/com/PropertyBag.h"
#include "platform/runtime/VbError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::PropertyBag bag;
    try {
        bag = platform::PropertyBag::fromJson(text);
    } catch (const platform::VbError&) {
        return 0;
    }
    platform::PropertyBag copy;
    for (const std::string& name : bag.names()) {
        try {
            copy.WriteProperty(name, bag.ReadProperty(name));
        } catch (const platform::VbError&) {
            // A value that cannot be read or saved is refused by itself.
        }
    }
    const platform::PropertyBag again = platform::PropertyBag::fromJson(copy.toJson());
    if (again.names() != copy.names()) std::abort();
    return 0;
}
