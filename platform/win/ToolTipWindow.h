// The common-controls tooltip window, class "tooltips_class32": a small topmost popup that shows
// a tool's text (with an optional title) when the pointer rests on the tool's window.
//
// A program registers the class with InitCommonControlsEx (ICC_WIN95_CLASSES or any mask that
// holds ICC_TAB_CLASSES), creates the window with CreateWindowExA and adds its tools with
// TTM_ADDTOOLA. With TTF_SUBCLASS the tooltip watches the tool window's mouse messages itself:
// a pointer that rests on the tool for half a second shows the tip below it; moving to another
// window, a button press, five seconds, or a move or change of state of the tool's top-level
// window (platform/win/TopLevelWatch.h) hide it. TTM_SETTITLEA, TTM_SETTIPBKCOLOR and
// TTM_SETTIPTEXTCOLOR set the title with its icon and the colours. Owner thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

inline constexpr const char* TOOLTIPS_CLASSA = "tooltips_class32";

struct INITCOMMONCONTROLSEX {
    DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
    DWORD dwICC = 0;
};
constexpr DWORD ICC_TAB_CLASSES = 0x08;  // includes the tooltip class
constexpr DWORD ICC_WIN95_CLASSES = 0xFF;

// Registers the classes of `init->dwICC`; FALSE for a null or wrongly sized structure.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// Styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr DWORD TTS_BALLOON = 0x40;

// Tool flags.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRANSPARENT = 0x0100;

// Messages (single-byte forms).
constexpr UINT TTM_ADDTOOLA = 0x0400 + 4;
constexpr UINT TTM_SETTIPBKCOLOR = 0x0400 + 19;
constexpr UINT TTM_SETTIPTEXTCOLOR = 0x0400 + 20;
constexpr UINT TTM_SETTITLEA = 0x0400 + 32;

// Title icons (wParam of TTM_SETTITLEA).
constexpr WPARAM TTI_NONE = 0;
constexpr WPARAM TTI_INFO = 1;
constexpr WPARAM TTI_WARNING = 2;
constexpr WPARAM TTI_ERROR = 3;

// One tool: its window, id, area and text (in the "ANSI" code page).
struct TOOLINFOA {
    UINT cbSize = sizeof(TOOLINFOA);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    char* lpszText = nullptr;
    LPARAM lParam = 0;
};

namespace platform {

// What a tooltip window holds and shows, for tests and diagnostics.
struct ToolTipWindowState {
    DWORD style = 0;
    struct Tool {
        UINT flags = 0;
        HWND window = nullptr;
        UINT_PTR id = 0;
        RECT rect{};
        std::string text;  // UTF-8
    };
    std::vector<Tool> tools;
    std::string title;  // UTF-8
    WPARAM titleIcon = TTI_NONE;
    std::optional<COLORREF> backColor, textColor;
    bool shown = false;
    std::string shownText;  // the text of the tip on screen (UTF-8)
};

// The state of a tooltip window; none for a window of another class.
std::optional<ToolTipWindowState> toolTipWindowState(HWND tip);

}  // namespace platform
