/*
 * Turns mouse and keyboard actions into RawInput events, queues them through detail::queueInput
 * and reads windows back as pixel arrays. The queue functions only add an event; the calls built
 * on them add a whole gesture and then run platform::pumpUntilIdle, so its effects are in place on
 * return. Where a handler must react partway through a gesture, as in drag and pressKey, the pump
 * also runs between its events. Pictures from renderWindow and readPng share one layout, with the
 * top byte cleared, so they can be compared directly.
 */
#include "platform/display/TestDriver.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PngDump.h"
#include "platform/gdi/Region.h"
#include "platform/text/CodePage.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Input.h"
#include "platform/win/KeyboardLayout.h"
#include "platform/win/Timers.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowSystem.h"

#include <cairo.h>

#include <cstring>

using platform::detail::RawInput;

namespace platform::display {
namespace {

// The time is taken when the event is queued, not when it is handled, so the spacing between
// events is that of the queue calls.
RawInput event(RawInput::Kind kind) {
    RawInput input;
    input.kind = kind;
    input.time = GetTickCount();
    return input;
}

int buttonIndex(MouseButton button) {
    switch (button) {
        case MouseButton::Right: return RawInput::Right;
        case MouseButton::Middle: return RawInput::Middle;
        default: return RawInput::Left;
    }
}

POINT toScreen(HWND hwnd, POINT client) {
    ClientToScreen(hwnd, &client);
    return client;
}

// Bit i of the mask stands for keys[i], so the order here must match the Modifiers enum: Shift |
// Alt is 5, which selects VK_SHIFT and VK_MENU and skips VK_CONTROL.
void withModifiers(unsigned modifiers, bool down) {
    const UINT keys[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int i = 0; i < 3; ++i) {
        if (!(modifiers & (1u << i))) continue;
        if (down) {
            queueKeyDown(keys[i]);
        } else {
            queueKeyUp(keys[i]);
        }
    }
}

// Takes one UTF-16 unit. For "A" the queue gets Shift down, the A key down carrying "A", the A key
// up and Shift up. A character outside the basic plane comes as two surrogates, in two calls.
void queueCharacter(char16_t unit) {
    if (const auto stroke = detail::keyForCharacter(unit)) {
        if (stroke->shift) queueKeyDown(VK_SHIFT);
        queueKeyDown(stroke->virtualKey, std::u16string(1, unit));
        queueKeyUp(stroke->virtualKey);
        if (stroke->shift) queueKeyUp(VK_SHIFT);
    } else {
        queueKeyDown(VK_PACKET, std::u16string(1, unit));
        queueKeyUp(VK_PACKET);
    }
}

}  // namespace

void queueMouseMove(POINT screen) {
    RawInput input = event(RawInput::Kind::MouseMove);
    input.point = screen;
    detail::queueInput(input);
}

// No position is set on the event, so callers that aim at a spot queue a mouse move first.
void queueButton(MouseButton button, bool down) {
    RawInput input = event(down ? RawInput::Kind::ButtonDown : RawInput::Kind::ButtonUp);
    input.button = buttonIndex(button);
    detail::queueInput(input);
}

void queueKeyDown(UINT virtualKey, std::u16string text) {
    RawInput input = event(RawInput::Kind::KeyDown);
    input.virtualKey = virtualKey;
    input.scanCode = detail::scanCodeOf(virtualKey);
    input.text = std::move(text);
    detail::queueInput(input);
}

void queueKeyUp(UINT virtualKey) {
    RawInput input = event(RawInput::Kind::KeyUp);
    input.virtualKey = virtualKey;
    input.scanCode = detail::scanCodeOf(virtualKey);
    detail::queueInput(input);
}

void moveMouse(POINT screen) {
    queueMouseMove(screen);
    platform::pumpUntilIdle();
}

void moveMouse(HWND hwnd, POINT client) { moveMouse(toScreen(hwnd, client)); }

void pressButton(MouseButton button) {
    queueButton(button, true);
    platform::pumpUntilIdle();
}

void releaseButton(MouseButton button) {
    queueButton(button, false);
    platform::pumpUntilIdle();
}

void click(HWND hwnd, POINT client, MouseButton button) {
    const POINT at = toScreen(hwnd, client);
    queueMouseMove(at);
    queueButton(button, true);
    queueButton(button, false);
    platform::pumpUntilIdle();
}

// Both pairs are queued before the pump, so no handler runs between the two presses and their
// times stay close together.
void doubleClick(HWND hwnd, POINT client, MouseButton button) {
    const POINT at = toScreen(hwnd, client);
    queueMouseMove(at);
    for (int i = 0; i < 2; ++i) {
        queueButton(button, true);
        queueButton(button, false);
    }
    platform::pumpUntilIdle();
}

void drag(HWND hwnd, POINT from, POINT to, MouseButton button, int steps) {
    // Both ends are fixed in screen coordinates before the press. If the drag moves the window
    // itself, the pointer still follows the planned line.
    const POINT start = toScreen(hwnd, from);
    const POINT end = toScreen(hwnd, to);
    queueMouseMove(start);
    queueButton(button, true);
    // Pump between steps: handlers (SetCapture, ClipCursor) act before the next move.
    platform::pumpUntilIdle();
    // Zero or negative steps become one, which also keeps the division below valid.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end: from x 10 to 50
        // in 4 steps gives 20, 30, 40 and 50.
        queueMouseMove(POINT{start.x + (end.x - start.x) * i / steps, start.y + (end.y - start.y) * i / steps});
        platform::pumpUntilIdle();
    }
    queueButton(button, false);
    platform::pumpUntilIdle();
}

void turnWheel(int delta) {
    RawInput input = event(RawInput::Kind::Wheel);
    input.wheelDelta = delta;
    detail::queueInput(input);
    platform::pumpUntilIdle();
}

void moveMouseAway() {
    detail::queueInput(event(RawInput::Kind::PointerLeft));
    platform::pumpUntilIdle();
}

void keyDown(UINT virtualKey) {
    std::array<BYTE, 256> keys{};
    GetKeyboardState(keys.data());
    // The key's own down bit is added because its event is not queued yet, while modifiers pressed
    // earlier are already in the state. The mask keeps the index inside the 256 entries.
    keys[virtualKey & 0xFF] |= 0x80;
    queueKeyDown(virtualKey, detail::charactersOfKey(virtualKey, keys));
    platform::pumpUntilIdle();
}

void keyUp(UINT virtualKey) {
    queueKeyUp(virtualKey);
    platform::pumpUntilIdle();
}

void pressKey(UINT virtualKey, unsigned modifiers) {
    withModifiers(modifiers, true);
    platform::pumpUntilIdle();  // the key states of the modifiers hold when the key is routed
    keyDown(virtualKey);
    // keyDown has already pumped, so the press is fully handled before this release is queued. The
    // modifiers go up after the key, so they are still held when its release is routed.
    queueKeyUp(virtualKey);
    withModifiers(modifiers, false);
    platform::pumpUntilIdle();
}

void typeText(std::string_view utf8) {
    // The whole text is queued before anything runs, so handlers see the first character only once
    // the last is in the queue.
    for (char16_t unit : platform::utf8ToUtf16(std::string(utf8))) queueCharacter(unit);
    platform::pumpUntilIdle();
}

COLORREF WindowPicture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;  // CLR_INVALID
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    // COLORREF keeps red in the low byte, the reverse of the stored order: 0x00FF8000 becomes
    // RGB(255, 128, 0), which is 0x000080FF.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

WindowPicture renderWindow(HWND hwnd) {
    WindowPicture picture;
    const HWND top = GetAncestor(hwnd, GA_ROOT);
    if (!top) return picture;
    detail::paintNow(top);
    RECT window{}, topRect{};
    GetWindowRect(hwnd, &window);
    GetWindowRect(top, &topRect);
    const auto buffer = detail::backBufferOf(top);
    if (!buffer) return picture;
    // The back buffer starts at the top-level window's outer corner, so a child at screen (130,
    // 150) in a top-level window at (100, 100) starts at (30, 50) in it.
    const RECT inBuffer{window.left - topRect.left, window.top - topRect.top, window.right - topRect.left,
                        window.bottom - topRect.top};
    // Parts of a child outside the buffer are cut off. The picture can then be smaller than the
    // window, and its (0, 0) is the first pixel inside the buffer, not always the window's corner.
    const RECT area = gdi::intersection(inBuffer, RECT{0, 0, buffer->width(), buffer->height()});
    if (gdi::isEmpty(area)) return picture;
    picture.width = area.right - area.left;
    picture.height = area.bottom - area.top;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    gdi::PixelAccess access(*buffer, false);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* row = buffer->row(area.top + y) + area.left;
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)] =
                row[x] & 0x00FFFFFFu;
    }
    return picture;
}

bool writePng(const WindowPicture& picture, const std::string& path) {
    // An empty picture, as renderWindow returns for a stale handle or a window wholly outside the
    // buffer, is refused here, so renderWindowToPng reports false for it.
    if (picture.width <= 0 || picture.height <= 0) return false;
    HBITMAP bitmap = CreateBitmap(picture.width, picture.height, 1, 32, picture.pixels.data());
    const bool written = bitmap && gdi::writePng(bitmap, path);
    DeleteObject(bitmap);
    return written;
}

bool renderWindowToPng(HWND hwnd, const std::string& path) { return writePng(renderWindow(hwnd), path); }

WindowPicture readPng(const std::string& path) {
    WindowPicture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns a surface in an error state instead of null, so the status is what
    // tells, and the surface is destroyed on both paths.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
        for (int y = 0; y < picture.height; ++y) {
            // The stride counts bytes and may exceed four times the width, so each row is found
            // from the byte pointer before it is read as 32-bit pixels.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < picture.width; ++x)
                picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)] =
                    row[x] & 0x00FFFFFFu;
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

}  // namespace platform::display
