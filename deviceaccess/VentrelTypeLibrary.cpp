// The type library of Ventrel, as late-bound callers and property browsers read it: the classes
// SnmpTraps, IoXml and HalLog with their interfaces (the members of their dispatch tables) and
// event interfaces, the enumerations of the three objects and of the XML items, and the item
// record XmlSensorT.
#include "deviceaccess/VentrelTypeLibrary.h"

#include "deviceaccess/HalLog.h"
#include "deviceaccess/IoXml.h"
#include "deviceaccess/SnmpTraps.h"

namespace ventrel {
namespace {

using platform::byVal;

// Turns the name and value pairs written in the tables below into the member list that
// enumeration() takes. The values come from the enumerators themselves, converted to 32-bit
// integers, so renumbering one in its header changes the published number as well. The names are
// plain text that the compiler does not compare with the enumerator beside them: a renamed
// enumerator stops the build here, but its old text stays until it is edited by hand, and an
// enumerator added to a header is not published until it gets a pair here.
std::vector<platform::EnumMember> members(std::initializer_list<std::pair<const char*, std::int32_t>> list) {
    std::vector<platform::EnumMember> all;
    // Keeps the order of the list and checks nothing: a name or value given twice is entered
    // twice. For XmlFamilyT the result has three entries, FAMILY_HALCYR first and FAMILY_UNKNOWN
    // last.
    for (const auto& [name, value] : list) all.push_back({name, value});
    return all;
}

}  // namespace

// Builds the whole description on the first call and gives the same object afterwards.
// VentrelLibrary.cpp hands the module the address of this function, not its result, so creating
// the module while the library loads does not by itself build anything, and the description does
// not depend on the order in which the source files' global objects are set up. The three aliases
// keep the dispatch ids of the objects apart: OnStatus exists in all of them and OnError in two,
// so an event entry must take its id from the alias of its own object.
const platform::TypeLibrary& typeLibrary() {
    namespace st = snmptraps_dispid;
    namespace ix = ioxml_dispid;
    namespace hl = hallog_dispid;
    // Methods and properties come from each class's own dispatchTable(), so a change there shows
    // here without an edit. Events have no such table: their names, ids, parameter order and types
    // are written out by hand and must agree with what the objects fire. Types are named by text,
    // so "IoXmlStatusT" in an event has to match the name given to enumeration() exactly, and the
    // compiler cannot tell if it does not; an event may name an enumeration that is added further
    // down the chain. FSOURCE marks an interface that the object calls and the client implements,
    // FDEFAULT the one that clients connect to by default.
    static const platform::TypeLibrary library(
        platform::TypeLibraryBuilder("Ventrel", platform::Guid::parse(libidVentrel).value(), 1, 0,
                                     "Ostrel Halcyr and Tarvos ActiveX Library", 0x409)
            // ---- SnmpTraps ----
            .coclass("SnmpTraps", clsidSnmpTraps, "SnmpTraps Object",
                     {{"ISnmpTraps"}, {"ISnmpTrapsEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}})
            .dispatchInterface("ISnmpTraps", ISnmpTraps::iid, "Dispatch interface for SnmpTraps Object",
                               TSnmpTrapsImpl::dispatchTable(), TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)
            .eventInterface(
                "ISnmpTrapsEvents", ISnmpTrapsEvents::iid, "Events interface for SnmpTraps Object",
                {{"OnInput", st::OnInput,
                  {byVal("AName", "String"), byVal("AAlarm", "Boolean"), byVal("AValue", "Boolean"),
                   byVal("ASrcIdx", "Long"), byVal("AIP", "String"), byVal("APort", "Long"), byVal("ADevName", "String"),
                   byVal("AMAC", "String")}},
                 {"OnAlarm", st::OnAlarm,
                  {byVal("ANewAlarm", "Boolean"), byVal("AId", "Long"), byVal("ADesc", "SnmpTrapsAlarmDescT"),
                   byVal("ASrcIdx", "Long"), byVal("ACommunity", "String"), byVal("AIP", "String"),
                   byVal("APort", "Long"), byVal("ADevName", "String"), byVal("AMAC", "String")}},
                 {"OnSensor", st::OnSensor,
                  {byVal("AName", "String"), byVal("AId", "Long"), byVal("AState", "SnmpTrapsSensStateT"),
                   byVal("AValue", "Double"), byVal("AUnit", "SnmpTrapsUnitT"), byVal("ASrcIdx", "Long"),
                   byVal("AIP", "String"), byVal("APort", "Long"), byVal("ADevName", "String"), byVal("AMAC", "String")}},
                 {"OnAgent", st::OnAgent,
                  {byVal("AType", "SnmpTrapsAgentTypeT"), byVal("AIP", "String"), byVal("APort", "Long"),
                   byVal("ADevName", "String"), byVal("AMAC", "String")}},
                 {"OnStatus", st::OnStatus, {byVal("AStatus", "SnmpTrapsStatusT"), byVal("ACode", "SnmpTrapsCodeT")}}})
            .enumeration("SnmpTrapsStatusT", members({{"SNMPTRAPS_STATUS_STOPPED", SNMPTRAPS_STATUS_STOPPED},
                                                      {"SNMPTRAPS_STATUS_STARTING", SNMPTRAPS_STATUS_STARTING},
                                                      {"SNMPTRAPS_STATUS_RUNNING", SNMPTRAPS_STATUS_RUNNING},
                                                      {"SNMPTRAPS_STATUS_STOPPING", SNMPTRAPS_STATUS_STOPPING},
                                                      {"SNMPTRAPS_STATUS_ERROR", SNMPTRAPS_STATUS_ERROR}}))
            .enumeration("SnmpTrapsCodeT", members({{"SNMPTRAPS_CODE_START_ERROR", SNMPTRAPS_CODE_START_ERROR},
                                                    {"SNMPTRAPS_CODE_START_TIMEOUT", SNMPTRAPS_CODE_START_TIMEOUT},
                                                    {"SNMPTRAPS_CODE_RCV_ALREADY_RUN", SNMPTRAPS_CODE_RCV_ALREADY_RUN},
                                                    {"SNMPTRAPS_CODE_RCV_NOT_RUN", SNMPTRAPS_CODE_RCV_NOT_RUN},
                                                    {"SNMPTRAPS_CODE_NONE", SNMPTRAPS_CODE_NONE}}))
            .enumeration("SnmpTrapsAgentTypeT",
                         members({{"SNMPTRAPS_AGENT_COLDSTART", SNMPTRAPS_AGENT_COLDSTART}, {"SNMPTRAPS_AGENT_LINKUP", SNMPTRAPS_AGENT_LINKUP}}))
            .enumeration("SnmpTrapsAlarmDescT", members({{"SNMPTRAPS_DESC_INPUT_STATE_ALARM", SNMPTRAPS_DESC_INPUT_STATE_ALARM},
                                                         {"SNMPTRAPS_DESC_TEMP_OUT_OF_RANGE", SNMPTRAPS_DESC_TEMP_OUT_OF_RANGE},
                                                         {"SNMPTRAPS_DESC_MASK_STATE_ALARM", SNMPTRAPS_DESC_MASK_STATE_ALARM},
                                                         {"SNMPTRAPS_DESC_UNKNOWN", SNMPTRAPS_DESC_UNKNOWN}}))
            .enumeration("SnmpTrapsSensStateT", members({{"SNMPTRAPS_SENS_STATE_INVALID", SNMPTRAPS_SENS_STATE_INVALID},
                                                         {"SNMPTRAPS_SENS_STATE_NORMAL", SNMPTRAPS_SENS_STATE_NORMAL},
                                                         {"SNMPTRAPS_SENS_STATE_ALARMSTATE", SNMPTRAPS_SENS_STATE_ALARMSTATE},
                                                         {"SNMPTRAPS_SENS_STATE_ALARM_ACTIVE", SNMPTRAPS_SENS_STATE_ALARM_ACTIVE},
                                                         {"SNMPTRAPS_SENS_STATE_UNKNOWN", SNMPTRAPS_SENS_STATE_UNKNOWN}}))
            .enumeration("SnmpTrapsUnitT", members({{"SNMPTRAPS_UNIT_CELSIUS", SNMPTRAPS_UNIT_CELSIUS},
                                                    {"SNMPTRAPS_UNIT_FAHRENHEIT", SNMPTRAPS_UNIT_FAHRENHEIT},
                                                    {"SNMPTRAPS_UNIT_KELVIN", SNMPTRAPS_UNIT_KELVIN},
                                                    {"SNMPTRAPS_UNIT_PERCENT", SNMPTRAPS_UNIT_PERCENT},
                                                    {"SNMPTRAPS_UNIT_VOLT", SNMPTRAPS_UNIT_VOLT},
                                                    {"SNMPTRAPS_UNIT_MILIAMPER", SNMPTRAPS_UNIT_MILIAMPER},
                                                    {"SNMPTRAPS_UNIT_NOUNIT", SNMPTRAPS_UNIT_NOUNIT},
                                                    {"SNMPTRAPS_UNIT_PULSE", SNMPTRAPS_UNIT_PULSE},
                                                    {"SNMPTRAPS_UNIT_SWITCH", SNMPTRAPS_UNIT_SWITCH},
                                                    {"SNMPTRAPS_UNIT_UNKNOWN", SNMPTRAPS_UNIT_UNKNOWN}}))
            // ---- IoXml ----
            .coclass("IoXml", clsidIoXml, "IoXml Object",
                     {{"IIoXml"}, {"IIoXmlEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}})
            .dispatchInterface("IIoXml", iidIIoXml, "Dispatch interface for IoXml Object", TIoXmlImpl::dispatchTable(),
                               TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)
            .eventInterface("IIoXmlEvents", iidIIoXmlEvents, "Events interface for IoXml Object",
                            {{"OnStatus", ix::OnStatus,
                              {byVal("AStatusEvent", "IoXmlStatusEventT"), byVal("AStatus", "IoXmlStatusT")}},
                             {"OnValuesXml", ix::OnValuesXml, {byVal("ACount", "Long")}},
                             {"OnSetupXml", ix::OnSetupXml, {byVal("AStatus", "IoXmlStatusT"), byVal("ACount", "Long")}},
                             {"OnError", ix::OnError, {byVal("ACode", "IoXmlErrorT")}}})
            .enumeration("IoXmlStatusT", members({{"IOXML_STATUS_CLOSED", IOXML_STATUS_CLOSED},
                                                  {"IOXML_STATUS_OPENED", IOXML_STATUS_OPENED},
                                                  {"IOXML_STATUS_GET_VALUES_XML", IOXML_STATUS_GET_VALUES_XML},
                                                  {"IOXML_STATUS_GET_SETUP_XML", IOXML_STATUS_GET_SETUP_XML},
                                                  {"IOXML_STATUS_SET_SETUP_XML", IOXML_STATUS_SET_SETUP_XML},
                                                  {"IOXML_STATUS_SET_OUTPUT", IOXML_STATUS_SET_OUTPUT},
                                                  {"IOXML_STATUS_SET_RANGE", IOXML_STATUS_SET_RANGE},
                                                  {"IOXML_STATUS_SET_NAME", IOXML_STATUS_SET_NAME},
                                                  {"IOXML_STATUS_SET_CALIB", IOXML_STATUS_SET_CALIB}}))
            .enumeration("IoXmlErrorT", members({{"IOXML_ERROR_OPEN", IOXML_ERROR_OPEN},
                                                 {"IOXML_ERROR_CLOSE", IOXML_ERROR_CLOSE},
                                                 {"IOXML_ERROR_GET_VALUES_XML", IOXML_ERROR_GET_VALUES_XML},
                                                 {"IOXML_ERROR_GET_SETUP_XML", IOXML_ERROR_GET_SETUP_XML},
                                                 {"IOXML_ERROR_SET_SETUP_XML", IOXML_ERROR_SET_SETUP_XML},
                                                 {"IOXML_ERROR_SET_OUTPUT", IOXML_ERROR_SET_OUTPUT},
                                                 {"IOXML_ERROR_SET_RANGE", IOXML_ERROR_SET_RANGE},
                                                 {"IOXML_ERROR_SET_NAME", IOXML_ERROR_SET_NAME},
                                                 {"IOXML_ERROR_SET_CALIB", IOXML_ERROR_SET_CALIB}}))
            .enumeration("IoXmlStatusEventT", members({{"IOXML_STATUS_EVENT_OPEN", IOXML_STATUS_EVENT_OPEN},
                                                       {"IOXML_STATUS_EVENT_CLOSE", IOXML_STATUS_EVENT_CLOSE},
                                                       {"IOXML_STATUS_EVENT_START", IOXML_STATUS_EVENT_START},
                                                       {"IOXML_STATUS_EVENT_CONNECT", IOXML_STATUS_EVENT_CONNECT}}))
            .enumeration("XmlFamilyT", members({{"FAMILY_HALCYR", FAMILY_HALCYR}, {"FAMILY_TARVOS", FAMILY_TARVOS}, {"FAMILY_UNKNOWN", FAMILY_UNKNOWN}}))
            .enumeration("XmlVersionT",
                         members({{"XMLVER_20", XMLVER_20}, {"XMLVER_220", XMLVER_220}, {"XMLVER_234", XMLVER_234}, {"XMLVER_UNKNOWN", XMLVER_UNKNOWN}}))
            .enumeration("XmlSensorUnitsT", members({{"UNITS_CELSIUS", UNITS_CELSIUS},
                                                     {"UNITS_FAHRENHEIT", UNITS_FAHRENHEIT},
                                                     {"UNITS_KELVIN", UNITS_KELVIN},
                                                     {"UNITS_HUMIDITY", UNITS_HUMIDITY},
                                                     {"UNITS_VOLTAGE", UNITS_VOLTAGE},
                                                     {"UNITS_CURRENT", UNITS_CURRENT},
                                                     {"UNITS_SWITCH", UNITS_SWITCH},
                                                     {"UNITS_PULSES", UNITS_PULSES},
                                                     {"UNITS_UNKNOWN", UNITS_UNKNOWN},
                                                     {"UNITS_DEWPOINT", UNITS_DEWPOINT},
                                                     {"UNITS_KPASCAL", UNITS_KPASCAL}}))
            .enumeration("XmlSensorStateT", members({{"STATE_NORMAL", STATE_NORMAL},
                                                     {"STATE_OUT_OF_RANGE", STATE_OUT_OF_RANGE},
                                                     {"STATE_ALARM_ACTIVE", STATE_ALARM_ACTIVE},
                                                     {"STATE_SENSOR_INVALID", STATE_SENSOR_INVALID},
                                                     {"STATE_DEVICE_INVALID", STATE_DEVICE_INVALID},
                                                     {"STATE_UNKNOWN_", STATE_UNKNOWN_}}))
            .enumeration("XmlSensorModeT", members({{"MODE_MANUAL_CONTROL", MODE_MANUAL_CONTROL},
                                                    {"MODE_ANY_ALARM", MODE_ANY_ALARM},
                                                    {"MODE_EQUAL_TRIGGER", MODE_EQUAL_TRIGGER},
                                                    {"MODE_HIGHER_TRIGGER", MODE_HIGHER_TRIGGER},
                                                    {"MODE_LOWER_TRIGGER", MODE_LOWER_TRIGGER},
                                                    {"MODE_UNKNOWN", MODE_UNKNOWN}}))
            .enumeration("XmlSensorTypeT", members({{"TYPE_ANALOG_SENSOR_INPUT", TYPE_ANALOG_SENSOR_INPUT},
                                                    {"TYPE_ANALOG_SENSOR_OUTPUT", TYPE_ANALOG_SENSOR_OUTPUT},
                                                    {"TYPE_BINARY_INPUT", TYPE_BINARY_INPUT},
                                                    {"TYPE_BINARY_INPUT_COUNTER", TYPE_BINARY_INPUT_COUNTER},
                                                    {"TYPE_RELAY_OUTPUT", TYPE_RELAY_OUTPUT},
                                                    {"TYPE_RTS_OUTPUT", TYPE_RTS_OUTPUT},
                                                    {"TYPE_DTR_OUTPUT", TYPE_DTR_OUTPUT},
                                                    {"TYPE_BINARY_OUTPUT", TYPE_BINARY_OUTPUT},
                                                    {"TYPE_UNKNOWN", TYPE_UNKNOWN}}))
            .enumeration("XmlSensorAlarmT", members({{"ALARM_INACTIVE", ALARM_INACTIVE},
                                                     {"ALARM_ACTIVE_IF_ON", ALARM_ACTIVE_IF_ON},
                                                     {"ALARM_ACTIVE_IF_OFF", ALARM_ACTIVE_IF_OFF},
                                                     {"ALARM_SNMP_TRAP_ONLY", ALARM_SNMP_TRAP_ONLY},
                                                     {"ALARM_EMAIL_AND_SMS", ALARM_EMAIL_AND_SMS},
                                                     {"ALARM_ALL", ALARM_ALL},
                                                     {"ALARM_UNKNOWN", ALARM_UNKNOWN}}))
            .enumeration("XmlSensorEnumToStrT", members({{"XMLE2S_FAMILY", XMLE2S_FAMILY},
                                                         {"XMLE2S_ID", XMLE2S_ID},
                                                         {"XMLE2S_VALUE", XMLE2S_VALUE},
                                                         {"XMLE2S_MIN", XMLE2S_MIN},
                                                         {"XMLE2S_MAX", XMLE2S_MAX},
                                                         {"XMLE2S_HYST", XMLE2S_HYST},
                                                         {"XMLE2S_SENSTYPE", XMLE2S_SENSTYPE},
                                                         {"XMLE2S_ALARM", XMLE2S_ALARM},
                                                         {"XMLE2S_STATE", XMLE2S_STATE},
                                                         {"XMLE2S_MODE", XMLE2S_MODE},
                                                         {"XMLE2S_TIME", XMLE2S_TIME},
                                                         {"XMLE2S_UNITS", XMLE2S_UNITS},
                                                         {"XMLE2S_COUNTER", XMLE2S_COUNTER},
                                                         {"XMLE2S_CALIB", XMLE2S_CALIB}}))
            .record("XmlSensorT", std::nullopt, {},
                    {{"Family", "XmlFamilyT"},
                     {"Port", "Long"},
                     {"Id", "Long"},
                     {"Value", "Single"},
                     {"Units", "XmlSensorUnitsT"},
                     {"Min", "Single"},
                     {"Max", "Single"},
                     {"Hyst", "Single"},
                     {"Counter", "Long"},
                     {"SensType", "XmlSensorTypeT"},
                     {"Alarm", "XmlSensorAlarmT"},
                     {"State", "XmlSensorStateT"},
                     {"Time", "Long"},
                     {"XmlVer", "XmlVersionT"},
                     {"Mode", "XmlSensorModeT"},
                     {"Calib", "Single"}})
            // ---- HalLog ----
            .coclass("HalLog", clsidHalLog, "HalLog Object",
                     {{"IHalLog"}, {"IHalLogEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}})
            .dispatchInterface("IHalLog", iidIHalLog, "Dispatch interface for HalLog Object", THalLogImpl::dispatchTable(),
                               TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)
            .eventInterface("IHalLogEvents", iidIHalLogEvents, "Events interface for HalLog Object",
                            {{"OnStatus", hl::OnStatus,
                              {byVal("AStatusEvent", "HalLogStatusEventT"), byVal("AStatus", "HalLogStatusT")}},
                             {"OnRead", hl::OnRead, {byVal("ASize", "Long")}},
                             {"OnDownload", hl::OnDownload, {byVal("ACsv", "Long"), byVal("ACount", "Long")}},
                             {"OnDelete", hl::OnDelete, {byVal("AAll", "Long")}},
                             {"OnError", hl::OnError, {byVal("ACode", "HalLogErrorT")}}})
            .enumeration("HalLogGroupT", members({{"HALLOG_GROUP_ALL", HALLOG_GROUP_ALL},
                                                  {"HALLOG_GROUP_SENSORS", HALLOG_GROUP_SENSORS},
                                                  {"HALLOG_GROUP_BINARIES", HALLOG_GROUP_BINARIES},
                                                  {"HALLOG_GROUP_INPUTS", HALLOG_GROUP_INPUTS},
                                                  {"HALLOG_GROUP_OUTPUTS", HALLOG_GROUP_OUTPUTS}}))
            .enumeration("HalLogTypeT",
                         members({{"HALLOG_TYPE_ALL", HALLOG_TYPE_ALL}, {"HALLOG_TYPE_NORMAL", HALLOG_TYPE_NORMAL}, {"HALLOG_TYPE_ALARM", HALLOG_TYPE_ALARM}}))
            .enumeration("HalLogStatusEventT", members({{"HALLOG_STATUS_EVENT_OPEN", HALLOG_STATUS_EVENT_OPEN},
                                                        {"HALLOG_STATUS_EVENT_CLOSE", HALLOG_STATUS_EVENT_CLOSE},
                                                        {"HALLOG_STATUS_EVENT_START", HALLOG_STATUS_EVENT_START},
                                                        {"HALLOG_STATUS_EVENT_CONNECT", HALLOG_STATUS_EVENT_CONNECT}}))
            .enumeration("HalLogStatusT", members({{"HALLOG_STATUS_CLOSED", HALLOG_STATUS_CLOSED},
                                                   {"HALLOG_STATUS_OPENED", HALLOG_STATUS_OPENED},
                                                   {"HALLOG_STATUS_GET_CSV", HALLOG_STATUS_GET_CSV},
                                                   {"HALLOG_STATUS_GET_BIN", HALLOG_STATUS_GET_BIN},
                                                   {"HALLOG_STATUS_DELETE", HALLOG_STATUS_DELETE},
                                                   {"HALLOG_STATUS_DELETE_ALL", HALLOG_STATUS_DELETE_ALL}}))
            .enumeration("HalLogErrorT", members({{"HALLOG_ERROR_OPEN", HALLOG_ERROR_OPEN},
                                                  {"HALLOG_ERROR_CLOSE", HALLOG_ERROR_CLOSE},
                                                  {"HALLOG_ERROR_GET_CSV", HALLOG_ERROR_GET_CSV},
                                                  {"HALLOG_ERROR_GET_BIN", HALLOG_ERROR_GET_BIN},
                                                  {"HALLOG_ERROR_WRITE_TO_FILE", HALLOG_ERROR_WRITE_TO_FILE},
                                                  {"HALLOG_ERROR_DELETE", HALLOG_ERROR_DELETE},
                                                  {"HALLOG_ERROR_DELETE_ALL", HALLOG_ERROR_DELETE_ALL},
                                                  {"HALLOG_ERROR_CONNECT", HALLOG_ERROR_CONNECT},
                                                  {"HALLOG_ERROR_CONV_BIN2CSV", HALLOG_ERROR_CONV_BIN2CSV}}))
            .enumeration("HalLogRecTypeT", members({{"HALLOG_REC_TYPE_NORMAL", HALLOG_REC_TYPE_NORMAL}, {"HALLOG_REC_TYPE_ALARM", HALLOG_REC_TYPE_ALARM}}))
            .enumeration("HalLogRecGroupT", members({{"HALLOG_REC_GROUP_SENSOR", HALLOG_REC_GROUP_SENSOR},
                                                     {"HALLOG_REC_GROUP_INPUT", HALLOG_REC_GROUP_INPUT},
                                                     {"HALLOG_REC_GROUP_OUTPUT", HALLOG_REC_GROUP_OUTPUT}})));
    // The reference stays good until the static objects of the library are destroyed, and callers
    // share the object, so they must neither change nor free it. C++ runs the initialisation of a
    // local static once: threads that arrive during the first call wait for it and then get the
    // finished description. An edit to the chain above therefore needs no locking, but everything
    // it calls, the three dispatchTable() functions included, must not call typeLibrary() in turn,
    // since entering the initialisation again from the same thread is undefined.
    return library;
}

}  // namespace ventrel
