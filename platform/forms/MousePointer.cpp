// Mouse pointers and the Screen object (MousePointer.h, Screen.h).
#include "platform/forms/MousePointer.h"

#include <map>

#include "platform/forms/Constants.h"
#include "platform/forms/Form.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Units.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Cursor.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

namespace {

// Turns pointer values and pictures into cursors and keeps the Screen object's own pointer, one
// state per thread. A standard value maps to a system cursor, while vbCustom builds one from a
// picture and caches it. Setting the Screen pointer stores it and applies it at once; setting it
// back to vbDefault asks the window under the mouse to choose again. The apply functions return
// false when they set nothing, so a caller can fall back to another pointer.
struct ScreenState {
    std::int16_t pointer = vbDefault;
    Ref<IPictureDisp> icon;
};

ScreenState& screenState() {
    thread_local ScreenState state;
    return state;
}

// Null for vbDefault, vbCustom and unknown values, which cursorOfPointer passes on as "no cursor".
const WCHAR* standardCursor(std::int16_t pointer) {
    switch (pointer) {
        case vbArrow: return IDC_ARROW;
        case vbCrosshair: return IDC_CROSS;
        case vbIbeam: return IDC_IBEAM;
        case vbIconPointer: return IDC_ARROW;
        case vbSizePointer:
        case vbSizeAll: return IDC_SIZEALL;
        case vbSizeNESW: return IDC_SIZENESW;
        case vbSizeNS: return IDC_SIZENS;
        case vbSizeNWSE: return IDC_SIZENWSE;
        case vbSizeWE: return IDC_SIZEWE;
        case vbUpArrow: return IDC_UPARROW;
        case vbHourglass: return IDC_WAIT;
        case vbNoDrop: return IDC_NO;
        case vbArrowHourglass: return IDC_APPSTARTING;
        case vbArrowQuestion: return IDC_HELP;
        default: return nullptr;
    }
}

// A cursor made from a picture: an icon's bitmaps, or a bitmap with an empty mask.
HCURSOR cursorFromPicture(IPictureDisp& picture) {
    ICONINFO info;
    info.fIcon = FALSE;
    HBITMAP madeMask = nullptr;
    if (picture.Type() == PICTYPE_ICON) {
        if (!GetIconInfo(reinterpret_cast<HICON>(picture.Handle()), &info)) return nullptr;
    } else if (picture.Type() == PICTYPE_BITMAP) {
        const SIZE px = picture.pixelSize();
        info.hbmColor = reinterpret_cast<HBITMAP>(picture.Handle());
        madeMask = CreateBitmap(px.cx, px.cy, 1, 1, nullptr);
        info.hbmMask = madeMask;
    } else {
        return nullptr;
    }
    const SIZE px = picture.pixelSize();
    // Set again because GetIconInfo overwrites the whole structure, with fIcon TRUE for an icon
    // and the icon's own hot spot. A 32 by 32 picture gets its hot spot at (16, 16).
    info.fIcon = FALSE;
    info.xHotspot = static_cast<DWORD>(px.cx / 2);
    info.yHotspot = static_cast<DWORD>(px.cy / 2);
    HICON cursor = CreateIconIndirect(&info);
    // GetIconInfo hands out copies of the icon's bitmaps, which the caller must delete. For a
    // bitmap picture hbmColor is the picture's own handle and has to survive; there the mask made
    // above is what gets deleted. CreateIconIndirect copies both bitmaps, so the cursor doesn't
    // need them any more.
    if (picture.Type() == PICTYPE_ICON) {
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    if (madeMask) DeleteObject(madeMask);
    return reinterpret_cast<HCURSOR>(cursor);
}

}  // namespace

HCURSOR cursorOfPointer(std::int16_t pointer, const Ref<IPictureDisp>& icon) {
    if (pointer == vbCustom) {
        if (!icon) return nullptr;
        // One cursor per picture, kept with the picture for the life of the thread.
        thread_local std::map<IPictureDisp*, std::pair<Ref<IPictureDisp>, HCURSOR>> made;
        // The key is a bare address, so the entry also holds a reference to the picture: were the
        // picture freed, a new one at the same address would get the old cursor. A null result is
        // cached too and not tried again.
        auto it = made.find(icon.get());
        if (it == made.end()) it = made.emplace(icon.get(), std::make_pair(icon, cursorFromPicture(*icon))).first;
        return it->second.second;
    }
    const WCHAR* id = standardCursor(pointer);
    return id ? LoadCursorW(nullptr, id) : nullptr;
}

bool applyMousePointer(std::int16_t pointer, const Ref<IPictureDisp>& icon) {
    if (pointer == vbDefault) return false;
    HCURSOR cursor = cursorOfPointer(pointer, icon);
    // Reached for vbCustom without a picture, or when no cursor could be made; the current cursor
    // then stays.
    if (cursor == nullptr) return false;
    SetCursor(cursor);
    return true;
}

bool screenMousePointerApplied() {
    const ScreenState& state = screenState();
    return applyMousePointer(state.pointer, state.icon);
}

// ---- Screen -------------------------------------------------------------------------------------------

float Screen::Width() { return static_cast<float>(pixelsToTwips(GetSystemMetrics(SM_CXSCREEN))); }
float Screen::Height() { return static_cast<float>(pixelsToTwips(GetSystemMetrics(SM_CYSCREEN))); }

std::int16_t Screen::MousePointer() { return screenState().pointer; }

void Screen::setMousePointer(std::int16_t pointer) {
    // Checked before the store, so a rejected value doesn't replace the current pointer.
    if ((pointer < vbDefault || pointer > vbSizeAll) && pointer != vbCustom) raiseError(vberr::InvalidPropertyValue);
    screenState().pointer = pointer;
    if (pointer != vbDefault) {
        screenMousePointerApplied();
        return;
    }
    // Back to the pointer of whatever lies under it: let that window set it again.
    POINT cursor{};
    // Windows sends WM_SETCURSOR when the mouse moves, so without this message a resting mouse
    // would keep the old shape. The state is already vbDefault here, so a window that asks
    // screenMousePointerApplied gets false.
    GetCursorPos(&cursor);
    if (HWND under = WindowFromPoint(cursor))
        SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

const Ref<IPictureDisp>& Screen::MouseIcon() { return screenState().icon; }

// Stores the picture without touching the cursor on screen; it shows the next time the Screen
// pointer is applied, so set the icon before setting vbCustom.
void Screen::setMouseIcon(Ref<IPictureDisp> icon) { screenState().icon = std::move(icon); }

// Null when the active window is not a loaded form, for instance a message box.
Form* Screen::ActiveForm() {
    HWND active = GetActiveWindow();
    for (Form* form : Forms::loaded())
        if (form->hWnd() == active) return form;
    return nullptr;
}

}  // namespace platform::forms
