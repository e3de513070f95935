// The C interface of Ventrel's XML engine: the parsed device documents.
//
// A device serves its readings as "values.xml" and its configuration as "setup.xml". The engine
// reads each into a fixed-size record of NUL-terminated texts, one field per element path
// ("Root_SenSet_Entry_Value" fills SenSet_Entry_Value), plus a record of entry counts. The
// records cross the exported interface and the module callbacks whole, so their layout is
// binding: `read_time`, then the fields in the order of the lists below, no gaps. A repeated
// field (one element per "Entry" of its list) is an array with one slot per entry: the record is
// a set of parallel arrays, and entry k of a list uses slot k of every array of that list.
//
// Each list below is the one table the record, the reader and the setup writer are built from:
// QVXML_FIELD(path, width) is a single element, QVXML_ENTRY(list, path, width) an element of
// every entry of `list` (its path is list + "_Entry_" + path). A field of width w holds at most
// w - 2 bytes of text.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Entries per list, in both documents.
enum {
    QVXML_CAP_BinaryInSet = 64,
    QVXML_CAP_BinaryOutSet = 64,
    QVXML_CAP_SenSet = 42,
    QVXML_CAP_TempRangeSet = 42,
    QVXML_CAP_GroupSet = 42,
    QVXML_CAP_SnmpTraps = 4,
    QVXML_CAP_MailDest = 4,
    QVXML_CAP_SnmpAccess = 2,
    QVXML_CAP_User = 2,
};

// values.xml: 43 element paths.
#define QVXML_VALUES_FIELDS(QVXML_FIELD, QVXML_ENTRY) \
    QVXML_FIELD(Agent_Version, 12)                    \
    QVXML_FIELD(Agent_XmlVer, 12)                     \
    QVXML_FIELD(Agent_DeviceName, 52)                 \
    QVXML_FIELD(Agent_Model, 8)                       \
    QVXML_FIELD(Agent_VendorID, 12)                   \
    QVXML_FIELD(Agent_MAC, 20)                        \
    QVXML_FIELD(Agent_Title, 152)                     \
    QVXML_FIELD(Agent_Contact, 152)                   \
    QVXML_FIELD(TemperRange_Min, 8)                   \
    QVXML_FIELD(TemperRange_Max, 8)                   \
    QVXML_ENTRY(BinaryInSet, ID, 12)                  \
    QVXML_ENTRY(BinaryInSet, Name, 52)                \
    QVXML_ENTRY(BinaryInSet, Value, 8)                \
    QVXML_ENTRY(BinaryInSet, AlarmState, 4)           \
    QVXML_ENTRY(BinaryInSet, Alarm, 52)               \
    QVXML_ENTRY(BinaryInSet, State, 4)                \
    QVXML_ENTRY(BinaryInSet, Cnt, 52)                 \
    QVXML_ENTRY(BinaryInSet, Color, 4)                \
    QVXML_ENTRY(BinaryInSet, Idx, 4)                  \
    QVXML_FIELD(BinaryInSet_AlarmAction, 52)          \
    QVXML_ENTRY(BinaryOutSet, ID, 12)                 \
    QVXML_ENTRY(BinaryOutSet, Name, 52)               \
    QVXML_ENTRY(BinaryOutSet, Type, 4)                \
    QVXML_ENTRY(BinaryOutSet, Value, 8)               \
    QVXML_ENTRY(BinaryOutSet, Mode, 52)               \
    QVXML_ENTRY(BinaryOutSet, CondInputID, 52)        \
    QVXML_ENTRY(BinaryOutSet, Trigger, 52)            \
    QVXML_ENTRY(BinaryOutSet, Idx, 4)                 \
    QVXML_ENTRY(SenSet, Name, 52)                     \
    QVXML_ENTRY(SenSet, ID, 12)                       \
    QVXML_ENTRY(SenSet, Units, 8)                     \
    QVXML_ENTRY(SenSet, Value, 8)                     \
    QVXML_ENTRY(SenSet, Min, 8)                       \
    QVXML_ENTRY(SenSet, Max, 8)                       \
    QVXML_ENTRY(SenSet, Hyst, 8)                      \
    QVXML_ENTRY(SenSet, SNMPTrap, 4)                  \
    QVXML_ENTRY(SenSet, EmailSMS, 4)                  \
    QVXML_ENTRY(SenSet, Color, 4)                     \
    QVXML_ENTRY(SenSet, State, 4)                     \
    QVXML_ENTRY(SenSet, Calib, 8)                     \
    QVXML_ENTRY(SenSet, Idx, 4)                       \
    QVXML_FIELD(Time_Date, 20)                        \
    QVXML_FIELD(Time_Time, 20)

// setup.xml: 158 element paths, in the order the setup writer writes them.
#define QVXML_SETUP_FIELDS(QVXML_FIELD, QVXML_ENTRY) \
    QVXML_FIELD(Agent_Version, 12)                   \
    QVXML_FIELD(Agent_XmlVer, 12)                    \
    QVXML_FIELD(Agent_DeviceName, 52)                \
    QVXML_FIELD(Agent_Model, 8)                      \
    QVXML_FIELD(Agent_VendorID, 12)                  \
    QVXML_FIELD(Agent_MAC, 20)                       \
    QVXML_FIELD(Agent_Title, 152)                    \
    QVXML_FIELD(Agent_Contact, 152)                  \
    QVXML_FIELD(Status_NtpState, 52)                 \
    QVXML_FIELD(TemperRange_Min, 8)                  \
    QVXML_FIELD(TemperRange_Max, 8)                  \
    QVXML_ENTRY(BinaryInSet, ID, 12)                 \
    QVXML_ENTRY(BinaryInSet, Name, 52)               \
    QVXML_ENTRY(BinaryInSet, NameOpen, 52)           \
    QVXML_ENTRY(BinaryInSet, NameClose, 52)          \
    QVXML_ENTRY(BinaryInSet, Cnt, 52)                \
    QVXML_ENTRY(BinaryInSet, Value, 8)               \
    QVXML_ENTRY(BinaryInSet, AlarmState, 4)          \
    QVXML_ENTRY(BinaryInSet, Alarm, 52)              \
    QVXML_ENTRY(BinaryInSet, Color, 4)               \
    QVXML_ENTRY(BinaryInSet, State, 4)               \
    QVXML_ENTRY(BinaryInSet, Mask1, 52)              \
    QVXML_ENTRY(BinaryInSet, Mask2, 52)              \
    QVXML_ENTRY(BinaryInSet, Dest_Snmp1, 52)         \
    QVXML_ENTRY(BinaryInSet, Dest_Snmp2, 52)         \
    QVXML_ENTRY(BinaryInSet, Dest_Snmp3, 52)         \
    QVXML_ENTRY(BinaryInSet, Dest_Snmp4, 52)         \
    QVXML_ENTRY(BinaryInSet, Dest_Mail1, 52)         \
    QVXML_ENTRY(BinaryInSet, Dest_Mail2, 52)         \
    QVXML_ENTRY(BinaryInSet, Dest_Delay, 52)         \
    QVXML_ENTRY(BinaryInSet, Dest_E, 4)              \
    QVXML_ENTRY(BinaryInSet, Idx, 4)                 \
    QVXML_FIELD(BinaryInSet_AlarmAction, 52)         \
    QVXML_ENTRY(BinaryOutSet, ID, 12)                \
    QVXML_ENTRY(BinaryOutSet, Name, 52)              \
    QVXML_ENTRY(BinaryOutSet, NameOpen, 52)          \
    QVXML_ENTRY(BinaryOutSet, NameClose, 52)         \
    QVXML_ENTRY(BinaryOutSet, Value, 8)              \
    QVXML_ENTRY(BinaryOutSet, Type, 4)               \
    QVXML_ENTRY(BinaryOutSet, Mode, 52)              \
    QVXML_ENTRY(BinaryOutSet, CondInputID, 52)       \
    QVXML_ENTRY(BinaryOutSet, Trigger, 52)           \
    QVXML_ENTRY(BinaryOutSet, Idx, 4)                \
    QVXML_ENTRY(SenSet, Name, 52)                    \
    QVXML_ENTRY(SenSet, ID, 12)                      \
    QVXML_ENTRY(SenSet, Units, 8)                    \
    QVXML_ENTRY(SenSet, Min, 8)                      \
    QVXML_ENTRY(SenSet, Max, 8)                      \
    QVXML_ENTRY(SenSet, Hyst, 8)                     \
    QVXML_ENTRY(SenSet, E, 4)                        \
    QVXML_ENTRY(SenSet, Value, 8)                    \
    QVXML_ENTRY(SenSet, SNMPTrap, 4)                 \
    QVXML_ENTRY(SenSet, EmailSMS, 4)                 \
    QVXML_ENTRY(SenSet, Color, 4)                    \
    QVXML_ENTRY(SenSet, State, 4)                    \
    QVXML_ENTRY(SenSet, Calib, 8)                    \
    QVXML_ENTRY(SenSet, Dest_Snmp1, 52)              \
    QVXML_ENTRY(SenSet, Dest_Snmp2, 52)              \
    QVXML_ENTRY(SenSet, Dest_Snmp3, 52)              \
    QVXML_ENTRY(SenSet, Dest_Snmp4, 52)              \
    QVXML_ENTRY(SenSet, Dest_Mail1, 52)              \
    QVXML_ENTRY(SenSet, Dest_Mail2, 52)              \
    QVXML_ENTRY(SenSet, Dest_Delay, 52)              \
    QVXML_ENTRY(SenSet, Dest_E, 4)                   \
    QVXML_ENTRY(SenSet, Idx, 4)                      \
    QVXML_ENTRY(TempRangeSet, Min, 8)                \
    QVXML_ENTRY(TempRangeSet, Max, 8)                \
    QVXML_ENTRY(TempRangeSet, Alarm, 52)             \
    QVXML_ENTRY(TempRangeSet, Idx, 4)                \
    QVXML_FIELD(AlarmSet_Subj, 52)                   \
    QVXML_FIELD(AlarmSet_Body, 52)                   \
    QVXML_ENTRY(GroupSet, Name, 52)                  \
    QVXML_ENTRY(GroupSet, Out, 52)                   \
    QVXML_ENTRY(GroupSet, OutState, 52)              \
    QVXML_ENTRY(GroupSet, Alarm_Subj, 52)            \
    QVXML_ENTRY(GroupSet, Alarm_Body, 52)            \
    QVXML_ENTRY(GroupSet, Dest_Snmp1, 52)            \
    QVXML_ENTRY(GroupSet, Dest_Snmp2, 52)            \
    QVXML_ENTRY(GroupSet, Dest_Snmp3, 52)            \
    QVXML_ENTRY(GroupSet, Dest_Snmp4, 52)            \
    QVXML_ENTRY(GroupSet, Dest_Mail1, 52)            \
    QVXML_ENTRY(GroupSet, Dest_Mail2, 52)            \
    QVXML_ENTRY(GroupSet, Dest_Delay, 52)            \
    QVXML_ENTRY(GroupSet, Dest_E, 4)                 \
    QVXML_ENTRY(GroupSet, Idx, 4)                    \
    QVXML_ENTRY(SnmpTraps, Community, 52)            \
    QVXML_ENTRY(SnmpTraps, IPaddr, 20)               \
    QVXML_ENTRY(SnmpTraps, Port, 8)                  \
    QVXML_ENTRY(SnmpTraps, E, 4)                     \
    QVXML_ENTRY(SnmpTraps, Idx, 4)                   \
    QVXML_ENTRY(MailDest, To, 52)                    \
    QVXML_ENTRY(MailDest, Cc, 52)                    \
    QVXML_ENTRY(MailDest, E, 4)                      \
    QVXML_ENTRY(MailDest, Idx, 4)                    \
    QVXML_FIELD(Counters_E, 4)                       \
    QVXML_FIELD(Counters_Int, 52)                    \
    QVXML_FIELD(BinSetG_AlarmDest, 4)                \
    QVXML_FIELD(Global_Units, 8)                     \
    QVXML_FIELD(Global_Logo, 52)                     \
    QVXML_FIELD(Global_HWSec, 20)                    \
    QVXML_FIELD(Global_AlarmDelay, 52)               \
    QVXML_FIELD(Network_Name, 52)                    \
    QVXML_FIELD(Network_IPAddr, 20)                  \
    QVXML_FIELD(Network_Submask, 20)                 \
    QVXML_FIELD(Network_Gateway, 20)                 \
    QVXML_FIELD(Network_HTTPport, 8)                 \
    QVXML_FIELD(Network_TelnetPort, 8)               \
    QVXML_FIELD(Network_SNMPPort, 8)                 \
    QVXML_FIELD(Network_DNSPrimary, 20)              \
    QVXML_FIELD(Network_DNSSecondary, 20)            \
    QVXML_FIELD(Network_DHCP, 52)                    \
    QVXML_FIELD(Email_Server, 52)                    \
    QVXML_FIELD(Email_Port, 8)                       \
    QVXML_FIELD(Email_From, 52)                      \
    QVXML_FIELD(Email_To, 52)                        \
    QVXML_FIELD(Email_Subject, 52)                   \
    QVXML_FIELD(Email_Auth, 4)                       \
    QVXML_FIELD(Email_Name, 52)                      \
    QVXML_FIELD(Email_Pswd, 52)                      \
    QVXML_FIELD(Email_State, 4)                      \
    QVXML_FIELD(Email_Message, 152)                  \
    QVXML_FIELD(Time_SNTPServer, 52)                 \
    QVXML_FIELD(Time_TimeShift, 8)                   \
    QVXML_FIELD(Time_Date, 20)                       \
    QVXML_FIELD(Time_Time, 20)                       \
    QVXML_FIELD(Time_Port, 8)                        \
    QVXML_FIELD(Time_Period, 52)                     \
    QVXML_FIELD(SMS_E, 4)                            \
    QVXML_FIELD(SMS_Module, 52)                      \
    QVXML_FIELD(SMS_CenterNmr, 52)                   \
    QVXML_FIELD(SMS_Recp1, 52)                       \
    QVXML_FIELD(SMS_Recp2, 52)                       \
    QVXML_FIELD(SMS_RingOut, 52)                     \
    QVXML_FIELD(SMS_State, 4)                        \
    QVXML_FIELD(SMS_Message, 152)                    \
    QVXML_FIELD(DataLogger_StorePeriod, 52)          \
    QVXML_FIELD(DataLogger_LogCapacity, 52)          \
    QVXML_FIELD(DataLogger_LogBins, 52)              \
    QVXML_FIELD(DataLogger_Report_E, 4)              \
    QVXML_FIELD(DataLogger_Report_To, 52)            \
    QVXML_FIELD(DataLogger_Report_Period, 52)        \
    QVXML_FIELD(DataLogger_Report_Erase, 52)         \
    QVXML_FIELD(HTTPIPFilter_IPAddr, 20)             \
    QVXML_FIELD(HTTPIPFilter_Mask, 20)               \
    QVXML_FIELD(SNMPIPFilter_IPAddr, 20)             \
    QVXML_FIELD(SNMPIPFilter_Mask, 20)               \
    QVXML_ENTRY(SnmpAccess, Community, 52)           \
    QVXML_ENTRY(SnmpAccess, R, 4)                    \
    QVXML_ENTRY(SnmpAccess, W, 4)                    \
    QVXML_ENTRY(SnmpAccess, E, 4)                    \
    QVXML_ENTRY(SnmpAccess, Idx, 4)                  \
    QVXML_FIELD(MIBIISysGroup_SysContact, 52)        \
    QVXML_FIELD(MIBIISysGroup_SysName, 52)           \
    QVXML_FIELD(MIBIISysGroup_SysLocation, 52)       \
    QVXML_ENTRY(User, Name, 52)                      \
    QVXML_ENTRY(User, Pswd, 52)                      \
    QVXML_ENTRY(User, Idx, 4)                        \
    QVXML_FIELD(Info, 4)

#define QVXML_DECLARE_FIELD(path, width) char path[width];
#define QVXML_DECLARE_ENTRY(list, path, width) char list##_Entry_##path[QVXML_CAP_##list][width];

// values.xml as read (33,468 bytes).
typedef struct qvxml_values {
    int32_t read_time;  // seconds since 1970 of the module's last values request; 0 after a parse
    QVXML_VALUES_FIELDS(QVXML_DECLARE_FIELD, QVXML_DECLARE_ENTRY)
} qvxml_values;

// "Entry" elements of each list seen closed (at most the list's capacity).
typedef struct qvxml_values_counts {
    int32_t BinaryInSet;
    int32_t BinaryOutSet;
    int32_t SenSet;
} qvxml_values_counts;

// setup.xml as read, or as the setup writer writes it (125,484 bytes).
typedef struct qvxml_setup {
    int32_t read_time;  // seconds since 1970 of the module's last setup request or POST
    QVXML_SETUP_FIELDS(QVXML_DECLARE_FIELD, QVXML_DECLARE_ENTRY)
} qvxml_setup;

// Read: "Entry" elements of each list seen closed. Written: how many entries of each list the
// setup writer writes.
typedef struct qvxml_setup_counts {
    int32_t BinaryInSet;
    int32_t BinaryOutSet;
    int32_t SenSet;
    int32_t TempRangeSet;
    int32_t GroupSet;
    int32_t SnmpTraps;
    int32_t MailDest;
    int32_t SnmpAccess;
    int32_t User;
} qvxml_setup_counts;

#undef QVXML_DECLARE_FIELD
#undef QVXML_DECLARE_ENTRY

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(qvxml_values) == 33468, "qvxml_values crosses the exported interface");
static_assert(sizeof(qvxml_values_counts) == 12, "qvxml_values_counts crosses the exported interface");
static_assert(sizeof(qvxml_setup) == 125484, "qvxml_setup crosses the exported interface");
static_assert(sizeof(qvxml_setup_counts) == 36, "qvxml_setup_counts crosses the exported interface");
#endif
