// The request engine: starting a request, the transport's events, the time-out and the
// completion step that calls the owner back.
#include "httpclient/BQsock.h"

#include "httpclient/NerithTypeLibrary.h"

#include "httpclient/HttpRequestText.h"
#include "httpclient/NerithSettings.h"
#include "httpclient/TransferFigures.h"
#include "httpclient/modBVsocket.h"
#include "httpclient/modFuncoesUnicode.h"
#include "platform/base/Clock.h"
#include "platform/runtime/VbError.h"
#include "platform/win/MessageLoop.h"

#include <algorithm>

namespace nerith {
namespace {

using platform::Variant;

constexpr std::int32_t kMinTimeOut = 1;
constexpr std::int32_t kMaxTimeOut = 60000;
constexpr std::int32_t kInitialTimeOut = 1000;

// The scheme test ignores letter case: "HTTP://" is as good as "http://".
bool beginsWithHttp(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) return false;
    }
    return true;
}

// The six lines that describe a transport error, joined by CR LF.
std::string transportErrorText(const platform::WinsockErrorEvent& error) {
    return "Number: " + std::to_string(error.number) + "\r\nDescription: " + error.description +
           "\r\nScode: " + std::to_string(error.scode) + "\r\nSource: " + error.source +
           "\r\nHelpFile: " + error.helpFile + "\r\nHelpContext: " + std::to_string(error.helpContext);
}

}  // namespace

BQsock::BQsock(platform::ComModule* module) {
    if (module != nullptr) moduleLock_ = std::make_unique<platform::ComModule::Lock>(*module);
    objTimerProc_.setEnabled(false);
    objTimerProc_.setInterval(kInitialTimeOut);
    objTimerProc_.Timer = [this](TimerSeconds) { onTimeOut(); };
    oWinsock_.onConnect = [this] { onConnect(); };
    oWinsock_.onDataArrival = [this](std::int32_t) { onDataArrival(); };
    oWinsock_.onClose = [this] { onServerClose(); };
    oWinsock_.onError = [this](platform::WinsockErrorEvent& error) { onTransportError(error); };
}

BQsock::~BQsock() { abandonRunning(); }

const platform::DispatchTable<BQsock>& BQsock::dispatchTable() {
    static const auto table =
        platform::DispatchTable<BQsock>(progIdBQsock, &typeLibrary)
            .get("Callback", dispid::Callback, &BQsock::Callback)
            .set("Callback", dispid::Callback, &BQsock::setCallback)
            .as("_BQsockEvents")
            .property("iIndex", dispid::iIndex, &BQsock::iIndex, &BQsock::setIIndex)
            .get("State", dispid::State, &BQsock::State)
            .as("BQSState")
            .method("StartDownload", dispid::StartDownload, &BQsock::StartDownload)
            .params({{"URL"}, {"Port"}, {"TimeOut"}, {"SaveToString"}, {"SaveToFile"}, {"ID"}, {"FilePath"}})
            .method("Download", dispid::Download, &BQsock::Download)
            .params({{"URL"}, {"Port"}, {"TimeOut"}})
            .method("SendPost", dispid::SendPost, &BQsock::SendPost)
            .params({{"URL"}, {"Port"}, {"TimeOut"}, {"SaveToString"}, {"SaveToFile"}, {"sData"}, {"ID"}, {"FilePath"}});
    return table;
}

void BQsock::setCallback(platform::Ref<platform::IUnknown> callback) {
    if (!callback) {
        callback_.reset();
        return;
    }
    // The owner implements _BQsockEvents; we call it through its dispatch interface.
    void* events = nullptr;
    if (FAILED(callback->QueryInterface(iidBQsockEvents, &events))) platform::raiseError(platform::vberr::TypeMismatch);
    static_cast<platform::IUnknown*>(events)->Release();
    auto dispatch = callback.query<platform::IDispatch>();
    if (!dispatch) platform::raiseError(platform::vberr::TypeMismatch);
    callback_ = std::move(dispatch);
}

// ---- Starting a request ----

void BQsock::StartDownload(const std::string& URL, std::int32_t Port, std::int32_t TimeOut, bool SaveToString,
                           bool SaveToFile, std::int32_t ID, std::optional<std::string> FilePath) {
    try {
        post_ = false;
        postData_.clear();
        startRequest({URL, Port, TimeOut, SaveToString, SaveToFile, ID, FilePath.value_or(""), nullptr});
    } catch (...) {
        ReportError(errorcode::StartDownload);
    }
}

void BQsock::SendPost(const std::string& URL, std::int32_t Port, std::int32_t TimeOut, bool SaveToString,
                      bool SaveToFile, const std::string& sData, std::int32_t ID, std::optional<std::string> FilePath) {
    try {
        post_ = true;
        try {
            postData_ = sData.empty() ? std::string() : EncodeUtf8(sData);
        } catch (...) {
            abandonRunning();
            return ReportError(errorcode::EncodePost);
        }
        startRequest({URL, Port, TimeOut, SaveToString, SaveToFile, ID, FilePath.value_or(""), nullptr});
    } catch (...) {
        ReportError(errorcode::NotFound);  // the code of a failed SendPost
    }
}

std::string BQsock::Download(const std::string& URL, std::int32_t Port, std::int32_t TimeOut) {
    const platform::Ref<BQsock> keepAlive(this);  // the owner may let go of us while we wait
    try {
        post_ = false;
        postData_.clear();
        const auto result = std::make_shared<std::optional<std::string>>();
        startRequest({URL, Port, TimeOut, true, false, 0, "", result});
        platform::MessageLoop::pumpUntil([&] { return result->has_value(); });
        if (!result->has_value()) {
            // A quit request ended the wait: the request ends unanswered.
            if (syncResult_ == result) abandonRunning();
            return {};
        }
        return std::move(**result);
    } catch (...) {
        return {};
    }
}

void BQsock::startRequest(const RequestArgs& args) {
    abandonRunning();  // one request at a time: one still running ends here, unreported
    state_ = OPENED;
    startMs_ = platform::monotonicMs();
    syncResult_ = args.waiter;
    completion_ = Completion::Failure;
    errorCode_ = 0;
    errorText_.clear();
    elapsed_ = -1;
    response_.reset();
    sendMs_ = 0;
    endMs_ = 0;
    contentLength_ = 0;
    rate_ = 0;
    sizeText_.clear();
    sizeUnit_.clear();

    id_ = args.id;
    url_ = args.url;
    host_ = args.url;  // until SplitUrl finds the host part
    port_ = std::max(args.port, 1);
    filePath_ = args.filePath;
    timeOut_ = std::clamp(args.timeOut, kMinTimeOut, kMaxTimeOut);
    body_.start(args.saveToString, args.saveToFile && !filePath_.empty(), filePath_, maxStringBody());

    std::string segment;
    SplitUrl(args.url, url_, segment, host_);
    OpenConnection();
}

void BQsock::OpenConnection() {
    try {
        if (!beginsWithHttp(url_) || !UrlFitsRequestLine(url_)) return ReportError(errorcode::BadUrl);
        objTimerProc_.setInterval(timeOut_);
        objTimerProc_.setEnabled(true);
        oWinsock_.setLocalPort(0);
        oWinsock_.Connect(host_, port_);  // a port above 65535 is refused here
    } catch (...) {
        ReportError(errorcode::Connect);
    }
}

// ---- Transport events ----

void BQsock::onConnect() {
    try {
        const std::string path = RequestPath(url_, host_);
        ByteText request;
        if (post_) {
            try {
                request = BuildPostRequest(path, host_, postData_);
            } catch (...) {
                return ReportError(errorcode::BuildPost);
            }
        } else {
            request = BuildGetRequest(path, host_);
        }
        oWinsock_.SendData(request);
        sendMs_ = platform::monotonicMs();
    } catch (...) {
        ReportError(errorcode::SendRequest);
    }
}

void BQsock::onDataArrival() {
    // The bytes are read where they arrived, in the connection's receive block (which the
    // thread's next download takes over), and taken out of it once handled.
    struct TakenWhenHandled {
        platform::WinsockControl& control;
        ~TakenWhenHandled() { control.DropArrivedData(); }
    } taken{oWinsock_};
    try {
        const std::string_view chunk = oWinsock_.ArrivedData();
        const bool headBefore = response_.headComplete();
        std::string_view bodyPart;
        switch (response_.feed(chunk, bodyPart)) {
        case ResponseReader::Result::NeedMore: return;
        case ResponseReader::Result::HeadTooLong: return ReportError(errorcode::DataArrival);
        case ResponseReader::Result::Body: break;
        }
        if (!headBefore) {
            if (response_.statusCode() == 404) {
                ReportError(errorcode::NotFound);
                ResetTransfer();
                CloseSocket();
                return;
            }
            contentLength_ = response_.contentLength();
            body_.expect(contentLength_);
        }
        // The body is as long as its head announced: bytes after it belong to no answer.
        const bool announced = contentLength_ > 0;
        if (const std::int64_t missing = contentLength_ - body_.received();
            announced && static_cast<std::int64_t>(bodyPart.size()) > missing)
            bodyPart = bodyPart.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(missing, 0)));
        switch (body_.append(bodyPart)) {
        case ReceivedBody::Appended::Taken: break;
        case ReceivedBody::Appended::FileNotWritten: return ReportError(errorcode::WriteFile, body_.failure());
        case ReceivedBody::Appended::StringTooLong: return ReportError(errorcode::DataArrival, body_.failure());
        }
        recordFigures();
        // The whole body is here: the transfer ends as if the server had closed.
        if (announced && body_.received() >= contentLength_) onServerClose();
    } catch (...) {
        ReportError(errorcode::DataArrival);
    }
}

void BQsock::recordFigures() {
    rate_ = TransferRate(body_.byteCount(), platform::monotonicMs() - sendMs_);
    sizeText_ = FormatSize(body_.byteCount(), sizeUnit_);
}

void BQsock::onServerClose() {
    try {
        objTimerProc_.setEnabled(false);
        endMs_ = platform::monotonicMs();
        if (!callback_) {
            // Nobody to deliver to: the request ends as a failure that reaches no one.
            dropConnection();
            completion_ = Completion::Failure;
            queueCompletion();
            return;
        }
        // The server closed before the head had ended: this was no HTTP answer.
        if (!response_.headComplete()) return ReportError(errorcode::DataArrival);
        // The string copy was decoded as it came; a sequence the end cut off goes.
        // A close before the body the head announced is a cut answer, not the end of one: a file
        // target keeps what it held.
        if (contentLength_ > 0 && body_.received() < contentLength_)
            return ReportError(errorcode::ServerClose, "The server closed the connection after " +
                                                           std::to_string(body_.received()) + " of the " +
                                                           std::to_string(contentLength_) +
                                                           " bytes of body its Content-Length announced");
        body_.finishText();
        elapsed_ = ElapsedMs(startMs_, endMs_);
        dropConnection();
        if (!body_.commitFile()) return ReportError(errorcode::WriteFile, body_.failure());
        completion_ = post_ ? Completion::PostFinished : Completion::GetFinished;
        queueCompletion();
    } catch (...) {
        ReportError(errorcode::ServerClose);
    }
}

void BQsock::onTransportError(const platform::WinsockErrorEvent& error) {
    try {
        objTimerProc_.setEnabled(false);
        if (error.number < 0) return ReportError(errorcode::TransportErrorHandler);  // "3-..." is no number
        const std::int32_t code = std::stoi(std::to_string(errorcode::TransportBase) + std::to_string(error.number));
        ReportError(code, transportErrorText(error));
    } catch (...) {
        ReportError(errorcode::TransportErrorHandler);
    }
}

void BQsock::onTimeOut() {
    try {
        objTimerProc_.setEnabled(false);
        ReportError(errorcode::TimeOut);
    } catch (...) {
        ReportError(errorcode::TimeOutHandler);
    }
}

// ---- Ending a request ----

void BQsock::ReportError(std::int32_t code, std::string text) {
    objTimerProc_.setEnabled(false);
    completion_ = Completion::Failure;
    errorCode_ = code;
    errorText_ = std::move(text);
    // The request ends here: no later event of its connection can turn the failure into a success.
    dropConnection();
    queueCompletion();
}

// The step runs once for all that ended the request meanwhile: it delivers the last kind, code
// and text set before it runs.
void BQsock::queueCompletion() {
    completionStep_.post([this] { onCompletion(); });
}

void BQsock::onCompletion() {
    completionStep_.cancel();
    const platform::Ref<BQsock> keepAlive(this);  // the owner may let go of us in its callback
    try {
        if (completion_ == Completion::Failure) {
            CloseIfOpen();
            body_.abandonFile();  // only the temporary file goes, never a file that was there
            dropConnection();
            state_ = CLOSED;
            if (syncResult_) {
                std::exchange(syncResult_, nullptr)->emplace();
                return;
            }
            if (!callback_) return;
            Variant args[] = {Variant(errorCode_), Variant(post_), Variant(id_), Variant(index_), Variant(errorText_)};
            return callBack(dispid::ErrorR, args);
        }
        state_ = CLOSED;
        std::string body = std::move(body_.text());
        body_.text().clear();
        if (completion_ == Completion::GetFinished && syncResult_) {
            std::exchange(syncResult_, nullptr)->emplace(std::move(body));
            return;
        }
        Variant args[] = {Variant(std::move(body)), Variant(filePath_),       Variant(sizeText_), Variant(sizeUnit_),
                          Variant(RateText(rate_)), Variant(elapsed_), Variant(id_),       Variant(index_)};
        callBack(completion_ == Completion::GetFinished ? dispid::Downloaded : dispid::PostResponse, args);
    } catch (...) {
        // A failure while delivering leaves the step; there is no one left to tell.
    }
}

void BQsock::callBack(DISPID member, std::span<Variant> args) {
    const auto callback = callback_;  // the owner may replace it inside the call
    if (!callback) return;
    try {
        platform::invoke(*callback, member, DISPATCH_METHOD, args);
    } catch (...) {
        // An error inside the owner's handler stays there.
    }
}

void BQsock::CloseSocket() {
    try {
        while (oWinsock_.State() != platform::sckClosed) {
            oWinsock_.Close();
            oWinsock_.setRemotePort(0);
        }
        state_ = CLOSED;
    } catch (...) {
        ReportError(errorcode::CloseSocket);
    }
}

void BQsock::ResetTransfer() {
    try {
        CloseSocket();
        response_.reset();
        sendMs_ = 0;
        body_.resetCount();
        contentLength_ = 0;
    } catch (...) {
        ReportError(errorcode::ResetTransfer);
    }
}

void BQsock::CloseIfOpen() {
    try {
        if (oWinsock_.State() > platform::sckClosed) {
            CloseSocket();
            ResetTransfer();
        }
    } catch (...) {
        ReportError(errorcode::CloseIfOpen);
    }
}

void BQsock::dropConnection() { oWinsock_.Close(); }

void BQsock::abandonRunning() {
    objTimerProc_.setEnabled(false);
    completionStep_.cancel();
    dropConnection();
    body_.abandonFile();
    if (syncResult_) std::exchange(syncResult_, nullptr)->emplace();
}

}  // namespace nerith
