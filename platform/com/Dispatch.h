// Late binding: members reached by dispatch identifier (DISPID) or by name.
//
// IDispatch is how a host drives a control's properties and methods, how events reach their
// sinks and how a library calls back an object it was handed. Arguments travel as a span of
// Variants in the order of the member's parameters; a callee may write into them, which is how
// by-reference and [out] parameters reach the caller (an event handler that changes KeyAscii).
// For a property put the new value is the last argument.
//
// The caller's side is the free functions below: they raise the callee's error as a VbError
// (number, source, description), so a late-bound call fails like any other statement.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/com/ComErrors.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace platform {

class TypeInfo;

class IDispatch : public IUnknown {
public:
    static constexpr IID iid = "{00020400-0000-0000-C000-000000000046}"_guid;
    using Base = IUnknown;

    // How many descriptions of its interface the object gives (0 or 1), and that description
    // (TypeInfo.h), which leads to the whole type library of its library. An object that
    // publishes none answers 0 and DISP_E_BADINDEX.
    virtual HRESULT GetTypeInfoCount(UINT* count) {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, const TypeInfo** info) {
        (void)index, (void)lcid;
        if (info == nullptr) return E_POINTER;
        *info = nullptr;
        return DISP_E_BADINDEX;
    }

    // The DISPID of a member named `name` (letter case ignored), or DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(std::string_view name, DISPID* id) = 0;

    // Runs member `id` as the DISPATCH_ flags ask. On failure returns DISP_E_MEMBERNOTFOUND,
    // DISP_E_BADPARAMCOUNT ..., or DISP_E_EXCEPTION with the error in *excepInfo.
    virtual HRESULT Invoke(DISPID id, WORD flags, std::span<Variant> args, Variant* result, ExcepInfo* excepInfo) = 0;

protected:
    ~IDispatch() = default;
};

// Calls member `id`; the arguments stay writable for by-reference parameters. A failure raises
// the VbError that the callee reported (or 438, 450 ... for the call itself).
Variant invoke(IDispatch& object, DISPID id, WORD flags, std::span<Variant> args = {});

// The same by member name (VB's CallByName; callType is DISPATCH_METHOD, _PROPERTYGET,
// _PROPERTYPUT or _PROPERTYPUTREF). An unknown name raises 438.
Variant CallByName(IDispatch& object, std::string_view name, WORD callType, std::span<Variant> args = {});

// The DISPID of `name`; an unknown name raises 438.
DISPID dispIdOfName(IDispatch& object, std::string_view name);

// Shorthands for the four kinds of call with arguments passed by value.
Variant callMethod(IDispatch& object, DISPID id, std::initializer_list<Variant> args = {});
Variant getProperty(IDispatch& object, DISPID id, std::initializer_list<Variant> args = {});
void letProperty(IDispatch& object, DISPID id, Variant value);  // obj.Prop = value
void setProperty(IDispatch& object, DISPID id, Variant value);  // Set obj.Prop = value

}  // namespace platform
