// How the discovery engine tells a running job to end early.
//
// The engine's worker runs one job at a time; qvudps_uninit raises `stop` and wakes `wake`, so
// that the job's waits (the reply collection, the time a device takes to apply a setup, the
// name exchanges over HTTP) end at once instead of running out their limits, and the worker can
// be joined within a short bound. A job run without a control (as tests of the job itself do)
// is never stopped.
#pragma once

#include "platform/thread/ClockWait.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace lorvik {

struct UdpsJobControl {
    std::atomic<bool> stop{false};
    std::shared_ptr<platform::WaitPoint> wake = platform::WaitPoint::create();

    bool stopping() const { return stop.load(); }

    // Raises the stop flag and wakes a job waiting for a device to apply its setup.
    void requestStop();

    // Waits `ms` on the process clock (see ClockWait.h), or less when the stop flag is raised.
    void waitUnlessStopped(std::uint64_t ms) const;
};

// A null control never stops.
inline bool stopRequested(const UdpsJobControl* control) { return control != nullptr && control->stopping(); }

}  // namespace lorvik
