// Runtime errors of component calls, and how an error crosses an automation boundary.
//
// Inside a component a failure is a VbError (number, source, description). Invoke hands it to
// the caller as DISP_E_EXCEPTION with an ExcepInfo whose scode is 0x800A0000 + number; the
// caller's side turns that back into a VbError with the same number, source and description.
// Other failing results become the runtime errors a caller of a late-bound call sees (438 for
// an unknown member, 450 for a wrong argument count ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"
#include "platform/runtime/VbError.h"

namespace platform {

// Error numbers of component calls and their texts.
namespace comerr {
constexpr std::int32_t ObjectVariableNotSet = 91;  // "Object variable or With block variable not set"
constexpr std::int32_t InvalidUseOfNull = 94;      // "Invalid use of Null"
constexpr std::int32_t ObjectRequired = 424;       // "Object required"
constexpr std::int32_t CantCreateObject = 429;     // "ActiveX component can't create object"
constexpr std::int32_t NoAutomation = 430;  // "Class does not support Automation or does not support expected interface"
constexpr std::int32_t MemberNotFound = 438;   // "Object doesn't support this property or method"
constexpr std::int32_t AutomationError = 440;  // "Automation error"
constexpr std::int32_t NamedArgumentNotFound = 448;  // "Named argument not found"
constexpr std::int32_t ArgumentNotOptional = 449;    // "Argument not optional"
constexpr std::int32_t WrongArgumentCount = 450;  // "Wrong number of arguments or invalid property assignment"
}  // namespace comerr

// The text of a component-call error number, or of any other runtime error number.
std::string comErrorDescription(std::int32_t number);

// Raises one of the errors above with its text.
[[noreturn]] void raiseComError(std::int32_t number, std::string source = {});

// An error as Invoke reports it (the fields of the platform's EXCEPINFO that callers read).
struct ExcepInfo {
    SCODE scode = 0;
    std::string source;
    std::string description;
};

// The scode that carries a runtime error number, and back (empty for an scode of another kind).
SCODE scodeFromErrorNumber(std::int32_t number);
std::optional<std::int32_t> errorNumberFromScode(SCODE scode);

// Fills `info` from a VbError; an empty source becomes `defaultSource` (the class's name).
void fillExcepInfo(ExcepInfo& info, const VbError& error, const std::string& defaultSource);

// Raises the VbError that a failed call means to its caller: the error carried in `info` for
// DISP_E_EXCEPTION, the platform's error for the other results (438, 450, 13, 6, 449 ...).
[[noreturn]] void raiseFromResult(HRESULT hr, const ExcepInfo& info);

// Error information kept per thread for interfaces that answer with a result code only: a
// component sets it before returning a failure, the caller takes it (the platform's
// SetErrorInfo / GetErrorInfo).
struct ErrorInfo {
    IID iid;  // the interface that failed
    std::string source;
    std::string description;
};
void SetErrorInfo(ErrorInfo info);
// The thread's error information, which is cleared by taking it.
std::optional<ErrorInfo> GetErrorInfo();

}  // namespace platform
