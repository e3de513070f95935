// The error object of the forms runtime.
//
// A failing statement raises a VbError (number, source, description). Procedures that "leave at
// their exit point when a statement fails" catch it there; procedures without a handler let it
// reach their caller. The error numbers and texts are the platform's, since callers, message
// boxes and the error log show them.
//
// Inside a handler, currentError() turns whatever was thrown (a VbError, or a C++ exception such
// as std::bad_alloc) into the number and description the runtime would have reported.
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

// Call only inside a catch block: the error being handled as the runtime reports it. A VbError
// comes back as it is; std::bad_alloc is error 7, std::out_of_range 9, std::overflow_error 6,
// std::invalid_argument 5, any other exception 5 with its own text as description.
VbError currentError();

// Runtime error numbers the program relies on.
namespace vberr {
constexpr std::int32_t InvalidProcedureCall = 5;
constexpr std::int32_t Overflow = 6;
constexpr std::int32_t OutOfMemory = 7;
constexpr std::int32_t SubscriptOutOfRange = 9;
constexpr std::int32_t DivisionByZero = 11;
constexpr std::int32_t TypeMismatch = 13;
constexpr std::int32_t BadFileNameOrNumber = 52;
constexpr std::int32_t FileNotFound = 53;
constexpr std::int32_t PathFileAccessError = 75;
constexpr std::int32_t PathNotFound = 76;
constexpr std::int32_t ObjectVariableNotSet = 91;
constexpr std::int32_t InvalidUseOfNull = 94;
constexpr std::int32_t InvalidPropertyValue = 380;
constexpr std::int32_t SetNotSupportedAtRuntime = 382;
constexpr std::int32_t SetNotPermitted = 387;
constexpr std::int32_t ObjectRequired = 424;
constexpr std::int32_t CantCreateObject = 429;
constexpr std::int32_t NoAutomation = 430;
constexpr std::int32_t ObjectDoesNotSupport = 438;
constexpr std::int32_t AutomationError = 440;
constexpr std::int32_t ArgumentNotOptional = 449;
constexpr std::int32_t WrongNumberOfArguments = 450;
constexpr std::int32_t KeyAlreadyAssociated = 457;
// Errors a component defines for itself are numbered from here (&H80040000).
constexpr std::int32_t ObjectErrorBase = static_cast<std::int32_t>(0x80040000u);
}  // namespace vberr

}  // namespace platform
