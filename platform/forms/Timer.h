// The timer control: runs onTimer every Interval milliseconds while it is Enabled, Interval is
// above 0 and its form is loaded, on the user-interface thread's message loop (and so on the
// process clock: a test's VirtualClock moves it). Setting Enabled or Interval starts the count
// anew. A timer has no place on the form.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/forms/Control.h"
#include "platform/win/Timers.h"

namespace platform::forms {

class Timer : public Control {
public:
    Timer(ControlContainer& container, std::string name);
    ~Timer() override;

    std::int32_t Interval() const { return props_.interval; }
    // 0 to 65535 milliseconds; 0 stops the timer.
    void setInterval(std::int32_t milliseconds);

    std::function<void()> onTimer;

    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;
    void containerLoaded() override { restart(); }
    void containerUnloading() override { timer_.stop(); }
    // Whether the timer counts now.
    bool running() const { return timer_.running(); }

protected:
    void enabledChanged() override { restart(); }
    void visibilityChanged() override {}
    void boundsChanged() override {}

private:
    struct Props {
        std::int32_t interval = 0;
    };
    void restart();
    void tick();

    Props props_;
    platform::CallbackTimer timer_;
};

}  // namespace platform::forms
