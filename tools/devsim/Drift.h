// Slow, random change of a device's readings, so the demo's devices move.
//
// Each step moves every sensor with a valid reading a little, pulled back towards the value it
// was configured with (so a sensor wanders around it and now and then crosses a limit), counts
// pulse sensors up, and now and then switches a switch sensor or a binary input. Outputs change
// only when asked to. The steps follow a fixed seed, so a test that asks for steps sees the same
// values every time.
#pragma once

#include <cstdint>
#include <random>

#include "tools/devsim/DeviceState.h"

namespace devsim {

class Drift {
public:
    explicit Drift(std::uint32_t seed) : random_(seed) {}
    void step(Device& device);

private:
    std::mt19937 random_;
};

}  // namespace devsim
