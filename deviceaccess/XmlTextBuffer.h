// A fixed text buffer that the library's document writers append to (the setup writer and the
// POST filter). Appends never pass the end: once a text does not fit, the buffer is marked
// full and takes nothing more, so the writer can refuse the document as a whole. The text is
// NUL-terminated at all times.
#pragma once

#include <cstddef>
#include <string_view>

namespace ventrel {

class XmlTextBuffer {
public:
    // `capacity` bytes including the NUL (at least 1).
    XmlTextBuffer(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = '\0'; }

    void append(std::string_view text);
    void append(char c) { append(std::string_view(&c, 1)); }

    // Text content, XML-escaped: "&" "&amp;", "<" "&lt;", ">" "&gt;" (so that "]]>" cannot
    // appear) and a carriage return "&#13;" (a parser would turn a literal one into a line
    // feed); every other byte as it is.
    void appendEscaped(std::string_view text);

    bool full() const { return full_; }
    std::size_t length() const { return length_; }
    std::string_view text() const { return {buffer_, length_}; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool full_ = false;
};

}  // namespace ventrel
