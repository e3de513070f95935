// FormatarNumeroMaisMenos (see modDoubleTratamento.h).
#include "core/modDoubleTratamento.h"

#include <string>

#include "platform/runtime/Conversions.h"

namespace lantrix {
namespace {

// The workstation's decimal separator, as the text of 0.5 shows it between "0" and "5".
std::string decimalSeparator() {
    std::string half = platform::CStr(0.5);
    // With a decimal comma CStr gives "0,5", so substr(1, 1) yields ",". A text of any other shape
    // falls through to ".".
    if (half.size() >= 2 && half.front() == '0' && half.back() == '5') return half.substr(1, half.size() - 2);
    return ".";
}

bool isNumberCharacter(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    // The search resumes behind the inserted text, so a `to` that contains `from` cannot be
    // matched again and keep the loop going.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

double FormatarNumeroMaisMenos(std::string_view text) {
    std::string separators;
    // "23,5" collects ",", which is then replaced. "1.234,5" collects ".,", which occurs nowhere
    // as a whole, so CDbl gets the text unchanged.
    for (const char c : text)
        if (!isNumberCharacter(c)) separators += c;
    return platform::CDbl(replaceAll(std::string(text), separators, decimalSeparator()));
}

}  // namespace lantrix
