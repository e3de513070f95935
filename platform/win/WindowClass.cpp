/*
 * Registers, removes and looks up window classes in the list held by the shared WindowTable. The A
 * and W entry points first bring their structures and names into one common form, an atom or UTF-8
 * text, so that one set of helpers serves both. Those helpers take the table's mutex for the whole
 * operation, while findClass expects its caller to hold it already. Whether a class came in
 * through an A or a W function survives only as the record's `unicode` flag.
 */
#include "platform/win/WindowClass.h"

#include "platform/text/CodePage.h"
#include "platform/thread/LastError.h"
#include "platform/win/ClassName.h"
#include "platform/win/WindowTable.h"

#include <algorithm>

using platform::detail::ClassName;
using platform::detail::WindowClassRecord;
using platform::detail::WindowTable;

namespace platform::detail {

// A pointer value from 1 to 0xFFFF is an atom, as MAKEINTATOM makes it, and must not be read as
// text: the value 0xC001 gives atom 0xC001 and an empty name. Null gives atom 0 and an empty name,
// which registerClass refuses.
ClassName classNameFrom(const char* ansi) {
    const auto value = reinterpret_cast<std::uintptr_t>(ansi);
    if (value != 0 && value <= 0xFFFF) return {static_cast<ATOM>(value), {}};
    return {0, textFrom(ansi)};
}

ClassName classNameFrom(const WCHAR* wide) {
    const auto value = reinterpret_cast<std::uintptr_t>(wide);
    if (value != 0 && value <= 0xFFFF) return {static_cast<ATOM>(value), {}};
    return {0, textFrom(wide)};
}

std::string textFrom(const char* ansi) { return ansi ? ansiToUtf8(ansi) : std::string(); }
std::string textFrom(const WCHAR* wide) { return wide ? utf16ToUtf8(wide) : std::string(); }

// The caller holds the table's mutex. A nonzero atom decides the match alone; otherwise the names
// are compared. Null means that neither pass found a class.
std::shared_ptr<WindowClassRecord> findClass(const ClassName& name, HINSTANCE instance) {
    auto& classes = WindowTable::instance().classes;
    auto matches = [&](const std::shared_ptr<WindowClassRecord>& c) {
        return name.atom != 0 ? c->atom == name.atom : sameClassName(c->name, name.name);
    };
    // The instance that registered the class is tried over the whole list first; after that,
    // CS_GLOBALCLASS makes the instance irrelevant.
    for (const auto& c : classes)
        if (matches(c) && c->instance == instance) return c;
    for (const auto& c : classes)
        if (matches(c) && (c->style & CS_GLOBALCLASS)) return c;
    return nullptr;
}

}  // namespace platform::detail

namespace {

// What the four registration structures have in common. The class extra bytes and the menu name
// are not carried over, so getClassInfo reports them as 0 and null.
struct ClassFields {
    UINT style = 0;
    WNDPROC proc = nullptr;
    int windowExtraBytes = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ClassName name;
};

template <class WndClass>
ClassFields fieldsOf(const WndClass& wc) {
    ClassFields f;
    f.style = wc.style;
    f.proc = wc.lpfnWndProc;
    f.windowExtraBytes = wc.cbWndExtra;
    f.instance = wc.hInstance;
    f.icon = wc.hIcon;
    f.cursor = wc.hCursor;
    f.background = wc.hbrBackground;
    f.name = platform::detail::classNameFrom(wc.lpszClassName);
    return f;
}

// An atom passed as the class name leaves the text empty, so it is refused here along with a
// missing name.
ATOM registerClass(const ClassFields& f, bool unicode) {
    if (!f.proc || f.name.name.empty() || f.windowExtraBytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    for (const auto& c : table.classes) {
        // A global class on either side clashes across instances: if instance A has a global
        // "Panel", instance B cannot register "PANEL", and B's global one would fail against A's
        // ordinary one too.
        if (platform::detail::sameClassName(c->name, f.name.name) &&
            (c->instance == f.instance || ((c->style | f.style) & CS_GLOBALCLASS))) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    // The 16-bit counter wraps from 0xFFFF to 0 and then stays there, because atoms of
    // unregistered classes are not handed out again.
    if (table.nextAtom == 0) {  // all 16 384 atoms used
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto record = std::make_shared<WindowClassRecord>();
    record->atom = table.nextAtom++;
    record->name = f.name.name;
    record->instance = f.instance;
    record->style = f.style;
    record->proc = f.proc;
    record->unicode = unicode;
    record->windowExtraBytes = f.windowExtraBytes;
    record->icon = f.icon;
    record->smallIcon = f.smallIcon;
    record->cursor = f.cursor;
    record->background = f.background;
    table.classes.push_back(record);
    return record->atom;
}

BOOL unregisterClass(const ClassName& name, HINSTANCE instance) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const auto record = platform::detail::findClass(name, instance);
    if (!record) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The count is tested under the same lock as the removal, so the class cannot gain a window in
    // between through code that takes this mutex.
    if (record->windowCount > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    std::erase(table.classes, record);
    return TRUE;
}

template <class WndClass, class Char>
BOOL getClassInfo(HINSTANCE instance, const Char* className, WndClass* wc) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const auto record = platform::detail::findClass(platform::detail::classNameFrom(className), instance);
    if (!record || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wc = WndClass{};
    wc->style = record->style;
    wc->lpfnWndProc = record->proc;
    wc->cbWndExtra = record->windowExtraBytes;
    wc->hInstance = record->instance;
    wc->hIcon = record->icon;
    wc->hCursor = record->cursor;
    wc->hbrBackground = record->background;
    // An atom passed in comes back as the same atom pointer, not as the registered name.
    wc->lpszClassName = className;
    return TRUE;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) { return wc ? registerClass(fieldsOf(*wc), false) : 0; }
ATOM RegisterClassW(const WNDCLASSW* wc) { return wc ? registerClass(fieldsOf(*wc), true) : 0; }

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc) return 0;
    ClassFields f = fieldsOf(*wc);
    // The plain structures have no small icon, so fieldsOf leaves it null and the Ex variants add
    // it here.
    f.smallIcon = wc->hIconSm;
    return registerClass(f, false);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc) return 0;
    ClassFields f = fieldsOf(*wc);
    f.smallIcon = wc->hIconSm;
    return registerClass(f, true);
}

BOOL UnregisterClassA(const char* className, HINSTANCE instance) {
    return unregisterClass(platform::detail::classNameFrom(className), instance);
}
BOOL UnregisterClassW(const WCHAR* className, HINSTANCE instance) {
    return unregisterClass(platform::detail::classNameFrom(className), instance);
}

BOOL GetClassInfoA(HINSTANCE instance, const char* className, WNDCLASSA* wc) {
    return getClassInfo(instance, className, wc);
}
BOOL GetClassInfoW(HINSTANCE instance, const WCHAR* className, WNDCLASSW* wc) {
    return getClassInfo(instance, className, wc);
}
