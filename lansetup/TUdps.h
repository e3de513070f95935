// The discovery wrapper with events: TUdpsCustom plus five event slots and the hidden window
// "TUdpsWndClass" through which the engine's worker hands its notifications to the thread that
// made the first object.
//
// OnSearching and OnSetupRunning fire inside Search, Setup and SetDefault when the engine took
// the request, and OnError (Code 0 search, 1 setup) when it refused it. A finished search or
// setup is posted to the window (WM_USER, WM_USER+1) and fires OnSearch or OnSetup 200 ms after
// it arrives, to give the device time; a failed one (WM_USER+2, WM_USER+3, with a copy of the
// last-error record) fires OnError at once. Notifications for an object destroyed meanwhile are
// dropped. Make and destroy the objects on the thread that runs the message loop.
#pragma once

#include "lansetup/TUdpsCustom.h"

#include "deviceaccess/common/SdkWindow.h"

namespace zerakapi {

class TUdps : public TUdpsCustom {
public:
    // The notification kinds: WM_USER + kind.
    enum Notification : UINT { SearchDone = 0, SetupDone = 1, SearchError = 2, SetupError = 3, Kinds = 4 };
    // How long a finished search or setup waits on the window's thread before its event.
    static constexpr DWORD kEventDelayMs = 200;

    explicit TUdps(void* owner);
    ~TUdps() override;

    // Each setter takes over the delegate and deletes the one held before.
    void SetOnSearching(TEventSlot handler) { OnSearching_ = std::move(handler); }
    void SetOnSearch(TEventSlot handler) { OnSearch_ = std::move(handler); }
    void SetOnSetupRunning(TEventSlot handler) { OnSetupRunning_ = std::move(handler); }
    void SetOnSetup(TEventSlot handler) { OnSetup_ = std::move(handler); }
    void SetOnError(TEventSlot handler) { OnError_ = std::move(handler); }

    void DoSearchDone() override;
    void DoSetupDone() override;
    void DoSearchError(const qv_last_error& error) override;
    void DoSetupError(const qv_last_error& error) override;

    std::int32_t Search() override;
    std::int32_t Setup(std::int32_t index, const TUdpsDevice& device) override;
    std::int32_t SetDefault(std::int32_t index) override;

    // The window all objects share (for tests: its handle and instance count).
    static SdkNotificationWindow& notificationWindow();

private:
    static void HandleSdkMessage(TSdkObject* object, UINT message, const void* block);
    void postError(Notification kind, const qv_last_error& error);
    void raiseRefusal(lorvik::UdpsErrorT code);

    TEventSlot OnSearching_;
    TEventSlot OnSearch_;
    TEventSlot OnSetupRunning_;
    TEventSlot OnSetup_;
    TEventSlot OnError_;
};

}  // namespace zerakapi
