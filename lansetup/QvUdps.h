// The exported interface of the LAN discovery and setup library Lorvik: the qvudps_ functions
// and the records that cross it.
//
// `qvudps_module` is one device found by a search. Callers read it through a pointer the
// library hands out, copy it whole, or hand one back to ask for a setup, so its layout is
// binding: 368 bytes, every field at a fixed offset, texts NUL-terminated within their width,
// reserved bytes 0.
//
// Calling order: qvudps_init, qvudps_callback, then searches and setups. A search or setup is
// only requested by its call; the engine's worker runs it and reports through the callbacks (on
// the worker thread, with the engine's lock held, which the same thread may take again: a
// callback may call qvudps_error, qvudps_count and qvudps_record). Read the results after
// cb_search_done, or once qvudps_search_finish answers 0. qvudps_clr_ptr before a client goes
// away; qvudps_uninit at the end stops the worker and waits for it (boundedly). Every function
// answers 0 (or a count) on success and -1 on failure, with the reason in qvudps_error.
#pragma once

#include "deviceaccess/common/QvErrors.h"
#include "platform/base/Export.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MAX_MODULES 100

typedef struct qvudps_module {
    uint16_t port;            // TCP port of the device (reply bytes 30-31)
    uint16_t port2;           // second port: type-5 entry, or a copy of port (second-port table)
    char name[100];           // device name, at most 99 characters
    char ip[16];              // dotted decimal
    char mask[16];
    char filter_ip[16];
    char filter_mask[16];
    char gateway[16];
    char firmware[12];        // "major.minor.patch"
    uint8_t opaque[8];        // reply bytes 32-39, carried back unchanged in a setup
    uint8_t check[8];         // reply bytes 40-47
    char type_name[101];      // device-type name, at most 100 characters
    uint8_t ext_bit3;
    uint16_t ext_value6;
    uint8_t fw_byte;          // reply byte 22
    uint8_t type_byte;        // reply byte 23
    uint8_t ext_bit4;
    uint8_t ext_bit5;
    char mac[18];             // "00:1A:2B:3C:4D:5E", upper-case hexadecimal
    uint8_t name_flag;        // 1 when the device carries a name
    uint8_t ext_bit2;
    uint8_t tea;              // flags bit 0
    uint8_t nvt;              // flags bit 1
    uint8_t tcp_setup;        // flags bit 2
    uint8_t dhcp_support;     // flags bit 3
    uint8_t dhcp;             // flags bit 4
    uint8_t set_default;      // flags bit 5: return to defaults (raised only for such a setup)
    uint8_t fw_major;
    uint8_t fw_minor;
    uint8_t fw_patch;
    uint8_t reserved_349;
    uint16_t type;            // device type
    uint8_t port2_flag;
    uint8_t setup_key_flag;   // the device checks setups with the setup key
    uint8_t reserved_354[2];
    uint8_t flags_byte[4];    // reply byte 28 in the first byte; a setup rewrites bits 0-2, 4, 5
    uint8_t byte29[4];        // reply byte 29 in the first byte
    uint16_t ext_value7;
    uint8_t ext_bit6;
    uint8_t reserved_367;
} qvudps_module;

// The engine's four notifications; a null pointer is not called. `client` is the pointer given
// with the request (null once qvudps_clr_ptr or qvudps_uninit forgot it); `error` points to a
// copy of the last-error record, valid during the call.
typedef struct qvudps_callbacks {
    void (*cb_search_done)(void* client);
    void (*cb_setup_done)(void* client);
    void (*cb_search_error)(void* client, qv_last_error* error);
    void (*cb_setup_error)(void* client, qv_last_error* error);
} qvudps_callbacks;

// Asks for a search; with read_names nonzero the names of older devices are read over HTTP.
LANTRIX_EXPORT int qvudps_search(int read_names, void* client);
// The found record at the cursor (its address in the engine's table), cursor + 1; -1 at the end.
LANTRIX_EXPORT int qvudps_record(qvudps_module** record);
// The same, as a whole copy into the caller's record.
LANTRIX_EXPORT int qvudps_record_copy(qvudps_module* record);
// Cursor back to the first record.
LANTRIX_EXPORT void qvudps_rewind(void);
// 0 when no search is requested or running, else -1.
LANTRIX_EXPORT int qvudps_search_finish(void);
// 0 when no setup is requested or running, else -1.
LANTRIX_EXPORT int qvudps_setup_finish(void);
// The number of devices the latest search found.
LANTRIX_EXPORT int qvudps_count(void);
// Copies the last-error record; 0.
LANTRIX_EXPORT int qvudps_error(qv_last_error* error);
// Prints the last error as "<sdk_text> (<sys_code>): <sys_text>" to standard output.
LANTRIX_EXPORT void qvudps_error_print(void);
// Asks for the setup of the found device whose MAC the record names, with the record's values;
// with read_names nonzero the new name is also written over HTTP.
LANTRIX_EXPORT int qvudps_setup(const qvudps_module* record, int read_names, void* client);
// Starts the engine and its worker; -1 when already started or a start step failed.
LANTRIX_EXPORT int qvudps_init(void);
// Takes the four callback pointers (a null argument clears them); 0.
LANTRIX_EXPORT int qvudps_callback(const qvudps_callbacks* callbacks);
// Sets the caller's four pointers to null; 0.
LANTRIX_EXPORT int qvudps_clr_callback_struct(qvudps_callbacks* callbacks);
// Forgets `client` as the search and setup client; 0.
LANTRIX_EXPORT int qvudps_clr_ptr(void* client);
// Stops the worker after its current job (cut short) and waits for it a bounded time; 0.
LANTRIX_EXPORT int qvudps_uninit(void);
// The search key's four words (the delta stays).
LANTRIX_EXPORT void qvudps_set_tea_keys(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);
// The setup key's four words, with the standard delta.
LANTRIX_EXPORT void qvudps_set_setup_tea_keys(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(qvudps_module) == 368, "qvudps_module crosses the exported interface");
static_assert(offsetof(qvudps_module, name) == 4);
static_assert(offsetof(qvudps_module, ip) == 104);
static_assert(offsetof(qvudps_module, gateway) == 168);
static_assert(offsetof(qvudps_module, firmware) == 184);
static_assert(offsetof(qvudps_module, opaque) == 196);
static_assert(offsetof(qvudps_module, check) == 204);
static_assert(offsetof(qvudps_module, type_name) == 212);
static_assert(offsetof(qvudps_module, ext_bit3) == 313);
static_assert(offsetof(qvudps_module, ext_value6) == 314);
static_assert(offsetof(qvudps_module, fw_byte) == 316);
static_assert(offsetof(qvudps_module, ext_bit5) == 319);
static_assert(offsetof(qvudps_module, mac) == 320);
static_assert(offsetof(qvudps_module, name_flag) == 338);
static_assert(offsetof(qvudps_module, tea) == 340);
static_assert(offsetof(qvudps_module, set_default) == 345);
static_assert(offsetof(qvudps_module, fw_patch) == 348);
static_assert(offsetof(qvudps_module, type) == 350);
static_assert(offsetof(qvudps_module, setup_key_flag) == 353);
static_assert(offsetof(qvudps_module, flags_byte) == 356);
static_assert(offsetof(qvudps_module, byte29) == 360);
static_assert(offsetof(qvudps_module, ext_value7) == 364);
static_assert(offsetof(qvudps_module, ext_bit6) == 366);
#endif
