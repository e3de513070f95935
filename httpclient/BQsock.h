// BQsock: the HTTP transfer library's automation class. One HTTP/1.0 GET or POST at a time
// against a device's web server, with a time-out, size and rate figures, the body saved to a
// string and/or a file, and the result delivered to the owner's callback object.
//
// The main window keeps one object for its life and posts output-switching documents with
// SendPost; the search dialog makes one per document and reads it with the synchronous
// Download. Callers reach it late-bound (BQsockInterface.h); tests may use the class directly.
//
// Road of a request: StartDownload / SendPost / Download store the request and connect through
// the Winsock control; the connect event sends the request text; each data arrival feeds the
// response reader (head up to its empty line, then body); the server's close ends the
// transfer. Nothing calls the owner from inside a transport event or from inside the call that
// started the request: the close, the time-out and every failure only record how the request
// ended and queue the completion step, which the loop runs on its next turn (a posted call,
// not a 1 ms timer: the loop's timers run no faster than 10 ms, which a small request would
// spend waiting); it calls Downloaded, PostResponse or ErrorR (or hands Download its result).
// A failure ends the connection at once, so the first failure of a request is the one reported.
//
// Everything runs on the thread that made the object, through its message loop. Download
// waits in a nested loop, so the owner's timers and other events keep running meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "httpclient/BQsockInterface.h"
#include "httpclient/ReceivedBody.h"
#include "httpclient/ResponseReader.h"
#include "httpclient/SelfTimer.h"
#include "platform/com/ComModule.h"
#include "platform/com/DispatchTable.h"
#include "platform/controls/WinsockControl.h"
#include "platform/win/PostedCall.h"

namespace nerith {

// The class's default dispatch interface.
class _BQsock : public platform::IDispatch {
public:
    static constexpr platform::IID iid = iidBQsock;
    using Base = platform::IDispatch;

protected:
    ~_BQsock() = default;
};

class BQsock final : public platform::DispatchObject<BQsock, _BQsock> {
public:
    // `module`: the library module the object keeps loaded (none in tests that use the class
    // directly).
    explicit BQsock(platform::ComModule* module = nullptr);
    ~BQsock() override;

    static const platform::DispatchTable<BQsock>& dispatchTable();

    // The owner's callback object (Nothing allowed); it must answer _BQsockEvents (error 13
    // otherwise).
    platform::Ref<platform::IDispatch> Callback() const { return callback_; }
    void setCallback(platform::Ref<platform::IUnknown> callback);
    std::int32_t iIndex() const { return index_; }
    void setIIndex(std::int32_t index) { index_ = index; }
    std::int32_t State() const { return state_; }

    // Asynchronous GET; the result arrives through Downloaded or ErrorR.
    void StartDownload(const std::string& URL, std::int32_t Port, std::int32_t TimeOut, bool SaveToString,
                       bool SaveToFile, std::int32_t ID, std::optional<std::string> FilePath);
    // Synchronous GET: the body as text, or empty on any failure. Calls no callback.
    std::string Download(const std::string& URL, std::int32_t Port, std::int32_t TimeOut);
    // Asynchronous POST of sData (UTF-8 encoded); the result arrives through PostResponse or ErrorR.
    void SendPost(const std::string& URL, std::int32_t Port, std::int32_t TimeOut, bool SaveToString,
                  bool SaveToFile, const std::string& sData, std::int32_t ID, std::optional<std::string> FilePath);

    // True once the running request has ended (the server closed, it timed out or failed) and
    // its completion step is due: for a host or test that waits for the end of the transport.
    bool requestEnded() const { return completionStep_.pending(); }

private:
    enum class Completion : std::int16_t { Failure = 0, GetFinished = 1, PostFinished = 2 };

    struct RequestArgs {
        const std::string& url;
        std::int32_t port;
        std::int32_t timeOut;
        bool saveToString;
        bool saveToFile;
        std::int32_t id;
        std::string filePath;
        std::shared_ptr<std::optional<std::string>> waiter;  // a Download's result slot
    };

    void startRequest(const RequestArgs& args);
    void OpenConnection();
    void abandonRunning();

    // Events of the Winsock control and the two timers.
    void onConnect();
    void onDataArrival();
    void onServerClose();
    void onTransportError(const platform::WinsockErrorEvent& error);
    void onTimeOut();
    void onCompletion();
    void queueCompletion();

    void ReportError(std::int32_t code, std::string text = {});
    void CloseSocket();
    void ResetTransfer();
    void CloseIfOpen();
    void dropConnection();
    void recordFigures();
    void callBack(DISPID member, std::span<platform::Variant> args);

    std::unique_ptr<platform::ComModule::Lock> moduleLock_;
    platform::WinsockControl oWinsock_;
    SelfTimer objTimerProc_;    // the time-out
    platform::PostedCall completionStep_;  // runs onCompletion on the loop's next turn

    // How the running request ended, for the completion step.
    Completion completion_ = Completion::Failure;
    std::int32_t errorCode_ = 0;
    std::string errorText_;
    std::int32_t elapsed_ = -1;

    // The request.
    std::string url_;
    std::string host_;
    std::int32_t port_ = 1;
    std::string filePath_;
    std::string postData_;
    bool post_ = false;
    std::int32_t timeOut_ = 1000;
    std::int32_t id_ = 0;
    std::uint64_t startMs_ = 0;
    std::uint64_t sendMs_ = 0;
    std::uint64_t endMs_ = 0;
    // Where a running Download waits for its result; empty for an asynchronous request.
    std::shared_ptr<std::optional<std::string>> syncResult_;

    // The answer.
    ResponseReader response_;
    ReceivedBody body_;
    std::int64_t contentLength_ = 0;
    double rate_ = 0;
    std::string sizeText_;
    std::string sizeUnit_;

    platform::Ref<platform::IDispatch> callback_;
    std::int32_t index_ = 0;
    std::int32_t state_ = CLOSED;
};

}  // namespace nerith
