/*
 * Keeps named values in a list inside each window's table entry. The exported A and W functions
 * turn the name into a std::string and pass it to one shared helper each for set, get and remove.
 * Each helper holds the table's mutex from the window lookup to the end of its work on the list,
 * so calls from several threads don't interleave.
 */
#include "platform/win/WindowProps.h"

#include "platform/thread/LastError.h"
#include "platform/win/ClassName.h"
#include "platform/win/WindowTable.h"

#include <algorithm>

using platform::detail::Window;
using platform::detail::WindowTable;

namespace {

using Props = std::vector<std::pair<std::string, HANDLE>>;

// With the table locked: the window's properties, or null (and the error set) for a stale handle.
Props* propsOf(WindowTable& table, HWND hwnd) {
    Window* window = table.find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Points into the window's own entry, so callers use it only while they still hold the lock.
    return &window->props;
}

Props::iterator findProp(Props& props, const std::string& name) {
    return std::find_if(props.begin(), props.end(),
                        [&](const auto& p) { return platform::detail::sameClassName(p.first, name); });
}

BOOL setProp(HWND hwnd, const std::string& name, HANDLE value) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Props* props = propsOf(table, hwnd);
    // The handle is looked up before the name is judged, so a stale handle sets the error even
    // when the name is empty.
    if (!props || name.empty()) return FALSE;
    const auto it = findProp(*props, name);
    if (it != props->end()) {
        // Only the value changes: after setting "Foo" and then "FOO" there is one entry, still
        // spelled "Foo".
        it->second = value;
    } else {
        props->emplace_back(name, value);
    }
    return TRUE;
}

HANDLE getProp(HWND hwnd, const std::string& name) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Props* props = propsOf(table, hwnd);
    if (!props) return nullptr;
    const auto it = findProp(*props, name);
    // Null can also be a stored value, since setProp accepts one.
    return it == props->end() ? nullptr : it->second;
}

HANDLE removeProp(HWND hwnd, const std::string& name) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Props* props = propsOf(table, hwnd);
    if (!props) return nullptr;
    const auto it = findProp(*props, name);
    if (it == props->end()) return nullptr;
    // Copied out first, because erase invalidates the iterator.
    HANDLE value = it->second;
    props->erase(it);
    return value;
}

}  // namespace

// A null name is turned away before the conversion and without touching the table or the last
// error.
BOOL SetPropA(HWND hwnd, const char* name, HANDLE value) {
    return name ? setProp(hwnd, platform::detail::textFrom(name), value) : FALSE;
}
BOOL SetPropW(HWND hwnd, const WCHAR* name, HANDLE value) {
    return name ? setProp(hwnd, platform::detail::textFrom(name), value) : FALSE;
}
HANDLE GetPropA(HWND hwnd, const char* name) { return name ? getProp(hwnd, platform::detail::textFrom(name)) : nullptr; }
HANDLE GetPropW(HWND hwnd, const WCHAR* name) { return name ? getProp(hwnd, platform::detail::textFrom(name)) : nullptr; }
HANDLE RemovePropA(HWND hwnd, const char* name) {
    return name ? removeProp(hwnd, platform::detail::textFrom(name)) : nullptr;
}
HANDLE RemovePropW(HWND hwnd, const WCHAR* name) {
    return name ? removeProp(hwnd, platform::detail::textFrom(name)) : nullptr;
}
