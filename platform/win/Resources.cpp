// Resource tables of modules and the icon loader (see Resources.h).
#include "platform/win/Resources.h"

#include <dlfcn.h>
#include <fstream>
#include <link.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/thread/LastError.h"
#include "platform/win/IconFile.h"
#include "platform/win/Module.h"
#include "platform/win/SystemMetrics.h"

namespace {

// Sets the thread's last error and returns null, so a failing path ends in one return. Callers
// with another handle type cast the null.
HANDLE fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// The table the module itself carries. The loader's look-up also searches the module's
// dependencies, so a table found there (another library's) does not count.
const platform::ResourceTable* resourceTableOf(void* loaderHandle) {
    void* symbol = ::dlsym(loaderHandle, platform::kResourceTableSymbol);
    if (symbol == nullptr) return nullptr;
    link_map* module = nullptr;
    link_map* holder = nullptr;
    Dl_info info;
    // dlinfo gives the link map of the module asked about, dladdr1 that of the object whose memory
    // holds the symbol. Only when both are the same map is the table the module's own.
    if (::dlinfo(loaderHandle, RTLD_DI_LINKMAP, &module) != 0 ||
        ::dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 || holder != module)
        return nullptr;
    return static_cast<const platform::ResourceTable*>(symbol);
}

// Compares without regard to case for the letters a to z only; other bytes must be equal, whatever
// the locale.
bool sameTextName(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(*a) != upper(*b)) return false;
    }
    // The loop stops at the first terminator, so the names match only if both ended there: "ICO"
    // against "ICON" compares the terminator with 'N' and fails.
    return *a == *b;
}

// A name as numeric id or text: MAKEINTRESOURCEA(n) and "#n" are the id n.
struct ResourceName {
    // 0 means the name is text. parseName refuses a numeric 0, so the two forms can't be confused.
    WORD id = 0;
    std::string text;
};

std::optional<ResourceName> parseName(const char* name) {
    // Must come before any look at the characters: such a name is a small number in a pointer's
    // place and can't be read through. Null lands here too, as id 0, and is refused.
    if (IS_INTRESOURCE(name)) {
        const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
        if (id == 0) return std::nullopt;
        return ResourceName{id, {}};
    }
    if (name[0] == '#') {
        unsigned long id = 0;
        for (const char* c = name + 1; *c != '\0'; ++c) {
            // Testing id before the next digit is added keeps it from overflowing: it is at most
            // 65535 when multiplied. "#12a" is refused outright and not taken as text.
            if (*c < '0' || *c > '9' || id > 0xFFFF) return std::nullopt;
            id = id * 10 + static_cast<unsigned long>(*c - '0');
        }
        // Catches what the loop lets through on its last digit: "#70000" goes from 7000 to 70000
        // and ends there. A lone "#" leaves 0.
        if (id == 0 || id > 0xFFFF) return std::nullopt;
        return ResourceName{static_cast<WORD>(id), {}};
    }
    return ResourceName{0, name};
}

// Returns the first entry that matches both type and name. typeFound tells the caller, on null,
// whether the type was there at all, which decides the error code.
const platform::ResourceEntry* findEntry(const platform::ResourceTable& table, const ResourceName& type,
                                         const ResourceName& name, bool& typeFound) {
    typeFound = false;
    for (std::size_t i = 0; i < table.count; ++i) {
        const platform::ResourceEntry& entry = table.entries[i];
        // An entry without a type name is numeric, and numeric and text types never match each
        // other. Names follow the same rule below.
        const bool sameType = type.id != 0 ? entry.typeName == nullptr && entry.type == type.id
                                           : entry.typeName != nullptr && sameTextName(entry.typeName, type.text.c_str());
        if (!sameType) continue;
        typeFound = true;
        const bool match = name.id != 0 ? entry.name == nullptr && entry.id == name.id
                                        : entry.name != nullptr && sameTextName(entry.name, name.text.c_str());
        if (match) return &entry;
    }
    return nullptr;
}

// Whether `entry` is one of the entries of `table` (a handle from outside is never trusted).
bool entryOf(const platform::ResourceTable& table, const void* entry) {
    // Compares addresses only, so a handle that isn't an entry is turned down without being read.
    for (std::size_t i = 0; i < table.count; ++i)
        if (&table.entries[i] == entry) return true;
    return false;
}

// The data handles LoadResource gave: LockResource takes only those.
std::mutex gLoadedMutex;
// Holds the addresses of table entries, not of their bytes. Loading a resource again adds nothing.
std::set<const void*> gLoadedData;

// Shared icons, one per module, name and size, kept for the life of the process.
std::mutex gSharedMutex;
// Either the id or the text is set in a key. Since parseName has run, "#5" and the number 5 share
// one icon.
std::map<std::tuple<void*, WORD, std::string, int, int>, HICON> gSharedIcons;


// An icon or cursor file read from disk (LR_LOADFROMFILE); cursors are read as icons.
HANDLE loadIconFile(const char* path, int cx, int cy) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(ERROR_FILE_NOT_FOUND);
    std::vector<unsigned char> bytes;
    constexpr std::size_t kMaxIconFile = 16 * 1024 * 1024;
    char chunk[65536];
    // The last read usually comes up short and fails, yet gcount still tells how much arrived. A
    // file of 70000 bytes gives 65536, then 4464 with a failed read, then 0, which ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kMaxIconFile) return fail(ERROR_INVALID_DATA);
    }
    // A cursor file differs from an icon file only in its type word.
    if (bytes.size() >= 4 && bytes[2] == 2 && bytes[3] == 0) bytes[2] = 1;
    const std::optional<platform::IconImage> image = platform::readIconImage(bytes, cx, cy);
    if (!image) return fail(ERROR_INVALID_DATA);
    HICON icon = platform::makeIcon(*image);
    return icon != nullptr ? icon : fail(ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace

HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags) {
    flags &= ~LR_LOADMAP3DCOLORS;  // our icons carry their colours as they are
    // Files take their own path, without the module or the shared icons. LR_SHARED together with
    // LR_LOADFROMFILE fails this test and is then refused by the next one.
    if ((flags & LR_LOADFROMFILE) && (type == IMAGE_ICON || type == IMAGE_CURSOR) && name != nullptr &&
        (flags & ~(LR_LOADFROMFILE | LR_DEFAULTSIZE)) == 0 && cx >= 0 && cy >= 0 && cx <= 256 && cy <= 256)
        return loadIconFile(name, cx, cy);
    if (type != IMAGE_ICON || name == nullptr || (flags & ~(LR_SHARED | LR_DEFAULTSIZE)) != 0 || cx < 0 || cy < 0 ||
        cx > 256 || cy > 256)
        return fail(ERROR_INVALID_PARAMETER);
    void* module = platform::loaderHandleOf(instance);
    if (module == nullptr) return fail(ERROR_INVALID_HANDLE);
    const std::optional<ResourceName> resourceName = parseName(name);
    if (!resourceName) return fail(ERROR_RESOURCE_NAME_NOT_FOUND);
    // Done before the key is built, so that a default-size request and one naming the same size
    // find the same shared icon.
    if (flags & LR_DEFAULTSIZE) {
        if (cx == 0) cx = GetSystemMetrics(SM_CXICON);
        if (cy == 0) cy = GetSystemMetrics(SM_CYICON);
    }

    const auto key = std::make_tuple(module, resourceName->id, resourceName->text, cx, cy);
    // Locked only for LR_SHARED, and then held until return: two threads asking for the same new
    // icon can't both make one.
    std::unique_lock sharedLock(gSharedMutex, std::defer_lock);
    if (flags & LR_SHARED) {
        sharedLock.lock();
        if (const auto known = gSharedIcons.find(key); known != gSharedIcons.end()) return known->second;
    }

    const platform::ResourceTable* table = resourceTableOf(module);
    bool typeFound = false;
    const platform::ResourceEntry* entry =
        table != nullptr ? findEntry(*table, ResourceName{platform::kIconResourceType, {}}, *resourceName, typeFound) : nullptr;
    // A module without a table of its own reports the type as missing, as typeFound stays false.
    if (entry == nullptr) return fail(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    const std::optional<platform::IconImage> image = platform::readIconImage({entry->data, entry->size}, cx, cy);
    if (!image) return fail(ERROR_INVALID_DATA);
    HICON icon = platform::makeIcon(*image);
    if (icon == nullptr) return fail(ERROR_NOT_ENOUGH_MEMORY);
    // Only a finished icon is kept, so a failed load is tried afresh next time.
    if (flags & LR_SHARED) gSharedIcons.emplace(key, icon);
    return icon;
}

// The handle returned is the address of the entry in the module's table, which the functions below
// check again before they use it.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type) {
    void* loader = platform::loaderHandleOf(module);
    if (loader == nullptr) return static_cast<HRSRC>(fail(ERROR_INVALID_HANDLE));
    if (name == nullptr || type == nullptr) return static_cast<HRSRC>(fail(ERROR_RESOURCE_NAME_NOT_FOUND));
    const std::optional<ResourceName> resourceType = parseName(type);
    if (!resourceType) return static_cast<HRSRC>(fail(ERROR_RESOURCE_TYPE_NOT_FOUND));
    const std::optional<ResourceName> resourceName = parseName(name);
    if (!resourceName) return static_cast<HRSRC>(fail(ERROR_RESOURCE_NAME_NOT_FOUND));
    const platform::ResourceTable* table = resourceTableOf(loader);
    bool typeFound = false;
    const platform::ResourceEntry* entry =
        table != nullptr ? findEntry(*table, *resourceType, *resourceName, typeFound) : nullptr;
    if (entry == nullptr)
        return static_cast<HRSRC>(fail(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND));
    return reinterpret_cast<HRSRC>(const_cast<platform::ResourceEntry*>(entry));
}

namespace {
// Turns a handle back into its entry only if it lies in the table of the module given; an entry of
// another module gives null.
const platform::ResourceEntry* entryOfModule(HMODULE module, HRSRC resource) {
    void* loader = platform::loaderHandleOf(module);
    if (loader == nullptr || resource == nullptr) return nullptr;
    const platform::ResourceTable* table = resourceTableOf(loader);
    if (table == nullptr || !entryOf(*table, resource)) return nullptr;
    return reinterpret_cast<const platform::ResourceEntry*>(resource);
}
}  // namespace

// Copies nothing: the result is the same address as the resource handle, now recorded so that
// LockResource accepts it.
HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const platform::ResourceEntry* entry = entryOfModule(module, resource);
    if (entry == nullptr) return static_cast<HGLOBAL>(fail(ERROR_INVALID_HANDLE));
    std::lock_guard lock(gLoadedMutex);
    gLoadedData.insert(entry);
    return reinterpret_cast<HGLOBAL>(const_cast<platform::ResourceEntry*>(entry));
}

const void* LockResource(HGLOBAL data) {
    if (data == nullptr) return nullptr;
    std::lock_guard lock(gLoadedMutex);
    // With no module to check against, the record of loaded entries decides. A handle from
    // FindResourceA that was never loaded gives null.
    if (!gLoadedData.contains(reinterpret_cast<const void*>(data))) return nullptr;
    return reinterpret_cast<const platform::ResourceEntry*>(data)->data;
}

// Checks the handle against the table itself, so it works without an earlier LoadResource.
DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const platform::ResourceEntry* entry = entryOfModule(module, resource);
    if (entry == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(entry->size);
}
