// The automation object "Ventrel.SnmpTraps": the devices' SNMP traps as typed events.
//
// It owns the receiver's address (IP, "0.0.0.0" by default) and port (Port, 162), starts the trap
// receiver (QvSnmp.h) with Start, watches it come up with a 200 ms timer on the caller's thread
// (at most 26 looks, then START_TIMEOUT), installs the receiver's callbacks and raises each
// decoded trap as OnInput, OnAlarm, OnSensor or OnAgent on the thread that created the object;
// OnStatus reports progress and refusals. The receiver thread hands a trap over by sending
// WM_COPYDATA to the object's hidden window and waits until every sink has returned, so one
// trap is handled at a time. Traps go to the newest object of the process, or to the object
// whose receiver came up last when that one is newer.
//
// The object lives on the thread that created it, which must pump messages. Destroying it stops
// the receiver, destroys its window (which releases a receiver thread waiting on it, so no event
// reaches a destroyed object) and joins the receiver's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"

struct qvsnmp_alarm;
struct qvsnmp_input;
struct qvsnmp_sensor;
struct qvsnmp_agent;

namespace ventrel {

using platform::operator""_guid;

inline constexpr platform::CLSID clsidSnmpTraps = "{7BAF0114-A41F-48AC-A1D4-A997FE32F9FC}"_guid;
inline constexpr const char* progIdSnmpTraps = "Ventrel.SnmpTraps";
inline constexpr const char* libidVentrel = "{7A30EBA0-3A78-457D-91AB-1597CA9024A0}";

class ISnmpTraps : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{5F417E8A-122C-4A6B-9957-11A2532E396A}"_guid;
    using Base = platform::IDispatch;

protected:
    ~ISnmpTraps() = default;
};

// The event interface; sinks answer it or IDispatch.
class ISnmpTrapsEvents : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{F09B9213-AC79-41C1-94BA-03144ACD764C}"_guid;
    using Base = platform::IDispatch;

protected:
    ~ISnmpTrapsEvents() = default;
};

enum SnmpTrapsStatusT : std::int32_t {
    SNMPTRAPS_STATUS_STOPPED = 0,
    SNMPTRAPS_STATUS_STARTING = 1,
    SNMPTRAPS_STATUS_RUNNING = 2,
    SNMPTRAPS_STATUS_STOPPING = 3,
    SNMPTRAPS_STATUS_ERROR = 4,
};
enum SnmpTrapsCodeT : std::int32_t {
    SNMPTRAPS_CODE_START_ERROR = 0,
    SNMPTRAPS_CODE_START_TIMEOUT = 1,
    SNMPTRAPS_CODE_RCV_ALREADY_RUN = 2,
    SNMPTRAPS_CODE_RCV_NOT_RUN = 3,
    SNMPTRAPS_CODE_NONE = 4,
};
enum SnmpTrapsAgentTypeT : std::int32_t { SNMPTRAPS_AGENT_COLDSTART = 0, SNMPTRAPS_AGENT_LINKUP = 1 };
enum SnmpTrapsAlarmDescT : std::int32_t {
    SNMPTRAPS_DESC_INPUT_STATE_ALARM = 0,
    SNMPTRAPS_DESC_TEMP_OUT_OF_RANGE = 1,
    SNMPTRAPS_DESC_MASK_STATE_ALARM = 2,
    SNMPTRAPS_DESC_UNKNOWN = 3,
};
enum SnmpTrapsSensStateT : std::int32_t {
    SNMPTRAPS_SENS_STATE_INVALID = 0,
    SNMPTRAPS_SENS_STATE_NORMAL = 1,
    SNMPTRAPS_SENS_STATE_ALARMSTATE = 2,
    SNMPTRAPS_SENS_STATE_ALARM_ACTIVE = 3,
    SNMPTRAPS_SENS_STATE_UNKNOWN = 4,
};
enum SnmpTrapsUnitT : std::int32_t {
    SNMPTRAPS_UNIT_CELSIUS = 0,
    SNMPTRAPS_UNIT_FAHRENHEIT = 1,
    SNMPTRAPS_UNIT_KELVIN = 2,
    SNMPTRAPS_UNIT_PERCENT = 3,
    SNMPTRAPS_UNIT_VOLT = 4,
    SNMPTRAPS_UNIT_MILIAMPER = 5,
    SNMPTRAPS_UNIT_NOUNIT = 6,
    SNMPTRAPS_UNIT_PULSE = 7,
    SNMPTRAPS_UNIT_SWITCH = 8,
    SNMPTRAPS_UNIT_UNKNOWN = 9,
};

// Dispatch identifiers of ISnmpTraps and ISnmpTrapsEvents.
namespace snmptraps_dispid {
inline constexpr DISPID MibsDir = 1;
inline constexpr DISPID Start = 2;
inline constexpr DISPID Stop = 3;
inline constexpr DISPID IP = 4;
inline constexpr DISPID Port = 5;
inline constexpr DISPID GetStatus = 7;
inline constexpr DISPID OnInput = 1;
inline constexpr DISPID OnAlarm = 6;
inline constexpr DISPID OnSensor = 8;
inline constexpr DISPID OnAgent = 9;
inline constexpr DISPID OnStatus = 11;
}  // namespace snmptraps_dispid

// The event values of the receiver's texts (exact, case-sensitive; anything else: the last value).
SnmpTrapsAlarmDescT alarmDescOf(std::string_view text);
SnmpTrapsSensStateT sensStateOf(std::string_view text);
SnmpTrapsUnitT unitOf(std::string_view text);

class TSnmpTrapsImpl final
    : public platform::DispatchObject<TSnmpTrapsImpl, ISnmpTraps, platform::EventSource<ISnmpTrapsEvents::iid, 5>> {
public:
    // `module`: the library's module, held while the object lives (null in tests).
    explicit TSnmpTrapsImpl(platform::ComModule* module = nullptr);
    ~TSnmpTrapsImpl() override;

    static const platform::DispatchTable<TSnmpTrapsImpl>& dispatchTable();

    void Start(platform::Variant& RetValue);
    void Stop();
    std::string MibsDir() const;
    void setMibsDir(const std::string& value);
    std::string IP() const { return ip_; }
    void setIP(const std::string& value) { ip_ = value; }
    std::int32_t Port() const { return port_; }
    void setPort(std::int32_t value) { port_ = value; }
    std::int32_t GetStatus() const { return status_; }

    // The hidden window that receives the hand-overs (for tests).
    HWND window() const { return window_; }

private:
    static LRESULT windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void startPoll();
    static void joinServingHandOvers();
    void handOver(WPARAM kind, const COPYDATASTRUCT& data);
    void raiseStatus(SnmpTrapsStatusT status, SnmpTrapsCodeT code);
    void raiseAgent(SnmpTrapsAgentTypeT type, const qvsnmp_agent& record);
    void raiseAlarm(const qvsnmp_alarm& record);
    void raiseInput(const qvsnmp_input& record);
    void raiseSensor(const qvsnmp_sensor& record);

    std::unique_ptr<platform::ComModule::Lock> moduleLock_;
    std::string ip_ = "0.0.0.0";
    std::int32_t port_ = 162;
    SnmpTrapsStatusT status_ = SNMPTRAPS_STATUS_STOPPED;
    HWND window_ = nullptr;
    platform::CallbackTimer startTimer_;
    int startTicks_ = 0;
};

}  // namespace ventrel
