// The control channel: commands on standard input, one per line, each answered by one line on
// standard output, "ok ..." or "error ...". Tests and the operator drive the devices with it:
//
//   help                                     the list below
//   ping                                     ok (to wait for the simulator)
//   show [DEVICE]                            the device's state (all devices) as one JSON line
//   set DEVICE sensor ROW [value=V] [min=V] [max=V] [state=S] [name=T] [id=N] [unit=U]
//   set DEVICE input ROW [state=on|off] [alarm=none|when-on|when-off] [name=T]
//   set DEVICE output ROW [state=on|off] [locked=yes|no] [name=T]
//   trap DEVICE sensor|input ROW [to=ADDRESS:PORT] [the keys of set]
//                                            changes the row as set does, then sends its trap
//   fault DEVICE|all KIND [key=value...]     switches a fault on (kinds: Faults.h)
//   fault DEVICE|all clear                   switches every fault of the device off
//   drift SECONDS                            changes the readings every SECONDS (0: stop)
//   step [COUNT]                             COUNT drift steps now (default 1), each logged
//   log DEVICE [add [count=N] [time=SECONDS] | clear]
//                                            N rounds of log records of the present state, one a
//                                            second from SECONDS (default now), or none; answers
//                                            "ok records=R served=S" (DeviceLog.h)
//   posts DEVICE [clear]                     the bodies posted to its setup.xml (the last 100),
//                                            oldest first, as a JSON list; clear forgets them
//   firmware DEVICE old|new                  old firmware numbers its entries by position (Idx)
//   quit                                     ends the simulator
//
// DEVICE is the device's number from 1, its address or its MAC. Texts with blanks are written
// in double quotes: name="Server room".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/EventLoop.h"
#include "tools/devsim/Sockets.h"
#include "tools/devsim/TrapSender.h"

namespace devsim {

// What the commands may do to the running simulator.
class SimulatorControl {
public:
    virtual ~SimulatorControl() = default;
    virtual std::vector<Device>& devices() = 0;
    // Sends the row's trap to the given place, or to the configured trap destination; returns
    // where it went. Throws std::invalid_argument or std::runtime_error with the reason.
    virtual std::string sendTrap(std::size_t device, TrapItem item, std::uint32_t row,
                                 const std::optional<Endpoint>& to) = 0;
    virtual void driftSteps(int count) = 0;
    virtual void setDriftInterval(std::chrono::milliseconds interval) = 0;
    virtual void quit() = 0;
};

// Runs one command line; the answer line without its line feed.
std::string runCommand(SimulatorControl& simulator, std::string_view line);

// Reads command lines from a descriptor and writes the answers to standard output. At the end
// of the input the simulator goes on running.
class ControlChannel {
public:
    ControlChannel(EventLoop& loop, int fd, SimulatorControl& simulator);
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

private:
    void onReadable(short revents);

    EventLoop& loop_;
    int fd_;
    SimulatorControl& simulator_;
    std::string pending_;
    bool watching_ = true;
};

}  // namespace devsim
