// The runtime's error texts and the mapping of C++ exceptions onto its error numbers.
#include "platform/runtime/VbError.h"

#include <exception>
#include <map>
#include <new>

namespace platform {

// The base class is built first, so it copies the description while the parameter still holds it;
// only then is the text moved into description_. That order keeps what() and description() the
// same text.
VbError::VbError(std::int32_t number, std::string source, std::string description)
    : std::runtime_error(description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

std::string errorDescription(std::int32_t number) {
    // Built on the first call and kept for the life of the program; the language makes this first
    // initialization thread-safe.
    static const std::map<std::int32_t, std::string> texts = {
        {vberr::InvalidProcedureCall, "Invalid procedure call or argument"},
        {vberr::Overflow, "Overflow"},
        {vberr::OutOfMemory, "Out of memory"},
        {vberr::SubscriptOutOfRange, "Subscript out of range"},
        {vberr::DivisionByZero, "Division by zero"},
        {vberr::TypeMismatch, "Type mismatch"},
        {vberr::BadFileNameOrNumber, "Bad file name or number"},
        {vberr::FileNotFound, "File not found"},
        {vberr::PathFileAccessError, "Path/File access error"},
        {vberr::PathNotFound, "Path not found"},
        {vberr::ObjectVariableNotSet, "Object variable or With block variable not set"},
        {vberr::InvalidUseOfNull, "Invalid use of Null"},
        {vberr::InvalidPropertyValue, "Invalid property value"},
        {vberr::SetNotSupportedAtRuntime, "Set not supported at runtime"},
        {vberr::SetNotPermitted, "Set not permitted"},
        {vberr::ObjectRequired, "Object required"},
        {vberr::CantCreateObject, "ActiveX component can't create object"},
        {vberr::NoAutomation, "Class does not support Automation or does not support expected interface"},
        {vberr::ObjectDoesNotSupport, "Object doesn't support this property or method"},
        {vberr::AutomationError, "Automation error"},
        {vberr::ArgumentNotOptional, "Argument not optional"},
        {vberr::WrongNumberOfArguments, "Wrong number of arguments or invalid property assignment"},
        {vberr::KeyAlreadyAssociated, "This key is already associated with an element of this collection"},
    };
    const auto it = texts.find(number);
    return it != texts.end() ? it->second : "Application-defined or object-defined error";
}

// For example, raiseError(11) throws "Division by zero" with an empty source. A description that
// is given goes through unchanged, even for a known number.
void raiseError(std::int32_t number, std::string source, std::string description) {
    if (description.empty()) description = errorDescription(number);
    throw VbError(number, std::move(source), std::move(description));
}

VbError currentError() {
    // Builds the result for exceptions that are not a VbError. The source stays empty because a
    // plain C++ exception carries none.
    const auto make = [](std::int32_t number, std::string description = {}) {
        if (description.empty()) description = errorDescription(number);
        return VbError(number, {}, std::move(description));
    };
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type. With
        // no exception in flight this ends the program through std::terminate.
        throw;
    } catch (const VbError& e) {
        // This clause must come before std::exception, from which VbError derives through
        // std::runtime_error; otherwise the number and source would be lost. The specific standard
        // types precede std::exception for the same reason.
        return e;
    } catch (const std::bad_alloc&) {
        return make(vberr::OutOfMemory);
    } catch (const std::out_of_range&) {
        return make(vberr::SubscriptOutOfRange);
    } catch (const std::overflow_error&) {
        return make(vberr::Overflow);
    } catch (const std::invalid_argument&) {
        return make(vberr::InvalidProcedureCall);
    } catch (const std::exception& e) {
        // An exception whose own text is empty still gets the standard text of error 5, through
        // make.
        return make(vberr::InvalidProcedureCall, e.what());
    } catch (...) {
        // Reached by thrown values outside the std::exception family, such as an int, which have
        // no text to pass on.
        return make(vberr::InvalidProcedureCall);
    }
}

}  // namespace platform
