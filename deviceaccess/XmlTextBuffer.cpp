// Bounded appending and XML escaping (XmlTextBuffer.h).
#include "deviceaccess/XmlTextBuffer.h"

#include <cstring>

namespace ventrel {

void XmlTextBuffer::append(std::string_view text) {
    if (full_) return;
    // Using >= keeps a byte for the NUL: with capacity 8 and length 5, two characters fit and
    // three do not. As length_ stays below capacity_, the subtraction cannot wrap.
    if (text.size() >= capacity_ - length_) {
        full_ = true;
        return;
    }
    std::memcpy(buffer_ + length_, text.data(), text.size());
    length_ += text.size();
    buffer_[length_] = '\0';
}

void XmlTextBuffer::appendEscaped(std::string_view text) {
    // Start of the run not yet written. For "a<b" the appends are "a", "&lt;" and, after the loop,
    // "b".
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* reference = nullptr;
        switch (text[i]) {
            case '&': reference = "&amp;"; break;
            case '<': reference = "&lt;"; break;
            case '>': reference = "&gt;"; break;
            case '\r': reference = "&#13;"; break;
            default: continue;
        }
        append(text.substr(plainFrom, i - plainFrom));
        append(reference);
        plainFrom = i + 1;
    }
    append(text.substr(plainFrom));
}

}  // namespace ventrel
