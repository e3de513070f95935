/*
 * Calls automation objects so that failures arrive as raised errors instead of result codes. The
 * call and property helpers all end in invoke, which passes a failing result to raiseFromResult;
 * CallByName first resolves the name to a DISPID.
 */
#include "platform/com/Dispatch.h"

#include <vector>

namespace platform {

Variant invoke(IDispatch& object, DISPID id, WORD flags, std::span<Variant> args) {
    Variant result;
    ExcepInfo info;
    const HRESULT hr = object.Invoke(id, flags, args, &result, &info);
    if (FAILED(hr)) raiseFromResult(hr, info);
    return result;
}

DISPID dispIdOfName(IDispatch& object, std::string_view name) {
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object.GetIDsOfNames(name, &id))) raiseError(vberr::ObjectDoesNotSupport);
    return id;
}

Variant CallByName(IDispatch& object, std::string_view name, WORD callType, std::span<Variant> args) {
    return invoke(object, dispIdOfName(object, name), callType, args);
}

namespace {
Variant invokeByValue(IDispatch& object, DISPID id, WORD flags, std::initializer_list<Variant> args) {
    // Elements of an initializer_list are const, while invoke needs Variants the callee may
    // change, so it works on copies and such changes are dropped.
    std::vector<Variant> copies(args);
    return invoke(object, id, flags, copies);
}
}  // namespace

Variant callMethod(IDispatch& object, DISPID id, std::initializer_list<Variant> args) {
    return invokeByValue(object, id, DISPATCH_METHOD, args);
}

Variant getProperty(IDispatch& object, DISPID id, std::initializer_list<Variant> args) {
    return invokeByValue(object, id, DISPATCH_PROPERTYGET, args);
}

void letProperty(IDispatch& object, DISPID id, Variant value) {
    // The parameter is this function's own copy, so it can serve as the one-element argument span.
    invoke(object, id, DISPATCH_PROPERTYPUT, std::span<Variant>(&value, 1));
}

void setProperty(IDispatch& object, DISPID id, Variant value) {
    invoke(object, id, DISPATCH_PROPERTYPUTREF, std::span<Variant>(&value, 1));
}

}  // namespace platform
