// The Forms collection and the program's run: the loaded forms of the user-interface thread, the
// message loop that runs while any is loaded, and End.
//
// A program shows its first form and runs the loop:
//
//     int main() {
//         frmMain.Show();
//         return platform::forms::runMessageLoop();
//     }
//
// runMessageLoop returns when the last form has unloaded, or after End, which takes every form
// down at once without QueryUnload or Unload events (the program's "end now"). Tests drive the
// same loop with platform::pumpUntilIdle and advanceAndPump instead.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform::forms {

class Form;

class Forms {
public:
    Forms() = delete;

    // The loaded forms in the order they were loaded.
    static const std::vector<Form*>& loaded();
    static std::int16_t Count();
    // A loaded form by name (letter case ignored), or null.
    static Form* find(std::string_view name);

    // For the runtime.
    static void added(Form& form);
    static void removed(Form& form);
};

// Runs the thread's message loop until no form is loaded (at once when none is) or End; returns
// the exit code (0).
int runMessageLoop();

// The statements as the program's steps name them: Load frmErro, Unload frmErro.
void Load(Form& form);
bool Unload(Form& form);

// The window that owns a message box or a modal form the program waits on: `named`, the owner the
// code that shows it gives, else the program's active window, else the form that was active last
// (while it shows; another program may have the focus now), else the main window (the first
// form loaded). `shown` (the window about to show) never owns itself. Null only when the program
// has no other form. Owned, the window is kept above its owner and modal to it by the desktop,
// and comes back when it is minimised alone.
HWND ownerOfWaitedWindow(HWND named, HWND shown = nullptr);

// Takes every form down at once, without QueryUnload or Unload; runMessageLoop then returns.
void End();
// Whether End has been called on this thread.
bool hasEnded();

}  // namespace platform::forms
