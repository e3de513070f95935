// Tooltips of the runtime's controls: the ToolTipText of the control under the pointer, shown in
// a small popup below the pointer once the pointer has rested on the control for half a second,
// and hidden when it moves to another control, a button is pressed, the pointer leaves the
// program's windows, five seconds have passed, or the control's window moves or changes state
// (moved, minimised or maximised by the operator). User-interface thread; on the process clock.
#pragma once

#include <optional>
#include <string>

#include "platform/base/WinTypes.h"

namespace platform::forms {

// The pointer moved over `window` (a window of the runtime) where `text` is the tooltip (empty:
// none there).
void pointerOverToolTip(HWND window, const std::string& text);
void hideToolTip();
// The pointer left `window` (WM_MOUSELEAVE): its tooltip goes, another window's stays.
void pointerLeftToolTip(HWND window);
// A button was pressed: the tooltip goes until the pointer has been on another control.
void dismissToolTip();

// The text of the tooltip that shows now, if one does.
std::optional<std::string> shownToolTip();

}  // namespace platform::forms
