// The body of a response in a string and/or a file.
#include "httpclient/ReceivedBody.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nerith {
namespace {

// The most the string reserves ahead on the server's word; a longer body still grows as it comes.
constexpr std::int64_t kMaxReserve = std::int64_t{256} << 20;

// The system's reason for a failed file step, with the file it concerns.
std::string fileFailure(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

void ReceivedBody::start(bool toString, bool toFile, std::string filePath, std::int64_t stringLimit) {
    abandonFile();
    stringLimit_ = stringLimit;
    received_ = 0;
    failure_.clear();
    toString_ = toString;
    toFile_ = toFile;
    filePath_ = std::move(filePath);
    std::string().swap(text_);
    decoder_ = BodyDecoder();
    bytesToString_ = 0;
    byteCount_ = 0;
}

void ReceivedBody::expect(std::int64_t contentLength) {
    if (!toString_ || contentLength <= 0) return;
    const std::int64_t length = std::min({contentLength, kMaxReserve, stringLimit_});
    text_.reserve(static_cast<std::size_t>(length + length / 8));
}

ReceivedBody::Appended ReceivedBody::append(std::string_view bytes) {
    byteCount_ = std::max<std::int64_t>(byteCount_, 1);
    received_ += static_cast<std::int64_t>(bytes.size());
    if (toString_) {
        if (bytesToString_ + static_cast<std::int64_t>(bytes.size()) > stringLimit_) {
            failure_ = "The answer's body is longer than the " + std::to_string(stringLimit_) +
                       " bytes a text may hold (MaxStringBody)";
            return Appended::StringTooLong;
        }
        decoder_.feed(bytes, text_);
        bytesToString_ += static_cast<std::int64_t>(bytes.size());
        if (!toFile_) byteCount_ = bytesToString_;
    }
    if (toFile_) {
        if (!file_) file_ = std::make_unique<platform::FileReplacement>(filePath_);
        if (!file_->write(bytes)) {
            failure_ = fileFailure(filePath_);
            return Appended::FileNotWritten;
        }
        byteCount_ += static_cast<std::int64_t>(bytes.size());
    }
    return Appended::Taken;
}

bool ReceivedBody::commitFile() {
    if (!toFile_) return true;
    if (!file_) file_ = std::make_unique<platform::FileReplacement>(filePath_);
    const bool committed = file_->commit();
    if (!committed) failure_ = fileFailure(filePath_);
    file_.reset();
    return committed;
}

void ReceivedBody::abandonFile() { file_.reset(); }

}  // namespace nerith
