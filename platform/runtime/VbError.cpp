#include "platform/runtime/VbError.h"

#include <map>

namespace platform {

VbError::VbError(std::int32_t number, std::string source, std::string description)
    : std::runtime_error(description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

std::string errorDescription(std::int32_t number) {
    static const std::map<std::int32_t, std::string> texts = {
        {vberr::InvalidProcedureCall, "Invalid procedure call or argument"},
        {vberr::Overflow, "Overflow"},
        {vberr::SubscriptOutOfRange, "Subscript out of range"},
        {vberr::DivisionByZero, "Division by zero"},
        {vberr::TypeMismatch, "Type mismatch"},
    };
    const auto it = texts.find(number);
    return it != texts.end() ? it->second : "Application-defined or object-defined error";
}

void raiseError(std::int32_t number, std::string source, std::string description) {
    if (description.empty()) description = errorDescription(number);
    throw VbError(number, std::move(source), std::move(description));
}

}  // namespace platform
