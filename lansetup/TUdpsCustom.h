// The wrapper over the discovery engine's exported functions: one object's state (ready,
// searching, setting up) and its list of the devices the engine found.
//
// The first living object starts the engine and registers the engine's callbacks, which hand
// each notification to the object that asked (the engine's client pointer); the engine then
// runs to the end of the process. The notifications arrive on the engine's worker thread while
// the engine holds its lock: a search done first refreshes the device list (FetchDevices). Here
// each notification only sets the state back to ready; TUdps adds the events.
//
// Results: 0 done or handed to the engine, -1 refused by the engine (qvudps_error tells why),
// -2 not ready (this object's own search or setup runs), -3 an index outside 0 .. count-1.
#pragma once

#include "lansetup/QvUdps.h"
#include "lansetup/TUdpsDevice.h"
#include "lansetup/UdpsInterface.h"

#include "deviceaccess/common/SdkObject.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zerakapi {

class TUdpsCustom : public TSdkObject {
public:
    // The list holds at most this many devices (the engine never finds more than 100).
    static constexpr int kMaxDevices = 256;

    explicit TUdpsCustom(void* owner);
    virtual ~TUdpsCustom();
    TUdpsCustom(const TUdpsCustom&) = delete;
    TUdpsCustom& operator=(const TUdpsCustom&) = delete;

    // Engine notifications (worker thread, engine lock held).
    virtual void DoSearchDone();
    virtual void DoSetupDone();
    virtual void DoSearchError(const qv_last_error& error);
    virtual void DoSetupError(const qv_last_error& error);

    virtual std::int32_t Search();
    // Writes `device` into the engine's record of entry `index` (SetDevice), then asks for its setup.
    virtual std::int32_t Setup(std::int32_t index, const TUdpsDevice& device);
    // The same, signed with these setup key words.
    virtual std::int32_t SetupWithKeys(std::int32_t index, const TUdpsDevice& device, std::uint32_t k0,
                                       std::uint32_t k1, std::uint32_t k2, std::uint32_t k3);
    // Sends entry `index` as it stands, with the return-to-defaults bit raised for that setup only.
    virtual std::int32_t SetDefault(std::int32_t index);

    std::int32_t GetDevice(std::int32_t index, TUdpsDevice& device) const;
    std::int32_t SetDevice(std::int32_t index, const TUdpsDevice& device);
    std::int32_t GetCount() const;
    lorvik::UdpsStatusT GetStatus() const { return static_cast<lorvik::UdpsStatusT>(state_.load()); }
    void GetLastError(TSdkError& error) const;

protected:
    void setState(lorvik::UdpsStatusT state) { state_ = static_cast<std::uint8_t>(state); }
    // -2 when not ready, -3 for a bad index, else 0.
    std::int32_t checkEntry(std::int32_t index) const;

private:
    // Refills the device list from the engine's records (worker thread, inside search done).
    void FetchDevices();
    static void registerEngineCallbacks();

    std::atomic<std::uint8_t> state_{lorvik::UDPS_STATUS_READY};
    int count_ = 0;
    std::array<qvudps_module*, kMaxDevices> devices_{};
    const int readNames_ = 1;  // names are always read and written over HTTP
};

}  // namespace zerakapi
