/*
 * Translates failures between runtime errors, result codes and raised exceptions. On the failing
 * side, fillExcepInfo packs a VbError into an ExcepInfo; on the calling side, raiseFromResult
 * turns the result and that ExcepInfo back into a raised error. Failures reported by a result code
 * alone can draw their texts from a per-thread slot, which SetErrorInfo fills and GetErrorInfo
 * empties.
 */
#include "platform/com/ComErrors.h"

#include <utility>

namespace platform {

SCODE scodeFromErrorNumber(std::int32_t number) {
    // Number 438 (0x1B6) becomes 0x800A01B6; 0 and anything above 0xFFFF are returned unchanged.
    if (number > 0 && number <= 0xFFFF) return FACILITY_CONTROL_ERROR_BASE | number;
    return number;  // already a result code (negative), passed through as it is
}

std::optional<std::int32_t> errorNumberFromScode(SCODE scode) {
    // Only the upper word decides, so 0x800A0000 itself gives 0, not an empty result.
    if ((static_cast<std::uint32_t>(scode) & 0xFFFF0000u) == static_cast<std::uint32_t>(FACILITY_CONTROL_ERROR_BASE))
        return scode & 0xFFFF;
    return std::nullopt;
}

void fillExcepInfo(ExcepInfo& info, const VbError& error, const std::string& defaultSource) {
    info.scode = scodeFromErrorNumber(error.number());
    info.source = error.source().empty() ? defaultSource : error.source();
    info.description = error.description();
}

namespace {

// The number a caller sees for a result code: the runtime number it carries, or the code itself.
std::int32_t numberOf(HRESULT hr) { return errorNumberFromScode(hr).value_or(hr); }

std::int32_t numberForDispatchResult(HRESULT hr) {
    switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME:
        return vberr::ObjectDoesNotSupport;
    case DISP_E_BADPARAMCOUNT:
        return vberr::WrongNumberOfArguments;
    case DISP_E_PARAMNOTOPTIONAL:
    case DISP_E_PARAMNOTFOUND:
        return vberr::ArgumentNotOptional;
    case DISP_E_TYPEMISMATCH:
        return vberr::TypeMismatch;
    case DISP_E_OVERFLOW:
        return vberr::Overflow;
    case E_NOINTERFACE:
        return vberr::NoAutomation;
    default:
        // 0 means no fixed number, which sends raiseFromResult on to the thread's error
        // information.
        return 0;
    }
}

}  // namespace

void raiseFromResult(HRESULT hr, const ExcepInfo& info) {
    if (hr == DISP_E_EXCEPTION) {
        const std::int32_t number = info.scode != 0 ? numberOf(info.scode) : vberr::AutomationError;
        std::string description = info.description.empty() ? errorDescription(number) : info.description;
        raiseError(number, info.source, std::move(description));
    }
    if (const std::int32_t number = numberForDispatchResult(hr)) raiseError(number);
    // Taking the record also empties the slot, so its texts cannot attach to a later failure.
    if (auto pending = GetErrorInfo()) raiseError(numberOf(hr), pending->source, pending->description);
    // Without stored texts the caller still gets hr's number, but with the general automation
    // text.
    raiseError(numberOf(hr), {}, errorDescription(vberr::AutomationError));
}

namespace {
thread_local std::optional<ErrorInfo> threadErrorInfo;
}

void SetErrorInfo(ErrorInfo info) { threadErrorInfo = std::move(info); }

std::optional<ErrorInfo> GetErrorInfo() { return std::exchange(threadErrorInfo, std::nullopt); }

}  // namespace platform
