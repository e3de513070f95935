// The window of a popup menu or a combo box's list (internal to the forms runtime): rows of
// text shown above everything without taking the focus, chosen with the pointer or the keys
// while a nested message loop runs.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/WindowHost.h"
#include "platform/gdi/GdiTypes.h"

namespace platform::forms {

struct PopupRow {
    std::string text;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
};

struct PopupOptions {
    POINT at{};               // screen point
    int align = 0;            // 0: `at` is the left edge, 4: the middle, 8: the right edge
    int minWidth = 0;         // pixels
    bool rightButton = false;  // the right button chooses too
    bool accessKeys = true;   // "&" marks a row's letter (menus); lists show it as it is
    int selected = -1;        // the row highlighted first
};

// Shows the rows and waits until one is chosen (its index) or the popup closes (-1).
int runPopup(const std::vector<PopupRow>& rows, const PopupOptions& options);

}  // namespace platform::forms
