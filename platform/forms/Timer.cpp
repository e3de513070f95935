// Timer controls (Timer.h).
#include "platform/forms/Timer.h"

#include "platform/forms/ControlContainer.h"
#include "platform/forms/WindowHost.h"

namespace platform::forms {

Timer::Timer(ControlContainer& container, std::string name) : Control(container, std::move(name), "Timer") {}

// The callback given to timer_ captures this, so the count ends before the object goes.
Timer::~Timer() { timer_.stop(); }

// The range check comes before the assignment, so a refused value leaves the old interval
// counting.
void Timer::setInterval(std::int32_t milliseconds) {
    if (milliseconds < 0 || milliseconds > 65535) raiseError(vberr::InvalidPropertyValue);
    props_.interval = milliseconds;
    restart();
}

// Stopping comes first, so a timer that fails any of the three conditions ends up stopped, and one
// that meets them counts from zero.
void Timer::restart() {
    timer_.stop();
    if (!Enabled() || props_.interval <= 0 || !Container().isLoaded()) return;
    timer_.start(std::chrono::milliseconds(props_.interval), [this] { tick(); });
}

void Timer::tick() {
    DispatchScope scope;
    if (onTimer) onTimer();
}

void Timer::resetProperties() {
    Control::resetProperties();
    props_ = Props{};
    timer_.stop();
}

// Nothing starts here: the count begins when containerLoaded calls restart.
void Timer::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readDesignValue(properties, "Interval", props_.interval);
    if (props_.interval < 0 || props_.interval > 65535) raiseError(vberr::InvalidPropertyValue);
}

void Timer::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    props_ = static_cast<const Timer&>(other).props_;
}

}  // namespace platform::forms
