// The trap receiver of Ventrel: the exported qvsnmp_ function family.
//
// It listens for the devices' SNMPv1 traps on one local UDP address and port (net-snmp does the
// transport, the parsing and the printing of identifiers and values by MIB names), turns each
// trap into one of six fixed-layout records by the MIB names of its objects, and hands a copy of
// the record to the callback the caller installed, on the receiver thread.
//
// Calling order: qvsnmp_init; optionally qvsnmp_set_mibs_dir; qvsnmp_trap_recv_create; poll
// qvsnmp_trap_recv_create_finish until it answers 0; qvsnmp_clr_traps_callback, fill the
// pointers, qvsnmp_traps2callback; later qvsnmp_trap_recv_destroy and qvsnmp_uninit.
// Functions answer 0 (or what they are asked for) and -1 on failure, with the reason in the
// last-error record of slot 0 (qvsnmp_error): errno with its text, and the family's own message
// as sdk_text (sdk_code stays 0). Only slot 0 is ever used.
//
// Every record carries the sender's address and port and the trap's community (cut to 127
// bytes), so a callback can check who sent the trap before it trusts it. The vendor's records
// had the community in the alarm and generic records only; the agent, input and sensor records
// carry it after their vendor fields, whose places stay as they were.
#pragma once

#include "deviceaccess/common/QvErrors.h"
#include "platform/base/Export.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QVSNMP_MIBS_DIR_MAX 100
#define QVSNMP_SLOT_COUNT 100
#define QVSNMP_IP_SIZE 16
#define QVSNMP_COMMUNITY_SIZE 128
#define QVSNMP_MAC_SIZE 18
#define QVSNMP_NAME_SIZE 128
#define QVSNMP_TEXT_SIZE 100
#define QVSNMP_GENERIC_MAX 100
#define QVSNMP_GENERIC_TEXT_SIZE 128

// Cold-start and link-up traps.
typedef struct qvsnmp_agent {
    char src_ip[QVSNMP_IP_SIZE];
    int32_t src_port;
    char community[QVSNMP_COMMUNITY_SIZE];  // after the vendor's fields, which keep their places
} qvsnmp_agent;

typedef struct qvsnmp_alarm {
    char src_ip[QVSNMP_IP_SIZE];
    char community[QVSNMP_COMMUNITY_SIZE];
    char mac[QVSNMP_MAC_SIZE];
    char dev_name[QVSNMP_NAME_SIZE];
    int32_t src_port;
    int32_t specific_trap;
    int32_t alarm_idx;        // index of the tsAlarmId object
    int32_t desc_idx;         // index of the tsAlarmDescr object
    int32_t alarm_id;         // number in the tsAlarmId value
    char desc[QVSNMP_TEXT_SIZE];  // label of the tsAlarmDescr value
} qvsnmp_alarm;

typedef struct qvsnmp_input {
    char src_ip[QVSNMP_IP_SIZE];
    char mac[QVSNMP_MAC_SIZE];
    char dev_name[QVSNMP_NAME_SIZE];
    int32_t src_port;
    int32_t name_idx;
    int32_t value_idx;
    int32_t alarm_state_idx;
    char name[QVSNMP_TEXT_SIZE];
    char value[QVSNMP_TEXT_SIZE];        // label: "on", "off"
    char alarm_state[QVSNMP_TEXT_SIZE];  // label
    char community[QVSNMP_COMMUNITY_SIZE];  // after the vendor's fields, which keep their places
} qvsnmp_input;

typedef struct qvsnmp_sensor {
    char src_ip[QVSNMP_IP_SIZE];
    char mac[QVSNMP_MAC_SIZE];
    char dev_name[QVSNMP_NAME_SIZE];
    int32_t src_port;
    int32_t name_idx;
    int32_t id_idx;
    int32_t state_idx;
    int32_t value_idx;
    int32_t unit_idx;
    int32_t sensor_id;
    int32_t value;  // tenths of the unit
    char name[QVSNMP_TEXT_SIZE];
    char state[QVSNMP_TEXT_SIZE];  // label: "normal", "alarm" ...
    char unit[QVSNMP_TEXT_SIZE];   // label: "celsius" ...
    char community[QVSNMP_COMMUNITY_SIZE];  // after the vendor's fields, which keep their places
} qvsnmp_sensor;

// Every other trap: its objects as printed texts.
typedef struct qvsnmp_generic {
    char src_ip[QVSNMP_IP_SIZE];
    char community[QVSNMP_COMMUNITY_SIZE];
    int32_t src_port;
    int32_t specific_trap;
    int32_t count;  // 0-100
    char oid[QVSNMP_GENERIC_MAX][QVSNMP_GENERIC_TEXT_SIZE];
    char value[QVSNMP_GENERIC_MAX][QVSNMP_GENERIC_TEXT_SIZE];
} qvsnmp_generic;

// A callback gets a copy of the record that is valid during the call only; its result is not
// looked at. A null pointer: that kind of trap has no callback.
typedef struct qvsnmp_callbacks {
    int (*generic)(qvsnmp_generic* record);
    int (*alarm)(qvsnmp_alarm* record);
    int (*input)(qvsnmp_input* record);
    int (*sensor)(qvsnmp_sensor* record);
    int (*cold_start)(qvsnmp_agent* record);
    int (*link_up)(qvsnmp_agent* record);
} qvsnmp_callbacks;

// Copies the slot's last-error record; 0 (-1 for a slot outside 0-99).
LANTRIX_EXPORT int qvsnmp_error(int slot, qv_last_error* record);
// Prints "<sdk_text> (<sys_code>): <sys_text>\n" to standard output; the printed length.
LANTRIX_EXPORT int qvsnmp_error_print(int slot);
// Stores the MIB folder (at most 98 characters).
LANTRIX_EXPORT int qvsnmp_set_mibs_dir(const char* mibs_dir);
// Copies the MIB folder into `buffer` (QVSNMP_MIBS_DIR_MAX bytes); 0.
LANTRIX_EXPORT int qvsnmp_get_mibs_dir(char* buffer);
// Reference-counted start-up: 0 for the first call, -1 for later ones (the count still grows).
LANTRIX_EXPORT int qvsnmp_init(void);
// 0 when nothing was held or the last holder left (the receiver is then stopped and its
// thread joined), -1 while holders remain.
LANTRIX_EXPORT int qvsnmp_uninit(void);
// A positive count becomes 0, so the next qvsnmp_uninit releases.
LANTRIX_EXPORT void qvsnmp_count_ref2zero(void);
// Does nothing; 0.
LANTRIX_EXPORT int qvsnmp_close(int slot);
// 0 once the receiver thread has reached its loop, else -1 (no last error).
LANTRIX_EXPORT int qvsnmp_trap_recv_create_finish(void);
// Starts the receiver on `ip` (IPv4 dotted text, "0.0.0.0" for every interface) and `port`.
LANTRIX_EXPORT int qvsnmp_trap_recv_create(const char* ip, int port);
// Stops the receiver and empties its address; returns at once, the thread ends by itself.
LANTRIX_EXPORT int qvsnmp_trap_recv_destroy(void);
// Sets all six pointers to null; 0.
LANTRIX_EXPORT int qvsnmp_clr_traps_callback(qvsnmp_callbacks* callbacks);
// Installs the six pointers, only while the receiver runs ("Thread not run" otherwise).
LANTRIX_EXPORT int qvsnmp_traps2callback(const qvsnmp_callbacks* callbacks);

#ifdef __cplusplus
}  // extern "C"

#include <cstddef>
// The vendor's fields keep their sizes and places: 20, 412, 480 and 496 bytes up to the community.
static_assert(offsetof(qvsnmp_agent, community) == 20 && sizeof(qvsnmp_agent) == 148, "qvsnmp_agent layout");
static_assert(sizeof(qvsnmp_alarm) == 412, "qvsnmp_alarm crosses the exported interface");
static_assert(offsetof(qvsnmp_input, community) == 480 && sizeof(qvsnmp_input) == 608, "qvsnmp_input layout");
static_assert(offsetof(qvsnmp_sensor, community) == 496 && sizeof(qvsnmp_sensor) == 624, "qvsnmp_sensor layout");
static_assert(sizeof(qvsnmp_generic) == 25756, "qvsnmp_generic crosses the exported interface");
#endif
