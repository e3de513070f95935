// The automation object "Ventrel.SnmpTraps" (SnmpTraps.h).
#include "deviceaccess/SnmpTraps.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "deviceaccess/ProcessLifetime.h"
#include "deviceaccess/QvSnmp.h"
#include "deviceaccess/SnmpTrapReceiver.h"
#include "deviceaccess/VentrelTypeLibrary.h"
#include "deviceaccess/common/QvThreads.h"
#include "deviceaccess/common/SdkWindow.h"
#include "platform/text/CodePage.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

namespace ventrel {
namespace {

namespace dispid = snmptraps_dispid;

// Hand-over kinds: WM_COPYDATA's wParam.
enum HandOverKind : WPARAM { kLinkUp = 0, kColdStart = 1, kAlarm = 2, kInput = 3, kSensor = 4 };

constexpr std::chrono::milliseconds kStartPollPeriod{200};
constexpr int kStartPollTicks = 25;

// The window of the newest object: where the receiver's callbacks hand traps over. Only the
// handle is shared; a handle of a destroyed window makes SendMessage fail at once, so the
// receiver thread never reaches an object that has gone.
struct CurrentWindow {
    std::mutex lock;
    HWND window = nullptr;
};
CurrentWindow& current() { return processLifetime<CurrentWindow>(); }

HWND currentWindow() {
    std::lock_guard guard(current().lock);
    return current().window;
}

// On the receiver thread: sends the record to the object's thread and waits until its event
// has been raised on every sink.
template <class Record>
int handOverRecord(WPARAM kind, Record* record) {
    const HWND window = currentWindow();
    if (window == nullptr || record == nullptr) return 0;
    COPYDATASTRUCT data;
    data.dwData = 0;
    data.cbData = sizeof(Record);
    data.lpData = record;
    SendMessageA(window, WM_COPYDATA, kind, reinterpret_cast<LPARAM>(&data));
    return 0;
}

int handOverLinkUp(qvsnmp_agent* record) { return handOverRecord(kLinkUp, record); }
int handOverColdStart(qvsnmp_agent* record) { return handOverRecord(kColdStart, record); }
int handOverAlarm(qvsnmp_alarm* record) { return handOverRecord(kAlarm, record); }
int handOverInput(qvsnmp_input* record) { return handOverRecord(kInput, record); }
int handOverSensor(qvsnmp_sensor* record) { return handOverRecord(kSensor, record); }

// A record's text field, up to its NUL and never past the field.
template <std::size_t N>
std::string_view field(const char (&text)[N]) {
    return {text, strnlen(text, N)};
}
// Texts of the system code page (addresses, communities) and UTF-8 texts (names, MAC).
template <std::size_t N>
std::string ansiField(const char (&text)[N]) {
    return platform::ansiToUtf8(field(text));
}
template <std::size_t N>
std::string utf8Field(const char (&text)[N]) {
    return std::string(field(text));
}

// BOOL event arguments travel as 16-bit integers.
std::int16_t asBool(bool value) { return value ? 1 : 0; }

// The record of kind `Record`, when the hand-over carries one whole.
template <class Record>
const Record* recordOf(const COPYDATASTRUCT& data) {
    return data.lpData != nullptr && data.cbData == sizeof(Record) ? static_cast<const Record*>(data.lpData) : nullptr;
}

}  // namespace

SnmpTrapsAlarmDescT alarmDescOf(std::string_view text) {
    const std::string_view t = text;
    if (t == "inputStateAlarm") return SNMPTRAPS_DESC_INPUT_STATE_ALARM;
    if (t == "temperatureOutOfRange") return SNMPTRAPS_DESC_TEMP_OUT_OF_RANGE;
    if (t == "maskStateAlarm") return SNMPTRAPS_DESC_MASK_STATE_ALARM;
    return SNMPTRAPS_DESC_UNKNOWN;
}

SnmpTrapsSensStateT sensStateOf(std::string_view text) {
    const std::string_view t = text;
    if (t == "invalid") return SNMPTRAPS_SENS_STATE_INVALID;
    if (t == "normal") return SNMPTRAPS_SENS_STATE_NORMAL;
    if (t == "alarmstate") return SNMPTRAPS_SENS_STATE_ALARMSTATE;
    if (t == "alarm") return SNMPTRAPS_SENS_STATE_ALARM_ACTIVE;
    return SNMPTRAPS_SENS_STATE_UNKNOWN;
}

SnmpTrapsUnitT unitOf(std::string_view text) {
    static constexpr std::pair<std::string_view, SnmpTrapsUnitT> kUnits[] = {
        {"celsius", SNMPTRAPS_UNIT_CELSIUS}, {"fahrenheit", SNMPTRAPS_UNIT_FAHRENHEIT},
        {"kelvin", SNMPTRAPS_UNIT_KELVIN},   {"percent", SNMPTRAPS_UNIT_PERCENT},
        {"volt", SNMPTRAPS_UNIT_VOLT},       {"miliamper", SNMPTRAPS_UNIT_MILIAMPER},
        {"nounit", SNMPTRAPS_UNIT_NOUNIT},   {"pulse", SNMPTRAPS_UNIT_PULSE},
        {"switch", SNMPTRAPS_UNIT_SWITCH},
    };
    for (const auto& [name, unit] : kUnits) {
        if (name == text) return unit;
    }
    return SNMPTRAPS_UNIT_UNKNOWN;
}

TSnmpTrapsImpl::TSnmpTrapsImpl(platform::ComModule* module) {
    if (module != nullptr) moduleLock_ = std::make_unique<platform::ComModule::Lock>(*module);
    qvsnmp_init();
    window_ = zerakapi::CreateSdkWindow(nullptr, "TSnmpTrapsWndClass", &TSnmpTrapsImpl::windowProcedure);
    if (window_ != nullptr) SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    std::lock_guard guard(current().lock);
    current().window = window_;
}

TSnmpTrapsImpl::~TSnmpTrapsImpl() {
    qvsnmp_trap_recv_destroy();  // whatever receiver runs, also one another object started
    {
        std::lock_guard guard(current().lock);
        if (current().window == window_) current().window = nullptr;
    }
    startTimer_.stop();
    // A receiver thread waiting in its hand-over is released when the window goes, so it can
    // end before it is joined.
    if (window_ != nullptr) {
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        zerakapi::DestroySdkWindow(window_);
    }
    joinServingHandOvers();
    qvsnmp_uninit();
}

// Joins the stopped receivers; a receiver thread may be waiting on a hand-over to another
// object of this thread meanwhile, so this thread answers sent messages while it waits.
void TSnmpTrapsImpl::joinServingHandOvers() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(QV_THREAD_JOIN_MS);
    while (joinStoppedReceivers(10) != 0 && !DeferredJoins::active() && std::chrono::steady_clock::now() < end) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
}

const platform::DispatchTable<TSnmpTrapsImpl>& TSnmpTrapsImpl::dispatchTable() {
    static const auto table = platform::DispatchTable<TSnmpTrapsImpl>(progIdSnmpTraps, &typeLibrary)
                                  .method("Start", dispid::Start, &TSnmpTrapsImpl::Start)
                                  .method("Stop", dispid::Stop, &TSnmpTrapsImpl::Stop)
                                  .property("MibsDir", dispid::MibsDir, &TSnmpTrapsImpl::MibsDir,
                                            &TSnmpTrapsImpl::setMibsDir)
                                  .property("IP", dispid::IP, &TSnmpTrapsImpl::IP, &TSnmpTrapsImpl::setIP)
                                  .property("Port", dispid::Port, &TSnmpTrapsImpl::Port, &TSnmpTrapsImpl::setPort)
                                  .method("GetStatus", dispid::GetStatus, &TSnmpTrapsImpl::GetStatus)
                                  .as("SnmpTrapsStatusT");
    return table;
}

std::string TSnmpTrapsImpl::MibsDir() const {
    char folder[QVSNMP_MIBS_DIR_MAX] = {};
    qvsnmp_get_mibs_dir(folder);
    return std::string(field(folder));
}

void TSnmpTrapsImpl::setMibsDir(const std::string& value) {
    // A folder the receiver refuses leaves its reason in the receiver's last error.
    qvsnmp_set_mibs_dir(value.c_str());
}

void TSnmpTrapsImpl::Start(platform::Variant&) {
    if (status_ != SNMPTRAPS_STATUS_STOPPED) {
        raiseStatus(SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_RCV_ALREADY_RUN);
        return;
    }
    status_ = SNMPTRAPS_STATUS_STARTING;
    if (qvsnmp_trap_recv_create(ip_.c_str(), port_) != 0) {
        status_ = SNMPTRAPS_STATUS_STOPPED;
        raiseStatus(SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_START_ERROR);
        return;
    }
    startTicks_ = kStartPollTicks;
    startTimer_.start(kStartPollPeriod, [this] { startPoll(); });
    raiseStatus(SNMPTRAPS_STATUS_STARTING, SNMPTRAPS_CODE_NONE);
}

void TSnmpTrapsImpl::startPoll() {
    // The object stays alive while its own event handlers run.
    const platform::Ref<TSnmpTrapsImpl> keep(this);
    if (startTicks_-- < 0) {
        startTimer_.stop();
        qvsnmp_trap_recv_destroy();
        status_ = SNMPTRAPS_STATUS_STOPPED;
        raiseStatus(SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_START_TIMEOUT);
        return;
    }
    if (qvsnmp_trap_recv_create_finish() != 0) return;
    startTimer_.stop();
    qvsnmp_callbacks callbacks;
    qvsnmp_clr_traps_callback(&callbacks);
    callbacks.alarm = handOverAlarm;
    callbacks.input = handOverInput;
    callbacks.sensor = handOverSensor;
    callbacks.cold_start = handOverColdStart;
    callbacks.link_up = handOverLinkUp;
    qvsnmp_traps2callback(&callbacks);
    // The object whose receiver now runs takes its traps, also when a newer object exists.
    {
        std::lock_guard guard(current().lock);
        current().window = window_;
    }
    status_ = SNMPTRAPS_STATUS_RUNNING;
    raiseStatus(SNMPTRAPS_STATUS_RUNNING, SNMPTRAPS_CODE_NONE);
}

void TSnmpTrapsImpl::Stop() {
    if (status_ != SNMPTRAPS_STATUS_RUNNING) {
        raiseStatus(SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_RCV_NOT_RUN);
        return;
    }
    const platform::Ref<TSnmpTrapsImpl> keep(this);
    status_ = SNMPTRAPS_STATUS_STOPPING;
    raiseStatus(SNMPTRAPS_STATUS_STOPPING, SNMPTRAPS_CODE_NONE);
    qvsnmp_trap_recv_destroy();
    status_ = SNMPTRAPS_STATUS_STOPPED;
    raiseStatus(SNMPTRAPS_STATUS_STOPPED, SNMPTRAPS_CODE_NONE);
}

LRESULT TSnmpTrapsImpl::windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TSnmpTrapsImpl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message != WM_COPYDATA || self == nullptr || lParam == 0) return DefWindowProcA(hwnd, message, wParam, lParam);
    // The receiver thread waits for this answer: an object released by a sink during the event
    // ends after the hand-over and does not wait for that thread.
    const DeferredJoins deferred;
    const platform::Ref<TSnmpTrapsImpl> keep(self);
    self->handOver(wParam, *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    return 0;
}

void TSnmpTrapsImpl::handOver(WPARAM kind, const COPYDATASTRUCT& data) {
    switch (kind) {
        case kLinkUp:
        case kColdStart:
            if (const auto* r = recordOf<qvsnmp_agent>(data)) {
                raiseAgent(kind == kLinkUp ? SNMPTRAPS_AGENT_LINKUP : SNMPTRAPS_AGENT_COLDSTART, *r);
            }
            break;
        case kAlarm:
            if (const auto* r = recordOf<qvsnmp_alarm>(data)) raiseAlarm(*r);
            break;
        case kInput:
            if (const auto* r = recordOf<qvsnmp_input>(data)) raiseInput(*r);
            break;
        case kSensor:
            if (const auto* r = recordOf<qvsnmp_sensor>(data)) raiseSensor(*r);
            break;
        default:
            break;
    }
}

void TSnmpTrapsImpl::raiseStatus(SnmpTrapsStatusT status, SnmpTrapsCodeT code) {
    raiseEvent(dispid::OnStatus, static_cast<std::int32_t>(status), static_cast<std::int32_t>(code));
}

void TSnmpTrapsImpl::raiseAgent(SnmpTrapsAgentTypeT type, const qvsnmp_agent& r) {
    raiseEvent(dispid::OnAgent, static_cast<std::int32_t>(type), ansiField(r.src_ip), r.src_port, std::string(),
               std::string());
}

void TSnmpTrapsImpl::raiseAlarm(const qvsnmp_alarm& r) {
    raiseEvent(dispid::OnAlarm, asBool(r.specific_trap == 3), r.alarm_id,
               static_cast<std::int32_t>(alarmDescOf(field(r.desc))), r.alarm_idx, ansiField(r.community),
               ansiField(r.src_ip), r.src_port, utf8Field(r.dev_name), utf8Field(r.mac));
}

void TSnmpTrapsImpl::raiseInput(const qvsnmp_input& r) {
    raiseEvent(dispid::OnInput, utf8Field(r.name), asBool(field(r.alarm_state) == "alarm"),
               asBool(field(r.value) == "on"), r.name_idx, ansiField(r.src_ip), r.src_port, utf8Field(r.dev_name),
               utf8Field(r.mac));
}

void TSnmpTrapsImpl::raiseSensor(const qvsnmp_sensor& r) {
    raiseEvent(dispid::OnSensor, utf8Field(r.name), r.sensor_id, static_cast<std::int32_t>(sensStateOf(field(r.state))),
               static_cast<double>(r.value) * 0.1, static_cast<std::int32_t>(unitOf(field(r.unit))), r.name_idx,
               ansiField(r.src_ip), r.src_port, utf8Field(r.dev_name), utf8Field(r.mac));
}

}  // namespace ventrel
