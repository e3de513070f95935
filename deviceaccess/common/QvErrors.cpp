// The fixed error list of the vendor SDK and the helpers that fill last-error records.
// Called by every engine of both vendor libraries when a step fails.
#include "deviceaccess/common/QvErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Position equals code. Codes 47-70 follow the HTTP statuses 400-417 and 500-505 in order.
constexpr const char* kErrorList[QV_ERROR_COUNT] = {
    "NULL",
    "Action not finish",
    "Action not valid",
    "Index not found",
    "Index not valid",
    "Memory not found",
    "File open failure",
    "File write failure",
    "File read failure",
    "File close failure",
    "File not found",
    "File not valid",
    "File size >= buffer_size_max",
    "IP not valid",
    "IP:PORT not found",
    "IP:PORT already use",
    "ID not found",
    "ID already use",
    "ID >= QVXML_ID_COUNT_MAX",
    "Timeout",
    "Semaphore init failed",
    "Semaphore post failed",
    "Semaphore wait failed",
    "Mutex init failed",
    "Mutex lock failed",
    "Mutex unlock failed",
    "Socket init failed",
    "Socket create failed",
    "Socket connect failure",
    "Socket nonblock setup failed",
    "Socket select write failure",
    "Socket select read failure",
    "Socket select failure",
    "Socket select timeout",
    "Recv failed",
    "Send failed",
    "Thread 0 not exit",
    "Thread 0 creation failed",
    "Thread creation failed",
    "Thread not exit",
    "Thread not run",
    "Count modules = QV*_MODULES_MAX",
    "p_password >= AUTHENTICATE_MAX",
    "p_user >= AUTHENTICATE_MAX",
    "Create XML parser failure",
    "XML file not valid",
    "HTTP not found",
    "HTTP: Bad Request",
    "HTTP: Unauthorized",
    "HTTP: Payment Required",
    "HTTP: Forbidden",
    "HTTP: Not Found",
    "HTTP: Method Not Allowed",
    "HTTP: Not Acceptable",
    "HTTP: Proxy Authentication Required",
    "HTTP: Request Timeout",
    "HTTP: Conflict",
    "HTTP: Gone",
    "HTTP: Length Required",
    "HTTP: Precondition Failed",
    "HTTP: Request Entity Too Large",
    "HTTP: Request-URI Too Long",
    "HTTP: Unsupported Media Type",
    "HTTP: Requested Range Not Satisfiable",
    "HTTP: Expectation Failed",
    "HTTP: Internal Server Error",
    "HTTP: Not Implemented",
    "HTTP: Bad Gateway",
    "HTTP: Service Unavailable",
    "HTTP: Gateway Timeout",
    "HTTP Version Not Supported",
    "HTTP unknown",
    "Number not in range",
    "Unknown value",
    "No data",
    "Buffer is full",
    "Checksum is failure",
    "Memory for page not alloc",
    "Memory for buffer not alloc",
    "TEA authorization failure",
    "Modul use more somewhere",
    "Length > LENGTH_MAX",
    "Socket reuseaddr setup failed",
    "Socket sndbuf setup failed",
    "Socket maxseg setup failed",
    "Assert: Pointer is NULL",
    "Server create failed",
    "Client connect failed",
    "Socket linger setup failed",
};

// Copies `text` into a fixed field, cut to fit and always NUL-terminated.
void copyText(char* field, std::size_t width, const char* text) {
    // One byte of the width is kept for the NUL, so a 104-byte field takes at most 103 characters.
    // The width must be at least 1, because 0 - 1 would wrap to a huge limit. strnlen also stops
    // the scan of a long text at that limit.
    const std::size_t length = strnlen(text, width - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace

// The buffer's size is not passed in, so the copy relies on the caller providing QV_ERROR_TEXT_MAX
// bytes. The longest text now is "HTTP: Requested Range Not Satisfiable" with 37 characters and
// its NUL; adding a longer one to the list means raising that constant.
extern "C" char* qv_error_i2s(int code, char* buffer) {
    if (buffer == nullptr) return nullptr;
    const char* text = qv_error_text(code);
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return buffer;
}

// Does the range check for the code lookups of qv_error_i2s, qv_error_record and
// qv_error_record_socket, so none of them indexes the list itself. The answer points to constant
// text that lives as long as the program and must not be freed.
const char* qv_error_text(int code) {
    // Codes -1 and 89 both fall back to position 0. The count and the list have to grow together:
    // a count larger than the number of texts would leave null pointers at the end, and callers
    // take the length of what they get.
    return code >= 0 && code < QV_ERROR_COUNT ? kErrorList[code] : kErrorList[0];
}

void qv_system_text(int sys_code, char* out, int out_size) {
    // A size of 0 or less has to stop here, since the cast to size_t below would turn a negative
    // size into a huge width.
    if (out == nullptr || out_size <= 0) return;
    char scratch[256];
    // The GNU strerror_r answers a pointer that may or may not be `scratch`.
    const char* text = strerror_r(sys_code, scratch, sizeof scratch);
    // The text may lie in the local scratch array, so it has to be copied out before the function
    // returns.
    copyText(out, static_cast<std::size_t>(out_size), text != nullptr ? text : "");
}

void qv_error_record(qv_last_error* record, int sdk_code) {
    // errno is saved before anything else, because later library calls, the text lookup included,
    // may change it. For the same reason a caller should record a failure before it makes further
    // calls, such as closing a file.
    const int sys_code = errno;
    if (record == nullptr) return;
    record->sys_code = sys_code;
    record->sdk_code = sdk_code;
    qv_system_text(sys_code, record->sys_text, sizeof record->sys_text);
    copyText(record->sdk_text, sizeof record->sdk_text, qv_error_text(sdk_code));
}

// Unlike qv_error_record this does not read errno; the number comes from the caller, who may have
// saved it earlier or taken it from another source.
void qv_error_record_message(qv_last_error* record, const char* message, int sys_code, const char* sys_text) {
    if (record == nullptr) return;
    record->sys_code = sys_code;
    // The code says nothing about the failure here: looking it up in the list would give "NULL",
    // so the message in sdk_text is the only description.
    record->sdk_code = QV_ERR_NULL;
    // A given text wins even when sys_code is 0, and it is stored without checking that it matches
    // the number. With no text, ENOENT gets the system's wording, while 0 leaves the field empty
    // instead of a text that reports success.
    if (sys_text != nullptr)
        copyText(record->sys_text, sizeof record->sys_text, sys_text);
    else if (sys_code != 0)
        qv_system_text(sys_code, record->sys_text, sizeof record->sys_text);
    else
        record->sys_text[0] = '\0';
    copyText(record->sdk_text, sizeof record->sdk_text, message != nullptr ? message : "");
}

// Answers what printf gives, so a failed write shows as a negative number, while a null record
// prints nothing and gives 0.
int qv_error_print(const qv_last_error* record) {
    if (record == nullptr) return 0;
    // The texts are NUL-terminated within their fields when we wrote them; a record the caller
    // filled may not be, so print each at most its width.
    const int printed = std::printf("%.*s (%i): %.*s (%i)\n", QV_ERROR_TEXT_SIZE, record->sdk_text,
                                    record->sdk_code, QV_ERROR_TEXT_SIZE, record->sys_text, record->sys_code);
    // Standard output is usually buffered in full when it goes to a file or pipe; flushing makes
    // the line appear at once and keeps it if the process then ends abnormally.
    std::fflush(stdout);
    return printed;
}
