// The exported interface of Ventrel's XML engine: the qvxml_ functions other programs import
// by name, and the records they fill.
//
// The engine reads a device's "values.xml" and "setup.xml" over HTTP and posts new setup
// documents to it. Work happens in modules: numbered slots 1-99, each serving one device
// (qvxml_open) or a list of up to 500 devices (qvxml_open_many), each with its own worker thread;
// the caller's thread never touches the network. Slot 0 belongs to the engine's watcher, which
// once a second ends the waits whose time is up. A request function only marks a request as
// pending and wakes the worker; completion is learned from qvxml_finish, qvxml_wait_finish or a
// callback, which runs on the module's worker thread.
//
// Every function returns -1 on failure (otherwise 0, a module id, an index or a count) and
// leaves the reason in a last-error record: the module's own, or module 0's where a function
// says "(0)". Callers: the IoXml wrapper classes, the library's unload code, other programs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "deviceaccess/QvXml.h"
#include "deviceaccess/common/QvErrors.h"
#include "platform/base/Export.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    QVXML_ID_COUNT_MAX = 100,      // module ids 0-99; 0 is the watcher's
    QVXML_MODULES_MAX = 500,       // devices of one many-device module
    QVXML_TEXT_SIZE = 20000,       // every document and POST request buffer, NUL included
    QVXML_AUTHENTICATE_MAX = 100,  // user names and passwords, NUL included
    QVXML_IP_SIZE = 16,            // address texts, NUL included
};

// What qvxml_finish and qvxml_wait_finish test.
enum {
    QVXML_FINISH_RUNNING = 0,      // 0, 1: the module's worker runs
    QVXML_FINISH_VALUES = 2,       // 2, 3: values GET
    QVXML_FINISH_SETUP = 4,        // 4, 5: setup GET (or a POST)
    QVXML_FINISH_MANAGER = 6,      // SNMP manager read
    QVXML_FINISH_POST = 7,         // 7, 8: setup POST
    QVXML_FINISH_LOAD_VALUES = 9,  // handed-in values text parsed
    QVXML_FINISH_LOAD_SETUP = 10,  // handed-in setup text parsed
    QVXML_FINISH_KIND_MAX = 10,
};

// Callbacks run on the module's worker thread. `index` is -1 for a single-device module and the
// device's index in a many-device module. Record pointers point to copies made for the call
// (valid only during it); both are null when the request failed.
typedef void (*qvxml_cb_values)(int id, void* user, int index, qvxml_values* values, qvxml_values_counts* counts);
typedef void (*qvxml_cb_setup)(int id, void* user, int index, qvxml_setup* setup, qvxml_setup_counts* counts);
typedef void (*qvxml_cb_pass)(int id, void* user);
typedef void (*qvxml_cb_connect)(int id, void* user, int index);
typedef void (*qvxml_cb_error)(int id, void* user, int index, qv_last_error* error);

// A null pointer is skipped.
typedef struct qvxml_callbacks {
    qvxml_cb_values cb_values;        // a values GET or a handed-in values text was processed
    qvxml_cb_setup cb_setup;          // a setup GET or a handed-in setup text was processed
    qvxml_cb_pass cb_values_many;     // a values pass over a many-device module's devices ended
    qvxml_cb_pass cb_setup_many;      // a setup pass ended
    qvxml_cb_setup cb_setup_sent;     // a setup POST was processed (records: the device's answer)
    qvxml_cb_connect cb_connect;      // a TCP connection to the device was made
    qvxml_cb_error cb_error;          // a TCP connection failed (error: a copy of the record)
} qvxml_callbacks;

// Callers fill it, so its layout is part of the interface: 432 bytes where pointers have 32
// bits; here the seven callbacks take pointer size each (464 bytes in all on 64-bit).
typedef struct qvxml_settings {
    int32_t test_connect;                      // nonzero: the worker connects once at its start
    char get_user[QVXML_AUTHENTICATE_MAX];     // for GET setup.xml; empty: no Authorization line
    char get_password[QVXML_AUTHENTICATE_MAX];
    char set_user[QVXML_AUTHENTICATE_MAX];     // for POST setup.xml; empty: no Authorization line
    char set_password[QVXML_AUTHENTICATE_MAX];
    qvxml_callbacks callbacks;
} qvxml_settings;

// ---- errors --------------------------------------------------------------------------------

// Copies the module's last-error record.
LANTRIX_EXPORT int qvxml_error(int id, qv_last_error* error);
// Copies the record of device `index` of a many-device module (error 4 for another index).
LANTRIX_EXPORT int qvxml_error_many(int id, int index, qv_last_error* error);
// Prints the module's record as "<sdk_text> (<sdk_code>): <sys_text> (<sys_code>)\n" to standard
// output; the number of characters printed.
LANTRIX_EXPORT int qvxml_error_print(int id);

// ---- engine and modules --------------------------------------------------------------------

// Reference-counted: only the first init and the last uninit do the work; the others return -1
// with error 80 (0).
LANTRIX_EXPORT int qvxml_init(void);
LANTRIX_EXPORT int qvxml_uninit(void);
// Lowers a positive init count to 0, so the next qvxml_uninit shuts the engine down.
LANTRIX_EXPORT void qvxml_count_ref2zero(void);

// Opens a single-device module; its id 1-99, or -1 with 13, 17, 18, 20, 38 or 40 in (0).
LANTRIX_EXPORT int qvxml_open(const char* ip, int port, const qvxml_settings* settings, void* user);
// Opens a many-device module (devices added with qvxml_add_module).
LANTRIX_EXPORT int qvxml_open_many(void* user);
// Ends the module's worker and frees the module. From a callback of the module itself the close
// is done when the callback returns (the worker then ends).
LANTRIX_EXPORT int qvxml_close(int id);
LANTRIX_EXPORT int qvxml_close_for_callback(int id);
// 1 many-device module, 0 single-device module; -1 with 40 when the module does not run.
LANTRIX_EXPORT int qvxml_type_of(int id);

LANTRIX_EXPORT int qvxml_clr_settings_struct(qvxml_settings* settings);
LANTRIX_EXPORT int qvxml_clr_callback(int id, qvxml_callbacks* callbacks);
// Replaces the running module's callbacks.
LANTRIX_EXPORT int qvxml_callback(int id, const qvxml_callbacks* callbacks);
// User and password (each below 100 characters: else 43 / 42) for GET setup.xml, or for POST.
LANTRIX_EXPORT int qvxml_authenticate_get(int id, const char* user, const char* password);
LANTRIX_EXPORT int qvxml_authenticate_set(int id, const char* user, const char* password);

// The device's address (16 bytes) and port.
LANTRIX_EXPORT int qvxml_get_module(int id, char* ip, int* port);
LANTRIX_EXPORT int qvxml_get_module_many(int id, int index, char* ip, int* port);

// Many-device modules: appends a device (its index), counts them, sets their active flags.
LANTRIX_EXPORT int qvxml_add_module(int id, const char* ip, int port, const qvxml_settings* settings);
LANTRIX_EXPORT int qvxml_count_modules(int id);
LANTRIX_EXPORT int qvxml_active_modules(int id, const int* active);

// ---- requests (module running, else 40; queued, then the worker is woken) ------------------

LANTRIX_EXPORT int qvxml_get_values(int id);
LANTRIX_EXPORT int qvxml_get_setup(int id);
// A text to parse as if the device had sent it; a length of 20,000 or more gives 81.
LANTRIX_EXPORT int qvxml_load_values(int id, const char* text, int length);
LANTRIX_EXPORT int qvxml_load_setup(int id, const char* text, int length);
// Reads the device's first SNMP trap destination with the next setup GET.
LANTRIX_EXPORT int qvxml_get_snmp_manager(int id);
// Makes `ip`:`port` the device's first SNMP trap destination.
LANTRIX_EXPORT int qvxml_set_snmp_manager(int id, const char* ip, int port);
// Posts a setup document (run through the POST filter first).
LANTRIX_EXPORT int qvxml_send_setup_xml(int id, const char* text, int length);
LANTRIX_EXPORT int qvxml_send_setup(int id, const qvxml_setup* setup, const qvxml_setup_counts* counts);
LANTRIX_EXPORT int qvxml_send_setup_xml_many(int id, const char* text, int length);
// Calls `edit` with each device's setup record, then posts each device its record.
LANTRIX_EXPORT int qvxml_send_setup_many(int id, void (*edit)(qvxml_setup* setup));

// ---- completion ----------------------------------------------------------------------------

// 0 when the kind has finished, else -1 with 1 (0); a kind outside 0-10 gives 2 (0).
LANTRIX_EXPORT int qvxml_finish(int id, int kind);
// Blocks until the kind has finished (0) or `seconds` have passed (-1 with 19 in (0)).
LANTRIX_EXPORT int qvxml_wait_finish(int id, int kind, int seconds);

// ---- getters of a single-device module -----------------------------------------------------
// They refuse (-1, record unchanged) while the module's record holds a transport, HTTP or XML
// error; otherwise the kind must have finished (1), and a document must be there (10, 11).

LANTRIX_EXPORT int qvxml_get_values_xml(int id, char** text, int* length);
LANTRIX_EXPORT int qvxml_get_setup_xml(int id, char** text, int* length);
LANTRIX_EXPORT int qvxml_get_values_xml_copy(int id, char* text, int* length);
LANTRIX_EXPORT int qvxml_get_setup_xml_copy(int id, char* text, int* length);
LANTRIX_EXPORT int qvxml_get_values_to_file(int id, const char* path);
LANTRIX_EXPORT int qvxml_get_setup_to_file(int id, const char* path);
LANTRIX_EXPORT int qvxml_get_values_cache(int id, qvxml_values** values, qvxml_values_counts** counts);
LANTRIX_EXPORT int qvxml_get_setup_cache(int id, qvxml_setup** setup, qvxml_setup_counts** counts);
LANTRIX_EXPORT int qvxml_get_values_cache_copy(int id, qvxml_values* values, qvxml_values_counts* counts);
LANTRIX_EXPORT int qvxml_get_setup_cache_copy(int id, qvxml_setup* setup, qvxml_setup_counts* counts);
// The device's first SNMP trap destination as the last manager read found it (14 when none).
LANTRIX_EXPORT int qvxml_get_snmp_manager_cache(int id, char* ip, int* port);

// ---- getters of a many-device module (index 0 to count - 1, else 4) ------------------------

LANTRIX_EXPORT int qvxml_get_values_xml_many(int id, int index, char** text, int* length);
LANTRIX_EXPORT int qvxml_get_setup_xml_many(int id, int index, char** text, int* length);
LANTRIX_EXPORT int qvxml_get_values_xml_many_copy(int id, int index, char* text, int* length);
LANTRIX_EXPORT int qvxml_get_setup_xml_many_copy(int id, int index, char* text, int* length);
LANTRIX_EXPORT int qvxml_get_values_to_file_many(int id, int index, const char* path);
LANTRIX_EXPORT int qvxml_get_setup_to_file_many(int id, int index, const char* path);
LANTRIX_EXPORT int qvxml_get_values_cache_many(int id, int index, qvxml_values** values, qvxml_values_counts** counts);
LANTRIX_EXPORT int qvxml_get_setup_cache_many(int id, int index, qvxml_setup** setup, qvxml_setup_counts** counts);
LANTRIX_EXPORT int qvxml_get_values_cache_many_copy(int id, int index, qvxml_values* values,
                                                    qvxml_values_counts* counts);
LANTRIX_EXPORT int qvxml_get_setup_cache_many_copy(int id, int index, qvxml_setup* setup, qvxml_setup_counts* counts);
// The time of the device's last request of the kind (delivered also on failure); 0 when the
// device's text is a document, else -1 with 10 or 11.
LANTRIX_EXPORT int qvxml_get_values_many_status(int id, int index, int32_t* time);
LANTRIX_EXPORT int qvxml_get_setup_many_status(int id, int index, int32_t* time);

#ifdef __cplusplus
}  // extern "C"

static_assert(offsetof(qvxml_settings, get_user) == 4);
static_assert(offsetof(qvxml_settings, set_password) == 304);
static_assert(sizeof(qvxml_callbacks) == 7 * sizeof(void*), "seven function pointers");
#endif
