// Driving windows as an operator does, and looking at what they show: the test driver.
//
// Input is injected as raw mouse and keyboard events into the calling thread's input queue, so
// windows receive exactly the messages a real mouse and keyboard produce (hit testing,
// WM_SETCURSOR, activation, capture, double clicks, leave tracking, key states, TranslateMessage
// characters). Each call runs what is pending afterwards (platform::pumpUntilIdle), so a test
// reads on straight after it; the "queue" forms only queue. Works the same under the headless
// and the X11 backend. Points are client coordinates of the window given, or screen coordinates.
// Event times come from the process clock: under a VirtualClock two presses at the same spot
// without time passing in between make a double click, as on a desktop, unless the test
// advances the clock past the double-click time (GetDoubleClickTime) between them.
//
// The program uses the same injection for keystrokes it sends itself (SendKeys "{Tab}").
//
// Rendering paints what is pending in the window's tree (WM_PAINT, also for a window that is not
// shown) and copies the window's part of its top-level back buffer: the window with its frame
// and its visible children in z-order.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::display {

enum class MouseButton { Left, Right, Middle };

// Modifier keys held around a key press.
enum Modifiers : unsigned { NoModifiers = 0, Shift = 1, Control = 2, Alt = 4 };

// --- Mouse ---
void moveMouse(POINT screen);
void moveMouse(HWND hwnd, POINT client);
void pressButton(MouseButton button = MouseButton::Left);
void releaseButton(MouseButton button = MouseButton::Left);
// Moves there, presses and releases.
void click(HWND hwnd, POINT client, MouseButton button = MouseButton::Left);
void doubleClick(HWND hwnd, POINT client, MouseButton button = MouseButton::Left);
// Presses at `from`, moves in `steps` equal steps to `to` and releases there (client
// coordinates of `hwnd`, which may lie outside it).
void drag(HWND hwnd, POINT from, POINT to, MouseButton button = MouseButton::Left, int steps = 4);
// One notch is WHEEL_DELTA (120); positive turns away from the operator.
void turnWheel(int delta);
// The pointer leaves every window of the program (it went to the desktop).
void moveMouseAway();

// --- Keyboard ---
void keyDown(UINT virtualKey);
void keyUp(UINT virtualKey);
// Presses and releases the key with the modifiers held.
void pressKey(UINT virtualKey, unsigned modifiers = NoModifiers);
// Types the text: each character with its key on the US layout (Shift where needed), others as
// VK_PACKET key presses that carry the character.
void typeText(std::string_view utf8);

// The same without running what is pending.
void queueKeyDown(UINT virtualKey, std::u16string text = {});
void queueKeyUp(UINT virtualKey);
void queueMouseMove(POINT screen);
void queueButton(MouseButton button, bool down);

// --- Looking ---
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
    COLORREF at(int x, int y) const;    // RGB() value of a pixel
};
// The window as it shows now (an empty picture for a stale handle).
WindowPicture renderWindow(HWND hwnd);
bool writePng(const WindowPicture& picture, const std::string& path);
bool renderWindowToPng(HWND hwnd, const std::string& path);
// A PNG file read back (for comparing with screenshots); empty on failure.
WindowPicture readPng(const std::string& path);

}  // namespace platform::display
