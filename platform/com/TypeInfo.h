// Type information: what a component library tells a late-bound caller about itself.
//
// A library's type library names the library (identity, version, help string) and describes its
// types: classes (with their interfaces), dispatch interfaces and event interfaces (members
// with their dispatch ids, kinds of access, types, parameters and help strings), enumerations
// (members with the names the library publishes, which may hold blanks: "Windows XP") and
// records (fields). Property browsers, script hosts and tests read it to list what an object
// offers and to show an enumeration's member names in place of numbers.
//
// A library describes each type once. A dispatch interface is taken from the class's dispatch
// table, which already holds every member with its DISPID and the C++ signature its types are
// read from (DispatchTable.h: `.as("ecAppearance")`, `.help(...)`, `.params(...)`, `.hidden()`
// add what the signature cannot say); events, enumerations and records are listed where the
// library builds its type library, next to its dispatch tables:
//
//     const platform::TypeLibrary& typeLibrary() {
//         static const platform::TypeLibrary library(
//             platform::TypeLibraryBuilder("Lorvik", libidLorvik, 1, 0, "Ostrel UDP Setup ActiveX Library")
//                 .coclass("Udps", clsidUdps, "UdpSetup Object", {{"IUdps"}, {"IUdpsEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}})
//                 .dispatchInterface("IUdps", iidIUdps, "...", TUdpsImpl::dispatchTable(), TYPEFLAG_FDUAL)
//                 .eventInterface("IUdpsEvents", iidIUdpsEvents, "...", {{"OnSearch", dispid::OnSearch}, ...})
//                 .enumeration("UdpsErrorT", "{97213EF9-...}"_guid, {{"UDPS_ERROR_SEARCH", 0}, ...}));
//         return library;
//     }
//
// The dispatch table names the library function (its second constructor argument), so an
// object answers IDispatch::GetTypeInfo with its interface's description; the library's
// ComModule names it too, so LoadRegTypeLib finds the type library of a loaded library by its
// identity. Descriptions are built on first use and never change afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"

// The kinds of type (TYPEKIND), of member access (INVOKEKIND) and the flags a type library
// keeps, with the desktop platform's values.
enum TYPEKIND : int {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};

enum INVOKEKIND : int {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};

constexpr USHORT PARAMFLAG_NONE = 0x0;
constexpr USHORT PARAMFLAG_FIN = 0x1;
constexpr USHORT PARAMFLAG_FOUT = 0x2;  // with FIN: passed by reference, the callee's change comes back
constexpr USHORT PARAMFLAG_FLCID = 0x4;
constexpr USHORT PARAMFLAG_FRETVAL = 0x8;
constexpr USHORT PARAMFLAG_FOPT = 0x10;
constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;

constexpr WORD FUNCFLAG_FRESTRICTED = 0x1;
constexpr WORD FUNCFLAG_FSOURCE = 0x2;
constexpr WORD FUNCFLAG_FBINDABLE = 0x4;
constexpr WORD FUNCFLAG_FREQUESTEDIT = 0x8;
constexpr WORD FUNCFLAG_FDISPLAYBIND = 0x10;
constexpr WORD FUNCFLAG_FDEFAULTBIND = 0x20;
constexpr WORD FUNCFLAG_FHIDDEN = 0x40;
constexpr WORD FUNCFLAG_FUSESGETLASTERROR = 0x80;
constexpr WORD FUNCFLAG_FDEFAULTCOLLELEM = 0x100;
constexpr WORD FUNCFLAG_FUIDEFAULT = 0x200;
constexpr WORD FUNCFLAG_FNONBROWSABLE = 0x400;

constexpr WORD TYPEFLAG_FAPPOBJECT = 0x1;
constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FLICENSED = 0x4;
constexpr WORD TYPEFLAG_FPREDECLID = 0x8;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FCONTROL = 0x20;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
constexpr WORD TYPEFLAG_FRESTRICTED = 0x200;
constexpr WORD TYPEFLAG_FAGGREGATABLE = 0x400;
constexpr WORD TYPEFLAG_FREPLACEABLE = 0x800;
constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr int IMPLTYPEFLAG_FSOURCE = 0x2;
constexpr int IMPLTYPEFLAG_FRESTRICTED = 0x4;

constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802Bu);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = static_cast<HRESULT>(0x8002801Du);

namespace platform {

class TypeLibrary;

// One parameter. The type is the name a type library gives it: "Long", "String", "Boolean",
// "Single", "Integer", "Byte", "Double", "Variant", "Object", "Font", "Picture", or the name of
// one of the library's enumerations or records.
struct ParamDesc {
    std::string name;
    std::string type;
    USHORT flags = PARAMFLAG_FIN;
    Variant defaultValue{};  // meaningful with PARAMFLAG_FHASDEFAULT

    bool byRef() const { return (flags & PARAMFLAG_FOUT) != 0; }
    bool optional() const { return (flags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT)) != 0; }
};

namespace detail {
template <class T>
struct ObjectRef : std::false_type {};
template <class I>
struct ObjectRef<Ref<I>> : std::true_type {
    using Interface = I;
};
}  // namespace detail

// The type name of a C++ parameter or result type, as a type library writes it.
template <class T>
std::string automationTypeName() {
    if constexpr (std::is_void_v<T>) return {};
    else if constexpr (std::is_same_v<T, bool>) return "Boolean";
    else if constexpr (std::is_same_v<T, std::uint8_t>) return "Byte";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "Integer";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "Long";
    else if constexpr (std::is_same_v<T, float>) return "Single";
    else if constexpr (std::is_same_v<T, double>) return "Double";
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string> || std::is_same_v<T, BStr>)
        return "String";
    else if constexpr (std::is_same_v<T, ByteArray>) return "Byte()";
    else if constexpr (std::is_same_v<T, LongArray>) return "Long()";
    else if constexpr (std::is_same_v<T, VariantArray>) return "Variant()";
    else if constexpr (RecordType<T>) {
        // The library's own name of the record, without the library's name in front.
        const std::string_view qualified = T::recordName;
        const std::size_t dot = qualified.rfind('.');
        return std::string(dot == std::string_view::npos ? qualified : qualified.substr(dot + 1));
    } else if constexpr (detail::ObjectRef<T>::value) {
        using I = typename detail::ObjectRef<T>::Interface;
        if constexpr (requires { I::typeName; }) return std::string(I::typeName);  // "Font", "Picture"
        else if constexpr (std::is_same_v<I, IUnknown>) return "Unknown";
        else return "Object";
    } else return "Variant";
}

// A parameter passed by value, and one passed by reference (the callee's change comes back).
inline ParamDesc byVal(std::string name, std::string type) { return {std::move(name), std::move(type), PARAMFLAG_FIN}; }
inline ParamDesc byRef(std::string name, std::string type) {
    return {std::move(name), std::move(type), static_cast<USHORT>(PARAMFLAG_FIN | PARAMFLAG_FOUT)};
}

// One kind of access to a member: a method, a property get, let (put) or set (putref). A
// property with a get and a let is two descriptions with the same name and DISPID.
struct FuncDesc {
    std::string name{};
    DISPID memid = DISPID_UNKNOWN;
    INVOKEKIND invkind = INVOKE_FUNC;
    std::string type{};  // a method's or get's result, a put's new value; empty when there is none
    std::vector<ParamDesc> params{};  // for a put, without the new value
    std::string help{};
    WORD flags = 0;  // FUNCFLAG_

    bool hidden() const { return (flags & FUNCFLAG_FHIDDEN) != 0; }
};

// An event of an event interface (a method the source calls on its sinks).
struct EventDesc {
    std::string name;
    DISPID memid = DISPID_UNKNOWN;
    std::vector<ParamDesc> params{};
    std::string help{};
};

// A member of an enumeration (name and value) or a field of a record (name and type).
struct VarDesc {
    std::string name;
    std::int32_t value = 0;
    std::string help{};
    std::string type{};  // a record field's type; "Long" for an enumeration member
};

struct EnumMember {
    std::string name;
    std::int32_t value;
    std::string help{};
};

struct RecordField {
    std::string name;
    std::string type;
    std::string help{};
};

// An interface a class implements: its name, and whether it is the default and/or an event
// source (IMPLTYPEFLAG_).
struct ImplTypeDesc {
    std::string name;
    int flags = IMPLTYPEFLAG_FDEFAULT;
};

// The description of one type.
class TypeInfo {
public:
    TYPEKIND kind() const { return kind_; }
    const std::string& name() const { return name_; }
    const Guid& guid() const { return guid_; }  // all zero when the type has no identity
    const std::string& help() const { return help_; }
    WORD flags() const { return flags_; }  // TYPEFLAG_

    // Interfaces: members in interface order. Enumerations and records: members or fields.
    // Classes: their interfaces.
    const std::vector<FuncDesc>& funcs() const { return funcs_; }
    const std::vector<VarDesc>& vars() const { return vars_; }
    const std::vector<ImplTypeDesc>& implTypes() const { return implTypes_; }

    const TypeLibrary& containingLibrary() const { return *library_; }

    // A member by name (letter case ignored) or DISPID and kind of access; null when none.
    const FuncDesc* findFunc(std::string_view name, INVOKEKIND kind) const;
    const FuncDesc* findFunc(DISPID id, INVOKEKIND kind) const;
    // An enumeration member or record field by name (letter case ignored), or an enumeration
    // member by value (the first with that value); null when none.
    const VarDesc* findVar(std::string_view name) const;
    const VarDesc* findValue(std::int32_t value) const;
    // A class's default interface, or its default event interface; null when it has none.
    const TypeInfo* defaultInterface(bool source = false) const;

private:
    friend class TypeLibrary;
    friend class TypeLibraryBuilder;
    TYPEKIND kind_ = TKIND_ENUM;
    std::string name_;
    Guid guid_{};
    std::string help_;
    WORD flags_ = 0;
    std::vector<FuncDesc> funcs_;
    std::vector<VarDesc> vars_;
    std::vector<ImplTypeDesc> implTypes_;
    const void* origin_ = nullptr;  // the dispatch table an interface was taken from
    const TypeLibrary* library_ = nullptr;
};

// How a library hands its type library out: a function that builds it on first use.
using TypeLibraryFunction = const TypeLibrary& (*)();

// What a dispatch table's note `.params(...)` says about one parameter: its name, a type where
// the C++ type does not say it (an enumeration), a default value, and flags a handler that
// takes its arguments as they come cannot show.
struct ParamNote {
    std::string name;
    std::string type{};
    std::optional<Variant> defaultValue{};
    USHORT flags = 0;  // added to what the signature says: PARAMFLAG_FOUT (by reference), PARAMFLAG_FOPT
};

// The members of a dispatch table as its type information shows them, in the order the table
// lists them; a property's get comes before its let or set. DispatchTable.h fills it.
class DispatchDescription {
public:
    const std::vector<FuncDesc>& funcs() const { return funcs_; }
    TypeLibraryFunction typeLibrary() const { return typeLibrary_; }
    // The interface the table serves, from the type library it names; null when it names none.
    const TypeInfo* typeInfo() const;

protected:
    explicit DispatchDescription(TypeLibraryFunction library) : typeLibrary_(library) {}

    // A member's kind of access, with the result or value type and the parameters its
    // signature gives. A kind described again replaces the earlier description.
    void describe(std::string_view name, DISPID id, INVOKEKIND kind, std::string type, std::vector<ParamDesc> params);

    // What the signature cannot say, for every kind of access of the member described last.
    void noteType(const std::string& type);
    void noteHelp(const std::string& help);
    void noteFlags(WORD flags);
    void noteParams(const std::vector<ParamNote>& params);

private:
    template <class F>
    void forLastMember(F&& change);

    std::vector<FuncDesc> funcs_;
    std::string last_;  // the member described last, letter case folded
    TypeLibraryFunction typeLibrary_;
};

class TypeLibraryBuilder {
public:
    TypeLibraryBuilder(std::string name, const Guid& libid, WORD majorVersion, WORD minorVersion, std::string help,
                       LCID lcid = 0);

    TypeLibraryBuilder& coclass(std::string name, const CLSID& clsid, std::string help,
                                std::vector<ImplTypeDesc> interfaces, WORD flags = TYPEFLAG_FCANCREATE);
    // A dispatch interface whose members are those of a class's dispatch table.
    TypeLibraryBuilder& dispatchInterface(std::string name, const IID& iid, std::string help,
                                          const DispatchDescription& members, WORD flags = TYPEFLAG_FDISPATCHABLE);
    // A dispatch interface listed member by member (an interface no dispatch table serves).
    TypeLibraryBuilder& dispatchInterface(std::string name, const IID& iid, std::string help,
                                          std::vector<FuncDesc> members, WORD flags = TYPEFLAG_FDISPATCHABLE);
    TypeLibraryBuilder& eventInterface(std::string name, const IID& iid, std::string help,
                                       std::vector<EventDesc> events, WORD flags = TYPEFLAG_FDISPATCHABLE);
    TypeLibraryBuilder& enumeration(std::string name, std::optional<Guid> guid, std::string help,
                                    std::vector<EnumMember> members);
    TypeLibraryBuilder& enumeration(std::string name, std::vector<EnumMember> members) {
        return enumeration(std::move(name), std::nullopt, {}, std::move(members));
    }
    TypeLibraryBuilder& record(std::string name, std::optional<Guid> guid, std::string help,
                               std::vector<RecordField> fields);

private:
    friend class TypeLibrary;
    TypeInfo& add(TYPEKIND kind, std::string name, const Guid& guid, std::string help, WORD flags);

    std::string name_;
    Guid libid_;
    WORD major_;
    WORD minor_;
    LCID lcid_;
    std::string help_;
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

class TypeLibrary {
public:
    // Takes over what the builder collected (the builder is left empty).
    explicit TypeLibrary(TypeLibraryBuilder& builder);
    explicit TypeLibrary(TypeLibraryBuilder&& builder) : TypeLibrary(builder) {}
    TypeLibrary(const TypeLibrary&) = delete;
    TypeLibrary& operator=(const TypeLibrary&) = delete;

    const std::string& name() const { return name_; }
    const Guid& libid() const { return libid_; }
    WORD majorVersion() const { return major_; }
    WORD minorVersion() const { return minor_; }
    LCID lcid() const { return lcid_; }
    const std::string& help() const { return help_; }

    // Every type in the order the library describes them.
    std::size_t typeInfoCount() const { return types_.size(); }
    const TypeInfo& typeInfo(std::size_t index) const { return *types_.at(index); }
    // The types of one kind, in order.
    std::vector<const TypeInfo*> typesOfKind(TYPEKIND kind) const;
    // A type by name (letter case ignored) or identity; null when the library has none.
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(const Guid& guid) const;
    // The interface taken from a dispatch table; null when none was.
    const TypeInfo* describing(const DispatchDescription& members) const;
    // The class whose default interface is `iface`; null when none.
    const TypeInfo* classOf(const TypeInfo& iface) const;

private:
    std::string name_;
    Guid libid_;
    WORD major_;
    WORD minor_;
    LCID lcid_;
    std::string help_;
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

// Keeps a loaded library's type library findable by LoadRegTypeLib while it lives (the
// library's ComModule holds one).
class TypeLibraryRegistration {
public:
    TypeLibraryRegistration() = default;
    explicit TypeLibraryRegistration(TypeLibraryFunction library);
    TypeLibraryRegistration(const TypeLibraryRegistration&) = delete;
    TypeLibraryRegistration& operator=(const TypeLibraryRegistration&) = delete;
    ~TypeLibraryRegistration();

private:
    TypeLibraryFunction library_ = nullptr;
};

// The type information of an object's dispatch interface; null when it publishes none.
const TypeInfo* typeInfoOf(IDispatch& object);

}  // namespace platform

// The type library of a loaded library by its identity and version: the one with the same
// major version and a minor version at least as high. TYPE_E_LIBNOTREGISTERED when no loaded
// library has one.
HRESULT LoadRegTypeLib(const platform::Guid& libid, WORD majorVersion, WORD minorVersion, LCID lcid,
                       const platform::TypeLibrary** library);
