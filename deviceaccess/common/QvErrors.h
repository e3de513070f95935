// The vendor SDK's error list and last-error record.
//
// Every function family of the two vendor libraries reports a failure by returning -1 and
// leaving a qv_last_error record behind: the system's error number and text of that moment and
// an SDK code with its fixed text. The XML and device-log families record codes of the list
// (qv_error_record); the LAN library and the trap receiver keep code 0 and put their own
// message into the SDK text (qv_error_record_message). Callers guard a record with the lock of
// its owner; these functions take none themselves.
#pragma once

#include "platform/base/Export.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QV_ERROR_TEXT_SIZE 104
#define QV_ERROR_COUNT 89

// Crosses the exported interface (copied out whole), so its layout is fixed: 216 bytes.
typedef struct qv_last_error {
    int32_t sys_code;                    // errno when the error was recorded
    int32_t sdk_code;                    // position in the error list, 0-88
    char sys_text[QV_ERROR_TEXT_SIZE];   // the system's text for sys_code
    char sdk_text[QV_ERROR_TEXT_SIZE];   // the list's text for sdk_code, or the family's message
} qv_last_error;

// Copies the list's text of `code` (with its NUL) into `buffer` and returns `buffer`; a code
// outside 0-88 gives "NULL". The buffer needs QV_ERROR_TEXT_MAX bytes.
LANTRIX_EXPORT char* qv_error_i2s(int code, char* buffer);

#define QV_ERROR_TEXT_MAX 38  // the longest text with its NUL

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(qv_last_error) == 216, "qv_last_error crosses the exported interface");

// SDK codes the engines name in code.
enum QvErrorCode : int {
    QV_ERR_NULL = 0,
    QV_ERR_ACTION_NOT_FINISH = 1,
    QV_ERR_ACTION_NOT_VALID = 2,
    QV_ERR_INDEX_NOT_FOUND = 3,
    QV_ERR_INDEX_NOT_VALID = 4,
    QV_ERR_MEMORY = 5,
    QV_ERR_FILE_OPEN = 6,
    QV_ERR_FILE_WRITE = 7,
    QV_ERR_FILE_CLOSE = 9,
    QV_ERR_FILE_NOT_FOUND = 10,
    QV_ERR_FILE_NOT_VALID = 11,
    QV_ERR_FILE_SIZE = 12,
    QV_ERR_IP_NOT_VALID = 13,
    QV_ERR_IP_PORT_NOT_FOUND = 14,
    QV_ERR_IP_PORT_IN_USE = 15,
    QV_ERR_ID_NOT_FOUND = 16,
    QV_ERR_ID_IN_USE = 17,
    QV_ERR_ID_COUNT_MAX = 18,
    QV_ERR_TIMEOUT = 19,
    QV_ERR_SEMAPHORE_INIT = 20,
    QV_ERR_SEMAPHORE_POST = 21,
    QV_ERR_SEMAPHORE_WAIT = 22,
    QV_ERR_SOCKET_INIT = 26,
    QV_ERR_SOCKET_CREATE = 27,
    QV_ERR_SOCKET_CONNECT = 28,
    QV_ERR_SOCKET_NONBLOCK = 29,
    QV_ERR_SOCKET_SELECT_WRITE = 30,
    QV_ERR_SOCKET_SELECT_TIMEOUT = 33,
    QV_ERR_RECV = 34,
    QV_ERR_SEND = 35,
    QV_ERR_THREAD0_NOT_EXIT = 36,
    QV_ERR_THREAD0_CREATE = 37,
    QV_ERR_THREAD_CREATE = 38,
    QV_ERR_THREAD_NOT_EXIT = 39,
    QV_ERR_THREAD_NOT_RUN = 40,
    QV_ERR_MODULES_MAX = 41,
    QV_ERR_PASSWORD_MAX = 42,
    QV_ERR_USER_MAX = 43,
    QV_ERR_XML_NOT_VALID = 45,
    QV_ERR_HTTP_UNAUTHORIZED = 48,
    QV_ERR_NUMBER_RANGE = 72,
    QV_ERR_UNKNOWN_VALUE = 73,
    QV_ERR_MODULE_IN_USE = 80,
    QV_ERR_LENGTH_MAX = 81,
    QV_ERR_POINTER_NULL = 85,
};

// The list's text of `code`; "NULL" outside the list.
const char* qv_error_text(int code);

// The system's text for an error number (strerror), cut to fit the record.
void qv_system_text(int sys_code, char* out, int out_size);

// Records `sdk_code` with the current errno and both texts. A code outside the list keeps its
// number but gets the text "NULL".
void qv_error_record(qv_last_error* record, int sdk_code);

// Records a family's own message with code 0 and `sys_code` with `sys_text`; without a
// `sys_text` the system's text for `sys_code` is taken, or an empty text when `sys_code` is 0 (a
// failure that is not the system's). Texts are cut to fit the record.
void qv_error_record_message(qv_last_error* record, const char* message, int sys_code,
                             const char* sys_text = nullptr);

// Prints "<sdk_text> (<sdk_code>): <sys_text> (<sys_code>)\n" to standard output; the number of
// characters printed.
int qv_error_print(const qv_last_error* record);

#endif
