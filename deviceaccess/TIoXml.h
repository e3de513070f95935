// The XML wrapper with events: TIoXmlCustom plus eight event slots, and the hidden window
// "TIoXmlWndClass" that all instances share, through which the module's worker hands its notices
// to the thread that made the first object, where the events are raised.
//
// Raised inside the operations, on the caller's thread: OnOpened, OnClosed, OnStarted (a request
// or change was handed to the engine, with the status it set) and OnSdkError for an operation that
// returned -1 (its IoXmlErrorT code with the engine's record) or a change refused with -2 (with
// LookupError). Raised from the window's message loop: OnConnected, OnValuesRead, OnSetupRead,
// OnSetupSent and OnSdkError for a request or change that failed in the engine (or whose lookup
// found no sensor: "Invalid sensor ID"). When one of them runs, the status is OPENED again, so its
// handler may start the next request. Every event tells what was so when it happened, however
// late it runs: the status a request set or ended with, the engine's record of a failure, and the
// document as the engine held it when it arrived, copied then with the address and port of the
// module it came through (the object may have been opened on another device since); while the
// handler of a values or setup event runs, CountItems and ReadItem of that kind read that copy,
// so the event's count and its items agree whatever later requests did to the engine's records.
// Every notice carries the serial number of the request or change it belongs to (request()).
// Notices for an object destroyed meanwhile are dropped, and so are all those of a request made
// before a Close, whether or not a request has been made after it: the client has left that
// request (and may have opened another device since), so no event of it is raised after the
// Close. Make and destroy the objects on the thread that runs the message loop.
#pragma once

#include <memory>

#include "deviceaccess/TIoXmlCustom.h"
#include "deviceaccess/common/SdkWindow.h"

namespace zerakapi {

class TIoXmlStatusEventArgs : public TEventArgs {
public:
    TIoXmlStatusEventArgs(TSdkObject* sender, std::uint8_t status) : TEventArgs(sender), Status(status) {}
    std::uint8_t Status;
};

class TIoXmlValuesEventArgs : public TEventArgs {
public:
    TIoXmlValuesEventArgs(TSdkObject* sender, const TValuesXmlBuffer& buffer) : TEventArgs(sender), Buffer(buffer) {}
    TValuesXmlBuffer Buffer;
};

class TIoXmlSetupEventArgs : public TEventArgs {
public:
    TIoXmlSetupEventArgs(TSdkObject* sender, const TSetupXmlBuffer& buffer, std::uint8_t status)
        : TEventArgs(sender), Buffer(buffer), Status(status) {}
    TSetupXmlBuffer Buffer;
    std::uint8_t Status;  // the request or change that ended (3 to 8)
};

class TIoXml : public TIoXmlCustom {
public:
    // The notices: WM_USER + kind.
    enum Notice : UINT { Connected = 0, ValuesRead = 1, SetupRead = 2, SetupSent = 3, Failed = 4, Kinds = 5 };

    explicit TIoXml(void* owner);
    ~TIoXml() override;

    // Each setter takes over the delegate and deletes the one held before.
    void SetOnOpened(TEventSlot handler) { OnOpened_ = std::move(handler); }
    void SetOnClosed(TEventSlot handler) { OnClosed_ = std::move(handler); }
    void SetOnStarted(TEventSlot handler) { OnStarted_ = std::move(handler); }
    void SetOnConnected(TEventSlot handler) { OnConnected_ = std::move(handler); }
    void SetOnValuesRead(TEventSlot handler) { OnValuesRead_ = std::move(handler); }
    void SetOnSetupRead(TEventSlot handler) { OnSetupRead_ = std::move(handler); }
    void SetOnSetupSent(TEventSlot handler) { OnSetupSent_ = std::move(handler); }
    void SetOnSdkError(TEventSlot handler) { OnSdkError_ = std::move(handler); }

    void DoConnected() override;
    void DoValuesRead() override;
    void DoSetupRead() override;
    void DoSetupSent() override;
    void LookupEnded(std::int32_t result, bool lookupFailed, int lookupId, std::uint8_t status,
                     std::uint64_t request) override;

    std::int32_t Open() override;
    std::int32_t Close() override;
    std::int32_t GetValuesXml() override;
    std::int32_t GetSetupXml() override;
    std::int32_t SendSetupXml(const std::string& text) override;
    std::int32_t LoadValuesXml(const std::string& text) override;
    std::int32_t SetOutput(std::int32_t id, std::int32_t value) override;
    std::int32_t SetRange(std::int32_t id, float min, float max) override;
    std::int32_t SetSensName(std::int32_t id, const std::string& name) override;
    std::int32_t SetCalib(std::int32_t id, float calib) override;

    // The window all objects share (for tests: its handle and instance count).
    static SdkNotificationWindow& notificationWindow();

private:
    static void HandleSdkMessage(TSdkObject* object, UINT message, const void* block);
    // Each posts a notice of the request `request`.
    void postStatus(Notice kind, std::uint64_t request, std::uint8_t status);
    void postError(IoXmlErrorT code, std::uint64_t request, const qv_last_error& record);
    void postModuleError(IoXmlErrorT code, std::uint64_t request, int id);
    struct SetupBlock;
    SetupBlock* setupCopy();
    void postSetup(Notice kind, SetupBlock* block, IoXmlErrorT failed);
    // The event of an operation's result: OnStarted with the status `started` for 0, OnSdkError
    // with `code` for -1 (and for -2 with LookupError when `lookupRefusal`).
    std::int32_t raised(std::int32_t result, IoXmlStatusT started, IoXmlErrorT code, bool lookupRefusal = false);

    TEventSlot OnOpened_;
    TEventSlot OnClosed_;
    TEventSlot OnStarted_;
    TEventSlot OnConnected_;
    TEventSlot OnValuesRead_;
    TEventSlot OnSetupRead_;
    TEventSlot OnSetupSent_;
    TEventSlot OnSdkError_;
    // Ends with the object: an event's handler may destroy it.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::uint64_t closedRequest_ = 0;  // the latest request when the object was last closed
};

}  // namespace zerakapi
