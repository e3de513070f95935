// The records of the LAN discovery and setup library Lorvik that cross its exported interface.
//
// `qvudps_module` is one device found by a search. Callers read it through a pointer the
// library hands out, copy it whole, or hand one back to ask for a setup, so its layout is
// binding: 368 bytes, every field at a fixed offset, texts NUL-terminated within their width,
// reserved bytes 0.
#pragma once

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
