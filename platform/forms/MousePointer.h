// Mouse pointers of forms and controls: a MousePointer value (and, for vbCustom, the MouseIcon
// picture) as a cursor, and the Screen object's pointer that overrides them all.
//
// Who calls it: the windows of the forms runtime answering WM_SETCURSOR, and Screen.
#pragma once

#include <cstdint>

#include "platform/com/StdPicture.h"

namespace platform::forms {

// The cursor of a pointer value: the standard shapes, or one made from the icon (its hot spot
// in the middle of the picture) for vbCustom. Null for vbDefault and for vbCustom without a
// picture.
HCURSOR cursorOfPointer(std::int16_t pointer, const Ref<IPictureDisp>& icon);

// Sets the cursor for the pointer value now; false (nothing set) when it is vbDefault.
bool applyMousePointer(std::int16_t pointer, const Ref<IPictureDisp>& icon);

// Sets the cursor of Screen.MousePointer when it is not vbDefault; false otherwise.
bool screenMousePointerApplied();

}  // namespace platform::forms
