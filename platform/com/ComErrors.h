// How an error crosses an automation boundary.
//
// Inside a component a failure is a VbError (number, source, description). Invoke hands it to
// the caller as DISP_E_EXCEPTION with an ExcepInfo whose scode is 0x800A0000 + number; the
// caller's side turns that back into a VbError with the same number, source and description.
// Other failing results become the runtime errors a caller of a late-bound call sees (438 for
// an unknown member, 450 for a wrong argument count ...); their numbers and texts are the
// runtime's (platform/runtime/VbError.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"
#include "platform/runtime/VbError.h"

namespace platform {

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
