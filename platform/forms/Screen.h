// The Screen object of the forms runtime: the screen's size in twips, its twips per pixel, the
// mouse pointer that overrides every form's and control's own while it is not vbDefault, and
// the active form.
#pragma once

#include <cstdint>

#include "platform/com/StdPicture.h"

namespace platform::forms {

class Form;

class Screen {
public:
    Screen() = delete;

    static float Width();   // twips
    static float Height();  // twips
    static float TwipsPerPixelX() { return 15.0f; }
    static float TwipsPerPixelY() { return 15.0f; }

    static std::int16_t MousePointer();
    // Applies at once to the pointer wherever it is over the program's windows.
    static void setMousePointer(std::int16_t pointer);
    static const Ref<IPictureDisp>& MouseIcon();
    static void setMouseIcon(Ref<IPictureDisp> icon);

    // The form that holds the keyboard focus, or null.
    static Form* ActiveForm();
};

}  // namespace platform::forms
