// The dispatch table of a class: which DISPID is which property or method.
//
// A library class lists its members once, with the DISPIDs its interface fixes:
//
//     const platform::DispatchTable<hwDevice>& hwDevice::dispatchTable() {
//         static const auto table = platform::DispatchTable<hwDevice>("BorvaneHwDevices.hwDevice")
//             .property("NumSensors", 0x6803001A, &hwDevice::NumSensors, &hwDevice::setNumSensors)
//             .get("Values", 0x6803001C, &hwDevice::Values)
//             .let("ValueSet", 0x6803001B, &hwDevice::ValueSet);
//         return table;
//     }
//
// and derives from DispatchObject<hwDevice, _hwDevice, ...>, which answers GetIDsOfNames (names
// compared without letter case) and Invoke from the table. Members are bound to member
// functions whose parameters are read from the arguments with the Variant conversions (a
// `std::int16_t` parameter takes toInteger(), a `std::optional<T>` one may be left out, a
// `Variant&` or `T&` parameter is by reference: what the member writes goes back to the
// caller). For a let or set the new value is the last parameter. A member may also be a
// callable taking (T&, std::span<Variant>) and returning a Variant.
//
// A VbError thrown inside a member reaches the caller as that error, with the table's name as
// the source when the error names none; any other exception as an automation error carrying
// its message.
//
// The table is also the description of the interface in the library's type information
// (TypeInfo.h): each member's kinds of access in table order, with the types and parameters
// read from the bound functions' signatures. Notes after a member add what a signature cannot
// say, for every kind of access of that member:
//
//     .property("Appearance", id::Appearance, &Plexel::Appearance, &Plexel::setAppearance)
//         .as("ecAppearance")                       // the value's type: an enumeration
//     .method("GetLine", id::GetLine, &BVtext::GetLine)
//         .params({{"Line"}, {"MaxLength", {}, std::int16_t{1024}}})  // names, types, defaults
//     .get("Version", ...).help("Returns the library's version.").hidden()
//
// A table whose second constructor argument names the library's type-library function lets
// its objects answer IDispatch::GetTypeInfo.
#pragma once

#include <functional>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/Dispatch.h"
#include "platform/com/FoldCase.h"
#include "platform/com/TypeInfo.h"

namespace platform {

namespace detail {

// A malformed call (wrong argument count, a required argument left out): Invoke answers with
// the result code instead of raising an error inside the member.
struct DispatchRefusal {
    HRESULT result;
};

template <class P>
struct IsOptional : std::false_type {};
template <class P>
struct IsOptional<std::optional<P>> : std::true_type {};

template <class P>
struct IsRef : std::false_type {};
template <class I>
struct IsRef<Ref<I>> : std::true_type {};

template <class>
inline constexpr bool unsupportedParameter = false;

// A Variant read as the parameter type P.
template <class P>
P fromVariant(const Variant& v) {
    if constexpr (std::is_same_v<P, Variant>) return v;
    else if constexpr (std::is_same_v<P, bool>) return v.toBool();
    else if constexpr (std::is_same_v<P, std::uint8_t>) return v.toByte();
    else if constexpr (std::is_same_v<P, std::int16_t>) return v.toInteger();
    else if constexpr (std::is_same_v<P, std::int32_t>) return v.toLong();
    else if constexpr (std::is_same_v<P, float>) return v.toSingle();
    else if constexpr (std::is_same_v<P, double>) return v.toDouble();
    else if constexpr (std::is_same_v<P, std::string>) return v.toString();
    else if constexpr (std::is_same_v<P, BStr>) return v.toBStr();
    else if constexpr (std::is_same_v<P, ByteArray>) return v.toByteArray();
    else if constexpr (std::is_same_v<P, Ref<IUnknown>>) return v.toUnknown();
    else if constexpr (IsRef<P>::value) {
        // An object parameter of a given interface: Nothing stays null, another object must have it.
        const Ref<IUnknown> object = v.toUnknown();
        if (!object) return P();
        P typed = object.template query<typename P::element_type>();
        if (!typed) raiseError(vberr::TypeMismatch);
        return typed;
    } else if constexpr (RecordType<P>) return v.template toRecord<P>();
    else static_assert(unsupportedParameter<P>, "a Variant cannot carry this parameter type");
}

// A member's result as a Variant.
template <class R>
Variant toVariant(R&& value) {
    using V = std::remove_cvref_t<R>;
    if constexpr (RecordType<V>) return Variant::record(std::forward<R>(value));
    else if constexpr (IsRef<V>::value) {
        // An object result answers as a dispatch object when its interface is one.
        if constexpr (std::is_convertible_v<typename V::element_type*, IDispatch*>) return Variant(Ref<IDispatch>(value));
        else return Variant(value.template query<IUnknown>());
    } else return Variant(std::forward<R>(value));
}

// One argument during a call: the value handed to the member and, for a by-reference
// parameter, written back to the caller's Variant afterwards.
template <class P>
class ArgSlot {
    using Value = std::remove_cvref_t<P>;
    static constexpr bool byVariantRef = std::is_same_v<P, Variant&>;
    static constexpr bool byTypedRef =
        std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> && !byVariantRef;

public:
    ArgSlot(std::span<Variant> args, std::size_t index) {
        const bool present = index < args.size() && !args[index].isMissing();
        if constexpr (byVariantRef) {
            target_ = index < args.size() ? &args[index] : &local_;
        } else if constexpr (std::is_same_v<Value, Variant>) {
            local_ = index < args.size() ? args[index] : Variant::missing();
        } else if constexpr (IsOptional<Value>::value) {
            if (present) value_ = fromVariant<typename Value::value_type>(args[index]);
        } else if constexpr (byTypedRef) {
            // An [out] parameter may arrive as an empty variable.
            if (!present) throw DispatchRefusal{DISP_E_PARAMNOTOPTIONAL};
            if (args[index].isEmpty() && std::is_default_constructible_v<Value>) value_.emplace();
            else value_.emplace(fromVariant<Value>(args[index]));
            target_ = &args[index];
        } else {
            if (!present) throw DispatchRefusal{DISP_E_PARAMNOTOPTIONAL};
            value_.emplace(fromVariant<Value>(args[index]));
        }
    }

    decltype(auto) get() {
        if constexpr (byVariantRef) return static_cast<Variant&>(*target_);
        else if constexpr (std::is_same_v<Value, Variant>) return static_cast<Variant&>(local_);
        else if constexpr (IsOptional<Value>::value) return static_cast<Value&>(value_);
        else return static_cast<Value&>(*value_);
    }

    void writeBack() {
        if constexpr (byTypedRef) *target_ = toVariant(std::move(*value_));
    }

private:
    Variant local_;
    Variant* target_ = nullptr;
    std::conditional_t<IsOptional<Value>::value, Value, std::optional<Value>> value_;
};

template <class... P>
constexpr std::size_t requiredArgs() {
    std::size_t required = 0, index = 0;
    ((++index, required = IsOptional<std::remove_cvref_t<P>>::value ? required : index), ...);
    return required;
}

template <class... P>
void checkArgCount(std::size_t count) {
    if (count < requiredArgs<P...>() || count > sizeof...(P)) throw DispatchRefusal{DISP_E_BADPARAMCOUNT};
}

template <class T, class Fn, class R, class... P, std::size_t... I>
Variant callWithSlots(T& self, Fn fn, std::span<Variant> args, std::index_sequence<I...>) {
    checkArgCount<P...>(args.size());
    std::tuple<ArgSlot<P>...> slots{ArgSlot<P>(args, I)...};
    if constexpr (std::is_void_v<R>) {
        (self.*fn)(std::get<I>(slots).get()...);
        (std::get<I>(slots).writeBack(), ...);
        return Variant();
    } else {
        Variant result = toVariant((self.*fn)(std::get<I>(slots).get()...));
        (std::get<I>(slots).writeBack(), ...);
        return result;
    }
}

// The type information of one parameter read from its C++ type.
template <class P>
ParamDesc paramOf() {
    using Value = std::remove_cvref_t<P>;
    ParamDesc param;
    if constexpr (IsOptional<Value>::value) {
        param.type = automationTypeName<typename Value::value_type>();
        param.flags |= PARAMFLAG_FOPT;
    } else {
        param.type = automationTypeName<Value>();
    }
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>) {
        param.flags |= PARAMFLAG_FOUT;
    }
    return param;
}

// A member's value or result type and its parameters, read from its signature; a put's last
// parameter is the new value.
struct Signature {
    std::string type;
    std::vector<ParamDesc> params;
};
template <class R, class... P>
Signature signatureOf(INVOKEKIND kind) {
    Signature signature{{}, {paramOf<P>()...}};
    if (kind == INVOKE_PROPERTYPUT || kind == INVOKE_PROPERTYPUTREF) {
        if (!signature.params.empty()) {
            signature.type = signature.params.back().type;
            signature.params.pop_back();
        }
    } else {
        signature.type = automationTypeName<std::remove_cvref_t<R>>();
    }
    return signature;
}

}  // namespace detail

template <class T>
class DispatchTable : public DispatchDescription {
public:
    // How one kind of access to a member runs.
    using Handler = std::function<Variant(T&, std::span<Variant>)>;

    // `source` names the class in errors (its ProgID, such as "Nerith.BQsock"); `library`, when
    // given, is the type library that describes the table's interface.
    explicit DispatchTable(std::string source, TypeLibraryFunction library = nullptr)
        : DispatchDescription(library), source_(std::move(source)) {}

    const std::string& source() const { return source_; }

    template <class F>
    DispatchTable& method(std::string_view name, DISPID id, F fn) {
        member(name, id).method = bind(fn);
        describeAccess(name, id, INVOKE_FUNC, fn);
        return *this;
    }
    template <class F>
    DispatchTable& get(std::string_view name, DISPID id, F fn) {
        member(name, id).get = bind(fn);
        describeAccess(name, id, INVOKE_PROPERTYGET, fn);
        return *this;
    }
    // Property let: `obj.Prop = value`.
    template <class F>
    DispatchTable& let(std::string_view name, DISPID id, F fn) {
        member(name, id).let = bind(fn);
        describeAccess(name, id, INVOKE_PROPERTYPUT, fn);
        return *this;
    }
    // Property set by reference: `Set obj.Prop = object`.
    template <class F>
    DispatchTable& set(std::string_view name, DISPID id, F fn) {
        member(name, id).set = bind(fn);
        describeAccess(name, id, INVOKE_PROPERTYPUTREF, fn);
        return *this;
    }
    template <class G, class L>
    DispatchTable& property(std::string_view name, DISPID id, G getter, L letter) {
        get(name, id, getter);
        return let(name, id, letter);
    }

    // Notes on the member added last (see the top of this file).
    DispatchTable& as(const std::string& type) {
        noteType(type);
        return *this;
    }
    DispatchTable& help(const std::string& text) {
        noteHelp(text);
        return *this;
    }
    DispatchTable& params(const std::vector<ParamNote>& notes) {
        noteParams(notes);
        return *this;
    }
    DispatchTable& flags(WORD funcFlags) {
        noteFlags(funcFlags);
        return *this;
    }
    // Not shown in property browsers.
    DispatchTable& hidden() { return flags(FUNCFLAG_FHIDDEN); }

    HRESULT GetIDsOfNames(std::string_view name, DISPID* id) const {
        if (id == nullptr) return E_POINTER;
        const auto it = idsByName_.find(foldCase(name));
        if (it == idsByName_.end()) {
            *id = DISPID_UNKNOWN;
            return DISP_E_UNKNOWNNAME;
        }
        *id = it->second;
        return S_OK;
    }

    HRESULT Invoke(T& self, DISPID id, WORD flags, std::span<Variant> args, Variant* result,
                   ExcepInfo* excepInfo) const {
        const auto it = members_.find(id);
        if (it == members_.end()) return DISP_E_MEMBERNOTFOUND;
        const Handler* handler = choose(it->second, flags);
        if (handler == nullptr) return DISP_E_MEMBERNOTFOUND;
        try {
            Variant value = (*handler)(self, args);
            if (result) *result = std::move(value);
            return S_OK;
        } catch (const detail::DispatchRefusal& refusal) {
            return refusal.result;
        } catch (const VbError& error) {
            if (excepInfo) fillExcepInfo(*excepInfo, error, source_);
            return DISP_E_EXCEPTION;
        } catch (const std::bad_alloc&) {
            return reportException(excepInfo, E_OUTOFMEMORY, "Out of memory");
        } catch (const std::exception& error) {
            return reportException(excepInfo, E_FAIL, error.what());
        }
    }

private:
    struct Member {
        Handler method, get, let, set;
    };

    Member& member(std::string_view name, DISPID id) {
        idsByName_[foldCase(name)] = id;
        return members_[id];
    }

    // A get and a method call answer each other's request, as the runtime sends both flags
    // for "x = obj.Member"; a let and a set stand in for each other the same way.
    static const Handler* choose(const Member& m, WORD flags) {
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            const bool byRef = (flags & DISPATCH_PROPERTYPUTREF) != 0;
            const Handler& first = byRef ? m.set : m.let;
            const Handler& second = byRef ? m.let : m.set;
            return first ? &first : second ? &second : nullptr;
        }
        if (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) {
            const bool asMethod = (flags & DISPATCH_METHOD) != 0;
            const Handler& first = asMethod ? m.method : m.get;
            const Handler& second = asMethod ? m.get : m.method;
            return first ? &first : second ? &second : nullptr;
        }
        return nullptr;
    }

    HRESULT reportException(ExcepInfo* excepInfo, HRESULT code, std::string message) const {
        if (excepInfo) {
            excepInfo->scode = code;
            excepInfo->source = source_;
            excepInfo->description = std::move(message);
        }
        return DISP_E_EXCEPTION;
    }

    template <class C, class R, class... P>
        requires std::derived_from<T, C>
    static Handler bind(R (C::*fn)(P...)) {
        return bindMember<C, R, P...>(fn);
    }
    template <class C, class R, class... P>
        requires std::derived_from<T, C>
    static Handler bind(R (C::*fn)(P...) const) {
        return bindMember<C, R, P...>(fn);
    }
    template <class C, class R, class... P, class Fn>
    static Handler bindMember(Fn fn) {
        return [fn](T& self, std::span<Variant> args) {
            return detail::callWithSlots<C, Fn, R, P...>(self, fn, args, std::index_sequence_for<P...>());
        };
    }
    template <class F>
        requires std::is_invocable_r_v<Variant, F, T&, std::span<Variant>>
    static Handler bind(F fn) {
        return Handler(std::move(fn));
    }

    template <class C, class R, class... P>
    void describeAccess(std::string_view name, DISPID id, INVOKEKIND kind, R (C::*)(P...)) {
        describeSignature(name, id, kind, detail::signatureOf<R, P...>(kind));
    }
    template <class C, class R, class... P>
    void describeAccess(std::string_view name, DISPID id, INVOKEKIND kind, R (C::*)(P...) const) {
        describeSignature(name, id, kind, detail::signatureOf<R, P...>(kind));
    }
    // A handler that takes the arguments as they come: a Variant, parameters unknown until noted.
    template <class F>
    void describeAccess(std::string_view name, DISPID id, INVOKEKIND kind, const F&) {
        describeSignature(name, id, kind, {"Variant", {}});
    }
    void describeSignature(std::string_view name, DISPID id, INVOKEKIND kind, detail::Signature signature) {
        describe(name, id, kind, std::move(signature.type), std::move(signature.params));
    }

    std::string source_;
    std::map<DISPID, Member> members_;
    std::map<std::string, DISPID> idsByName_;
};

// IDispatch answered from Derived::dispatchTable() for an object whose interfaces include a
// dispatch interface.
template <class Derived, class... Interfaces>
class DispatchObject : public ComObject<Interfaces...> {
public:
    HRESULT GetIDsOfNames(std::string_view name, DISPID* id) override {
        return Derived::dispatchTable().GetIDsOfNames(name, id);
    }
    HRESULT Invoke(DISPID id, WORD flags, std::span<Variant> args, Variant* result, ExcepInfo* excepInfo) override {
        return Derived::dispatchTable().Invoke(static_cast<Derived&>(*this), id, flags, args, result, excepInfo);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = Derived::dispatchTable().typeInfo() != nullptr ? 1 : 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, const TypeInfo** info) override {
        if (info == nullptr) return E_POINTER;
        *info = index == 0 ? Derived::dispatchTable().typeInfo() : nullptr;
        return *info != nullptr ? S_OK : DISP_E_BADINDEX;
    }
};

}  // namespace platform
