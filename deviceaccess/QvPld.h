// The device-log family of Ventrel's exported functions (qvpld_): a device's log fetched over
// HTTP as text ("/spilog.txt") or as binary records ("/spilog.bin"), the device asked to delete
// what was fetched ("/spilog.del") or its whole log ("/spilog.delall"), binary records converted
// to CSV lines, and the overlap search that lets a caller append a new download to a log file
// without repeating the lines the file already ends with.
//
// Each open device is a module (ids 1-99) served by a worker thread of its own; a request
// returns at once and ends in exactly one callback on that worker: its result callback, its
// error callback, or cb_connect_error when the connection failed. Slot 0 holds no device; its
// last-error record takes the errors that belong to no module (init, open, the overlap search).
//
// Calling order: qvpld_init; qvpld_clr_settings_struct, fill the fields; qvpld_open; requests,
// one at a time (the next after the previous one's callback); qvpld_close; qvpld_uninit.
// Functions answer 0 (or the id asked for) and -1 on failure with the reason in a last-error
// record (qvpld_error). The record format and the CSV lines: QvPldRecords.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "deviceaccess/common/QvErrors.h"
#include "platform/base/Export.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    QVPLD_ID_COUNT_MAX = 100,  // slots 0-99; 0 holds no module
    QVPLD_IP_SIZE = 16,        // address texts, NUL included
    QVPLD_AUTH_SIZE = 128,     // user names and passwords, NUL included
    QVPLD_REQUEST_SIZE = 1024, // a request's text
    QVPLD_LINE_SIZE = 10240,   // a line of a log file, NUL included
};

// Every callback runs on the module's worker thread, without a lock of the family held, and
// receives the module id and the settings' user_data first. Pointers are valid during the call
// only, except the data of cb_csv and cb_bin (see qvpld_get_spilog_csv).
typedef void (*qvpld_cb_plain)(int id, void* user_data);
typedef void (*qvpld_cb_error)(int id, void* user_data, qv_last_error* error);
typedef void (*qvpld_cb_data)(int id, void* user_data, char* data, int length);

typedef struct qvpld_callbacks {
    qvpld_cb_plain cb_connect;          // the connection of a request was made
    qvpld_cb_error cb_connect_error;    // ... could not be made (26-29)
    qvpld_cb_data cb_read;              // a piece of the answer's body arrived
    qvpld_cb_data cb_csv;               // a text log was downloaded and filtered
    qvpld_cb_data cb_bin;               // a binary log was downloaded
    qvpld_cb_plain cb_del;              // a delete request was answered
    qvpld_cb_plain cb_delall;           // a delete-all request was answered
    qvpld_cb_error cb_csv_error;        // a request failed after its connection was made ...
    qvpld_cb_error cb_bin_error;
    qvpld_cb_error cb_del_error;
    qvpld_cb_error cb_delall_error;
} qvpld_callbacks;

// Filled by the caller after qvpld_clr_settings_struct; qvpld_open copies what it needs.
typedef struct qvpld_settings {
    const char* ip;         // dotted IPv4 address, fewer than 16 characters; required
    int32_t port;           // 80
    int32_t rec_type;       // record filter (QvPldRecords.h): 0 all, 1 normal, 2 alarm
    int32_t rec_group;      // 0 all, 1 sensors, 2 inputs and outputs, 3 inputs, 4 outputs
    const char* user;       // Basic authorization (at most 127 characters); null: none
    const char* password;   // null: none. Either one given: every request is authorized
    void* user_data;        // handed back to every callback
    qvpld_callbacks callbacks;
} qvpld_settings;

// ---- errors --------------------------------------------------------------------------------

// Copies the record of slot `id` (0-99; 0: the family's own record).
LANTRIX_EXPORT int qvpld_error(int id, qv_last_error* error);
// Prints it as "<sdk_text> (<sdk_code>): <sys_text> (<sys_code>)\n"; the characters printed.
LANTRIX_EXPORT int qvpld_error_print(int id);

// ---- family and modules --------------------------------------------------------------------

// Reference-counted: only the first init and the last uninit do the work; the others return -1
// with error 80 in slot 0. Uninit closes every module left open.
LANTRIX_EXPORT int qvpld_init(void);
LANTRIX_EXPORT int qvpld_uninit(void);
// Lowers a positive init count to 0, so the next qvpld_uninit ends the family.
LANTRIX_EXPORT void qvpld_count_ref2zero(void);

LANTRIX_EXPORT int qvpld_clr_settings_struct(qvpld_settings* settings);
// A new module's id (1-99), or -1 with 13, 17, 18, 20 or 38 (or 40: not initialised) in slot 0.
LANTRIX_EXPORT int qvpld_open(const qvpld_settings* settings);
// Stops the worker (also in the middle of a request) and frees the slot; -1 with 39 when the
// worker has not ended within 3,000 ms. From one of the module's own callbacks the close is done
// when the callback returns.
LANTRIX_EXPORT int qvpld_close(int id);

// ---- requests: queued, then the worker is woken. 0; a request while one is still pending
// replaces it and leaves error 21 in the module's record. ---------------------------------------

// The data handed to cb_csv and cb_bin is followed by a zero byte and stays valid until the
// module's next request starts receiving or the module is closed.
LANTRIX_EXPORT int qvpld_get_spilog_csv(int id);
LANTRIX_EXPORT int qvpld_get_spilog_bin(int id);
LANTRIX_EXPORT int qvpld_get_spilog_del(int id);
LANTRIX_EXPORT int qvpld_get_spilog_delall(int id);

// ---- conversion and log files --------------------------------------------------------------

// Binary records to CSV lines under the module's record filter (id 0: no filter). `size`: in the
// area's capacity, out the text's length (the text is NUL-terminated inside the area). 0, or -1
// for malformed records (the text up to there stays). An area of 4.25 times `length` and one byte
// (17 * length / 4 + 1, rounded up) never cuts the text; four times may, for records whose type,
// kind or count has three digits.
LANTRIX_EXPORT int qvpld_bin2csv(int id, const unsigned char* data, int length, char* text, int* size);
// How much of `text` the end of the log file already holds: the offset from which to append.
// `last_line` (a line without its CR LF) stands for the file's last line when given. -1 with 73
// when neither is given, or with 5; a file that cannot be opened gives 0, offset 0 and 6.
LANTRIX_EXPORT int qvpld_duplicate_seek(const char* file_name, const char* last_line, const char* text, int length,
                                        int* offset);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(qvpld_callbacks) == 11 * sizeof(void*), "eleven function pointers");
#endif
