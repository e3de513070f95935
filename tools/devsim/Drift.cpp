// One drift step (Drift.h).
#include "tools/devsim/Drift.h"

#include <algorithm>
#include <cmath>

namespace devsim {
namespace {

// Moves a device's readings by one random step, drawing everything from one shared generator, so
// the order of devices, rows and draws determines the values.
double roundToTenth(double value) { return std::round(value * 10.0) / 10.0; }

}  // namespace

void Drift::step(Device& device) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::bernoulli_distribution toggle(0.1);
    for (auto& [row, sensor] : device.sensors) {
        if (sensor.state == SensorState::Invalid) continue;
        if (sensor.unit == unit::kSwitch) {
            if (toggle(random_)) sensor.value = sensor.value > 0.5 ? 0.0 : 1.0;
        } else if (sensor.unit == unit::kPulse) {
            sensor.value += std::uniform_int_distribution<int>(0, 3)(random_);
        } else {
            // With limits 10 and 30 the span is 1.6; a value of 24 resting at 20 is pulled by -1,
            // so it lands between 21.4 and 24.6. The floor of 0.2 keeps sensors with equal limits
            // moving.
            const double span = std::max(0.2, std::abs(sensor.max - sensor.min) * 0.08);
            const double pull = 0.25 * (sensor.restingValue - sensor.value);
            sensor.value = roundToTenth(sensor.value + pull + span * unit(random_));
        }
    }
    for (auto& [row, input] : device.inputs) {
        if (toggle(random_)) input.on = !input.on;
    }
}

}  // namespace devsim
