// The device-log wrapper with events: THalLogCustom plus eight event slots, and the hidden window
// "THalLogWndClass" that all instances share, through which the module's worker hands its notices
// to the thread that made the first object, where the events are raised.
//
// Raised inside the operations, on the caller's thread: OnOpened, OnClosed, OnStarted (a request
// was handed to the engine, with the new status) and OnSdkError for an Open, Close, WriteToFile
// or ConvertBin2Csv that returned -1. Raised from the window's message loop: OnConnected,
// OnPieceRead, OnDownloaded, OnDeleted and OnSdkError for a request that failed (code 7 for a
// connection, 2, 3, 5, 6 for the request kinds). Downloads and pieces arrive as copies: their
// bytes are valid during the event and belong to no engine buffer. Every notice carries the serial
// number of the request it belongs to (request()), and a download says it. Notices for an object
// destroyed meanwhile are dropped, and so are all those of a request made before a Close, whether
// or not a request has been made after it: the client has left that request (and may have opened
// another device since), so no event of it is raised after the Close. Make and destroy the objects
// on the thread that runs the message loop.
#pragma once

#include "deviceaccess/THalLogCustom.h"
#include "deviceaccess/common/SdkWindow.h"

namespace zerakapi {

class THalLogStatusEventArgs : public TEventArgs {
public:
    THalLogStatusEventArgs(TSdkObject* sender, std::uint8_t status) : TEventArgs(sender), Status(status) {}
    std::uint8_t Status;
};

class THalLogBufferEventArgs : public TEventArgs {
public:
    THalLogBufferEventArgs(TSdkObject* sender, std::int32_t csv, const char* data, std::int32_t length,
                           std::uint64_t request)
        : TEventArgs(sender), Csv(csv), Data(data), Length(length), Request(request) {}
    std::int32_t Csv;  // 1 text log, 0 binary log; for a piece, the object's Csv setting
    const char* Data;
    std::int32_t Length;
    std::uint64_t Request;  // the serial number of the request it belongs to
};

class THalLog : public THalLogCustom {
public:
    // The notices: WM_USER + kind.
    enum Notice : UINT {
        Connected = 0,
        ConnectFailed = 1,
        PieceRead = 2,
        Downloaded = 3,
        Deleted = 4,
        CsvFailed = 5,
        BinFailed = 6,
        DeleteFailed = 7,
        DeleteAllFailed = 8,
        Kinds = 9,
    };

    explicit THalLog(void* owner);
    ~THalLog() override;

    // Each setter takes over the delegate and deletes the one held before.
    void SetOnOpened(TEventSlot handler) { OnOpened_ = std::move(handler); }
    void SetOnClosed(TEventSlot handler) { OnClosed_ = std::move(handler); }
    void SetOnStarted(TEventSlot handler) { OnStarted_ = std::move(handler); }
    void SetOnConnected(TEventSlot handler) { OnConnected_ = std::move(handler); }
    void SetOnPieceRead(TEventSlot handler) { OnPieceRead_ = std::move(handler); }
    void SetOnDownloaded(TEventSlot handler) { OnDownloaded_ = std::move(handler); }
    void SetOnDeleted(TEventSlot handler) { OnDeleted_ = std::move(handler); }
    void SetOnSdkError(TEventSlot handler) { OnSdkError_ = std::move(handler); }

    void DoConnected() override;
    void DoConnectFailed(const qv_last_error& error) override;
    void DoCsvRead(const char* data, int length) override;
    void DoCsvFailed(const qv_last_error& error) override;
    void DoBinRead(const char* data, int length) override;
    void DoBinFailed(const qv_last_error& error) override;
    void DoPieceRead(const char* piece, int length) override;
    void DoDeleted() override;
    void DoDeleteFailed(const qv_last_error& error) override;
    void DoAllDeleted() override;
    void DoDeleteAllFailed(const qv_last_error& error) override;

    std::int32_t Open() override;
    std::int32_t Close() override;
    std::int32_t GetLogFile() override;
    std::int32_t Delete() override;
    std::int32_t DeleteAll() override;
    std::int32_t WriteToFile(const std::string& fileName, const THalLogDownload& download, std::int32_t& offset) override;
    std::int32_t ConvertBin2Csv(const char*& text, const THalLogDownload& download) override;

    // The window all objects share (for tests: its handle and instance count).
    static SdkNotificationWindow& notificationWindow();

private:
    static void HandleSdkMessage(TSdkObject* object, UINT message, const void* block);
    // Each posts a notice of the request `request`.
    void postError(Notice kind, std::uint64_t request, const qv_last_error& error);
    void postStatus(Notice kind, std::uint64_t request, std::uint8_t status);
    void postBytes(Notice kind, std::uint64_t request, std::int32_t csv, const char* data, int length);
    void raiseError(HalLogErrorT code, bool global);

    TEventSlot OnOpened_;
    TEventSlot OnClosed_;
    TEventSlot OnStarted_;
    TEventSlot OnConnected_;
    TEventSlot OnPieceRead_;
    TEventSlot OnDownloaded_;
    TEventSlot OnDeleted_;
    TEventSlot OnSdkError_;
    std::uint64_t closedRequest_ = 0;  // the latest request when the object was last closed
};

}  // namespace zerakapi
