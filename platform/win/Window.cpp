/*
 * Keeps the window records in WindowTable and sends the messages that go with their creation,
 * style changes and destruction. The A and W entry points convert their texts and then share one
 * path; a new window is added to the table first and gets WM_NCCREATE and WM_CREATE afterwards.
 * Records are read and written under the table's mutex, but window procedures run with it
 * released, because they may call back into these functions. A procedure may also destroy its
 * window, so handles, not Window pointers, are carried across such calls and looked up again.
 * Destruction marks the whole child tree before it sends the first message.
 */
#include "platform/win/Window.h"

#include "platform/text/CodePage.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/ClassName.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ThreadLoop.h"
#include "platform/win/WindowSystem.h"
#include "platform/win/WindowTable.h"

#include <algorithm>
#include <cstring>
#include <utility>

using platform::detail::ClassName;
using platform::detail::ThreadLoop;
using platform::detail::Window;
using platform::detail::WindowTable;

namespace {

// Both character forms of CreateWindowEx are reduced to this, so the rest of the creation has a
// single path.
struct CreateArgs {
    DWORD exStyle = 0;
    ClassName className;
    std::string title;  // UTF-8
    DWORD style = 0;
    RECT rect;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    void* param = nullptr;
    const void* classArgument = nullptr;  // the caller's class pointer (a name or an atom)
};

// The CREATESTRUCT of WM_NCCREATE and WM_CREATE in the window's own character set, with the
// texts it points at.
struct CreateStructs {
    std::string ansiTitle, ansiClass;
    std::u16string wideTitle, wideClass;
    CREATESTRUCTA a;
    CREATESTRUCTW w;

    // The text pointers of both structures lead into this object's own strings (or to the caller's
    // class argument), so the object must stay in place, uncopied, for as long as a procedure may
    // read them.
    CreateStructs(const CreateArgs& args) {
        a.lpCreateParams = w.lpCreateParams = args.param;
        a.hInstance = w.hInstance = args.instance;
        a.hMenu = w.hMenu = args.menu;
        a.hwndParent = w.hwndParent = args.parent;
        a.x = w.x = args.rect.left;
        a.y = w.y = args.rect.top;
        // Taking the size back from the rectangle gives the width and height that were asked for,
        // with CW_USEDEFAULT already turned into 0.
        a.cx = w.cx = args.rect.right - args.rect.left;
        a.cy = w.cy = args.rect.bottom - args.rect.top;
        a.style = w.style = static_cast<LONG>(args.style);
        a.dwExStyle = w.dwExStyle = args.exStyle;
        ansiTitle = platform::utf8ToAnsi(args.title);
        wideTitle = platform::utf8ToUtf16(args.title);
        a.lpszName = ansiTitle.c_str();
        w.lpszName = wideTitle.c_str();
        // A class given by atom has no text to convert: the caller's pointer value carries the
        // atom and is passed on unchanged in both forms.
        if (args.className.atom != 0) {
            a.lpszClass = static_cast<const char*>(args.classArgument);
            w.lpszClass = static_cast<const WCHAR*>(args.classArgument);
        } else {
            ansiClass = platform::utf8ToAnsi(args.className.name);
            wideClass = platform::utf8ToUtf16(args.className.name);
            a.lpszClass = ansiClass.c_str();
            w.lpszClass = wideClass.c_str();
        }
    }
    // The window's character set decides, not the function that was called: a window of a Unicode
    // class made with CreateWindowExA still receives a CREATESTRUCTW.
    LPARAM forWindow(bool unicode) {
        return unicode ? reinterpret_cast<LPARAM>(&w) : reinterpret_cast<LPARAM>(&a);
    }
};

RECT rectFrom(int x, int y, int width, int height) {
    // Each value is replaced before the sums, so the large negative CW_USEDEFAULT never enters
    // them. For x CW_USEDEFAULT, y 20, width 300 and height CW_USEDEFAULT the result is left 0,
    // top 20, right 300, bottom 20.
    auto coordinate = [](int v) { return v == CW_USEDEFAULT ? 0 : v; };
    const LONG left = coordinate(x), top = coordinate(y);
    return RECT{left, top, left + coordinate(width), top + coordinate(height)};
}

// CreateWindowEx's arguments with the texts in UTF-8, from the A (char) or W (WCHAR) form.
template <class Char>
CreateArgs createArgs(DWORD exStyle, const Char* className, const Char* windowName, DWORD style, int x, int y,
                      int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    CreateArgs args;
    args.exStyle = exStyle;
    args.className = platform::detail::classNameFrom(className);
    args.classArgument = className;
    args.title = platform::detail::textFrom(windowName);
    args.style = style;
    args.rect = rectFrom(x, y, width, height);
    args.parent = parent;
    args.menu = menu;
    args.instance = instance;
    args.param = param;
    return args;
}

// The table part of CreateWindowEx: checks the class and the parent and adds the record.
// Returns the new handle and whether it is a Unicode window.
std::pair<HWND, bool> addWindow(const CreateArgs& args, const std::shared_ptr<ThreadLoop>& loop) {
    auto& table = WindowTable::instance();
    // One lock covers the checks and the insertion, so the parent pointer found below stays valid
    // until its child list is updated.
    std::lock_guard lock(table.mutex);
    const auto windowClass = platform::detail::findClass(args.className, args.instance);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return {nullptr, false};
    }
    // HWND_MESSAGE is a marker and not a window in the table, so it must not be looked up as a
    // parent. Such a window gets neither a parent nor an owner.
    const bool messageOnly = args.parent == HWND_MESSAGE;
    Window* parent = nullptr;
    if (args.parent && !messageOnly) {
        parent = table.find(args.parent);
        if (!parent || parent->threadId != loop->threadId()) {
            SetLastError(parent ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return {nullptr, false};
        }
    }
    auto window = std::make_unique<Window>();
    window->threadId = loop->threadId();
    window->loop = loop;
    window->windowClass = windowClass;
    // The procedure and the character set are copied into the record, so setWindowLong can replace
    // them for this window without touching others of the class.
    window->proc = windowClass->proc;
    window->unicode = windowClass->unicode;
    window->extraBytes.assign(static_cast<std::size_t>(windowClass->windowExtraBytes), 0);
    window->style = args.style & ~WS_VISIBLE;  // shown after WM_CREATE (windowCreated)
    window->exStyle = args.exStyle;
    window->instance = args.instance;
    window->title = args.title;
    window->messageOnly = messageOnly;
    window->rect = args.rect;
    if (parent && (args.style & WS_CHILD)) {
        window->parent = parent->handle;
        // For a child window the menu argument carries its id; otherwise the value only reaches
        // the procedure, through the CREATESTRUCT.
        window->id = reinterpret_cast<UINT_PTR>(args.menu);
    } else if (parent) {
        // A top-level window is owned by the top-level window of the one it was given.
        Window* top = parent;
        while ((top->style & WS_CHILD) && table.find(top->parent)) top = table.find(top->parent);
        window->owner = top->handle;
    }
    Window& added = table.add(std::move(window));
    // Balanced by the decrement in freeWindow, which also runs when the creation is refused.
    ++windowClass->windowCount;
    // `parent` is also set for an owned window, so `added.parent` tells a real child apart. The
    // new child goes to the front and is therefore the one GW_CHILD returns.
    if (parent && added.parent) parent->children.insert(parent->children.begin(), added.handle);
    return {added.handle, added.unicode};
}

HWND createWindow(const CreateArgs& args) {
    const auto loop = ThreadLoop::current();
    if (!loop) return nullptr;
    const auto [hwnd, unicode] = addWindow(args, loop);
    if (!hwnd) return nullptr;
    // Must come before the first message: a refusal below destroys the window, and freeWindow then
    // reports windowDestroyed to the same loop.
    loop->windowCreated();
    // Lives until the function returns, so one set of texts serves both creation messages.
    CreateStructs create(args);
    if (!platform::detail::callWindow(hwnd, WM_NCCREATE, 0, create.forWindow(unicode))) {
        DestroyWindow(hwnd);  // refused before it existed: its procedure sees WM_DESTROY too
        return nullptr;
    }
    if (platform::detail::callWindow(hwnd, WM_CREATE, 0, create.forWindow(unicode)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Visibility is taken from the arguments because addWindow removed WS_VISIBLE from the
    // record's style.
    if (IsWindow(hwnd)) platform::detail::windowCreated(hwnd, (args.style & WS_VISIBLE) != 0);
    return IsWindow(hwnd) ? hwnd : nullptr;  // WM_CREATE may have destroyed it
}

// --- Destruction ---

std::vector<HWND> childrenOf(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    // Returns a copy, since the callers send messages while they walk it and freeWindow erases
    // each child from the parent's own list.
    return window ? window->children : std::vector<HWND>{};
}

// A record names its owner but keeps no list of the windows it owns, so the whole table is
// searched. Windows already being destroyed are left out.
std::vector<HWND> windowsOwnedBy(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    std::vector<HWND> owned;
    for (const auto& [value, window] : table.windows)
        if (window->owner == hwnd && !window->destroying) owned.push_back(window->handle);
    return owned;
}

// Marks the window and all its descendants, using a list of pending handles instead of recursion.
// It has to run before the first WM_DESTROY: a procedure that then calls DestroyWindow on any
// window of the tree gets TRUE at once and starts no second destruction. Owned windows are not
// followed here.
void markDestroying(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    std::vector<HWND> pending{hwnd};
    while (!pending.empty()) {
        Window* window = table.find(pending.back());
        pending.pop_back();
        if (!window) continue;
        window->destroying = true;
        pending.insert(pending.end(), window->children.begin(), window->children.end());
    }
}

// WM_DESTROY goes to the window first, then down through its children.
void sendDestroyMessages(HWND hwnd) {
    platform::detail::callWindow(hwnd, WM_DESTROY, 0, 0);
    // The children are read after the window's own handler has returned, so the list is the one
    // that handler left behind.
    for (HWND child : childrenOf(hwnd)) sendDestroyMessages(child);
}

// WM_NCDESTROY goes to the children first and last to the window, which then leaves the table
// with its timers and queued messages.
void freeWindow(HWND hwnd) {
    for (HWND child : childrenOf(hwnd)) freeWindow(child);
    platform::detail::callWindow(hwnd, WM_NCDESTROY, 0, 0);
    std::shared_ptr<ThreadLoop> loop;
    bool topLevel = false;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        // Looked up only now, after the children and the window's own procedure have run, since
        // either may have changed the table.
        Window* window = table.find(hwnd);
        if (!window) return;
        // The loop and the top-level flag are taken from the record while it exists; both are
        // needed after its removal. The loop may already be gone, and then its clean-up is
        // skipped.
        loop = window->loop.lock();
        topLevel = !window->parent && !window->messageOnly;
        --window->windowClass->windowCount;
        if (Window* parent = table.find(window->parent)) std::erase(parent->children, hwnd);
        table.remove(hwnd);
    }
    // By now the handle no longer resolves, and the table lock is released before the loop is
    // called.
    if (loop) {
        loop->timers().killAllOf(hwnd);
        loop->discardMessagesFor(hwnd);
        loop->windowDestroyed();
    }
    platform::detail::windowFreed(hwnd, topLevel);
}

// Runs `read` on the record with the table locked; a stale handle sets the error and yields
// `fallback`. Readers work through the table they are handed and send no messages, so the lock is
// held only briefly.
template <class Result, class Read>
Result readWindow(HWND hwnd, Result fallback, Read read) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return fallback;
    }
    return read(*window, table);
}

// --- Window longs ---

LONG_PTR getWindowLong(HWND hwnd, int index) {
    LONG_PTR remembered = 0;
    // A remembered value is returned at once, without the table lookup below; if there is none,
    // the record answers.
    if (index == GWLP_USERDATA && platform::detail::rememberedUserData(hwnd, remembered)) return remembered;
    return readWindow<LONG_PTR>(hwnd, 0, [&](const Window& w, WindowTable&) -> LONG_PTR {
        switch (index) {
            case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w.proc);
            case GWLP_USERDATA: return w.userData;
            case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w.instance);
            case GWLP_ID: return static_cast<LONG_PTR>(w.id);
            case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w.parent ? w.parent : w.owner);
            case GWL_STYLE: return static_cast<LONG_PTR>(w.style);
            case GWL_EXSTYLE: return static_cast<LONG_PTR>(w.exStyle);
        }
        // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 is the
        // last valid one and 9 fails. Negative indexes are ruled out before the cast, which would
        // turn them into huge numbers.
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w.extraBytes.size()) {
            LONG_PTR value;
            // Copied bytewise because an index need not be aligned for a LONG_PTR.
            std::memcpy(&value, w.extraBytes.data() + index, sizeof value);
            return value;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    });
}

// Style changes are announced to the window before and after, as WM_STYLECHANGING (which may
// change the new style) and WM_STYLECHANGED.
LONG_PTR setStyle(HWND hwnd, int index, LONG_PTR value) {
    STYLESTRUCT change;
    change.styleOld = static_cast<DWORD>(getWindowLong(hwnd, index));
    change.styleNew = static_cast<DWORD>(value);
    // For a stale handle the read above has already set the error, so only the return is left to
    // do.
    if (!IsWindow(hwnd)) return 0;
    // Sent with no lock held. The procedure may edit `change.styleNew` in place, and whatever it
    // leaves there is what gets stored.
    SendMessageW(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = table.find(hwnd);
        // The handler of WM_STYLECHANGING may have destroyed the window; then nothing is stored
        // and WM_STYLECHANGED is not sent.
        if (!window) return 0;
        (index == GWL_STYLE ? window->style : window->exStyle) = change.styleNew;
    }
    SendMessageW(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    return static_cast<LONG_PTR>(change.styleOld);
}

LONG_PTR setWindowLong(HWND hwnd, int index, LONG_PTR value, bool unicode) {
    // Branches off before the lock is taken, because setStyle sends messages to the window.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) return setStyle(hwnd, index, value);
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = table.find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            if (value == 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            // The form of the call decides: setting a procedure through SetWindowLongPtrA makes
            // IsWindowUnicode answer FALSE from then on, even for a window of a Unicode class. A
            // refused null procedure leaves the flag as it was.
            window->unicode = unicode;
            table.changed();
            return reinterpret_cast<LONG_PTR>(std::exchange(window->proc, reinterpret_cast<WNDPROC>(value)));
        case GWLP_USERDATA:
            table.changed();
            return std::exchange(window->userData, value);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(std::exchange(window->instance, reinterpret_cast<HINSTANCE>(value)));
        case GWLP_ID: return static_cast<LONG_PTR>(std::exchange(window->id, static_cast<UINT_PTR>(value)));
        case GWLP_HWNDPARENT: {
            // A new owner for a top-level window: the top-level window of the one given, of the
            // same thread, never the window itself or one it owns.
            if (window->parent) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            // A null value leaves `owner` null, passes both checks below and clears the owner.
            Window* owner = value ? table.find(reinterpret_cast<HWND>(value)) : nullptr;
            while (owner && (owner->style & WS_CHILD) && table.find(owner->parent)) owner = table.find(owner->parent);
            if (value && (!owner || owner->threadId != window->threadId)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            // Follows the chain of owners upwards. If A owns B, making B the owner of A is
            // refused, because the walk from B reaches A. A ring would keep this loop from ending,
            // and DestroyWindow, which destroys owned windows before it marks its own, would
            // recurse without end.
            for (Window* up = owner; up; up = up->owner ? table.find(up->owner) : nullptr) {
                if (up == window) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return 0;
                }
            }
            return reinterpret_cast<LONG_PTR>(std::exchange(window->owner, owner ? owner->handle : nullptr));
        }
    }
    // The same bounds as in getWindowLong; the old bytes are read before they are overwritten so
    // that they can be returned.
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= window->extraBytes.size()) {
        LONG_PTR previous;
        std::memcpy(&previous, window->extraBytes.data() + index, sizeof previous);
        std::memcpy(window->extraBytes.data() + index, &value, sizeof value);
        return previous;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LRESULT defWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
    // The window system's default handling is asked first; the switch sees only the messages it
    // gave no answer for.
    if (const auto answer = platform::detail::defaultWindowSystemProc(hwnd, message, wParam, lParam, unicode))
        return *answer;
    switch (message) {
        // createWindow takes 0 as a refusal, so a procedure that passes everything on to
        // DefWindowProc depends on this TRUE to be created.
        case WM_NCCREATE: return TRUE;
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        default: return 0;
    }
}

}  // namespace

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return createWindow(createArgs(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                                   instance, param));
}

HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return createWindow(createArgs(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                                   instance, param));
}

BOOL DestroyWindow(HWND hwnd) {
    {
        // This scope ends the lock before any procedure is called.
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        const Window* window = table.find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (window->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (window->destroying) return TRUE;  // already on its way (a call from its own WM_DESTROY)
    }
    // Each owned window goes through a complete destruction of its own, while this window is still
    // unmarked and has not yet seen WM_DESTROY.
    for (HWND owned : windowsOwnedBy(hwnd)) DestroyWindow(owned);
    // Told before the marking and the messages, while the window and its children are still in the
    // table.
    platform::detail::windowDestroying(hwnd);
    markDestroying(hwnd);
    sendDestroyMessages(hwnd);
    freeWindow(hwnd);
    return TRUE;
}

// Sets no error for a stale handle. On another thread the answer may be outdated as soon as it
// returns; on the owner thread it holds until that thread destroys the window.
BOOL IsWindow(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    return table.find(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowUnicode(HWND hwnd) {
    return readWindow<BOOL>(hwnd, FALSE, [](const Window& w, WindowTable&) { return w.unicode ? TRUE : FALSE; });
}

BOOL IsChild(HWND parent, HWND hwnd) {
    return readWindow<BOOL>(hwnd, FALSE, [&](const Window& w, WindowTable& table) {
        // The walk starts at the parent, so a window is not its own child, and it covers every
        // level: a button in a panel in a frame is a child of the frame. Owners are not followed.
        for (const Window* p = table.find(w.parent); p; p = table.find(p->parent))
            if (p->handle == parent) return TRUE;
        return FALSE;
    });
}

HWND GetParent(HWND hwnd) {
    return readWindow<HWND>(hwnd, nullptr, [](const Window& w, WindowTable&) { return w.parent ? w.parent : w.owner; });
}

// Siblings in z-order: a parent's children, or the top-level windows.
HWND GetWindow(HWND hwnd, UINT relation) {
    return readWindow<HWND>(hwnd, nullptr, [&](const Window& w, WindowTable& table) -> HWND {
        if (relation == GW_OWNER) return w.owner;
        if (relation == GW_CHILD) return w.children.empty() ? nullptr : w.children.front();
        const Window* parent = table.find(w.parent);
        // A window whose parent is no longer found, or a message-only one, has no siblings;
        // without this it would be looked for among the top-level windows.
        if (!parent && (w.parent || w.messageOnly)) return nullptr;
        const auto& siblings = parent ? parent->children : table.topLevelOrder;
        // Makes sure the list holds the window, so the iterator below is valid and the list is not
        // empty when its ends are read.
        if (std::find(siblings.begin(), siblings.end(), hwnd) == siblings.end()) return nullptr;
        const auto it = std::find(siblings.begin(), siblings.end(), hwnd);
        switch (relation) {
            case GW_HWNDFIRST: return siblings.front();
            case GW_HWNDLAST: return siblings.back();
            case GW_HWNDNEXT: return it + 1 < siblings.end() ? *(it + 1) : nullptr;
            case GW_HWNDPREV: return it > siblings.begin() ? *(it - 1) : nullptr;
        }
        return nullptr;
    });
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    // Thread id 0 doubles as the failure mark, so a stale handle also gives process id 0.
    const DWORD thread = readWindow<DWORD>(hwnd, 0, [](const Window& w, WindowTable&) { return w.threadId; });
    if (processId) *processId = thread != 0 ? GetCurrentProcessId() : 0;
    return thread;
}

// None of the values read is a text, so both forms share one implementation.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return getWindowLong(hwnd, index); }
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return getWindowLong(hwnd, index); }
// The last argument matters only for GWLP_WNDPROC, where it sets the window's character set.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) { return setWindowLong(hwnd, index, value, false); }
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return setWindowLong(hwnd, index, value, true); }

// Calls the procedure directly on the calling thread, with no look at the window's record; a null
// procedure answers 0. The A and W forms do the same and convert nothing.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// The two forms differ only in the flag handed to the window system's default handling.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return defWindowProc(hwnd, message, wParam, lParam, false);
}
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return defWindowProc(hwnd, message, wParam, lParam, true);
}
