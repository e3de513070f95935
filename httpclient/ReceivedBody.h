// Where a response body goes while it arrives, for the request engine (BQsock): into a string,
// into a file, both or neither, with the byte count the engine reports.
//
// The string holds the body as text: it is decoded as it arrives (BodyDecoder), so the bytes
// and the text are never held at once; the file gets the bytes as they came.
//
// A file target is written to a temporary file beside it (platform::FileReplacement) and
// replaces the target only when the download succeeds; a failed download removes the
// temporary file and leaves a file that was already there untouched. Counts are 64-bit.
//
// The string has a cap (NerithSettings.h): a body that would pass it fails the download. A
// failure carries its text: the system's reason for a file that cannot be written, the cap for
// a body too long.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "httpclient/modFuncoesUnicode.h"
#include "platform/runtime/AtomicFile.h"

namespace nerith {

class ReceivedBody {
public:
    // A new body for a request; a file target is made only when the first bytes arrive. The
    // string takes at most `stringLimit` bytes of body.
    void start(bool toString, bool toFile, std::string filePath, std::int64_t stringLimit);
    // Makes room in the string for a body of the announced length (bounded, since the length
    // is the server's word; a little more, for the CRs the text gains).
    void expect(std::int64_t contentLength);

    enum class Appended { Taken, FileNotWritten, StringTooLong };
    // The body part of one read. Anything but Taken fails the download (failure() says why).
    Appended append(std::string_view bytes);
    // The bytes of body received so far.
    std::int64_t received() const { return received_; }
    // Why the last append or commitFile failed.
    const std::string& failure() const { return failure_; }

    // The byte count as the engine reports it: never below 1 once a read has come; the length
    // of the string when saving only to a string; while saving to a file, the 1-based position
    // of the next write (one more than the bytes written).
    std::int64_t byteCount() const { return byteCount_; }
    void resetCount() { byteCount_ = 0; }

    bool toString() const { return toString_; }
    bool toFile() const { return toFile_; }
    // The body has ended: the text is complete (a sequence cut off by the end is dropped).
    void finishText() { decoder_.finish(); }
    // The body saved to a string, as text.
    std::string& text() { return text_; }

    // The download succeeded: the file target now holds the body. False when it could not be
    // replaced (it is then as it was; failure() says why).
    bool commitFile();
    // The download failed: what was written goes, the target stays as it was.
    void abandonFile();

private:
    bool toString_ = false;
    bool toFile_ = false;
    std::string filePath_;
    std::string text_;
    BodyDecoder decoder_;
    std::int64_t bytesToString_ = 0;
    std::int64_t stringLimit_ = 0;
    std::int64_t received_ = 0;
    std::string failure_;
    std::unique_ptr<platform::FileReplacement> file_;
    std::int64_t byteCount_ = 0;
};

}  // namespace nerith
