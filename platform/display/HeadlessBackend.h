// The headless display: no screen at all. Top-level windows live on an imaginary screen of a
// fixed size (1920 x 1080 unless LANTRIX_SCREEN_SIZE says "WIDTHxHEIGHT"); what they show is
// their back buffer, which the test driver renders to PNG files; input comes only from the test
// driver. Chosen when LANTRIX_HEADLESS=1 or no DISPLAY is set.
#pragma once

#include "platform/win/DisplayBackend.h"

namespace platform::display {

class HeadlessBackend : public DisplayBackend {
public:
    explicit HeadlessBackend(SIZE screen) : screen_(screen) {}
    const char* name() const override { return "headless"; }
    SIZE screenSize() const override { return screen_; }

private:
    SIZE screen_;
};

}  // namespace platform::display
