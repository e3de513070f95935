// The wrapper over the discovery engine (TUdpsCustom.h).
#include "lansetup/TUdpsCustom.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace zerakapi {
namespace {

// The class's own lock (apart from the engine's) and the number of living objects.
std::mutex& classLock() {
    static std::mutex lock;
    return lock;
}
int objectCount = 0;

TUdpsCustom* clientOf(void* client) { return static_cast<TUdpsCustom*>(client); }

void searchDone(void* client) {
    if (client != nullptr) clientOf(client)->DoSearchDone();
}
void setupDone(void* client) {
    if (client != nullptr) clientOf(client)->DoSetupDone();
}
void searchError(void* client, qv_last_error* error) {
    if (client != nullptr) clientOf(client)->DoSearchError(*error);
}
void setupError(void* client, qv_last_error* error) {
    if (client != nullptr) clientOf(client)->DoSetupError(*error);
}

// Copies `text` into a record field of `width` bytes, cut to width - 1 and NUL-terminated.
void copyField(char* field, std::size_t width, const std::string& text) {
    const std::size_t length = std::min(text.size(), width - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// An address text goes into its field whole or not at all: cut, "127.100.100.1000" would read
// as 127.100.100.100, another device's address. A text that does not fit leaves the field
// empty, which the setup then refuses as an address that is not valid.
void copyAddressField(char* field, std::size_t width, const std::string& text) {
    if (text.size() > width - 1) {
        field[0] = '\0';
        return;
    }
    copyField(field, width, text);
}

template <std::size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace

void TUdpsCustom::registerEngineCallbacks() {
    // The search-done callback fetches the devices before it tells the object (DoSearchDone).
    static const qvudps_callbacks callbacks{searchDone, setupDone, searchError, setupError};
    qvudps_callback(&callbacks);
}

TUdpsCustom::TUdpsCustom(void* owner) : TSdkObject(owner) {
    std::lock_guard guard(classLock());
    if (objectCount++ == 0) {
        qvudps_init();  // refused when an earlier first object started the engine: it still runs
        registerEngineCallbacks();
    }
}

TUdpsCustom::~TUdpsCustom() {
    qvudps_clr_ptr(this);
    std::lock_guard guard(classLock());
    --objectCount;
}

void TUdpsCustom::FetchDevices() {
    count_ = 0;
    if (qvudps_count() < 1) return;
    qvudps_module* record = nullptr;
    while (count_ < kMaxDevices && qvudps_record(&record) == 0) devices_[static_cast<std::size_t>(count_++)] = record;
}

void TUdpsCustom::DoSearchDone() {
    FetchDevices();
    setState(lorvik::UDPS_STATUS_READY);
}

void TUdpsCustom::DoSetupDone() { setState(lorvik::UDPS_STATUS_READY); }
void TUdpsCustom::DoSearchError(const qv_last_error&) { setState(lorvik::UDPS_STATUS_READY); }
void TUdpsCustom::DoSetupError(const qv_last_error&) { setState(lorvik::UDPS_STATUS_READY); }

std::int32_t TUdpsCustom::Search() {
    if (GetStatus() != lorvik::UDPS_STATUS_READY) return -2;
    // The state changes before the request: the engine may report before qvudps_search returns.
    setState(lorvik::UDPS_STATUS_SEARCH);
    if (qvudps_search(readNames_, this) == -1) {
        setState(lorvik::UDPS_STATUS_READY);
        return -1;
    }
    return 0;
}

std::int32_t TUdpsCustom::Setup(std::int32_t index, const TUdpsDevice& device) {
    if (const std::int32_t refused = SetDevice(index, device); refused != 0) return refused;
    setState(lorvik::UDPS_STATUS_SETUP);
    if (qvudps_setup(devices_[static_cast<std::size_t>(index)], readNames_, this) == -1) {
        setState(lorvik::UDPS_STATUS_READY);
        return -1;
    }
    return 0;
}

std::int32_t TUdpsCustom::SetupWithKeys(std::int32_t index, const TUdpsDevice& device, std::uint32_t k0,
                                        std::uint32_t k1, std::uint32_t k2, std::uint32_t k3) {
    qvudps_set_setup_tea_keys(k0, k1, k2, k3);
    return Setup(index, device);
}

std::int32_t TUdpsCustom::SetDefault(std::int32_t index) {
    if (const std::int32_t refused = checkEntry(index); refused != 0) return refused;
    qvudps_module& record = *devices_[static_cast<std::size_t>(index)];
    setState(lorvik::UDPS_STATUS_SETUP);
    // The engine copies the record at once: the raised bit goes out with this setup only.
    record.set_default = 1;
    const int result = qvudps_setup(&record, readNames_, this);
    record.set_default = 0;
    if (result == -1) setState(lorvik::UDPS_STATUS_READY);
    return result;
}

std::int32_t TUdpsCustom::checkEntry(std::int32_t index) const {
    if (GetStatus() != lorvik::UDPS_STATUS_READY) return -2;
    if (index < 0 || index >= count_) return -3;
    return 0;
}

std::int32_t TUdpsCustom::GetDevice(std::int32_t index, TUdpsDevice& device) const {
    if (const std::int32_t refused = checkEntry(index); refused != 0) return refused;
    const qvudps_module& r = *devices_[static_cast<std::size_t>(index)];
    device.Name = textOf(r.name);
    device.MAC = textOf(r.mac);
    device.IP = textOf(r.ip);
    device.Port = r.port;
    device.Mask = textOf(r.mask);
    device.Gateway = textOf(r.gateway);
    device.FilterIP = textOf(r.filter_ip);
    device.FilterMask = textOf(r.filter_mask);
    device.NvtEnable = r.nvt;
    device.TcpSetupEnable = r.tcp_setup;
    device.TeaEnable = r.tea;
    device.DhcpEnable = r.dhcp;
    device.DhcpSupport = r.dhcp_support;
    device.DevType = textOf(r.type_name);
    device.DevTypeNum = r.type;
    device.Firmware = textOf(r.firmware);
    device.Port2 = r.port2;
    device.ExtValue6 = r.ext_value6;
    device.SetupKeyFlag = r.setup_key_flag;
    device.Port2Flag = r.port2_flag;
    device.ExtBit2 = r.ext_bit2;
    device.ExtBit3 = r.ext_bit3;
    device.ExtBit4 = r.ext_bit4;
    device.ExtBit5 = r.ext_bit5;
    device.NameFlag = r.name_flag;
    device.ExtBit6 = r.ext_bit6;
    device.ExtValue7 = r.ext_value7;
    return 0;
}

std::int32_t TUdpsCustom::SetDevice(std::int32_t index, const TUdpsDevice& device) {
    if (const std::int32_t refused = checkEntry(index); refused != 0) return refused;
    // Into the engine's own record, where the values stay for a later setup or SetDefault.
    qvudps_module& r = *devices_[static_cast<std::size_t>(index)];
    copyField(r.name, sizeof r.name, device.Name);
    constexpr std::size_t kAddressWidth = 16;  // 15 characters and the NUL
    copyAddressField(r.ip, kAddressWidth, device.IP);
    copyAddressField(r.mask, kAddressWidth, device.Mask);
    copyAddressField(r.gateway, kAddressWidth, device.Gateway);
    copyAddressField(r.filter_ip, kAddressWidth, device.FilterIP);
    copyAddressField(r.filter_mask, kAddressWidth, device.FilterMask);
    r.port = static_cast<std::uint16_t>(device.Port & 0xFFFF);
    r.nvt = static_cast<std::uint8_t>(device.NvtEnable & 0xFF);
    r.tcp_setup = static_cast<std::uint8_t>(device.TcpSetupEnable & 0xFF);
    r.tea = static_cast<std::uint8_t>(device.TeaEnable & 0xFF);
    r.dhcp = static_cast<std::uint8_t>(device.DhcpEnable & 0xFF);
    return 0;
}

std::int32_t TUdpsCustom::GetCount() const {
    if (GetStatus() != lorvik::UDPS_STATUS_READY) return -2;
    return count_;
}

void TUdpsCustom::GetLastError(TSdkError& error) const {
    qv_last_error record{};
    qvudps_error(&record);
    error.assign(record);
}

}  // namespace zerakapi
