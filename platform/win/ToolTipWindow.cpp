// The tooltip window class (see ToolTipWindow.h).
#include "platform/win/ToolTipWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/Subclass.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Timers.h"
#include "platform/win/TopLevelWatch.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowPosition.h"

namespace platform {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
constexpr UINT kShowDelayMs = 500;
constexpr UINT kShowTimeMs = 5000;
constexpr int kPadding = 4;         // text inside a rectangular tip
constexpr int kBalloonMargin = 8;   // text inside a balloon's body
constexpr int kCornerRadius = 10;   // the balloon's rounded corners
constexpr int kStemHeight = 14;     // the balloon's stem, pointing at the cursor
constexpr int kStemWidth = 14;
constexpr int kIconSize = 16;       // a title icon
constexpr int kIconGap = 6;         // between a title icon and the title
constexpr int kTitleGap = 4;        // between the title and the text
constexpr int kCursorHeight = 20;   // a tip goes below the cursor's picture

struct TipData {
    ToolTipWindowState state;
    std::vector<std::pair<HWND, UINT_PTR>> subclasses;  // tool windows we watch
    std::size_t pendingTool = 0;                       // the tool whose tip the show timer brings
    bool stemDown = false;                             // a balloon above the cursor points down
    int stemLeft = 0;                                  // where the balloon's stem leaves its body
    // While a tip shows: the window of its tool, whose moves and changes of state end it.
    std::unique_ptr<TopLevelWatch> toolWindow;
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

bool isBalloon(const TipData& data) { return (data.state.style & TTS_BALLOON) != 0; }

// A title icon shows only with a title, and only for the three icon values.
bool hasTitleIcon(const TipData& data) {
    return !data.state.title.empty() && data.state.titleIcon >= TTI_INFO && data.state.titleIcon <= TTI_ERROR;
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

// Draws (or, with DT_CALCRECT in `format`, only measures) one block of text in the tip's font.
RECT textBlock(HDC dc, const std::string& utf8, bool bold, RECT area, UINT format) {
    HFONT font = tipFont(bold);
    HFONT previous = SelectObject(dc, font);
    const std::string ansi = utf8ToAnsi(utf8);
    DrawTextA(dc, ansi.c_str(), static_cast<int>(ansi.size()), &area, format);
    SelectObject(dc, previous);
    DeleteObject(font);
    return area;
}

// Where the title row and the text lie inside the tip's content area, whose top left is 0, 0.
struct ContentLayout {
    SIZE size{0, 0};
    POINT icon{0, 0};
    RECT title{};
    RECT text{};
};

ContentLayout layOut(const TipData& data) {
    ContentLayout layout;
    HDC dc = CreateCompatibleDC(nullptr);
    const UINT measure = textFormat(data) | DT_CALCRECT;
    int y = 0;
    if (!data.state.title.empty()) {
        const int titleLeft = hasTitleIcon(data) ? kIconSize + kIconGap : 0;
        const RECT title = textBlock(dc, data.state.title, true, RECT{0, 0, 300, 0}, measure);
        const int rowHeight = std::max<int>(hasTitleIcon(data) ? kIconSize : 0, title.bottom - title.top);
        // The title sits in the middle of its row beside the icon.
        const int titleTop = (rowHeight - (title.bottom - title.top)) / 2;
        layout.title = RECT{titleLeft, titleTop, titleLeft + (title.right - title.left), titleTop + (title.bottom - title.top)};
        layout.icon = POINT{0, (rowHeight - kIconSize) / 2};
        layout.size.cx = titleLeft + (title.right - title.left);
        y = rowHeight;
    }
    if (!data.state.shownText.empty()) {
        if (y > 0) y += kTitleGap;
        const RECT text = textBlock(dc, data.state.shownText, false, RECT{0, 0, 300, 0}, measure);
        layout.text = RECT{0, y, text.right - text.left, y + (text.bottom - text.top)};
        layout.size.cx = std::max<LONG>(layout.size.cx, text.right - text.left);
        y += text.bottom - text.top;
    }
    layout.size.cy = y;
    // Both blocks may use the whole width, so that drawing breaks their lines as measuring did.
    layout.title.right = std::max(layout.title.right, layout.size.cx);
    layout.text.right = std::max(layout.text.right, layout.size.cx);
    DeleteDC(dc);
    return layout;
}

// ---- The balloon's shape: one run of pixels per row ---------------------------------------------

struct Run {
    int left = 0, right = 0;  // right lies just outside
    bool empty() const { return right <= left; }
};

// The run of row `y` of a balloon `width` x `height` whose body has rounded corners and whose stem
// leaves the body at `stemLeft`, at the top (pointing up) or at the bottom.
Run balloonRun(int width, int height, int y, int stemLeft, bool stemDown) {
    const int bodyTop = stemDown ? 0 : kStemHeight;
    const int bodyBottom = stemDown ? height - kStemHeight : height;
    if (y < bodyTop || y >= bodyBottom) {
        // The stem: a right triangle whose vertical side stands at stemLeft and whose point
        // is the row farthest from the body.
        const int fromPoint = stemDown ? height - 1 - y : y;
        return Run{stemLeft, stemLeft + std::max(1, kStemWidth * (fromPoint + 1) / kStemHeight)};
    }
    // A row within a corner's reach is cut by the corner's circle (pixel centres inside it).
    const int fromEdge = std::min(y - bodyTop, bodyBottom - 1 - y);
    int inset = 0;
    if (fromEdge < kCornerRadius) {
        const double dy = kCornerRadius - (fromEdge + 0.5);
        const double dx = std::sqrt(std::max(0.0, double(kCornerRadius) * kCornerRadius - dy * dy));
        inset = static_cast<int>(std::ceil(kCornerRadius - dx - 0.5));
    }
    return Run{inset, width - inset};
}

bool insideBalloon(int width, int height, int x, int y, int stemLeft, bool stemDown) {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const Run run = balloonRun(width, height, y, stemLeft, stemDown);
    return x >= run.left && x < run.right;
}

HRGN balloonRegion(int width, int height, int stemLeft, bool stemDown) {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < height; ++y) {
        const Run run = balloonRun(width, height, y, stemLeft, stemDown);
        if (run.empty()) continue;
        HRGN row = CreateRectRgn(run.left, y, run.right, y + 1);
        CombineRgn(shape, shape, row, RGN_OR);
        DeleteObject(row);
    }
    return shape;
}

// Fills the balloon with the back colour and draws its one-pixel outline: the pixels of the shape
// with a neighbour outside it.
void paintBalloon(HDC dc, int width, int height, const TipData& data, COLORREF back, COLORREF outline) {
    HBRUSH brush = CreateSolidBrush(back);
    for (int y = 0; y < height; ++y) {
        const Run run = balloonRun(width, height, y, data.stemLeft, data.stemDown);
        if (run.empty()) continue;
        const RECT row{run.left, y, run.right, y + 1};
        FillRect(dc, &row, brush);
        for (int x = run.left; x < run.right; ++x) {
            const auto in = [&](int nx, int ny) { return insideBalloon(width, height, nx, ny, data.stemLeft, data.stemDown); };
            if (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1)) SetPixelV(dc, x, y, outline);
        }
    }
    DeleteObject(brush);
}

// ---- Title icons: information, warning and error, 16 x 16 --------------------------------------

void paintTitleIcon(HDC dc, POINT at, WPARAM icon) {
    const auto put = [&](int x, int y, COLORREF colour) { SetPixelV(dc, at.x + x, at.y + y, colour); };
    const auto inDisc = [](int x, int y) {
        const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
        return dx * dx + dy * dy <= 7.6 * 7.6;
    };
    if (icon == TTI_WARNING) {
        // A yellow triangle, point up, with a dark edge and a black "!".
        for (int y = 1; y < 16; ++y) {
            const int half = (y * 8 + 7) / 15;  // grows from the point to the base
            for (int x = 8 - half; x < 8 + half; ++x) {
                const bool edge = x == 8 - half || x == 8 + half - 1 || y == 15;
                put(x, y, edge ? RGB(150, 110, 0) : RGB(250, 210, 40));
            }
        }
        for (int y = 5; y <= 10; ++y) put(7, y, RGB(0, 0, 0)), put(8, y, RGB(0, 0, 0));
        for (int y = 12; y <= 13; ++y) put(7, y, RGB(0, 0, 0)), put(8, y, RGB(0, 0, 0));
        return;
    }
    const bool error = icon == TTI_ERROR;
    const COLORREF body = error ? RGB(210, 30, 30) : RGB(0, 90, 200);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (inDisc(x, y)) put(x, y, body);
    const COLORREF mark = RGB(255, 255, 255);
    if (error) {
        // A white "X", two pixels thick.
        for (int i = 4; i <= 11; ++i) {
            put(i, i, mark), put(i + 1, i, mark);
            put(15 - i, i, mark), put(14 - i, i, mark);
        }
    } else {
        // A white "i": its dot, then its stem.
        for (int y = 3; y <= 4; ++y) put(7, y, mark), put(8, y, mark);
        for (int y = 6; y <= 12; ++y) put(7, y, mark), put(8, y, mark);
    }
}

void hideTip(HWND tip, TipData& data) {
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kHideTimer);
    data.toolWindow.reset();
    if (!data.state.shown) return;
    data.state.shown = false;
    data.state.shownText.clear();
    ShowWindow(tip, SW_HIDE);
}

void showTip(HWND tip, TipData& data) {
    if (data.pendingTool >= data.state.tools.size()) return;
    const ToolTipWindowState::Tool& tool = data.state.tools[data.pendingTool];
    data.state.shownText = tool.text;
    data.state.shown = true;
    // Shown below the pointer on the tool: a tip left there while the tool's window moves away
    // or is minimised would point at nothing.
    if (tool.window)
        data.toolWindow = std::make_unique<TopLevelWatch>(tool.window, [tip] {
            if (TipData* shown = dataOf(tip)) hideTip(tip, *shown);
        });
    const SIZE content = layOut(data).size;
    const bool balloon = isBalloon(data);
    const int margin = balloon ? kBalloonMargin : kPadding;
    const int width = std::max(content.cx + 2 * margin + 2, balloon ? kStemWidth + 2 * kCornerRadius + 2 : 0);
    const int height = content.cy + 2 * margin + (balloon ? kStemHeight : 0);
    POINT at{};
    GetCursorPos(&at);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int x = balloon ? at.x - kCornerRadius - 1 : at.x, y = at.y + kCursorHeight;
    if (screenWidth > 0 && x + width > screenWidth) x = std::max(0, screenWidth - width);
    x = std::max(0, x);
    data.stemDown = false;
    if (screenHeight > 0 && y + height > screenHeight) {
        y = std::max(0, at.y - height - 2);
        data.stemDown = true;  // above the cursor, the stem points down at it
    }
    if (balloon) {
        // The stem points at the cursor as far as the rounded corners let it.
        data.stemLeft = std::clamp(static_cast<int>(at.x - x), kCornerRadius + 1, width - kCornerRadius - kStemWidth - 1);
        SetWindowRgn(tip, balloonRegion(width, height, data.stemLeft, data.stemDown), FALSE);
    } else {
        SetWindowRgn(tip, nullptr, FALSE);
    }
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
    const COLORREF back = data.state.backColor.value_or(GetSysColor(COLOR_INFOBK));
    const bool balloon = isBalloon(data);
    int contentLeft = kPadding + 1, contentTop = kPadding;
    if (balloon) {
        paintBalloon(dc, client.right, client.bottom, data, back, RGB(0, 0, 0));
        contentLeft = kBalloonMargin + 1;
        contentTop = kBalloonMargin + (data.stemDown ? 0 : kStemHeight);
    } else {
        HBRUSH brush = CreateSolidBrush(back);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
        FrameRect(dc, &client, frame);
        DeleteObject(frame);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, data.state.textColor.value_or(GetSysColor(COLOR_INFOTEXT)));
    const ContentLayout layout = layOut(data);
    const auto moved = [&](RECT r) {
        r.left += contentLeft, r.right += contentLeft;
        r.top += contentTop, r.bottom += contentTop;
        return r;
    };
    if (hasTitleIcon(data))
        paintTitleIcon(dc, POINT{contentLeft + layout.icon.x, contentTop + layout.icon.y}, data.state.titleIcon);
    if (!data.state.title.empty()) textBlock(dc, data.state.title, true, moved(layout.title), textFormat(data));
    if (!data.state.shownText.empty()) textBlock(dc, data.state.shownText, false, moved(layout.text), textFormat(data));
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
            data->toolWindow.reset();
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
