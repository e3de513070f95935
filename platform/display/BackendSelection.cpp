// Chooses the process's display backend: X11 when a display is there and LANTRIX_HEADLESS is
// not 1, headless otherwise (or when the display cannot be opened).
#include "platform/display/Display.h"
#include "platform/display/HeadlessBackend.h"
#include "platform/display/X11Backend.h"
#include "platform/gdi/DeviceContext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::display {
namespace {

// Guards the two values below, which useDisplay writes and createDisplayBackend reads. As
// function-local statics, all three are built at first use, so a call made during static
// initialisation already finds them ready.
std::mutex& choiceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& requestedDisplay() {
    static std::string name;
    return name;
}
bool& chosen() {
    static bool value = false;
    return value;
}

SIZE headlessScreenSize() {
    SIZE size{1920, 1080};
    // "1280x720" gives 1280 by 720. "1280" yields one number and "0x720" a zero width, so both
    // keep 1920 by 1080.
    if (const char* text = std::getenv("LANTRIX_SCREEN_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 32767 && h <= 32767) size = SIZE{w, h};
    }
    return size;
}

bool headlessWanted() {
    const char* headless = std::getenv("LANTRIX_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0) return true;
    const char* display = std::getenv("DISPLAY");
    return !display || !*display;
}

}  // namespace

bool useDisplay(const std::string& name) {
    std::lock_guard lock(choiceMutex());
    if (chosen()) return false;
    requestedDisplay() = name;
    return true;
}

std::string backendName() { return platform::displayBackend().name(); }

}  // namespace platform::display

namespace platform::detail {

DisplayBackend* createDisplayBackend() {
    using namespace platform::display;
    std::string name;
    {
        // Closing the choice and copying the name under one lock means that a concurrent
        // useDisplay either gets its name in or returns false.
        std::lock_guard lock(choiceMutex());
        chosen() = true;
        name = requestedDisplay();
    }
    DisplayBackend* backend = nullptr;
    // A requested name wins even over LANTRIX_HEADLESS=1. Without one, DISPLAY is known to be set
    // and not empty here, since headlessWanted returned false.
    if (!name.empty() || !headlessWanted()) {
        backend = X11Backend::open(name.empty() ? std::getenv("DISPLAY") : name.c_str()).release();
        if (!backend) std::fprintf(stderr, "lantrix: cannot open the X display; running headless\n");
    }
    if (!backend) backend = new HeadlessBackend(headlessScreenSize());
    platform::gdi::setScreenSize(backend->screenSize());
    return backend;
}

}  // namespace platform::detail
