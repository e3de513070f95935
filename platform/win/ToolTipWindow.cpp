// The tooltip window class (see ToolTipWindow.h).
#include "platform/win/ToolTipWindow.h"

#include <map>
#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/Subclass.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Timers.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowPosition.h"

namespace platform {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
constexpr UINT kShowDelayMs = 500;
constexpr UINT kShowTimeMs = 5000;
constexpr int kPadding = 4;

struct TipData {
    ToolTipWindowState state;
    std::vector<std::pair<HWND, UINT_PTR>> subclasses;  // tool windows we watch
    std::size_t pendingTool = 0;                       // the tool whose tip the show timer brings
};

// The tooltip windows of the process, by handle (owner thread only, like the windows).
std::map<HWND, std::unique_ptr<TipData>>& tips() {
    static std::map<HWND, std::unique_ptr<TipData>> all;
    return all;
}

TipData* dataOf(HWND tip) {
    const auto found = tips().find(tip);
    return found == tips().end() ? nullptr : found->second.get();
}

HFONT tipFont(bool bold) {
    LOGFONTA description{};
    description.lfHeight = -11;  // 8 points at 96 dpi
    description.lfWeight = bold ? 700 : 400;
    std::snprintf(description.lfFaceName, sizeof description.lfFaceName, "%s", "Tahoma");
    return CreateFontIndirectA(&description);
}

UINT textFormat(const TipData& data) {
    return DT_WORDBREAK | ((data.state.style & TTS_NOPREFIX) ? DT_NOPREFIX : 0u);
}

// The size of the tip's text block (title above the text), measured on a memory context.
SIZE measure(const TipData& data) {
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE total{0, 0};
    const auto block = [&](const std::string& utf8, bool bold) {
        if (utf8.empty()) return;
        HFONT font = tipFont(bold);
        HFONT previous = SelectObject(dc, font);
        const std::string ansi = utf8ToAnsi(utf8);
        RECT area{0, 0, 300, 0};
        DrawTextA(dc, ansi.c_str(), static_cast<int>(ansi.size()), &area, textFormat(data) | DT_CALCRECT);
        SelectObject(dc, previous);
        DeleteObject(font);
        total.cx = std::max<LONG>(total.cx, area.right - area.left);
        total.cy += area.bottom - area.top;
    };
    block(data.state.title, true);
    block(data.state.shownText, false);
    DeleteDC(dc);
    return total;
}

void hideTip(HWND tip, TipData& data) {
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kHideTimer);
    if (!data.state.shown) return;
    data.state.shown = false;
    data.state.shownText.clear();
    ShowWindow(tip, SW_HIDE);
}

void showTip(HWND tip, TipData& data) {
    if (data.pendingTool >= data.state.tools.size()) return;
    data.state.shownText = data.state.tools[data.pendingTool].text;
    data.state.shown = true;
    const SIZE text = measure(data);
    const int width = text.cx + 2 * kPadding + 2, height = text.cy + 2 * kPadding;
    POINT at{};
    GetCursorPos(&at);
    int x = at.x, y = at.y + 20;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (screenWidth > 0 && x + width > screenWidth) x = std::max(0, screenWidth - width);
    if (screenHeight > 0 && y + height > screenHeight) y = std::max(0, at.y - height - 2);
    SetWindowPos(tip, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(tip, SW_SHOWNA);
    InvalidateRect(tip, nullptr, FALSE);
    SetTimer(tip, kHideTimer, kShowTimeMs, nullptr);
}

// The tool window's messages as the tooltip sees them (TTF_SUBCLASS).
void watchTool(HWND tip, std::size_t toolIndex, UINT message) {
    TipData* data = dataOf(tip);
    if (data == nullptr) return;
    switch (message) {
        case WM_MOUSEMOVE:
            if (data->state.shown) return;
            data->pendingTool = toolIndex;
            SetTimer(tip, kShowTimer, kShowDelayMs, nullptr);
            break;
        case WM_MOUSELEAVE:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: hideTip(tip, *data); break;
        default: break;
    }
}

void paintTip(HWND tip, const TipData& data) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tip, &ps);
    RECT client{};
    GetClientRect(tip, &client);
    HBRUSH back = CreateSolidBrush(data.state.backColor.value_or(GetSysColor(COLOR_INFOBK)));
    FillRect(dc, &client, back);
    DeleteObject(back);
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &client, frame);
    DeleteObject(frame);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, data.state.textColor.value_or(GetSysColor(COLOR_INFOTEXT)));
    RECT area{kPadding + 1, kPadding, client.right - kPadding, client.bottom - kPadding};
    const auto block = [&](const std::string& utf8, bool bold) {
        if (utf8.empty()) return;
        HFONT font = tipFont(bold);
        HFONT previous = SelectObject(dc, font);
        const std::string ansi = utf8ToAnsi(utf8);
        RECT measured = area;
        DrawTextA(dc, ansi.c_str(), static_cast<int>(ansi.size()), &measured, textFormat(data) | DT_CALCRECT);
        DrawTextA(dc, ansi.c_str(), static_cast<int>(ansi.size()), &area, textFormat(data));
        area.top += measured.bottom - measured.top;
        SelectObject(dc, previous);
        DeleteObject(font);
    };
    block(data.state.title, true);
    block(data.state.shownText, false);
    EndPaint(tip, &ps);
}

LRESULT addTool(HWND tip, TipData& data, const TOOLINFOA* info) {
    if (info == nullptr || info->cbSize != sizeof(TOOLINFOA)) return FALSE;
    ToolTipWindowState::Tool tool;
    tool.flags = info->uFlags;
    tool.window = info->hwnd;
    tool.id = info->uId;
    tool.rect = info->rect;
    if (info->lpszText != nullptr) tool.text = ansiToUtf8(info->lpszText);
    const std::size_t index = data.state.tools.size();
    data.state.tools.push_back(std::move(tool));
    if ((info->uFlags & TTF_SUBCLASS) != 0 && info->hwnd != nullptr) {
        const UINT_PTR id = addSubclass(info->hwnd, [tip, index](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
            watchTool(tip, index, message);
            return DefSubclassProc(hwnd, message, wParam, lParam);
        });
        if (id != 0) data.subclasses.emplace_back(info->hwnd, id);
    }
    return TRUE;
}

LRESULT toolTipProcedure(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto data = std::make_unique<TipData>();
        data->state.style = static_cast<DWORD>(GetWindowLongPtrA(tip, GWL_STYLE));
        tips()[tip] = std::move(data);
        return DefWindowProcA(tip, message, wParam, lParam);
    }
    TipData* data = dataOf(tip);
    if (data == nullptr) return DefWindowProcA(tip, message, wParam, lParam);
    switch (message) {
        case TTM_ADDTOOLA: return addTool(tip, *data, reinterpret_cast<const TOOLINFOA*>(lParam));
        case TTM_SETTITLEA:
            data->state.titleIcon = wParam;
            data->state.title = lParam != 0 ? ansiToUtf8(reinterpret_cast<const char*>(lParam)) : std::string();
            return TRUE;
        case TTM_SETTIPBKCOLOR: data->state.backColor = static_cast<COLORREF>(wParam); return 0;
        case TTM_SETTIPTEXTCOLOR: data->state.textColor = static_cast<COLORREF>(wParam); return 0;
        case WM_TIMER:
            if (wParam == kShowTimer) {
                KillTimer(tip, kShowTimer);
                showTip(tip, *data);
            } else if (wParam == kHideTimer) {
                hideTip(tip, *data);
            }
            return 0;
        case WM_NCHITTEST: return HTTRANSPARENT;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paintTip(tip, *data); return 0;
        case WM_NCDESTROY: {
            for (const auto& [window, id] : data->subclasses) removeSubclass(window, id);
            KillTimer(tip, kShowTimer);
            KillTimer(tip, kHideTimer);
            tips().erase(tip);
            return DefWindowProcA(tip, message, wParam, lParam);
        }
        default: return DefWindowProcA(tip, message, wParam, lParam);
    }
}

}  // namespace

std::optional<ToolTipWindowState> toolTipWindowState(HWND tip) {
    const TipData* data = dataOf(tip);
    if (data == nullptr) return std::nullopt;
    return data->state;
}

}  // namespace platform

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    if ((init->dwICC & ICC_TAB_CLASSES) != 0) {
        WNDCLASSA tipClass;
        if (!GetClassInfoA(nullptr, TOOLTIPS_CLASSA, &tipClass)) {
            tipClass.style = CS_GLOBALCLASS;
            tipClass.lpfnWndProc = platform::toolTipProcedure;
            tipClass.lpszClassName = TOOLTIPS_CLASSA;
            RegisterClassA(&tipClass);
        }
    }
    return TRUE;
}
