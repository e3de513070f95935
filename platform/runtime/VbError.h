// The error object of the forms runtime.
//
// A failing statement raises a VbError (number, source, description). Procedures that "leave at
// their exit point when a statement fails" catch it there; procedures without a handler let it
// reach their caller. The error numbers and texts are the platform's, since callers and the
// error log show them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

class VbError : public std::runtime_error {
public:
    VbError(std::int32_t number, std::string source, std::string description);

    std::int32_t number() const { return number_; }
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }

private:
    std::int32_t number_;
    std::string source_;
    std::string description_;
};

// The runtime's own text for an error number ("Overflow" for 6); "Application-defined or
// object-defined error" for numbers it does not know.
std::string errorDescription(std::int32_t number);

// Raises `number`; an empty description takes errorDescription(number).
[[noreturn]] void raiseError(std::int32_t number, std::string source = {}, std::string description = {});

// Runtime error numbers the program relies on.
namespace vberr {
constexpr std::int32_t InvalidProcedureCall = 5;
constexpr std::int32_t Overflow = 6;
constexpr std::int32_t SubscriptOutOfRange = 9;
constexpr std::int32_t DivisionByZero = 11;
constexpr std::int32_t TypeMismatch = 13;
}  // namespace vberr

}  // namespace platform
