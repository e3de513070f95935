// Plexel's own tooltip: a balloon or rectangular tip with an optional title, icon and colours,
// made on the first mouse move over the button and destroyed when the cursor has left it. The
// text is the host's tooltip text of the control, taken over so that the host shows no tip of
// its own beside it. Part of Plexel.
#include <cstring>

#include "buttoncontrol/Plexel.h"
#include "platform/forms/HostedControl.h"
#include "platform/text/CodePage.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ToolTipWindow.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace plexor {

namespace {

constexpr DWORD kRectangularStyle = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX;  // 0x80000003
constexpr DWORD kBalloonStyle = kRectangularStyle | TTS_BALLOON;              // 0x80000043
constexpr OLE_COLOR kSystemToolTipColour = static_cast<OLE_COLOR>(-1);

}  // namespace

void Plexel::mToolTip_Create() {
    ButtonProperties& p = model_.props;
    if (m_hToolTip != nullptr || p.m_ToolTipStyle == Classic) return;
    try {
        if (isHosted() && !Extender().ToolTipText().empty()) {
            model_.state.m_ToolTipText = Extender().ToolTipText();
            Extender().setToolTipText({});
        }
        INITCOMMONCONTROLSEX classes;
        classes.dwICC = 0xFF;
        InitCommonControlsEx(&classes);
        const DWORD style = p.m_ToolTipStyle == Rectangular ? kRectangularStyle : kBalloonStyle;
        m_hToolTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        if (m_hToolTip == nullptr) return;

        // One tool: the whole button, watched by the tooltip itself.
        std::string text = platform::utf8ToAnsi(model_.state.m_ToolTipText);
        TOOLINFOA tool;
        tool.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
        tool.hwnd = UserControl::hWnd();
        tool.uId = 0;
        GetClientRect(UserControl::hWnd(), &tool.rect);
        tool.lpszText = text.data();
        SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));

        if (!p.m_ToolTipTitle.empty()) {
            const std::string title = platform::utf8ToAnsi(p.m_ToolTipTitle);
            SendMessageA(m_hToolTip, TTM_SETTITLEA, static_cast<WPARAM>(p.m_ToolTipIcon),
                         reinterpret_cast<LPARAM>(title.c_str()));
        }
        if (p.m_ToolTipBackColor != kSystemToolTipColour)
            SendMessageA(m_hToolTip, TTM_SETTIPBKCOLOR, static_cast<WPARAM>(model_.m_Colors.ToolTipBackColor), 0);
        if (p.m_ToolTipForeColor != kSystemToolTipColour)
            SendMessageA(m_hToolTip, TTM_SETTIPTEXTCOLOR, static_cast<WPARAM>(model_.m_Colors.ToolTipForeColor), 0);
    } catch (...) {
        // The first failing step ends the creation; a window made before it stays.
    }
}

void Plexel::mToolTip_Destroy() {
    if (m_hToolTip == nullptr) return;
    DestroyWindow(m_hToolTip);
    m_hToolTip = nullptr;
}

}  // namespace plexor
