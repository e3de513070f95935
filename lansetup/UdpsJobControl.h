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

// A job's waits are counted on the process clock (platform/base/Clock.h), whose tests move it
// instead of waiting; a wait on a socket is made in short real slices between which the clock
// is read again. A limit from the settings, as milliseconds of that clock (none below 0).
inline std::uint64_t clockMs(int settingMs) { return settingMs > 0 ? static_cast<std::uint64_t>(settingMs) : 0; }

// A null control never stops.
inline bool stopRequested(const UdpsJobControl* control) { return control != nullptr && control->stopping(); }

}  // namespace lorvik
