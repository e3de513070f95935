// Form designs as resources/forms carries them: whatever text a design file holds, reading it
// gives a design or a clear error, never a crash.
#include <cstdint>
#include <string_view>

#include "platform/forms/FormDesign.h"
#include "platform/runtime/VbError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const platform::forms::FormDesign design =
            platform::forms::FormDesign::fromJson(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)design;
    } catch (const platform::VbError&) {
    }
    return 0;
}
