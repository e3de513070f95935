/*
 * Builds descriptions of a component library's types and answers lookups in them. Dispatch tables
 * collect their members through describe and the note methods; a builder copies those members,
 * along with classes, events, enumerations and records, into a list of types, which the finished
 * library takes over and checks. From then on lookups are linear scans that ignore letter case in
 * names and return pointers into the library's own storage. A locked process-wide list of library
 * functions lets LoadRegTypeLib find a library by identity and version.
 */
#include "platform/com/TypeInfo.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "platform/com/Dispatch.h"
#include "platform/com/FoldCase.h"

namespace platform {

// ---- TypeInfo ---------------------------------------------------------------------------------

const FuncDesc* TypeInfo::findFunc(std::string_view name, INVOKEKIND kind) const {
    const std::string folded = foldCase(name);
    for (const FuncDesc& f : funcs_)
        if (f.invkind == kind && foldCase(f.name) == folded) return &f;
    return nullptr;
}

// A property's get and let share one DISPID, so the id alone is ambiguous and the kind picks the
// entry.
const FuncDesc* TypeInfo::findFunc(DISPID id, INVOKEKIND kind) const {
    for (const FuncDesc& f : funcs_)
        if (f.invkind == kind && f.memid == id) return &f;
    return nullptr;
}

const VarDesc* TypeInfo::findVar(std::string_view name) const {
    const std::string folded = foldCase(name);
    for (const VarDesc& v : vars_)
        if (foldCase(v.name) == folded) return &v;
    return nullptr;
}

const VarDesc* TypeInfo::findValue(std::int32_t value) const {
    // Record fields are stored in the same list with value 0, so without this test a search for 0
    // would return a record's first field.
    if (kind_ != TKIND_ENUM) return nullptr;
    for (const VarDesc& v : vars_)
        if (v.value == value) return &v;
    return nullptr;
}

const TypeInfo* TypeInfo::defaultInterface(bool source) const {
    // Both bits are compared, so the two kinds of default don't mix: an entry with flags 3
    // (default and source) is skipped when 1 is wanted and found when 3 is. Other bits are masked
    // off, so a restricted default (5) still matches 1.
    const int wanted = IMPLTYPEFLAG_FDEFAULT | (source ? IMPLTYPEFLAG_FSOURCE : 0);
    for (const ImplTypeDesc& impl : implTypes_)
        if ((impl.flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) == wanted) return library_->find(impl.name);
    return nullptr;
}

// ---- DispatchDescription ----------------------------------------------------------------------

const TypeInfo* DispatchDescription::typeInfo() const {
    // Calling the function may build the whole library. The interface is then recognised by this
    // table's address, so the answer is null if the library never took an interface from this very
    // object.
    return typeLibrary_ != nullptr ? typeLibrary_().describing(*this) : nullptr;
}

void DispatchDescription::describe(std::string_view name, DISPID id, INVOKEKIND kind, std::string type,
                                   std::vector<ParamDesc> params) {
    // The folded name is kept so that the note methods called next find every entry of this
    // member.
    last_ = foldCase(name);
    FuncDesc desc{.name = std::string(name), .memid = id, .invkind = kind, .type = std::move(type), .params = std::move(params)};
    // A member's kinds of access stay together, in the order they were added; a kind added
    // later takes the notes already made for the member.
    auto after = funcs_.end();
    // With entries A get, B method, describing A's put leaves `after` at B, so the put lands
    // between them; a new name goes to the end. When the same kind is described again, its type
    // and parameters are replaced in place but its help and flags survive, since they are copied
    // into the new entry first.
    for (auto it = funcs_.begin(); it != funcs_.end(); ++it) {
        if (foldCase(it->name) != last_) continue;
        desc.help = it->help;
        desc.flags = it->flags;
        if (it->invkind == kind) {
            *it = std::move(desc);
            return;
        }
        after = it + 1;
    }
    funcs_.insert(after, std::move(desc));
}

// Applies a change to every entry with the last described name, so one note reaches a property's
// get and its let alike. A note before any describe throws.
template <class F>
void DispatchDescription::forLastMember(F&& change) {
    if (last_.empty()) throw std::logic_error("a dispatch table note needs a member before it");
    for (FuncDesc& f : funcs_)
        if (foldCase(f.name) == last_) change(f);
}

void DispatchDescription::noteType(const std::string& type) {
    forLastMember([&](FuncDesc& f) { f.type = type; });
}

void DispatchDescription::noteHelp(const std::string& help) {
    forLastMember([&](FuncDesc& f) { f.help = help; });
}

// Flags accumulate over repeated notes, whereas a later type or help note replaces the earlier
// one.
void DispatchDescription::noteFlags(WORD flags) {
    forLastMember([&](FuncDesc& f) { f.flags |= flags; });
}

void DispatchDescription::noteParams(const std::vector<ParamNote>& notes) {
    forLastMember([&](FuncDesc& f) {
        // A handler that takes its arguments as they come says nothing of them: the notes
        // list them whole.
        if (f.params.size() < notes.size()) f.params.resize(notes.size(), ParamDesc{{}, "Variant"});
        // Notes match parameters by position, and parameters beyond the last note stay as the
        // signature gave them. An empty type in a note keeps the known type. A plain input
        // parameter (0x1) given a default value ends up with 0x31: input, optional, has default.
        for (std::size_t i = 0; i < notes.size(); ++i) {
            ParamDesc& p = f.params[i];
            p.name = notes[i].name;
            if (!notes[i].type.empty()) p.type = notes[i].type;
            p.flags |= notes[i].flags;
            if (notes[i].defaultValue) {
                p.defaultValue = *notes[i].defaultValue;
                p.flags |= PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
            }
        }
    });
}

// ---- TypeLibraryBuilder -----------------------------------------------------------------------

TypeLibraryBuilder::TypeLibraryBuilder(std::string name, const Guid& libid, WORD majorVersion, WORD minorVersion,
                                       std::string help, LCID lcid)
    : name_(std::move(name)), libid_(libid), major_(majorVersion), minor_(minorVersion), lcid_(lcid),
      help_(std::move(help)) {}

// Appends an empty type for the caller to fill in. Names must be unique apart from letter case,
// because lookups by name fold it and would only ever reach the first. Each type has its own
// allocation, so the returned reference stays good when the list grows and when the library takes
// the list over.
TypeInfo& TypeLibraryBuilder::add(TYPEKIND kind, std::string name, const Guid& guid, std::string help, WORD flags) {
    for (const auto& type : types_)
        if (foldCase(type->name_) == foldCase(name)) throw std::logic_error("type described twice: " + name);
    auto type = std::make_unique<TypeInfo>();
    type->kind_ = kind;
    type->name_ = std::move(name);
    type->guid_ = guid;
    type->help_ = std::move(help);
    type->flags_ = flags;
    types_.push_back(std::move(type));
    return *types_.back();
}

TypeLibraryBuilder& TypeLibraryBuilder::coclass(std::string name, const CLSID& clsid, std::string help,
                                                std::vector<ImplTypeDesc> interfaces, WORD flags) {
    add(TKIND_COCLASS, std::move(name), clsid, std::move(help), flags).implTypes_ = std::move(interfaces);
    return *this;
}

TypeLibraryBuilder& TypeLibraryBuilder::dispatchInterface(std::string name, const IID& iid, std::string help,
                                                          const DispatchDescription& members, WORD flags) {
    // The dispatchable flag is added here because a caller's own flags replace the default
    // argument: TYPEFLAG_FDUAL alone becomes 0x1040.
    TypeInfo& type = add(TKIND_DISPATCH, std::move(name), iid, std::move(help), flags | TYPEFLAG_FDISPATCHABLE);
    // The members are copied, so anything described in the table afterwards does not show here.
    // The table's address is kept only for comparison in TypeLibrary::describing.
    type.funcs_ = members.funcs();
    type.origin_ = &members;
    return *this;
}

TypeLibraryBuilder& TypeLibraryBuilder::dispatchInterface(std::string name, const IID& iid, std::string help,
                                                          std::vector<FuncDesc> members, WORD flags) {
    // No origin is recorded, so TypeLibrary::describing never returns an interface listed this
    // way.
    add(TKIND_DISPATCH, std::move(name), iid, std::move(help), flags | TYPEFLAG_FDISPATCHABLE).funcs_ = std::move(members);
    return *this;
}

TypeLibraryBuilder& TypeLibraryBuilder::eventInterface(std::string name, const IID& iid, std::string help,
                                                       std::vector<EventDesc> events, WORD flags) {
    TypeInfo& type = add(TKIND_DISPATCH, std::move(name), iid, std::move(help), flags | TYPEFLAG_FDISPATCHABLE);
    // Events become ordinary methods without a result, so findFunc finds them under INVOKE_FUNC.
    for (EventDesc& e : events) {
        type.funcs_.push_back({.name = std::move(e.name),
                               .memid = e.memid,
                               .invkind = INVOKE_FUNC,
                               .type = {},
                               .params = std::move(e.params),
                               .help = std::move(e.help)});
    }
    return *this;
}

TypeLibraryBuilder& TypeLibraryBuilder::enumeration(std::string name, std::optional<Guid> guid, std::string help,
                                                    std::vector<EnumMember> members) {
    // A type without an identity gets a default Guid, which TypeLibrary::find refuses to look up.
    TypeInfo& type = add(TKIND_ENUM, std::move(name), guid.value_or(Guid{}), std::move(help), 0);
    for (EnumMember& m : members)
        type.vars_.push_back({.name = std::move(m.name), .value = m.value, .help = std::move(m.help), .type = "Long"});
    return *this;
}

TypeLibraryBuilder& TypeLibraryBuilder::record(std::string name, std::optional<Guid> guid, std::string help,
                                               std::vector<RecordField> fields) {
    TypeInfo& type = add(TKIND_RECORD, std::move(name), guid.value_or(Guid{}), std::move(help), 0);
    for (RecordField& f : fields)
        type.vars_.push_back({.name = std::move(f.name), .value = 0, .help = std::move(f.help), .type = std::move(f.type)});
    return *this;
}

// ---- TypeLibrary ------------------------------------------------------------------------------

TypeLibrary::TypeLibrary(TypeLibraryBuilder& builder)
    : name_(std::move(builder.name_)), libid_(builder.libid_), major_(builder.major_), minor_(builder.minor_),
      lcid_(builder.lcid_), help_(std::move(builder.help_)), types_(std::move(builder.types_)) {
    // The types point back to this object, which defaultInterface needs for resolving names. That
    // relies on the library staying at one address, hence no copying.
    for (const auto& type : types_) type->library_ = this;
    // A class's default interfaces must be described here; others (IObjectSafety, say) may
    // belong to the platform.
    for (const auto& type : types_)
        for (const ImplTypeDesc& impl : type->implTypes_)
            if ((impl.flags & IMPLTYPEFLAG_FDEFAULT) != 0 && find(impl.name) == nullptr)
                throw std::logic_error("class " + type->name_ + " names no described " + impl.name);
}

std::vector<const TypeInfo*> TypeLibrary::typesOfKind(TYPEKIND kind) const {
    std::vector<const TypeInfo*> found;
    for (const auto& type : types_)
        if (type->kind_ == kind) found.push_back(type.get());
    return found;
}

const TypeInfo* TypeLibrary::find(std::string_view name) const {
    const std::string folded = foldCase(name);
    for (const auto& type : types_)
        if (foldCase(type->name_) == folded) return type.get();
    return nullptr;
}

const TypeInfo* TypeLibrary::find(const Guid& guid) const {
    // Several types may lack an identity; without this test a default Guid would match the first
    // of them.
    if (guid == Guid{}) return nullptr;
    for (const auto& type : types_)
        if (type->guid_ == guid) return type.get();
    return nullptr;
}

const TypeInfo* TypeLibrary::describing(const DispatchDescription& members) const {
    for (const auto& type : types_)
        if (type->origin_ == &members) return type.get();
    return nullptr;
}

// Only the default non-source interface counts, so an event interface yields null. If several
// classes share the interface, the first described wins.
const TypeInfo* TypeLibrary::classOf(const TypeInfo& iface) const {
    for (const auto& type : types_)
        if (type->kind_ == TKIND_COCLASS && type->defaultInterface() == &iface) return type.get();
    return nullptr;
}

// ---- Loaded type libraries --------------------------------------------------------------------

namespace {

// The mutex guards the list. It holds functions rather than built libraries, so registering does
// not build anything.
struct LoadedTypeLibraries {
    std::mutex mutex;
    std::vector<TypeLibraryFunction> libraries;
};

LoadedTypeLibraries& loaded() {
    static LoadedTypeLibraries* table = new LoadedTypeLibraries;  // outlives every library's unload
    return *table;
}

}  // namespace

TypeLibraryRegistration::TypeLibraryRegistration(TypeLibraryFunction library) : library_(library) {
    if (library_ == nullptr) return;
    std::lock_guard lock(loaded().mutex);
    loaded().libraries.push_back(library_);
}

TypeLibraryRegistration::~TypeLibraryRegistration() {
    if (library_ == nullptr) return;
    std::lock_guard lock(loaded().mutex);
    auto& list = loaded().libraries;
    // Erases a single entry: a function registered twice stays findable until both registrations
    // are gone.
    if (const auto it = std::find(list.begin(), list.end(), library_); it != list.end()) list.erase(it);
}

// Asks for the object's first description, and treats a failed call the same as an object that
// publishes none.
const TypeInfo* typeInfoOf(IDispatch& object) {
    UINT count = 0;
    if (FAILED(object.GetTypeInfoCount(&count)) || count == 0) return nullptr;
    const TypeInfo* info = nullptr;
    if (FAILED(object.GetTypeInfo(0, 0, &info))) return nullptr;
    return info;
}

}  // namespace platform

HRESULT LoadRegTypeLib(const platform::Guid& libid, WORD majorVersion, WORD minorVersion, LCID,
                       const platform::TypeLibrary** library) {
    if (library == nullptr) return E_POINTER;
    *library = nullptr;
    std::vector<platform::TypeLibraryFunction> candidates;
    {
        std::lock_guard lock(platform::loaded().mutex);
        candidates = platform::loaded().libraries;
    }
    // Built outside the lock: building one may take a while and reads the libraries' tables.
    for (platform::TypeLibraryFunction candidate : candidates) {
        // Identity and version are known only from the library itself, so each candidate tried
        // gets built, matching or not.
        const platform::TypeLibrary& found = candidate();
        // The first match in registration order wins, not the highest version. A request for 1.2
        // passes over 1.0 and 2.0 and accepts 1.2 or 1.5. The locale argument plays no part.
        if (found.libid() == libid && found.majorVersion() == majorVersion && found.minorVersion() >= minorVersion) {
            *library = &found;
            return S_OK;
        }
    }
    return TYPE_E_LIBNOTREGISTERED;
}
