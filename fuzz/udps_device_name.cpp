// Fuzz target for the device name found in a device's HTTP answer: the answer is held as the
// read holds it (at most 99,999 bytes, NUL-terminated in its buffer) and searched for the name,
// which must be the bytes between the first opening and the first closing tag, cut to 99 and
// NUL-terminated inside the record's name field, or, when the tags are not there in that order,
// leave the field as it was. The name found then goes into the setup that would write it back,
// whose Content-Length must be its body's length.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "lansetup/UdpsHttpName.h"

using namespace lorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t length = std::min(size, UDPS_XML_FILE_SIZE - 1);
    std::string buffer(reinterpret_cast<const char*>(data), length);
    const std::string_view answer(buffer);

    // The record's field on the heap, so that a write past it is caught.
    const auto name = std::make_unique<char[]>(kNameFieldSize);
    std::memset(name.get(), 0x5A, kNameFieldSize);
    name[kNameFieldSize - 1] = '\0';
    const bool found = findDeviceName(answer, name.get());

    constexpr std::string_view open = "<DeviceName>";
    const std::size_t start = answer.find(open);
    const std::size_t close = answer.find("</DeviceName>");
    const bool expected = start != std::string_view::npos && close != std::string_view::npos && close >= start + open.size();
    if (found != expected) __builtin_trap();
    if (!found) {
        for (std::size_t i = 0; i + 1 < kNameFieldSize; ++i)
            if (name[i] != 0x5A) __builtin_trap();
        return 0;
    }
    const std::size_t taken = std::min(close - start - open.size(), kNameFieldSize - 1);
    if (name[taken] != '\0' || std::memcmp(name.get(), answer.data() + start + open.size(), taken) != 0)
        __builtin_trap();

    const std::string_view text(name.get(), strnlen(name.get(), kNameFieldSize - 1));
    const std::string request = buildWriteNameRequest(text);
    const std::size_t head = request.find("\r\n\r\n");
    const std::string_view lengthField = "Content-Length: ";
    const std::size_t at = request.find(lengthField);
    if (head == std::string::npos || at == std::string::npos || at > head) __builtin_trap();
    const std::size_t stated = std::stoul(request.substr(at + lengthField.size()));
    if (stated != request.size() - head - 4) __builtin_trap();
    return 0;
}
