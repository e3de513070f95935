#include "platform/com/ComErrors.h"

#include <map>
#include <utility>

namespace platform {

std::string comErrorDescription(std::int32_t number) {
    static const std::map<std::int32_t, std::string> texts = {
        {comerr::ObjectVariableNotSet, "Object variable or With block variable not set"},
        {comerr::InvalidUseOfNull, "Invalid use of Null"},
        {comerr::ObjectRequired, "Object required"},
        {comerr::CantCreateObject, "ActiveX component can't create object"},
        {comerr::NoAutomation, "Class does not support Automation or does not support expected interface"},
        {comerr::MemberNotFound, "Object doesn't support this property or method"},
        {comerr::AutomationError, "Automation error"},
        {comerr::NamedArgumentNotFound, "Named argument not found"},
        {comerr::ArgumentNotOptional, "Argument not optional"},
        {comerr::WrongArgumentCount, "Wrong number of arguments or invalid property assignment"},
    };
    const auto it = texts.find(number);
    return it != texts.end() ? it->second : errorDescription(number);
}

void raiseComError(std::int32_t number, std::string source) {
    throw VbError(number, std::move(source), comErrorDescription(number));
}

SCODE scodeFromErrorNumber(std::int32_t number) {
    if (number > 0 && number <= 0xFFFF) return FACILITY_CONTROL_ERROR_BASE | number;
    return number;  // already a result code (negative), passed through as it is
}

std::optional<std::int32_t> errorNumberFromScode(SCODE scode) {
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
        return comerr::MemberNotFound;
    case DISP_E_BADPARAMCOUNT:
        return comerr::WrongArgumentCount;
    case DISP_E_PARAMNOTOPTIONAL:
    case DISP_E_PARAMNOTFOUND:
        return comerr::ArgumentNotOptional;
    case DISP_E_TYPEMISMATCH:
        return vberr::TypeMismatch;
    case DISP_E_OVERFLOW:
        return vberr::Overflow;
    case E_NOINTERFACE:
        return comerr::NoAutomation;
    default:
        return 0;
    }
}

}  // namespace

void raiseFromResult(HRESULT hr, const ExcepInfo& info) {
    if (hr == DISP_E_EXCEPTION) {
        const std::int32_t number = info.scode != 0 ? numberOf(info.scode) : comerr::AutomationError;
        std::string description = info.description.empty() ? comErrorDescription(number) : info.description;
        throw VbError(number, info.source, std::move(description));
    }
    if (const std::int32_t number = numberForDispatchResult(hr)) raiseComError(number);
    if (auto pending = GetErrorInfo()) throw VbError(numberOf(hr), pending->source, pending->description);
    throw VbError(numberOf(hr), {}, comErrorDescription(comerr::AutomationError));
}

namespace {
thread_local std::optional<ErrorInfo> threadErrorInfo;
}

void SetErrorInfo(ErrorInfo info) { threadErrorInfo = std::move(info); }

std::optional<ErrorInfo> GetErrorInfo() { return std::exchange(threadErrorInfo, std::nullopt); }

}  // namespace platform
