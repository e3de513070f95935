// Writing and reading the device documents with libxml2 (XmlDocuments.h).
#include "tools/devsim/XmlDocuments.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

namespace devsim {
namespace {

// Element writer over libxml2's text writer: one element per line, texts escaped.
class XmlWriter {
public:
    // Everything is written into a memory buffer. Indenting is on with an empty indent string,
    // which gives the line breaks between elements without leading blanks.
    XmlWriter() {
        buffer_ = xmlBufferCreate();
        writer_ = xmlNewTextWriterMemory(buffer_, 0);
        if (writer_ == nullptr) throw std::runtime_error("cannot create an XML writer");
        xmlTextWriterSetIndent(writer_, 1);
        xmlTextWriterSetIndentString(writer_, BAD_CAST "");
        xmlTextWriterStartDocument(writer_, "1.0", "utf-8", nullptr);
    }
    // The writer goes before the buffer it writes into. It is null here once finish() has run, so
    // it is not freed twice.
    ~XmlWriter() {
        if (writer_ != nullptr) xmlFreeTextWriter(writer_);
        xmlBufferFree(buffer_);
    }
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // "<Root>", or "<prefix:Root xmlns:prefix=...>" for a device that prefixes its root.
    void startRoot(const char* prefix, const char* nameSpace, bool prefixed) {
        // Only the root gets the prefix and the namespace declaration. The elements below it are
        // started without a prefix, and an unprefixed root declares no namespace at all.
        if (prefixed) {
            xmlTextWriterStartElementNS(writer_, BAD_CAST prefix, BAD_CAST "Root", BAD_CAST nameSpace);
        } else {
            start("Root");
        }
    }
    void start(const char* name) { xmlTextWriterStartElement(writer_, BAD_CAST name); }
    // The full form writes a closing tag even for an element without content,
    // "<GroupSet></GroupSet>" rather than "<GroupSet/>".
    void end() { xmlTextWriterFullEndElement(writer_); }
    void text(const char* name, const std::string& value) {
        xmlTextWriterStartElement(writer_, BAD_CAST name);
        xmlTextWriterWriteString(writer_, BAD_CAST value.c_str());
        xmlTextWriterFullEndElement(writer_);
    }
    // Ends the writing, so it must be the last call: the writer is gone afterwards. Freeing the
    // writer closes its output, which puts all text into buffer_ before it is read; the result is
    // a copy that outlives the buffer.
    std::string finish() {
        xmlTextWriterEndDocument(writer_);
        xmlFreeTextWriter(writer_);
        writer_ = nullptr;
        return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                           static_cast<std::size_t>(xmlBufferLength(buffer_)));
    }

private:
    xmlBufferPtr buffer_ = nullptr;
    xmlTextWriterPtr writer_ = nullptr;
};

// to_chars ignores the locale, so the decimal sign is a point everywhere. A small negative such as
// -0.04 rounds to "-0.0", which is written as "0.0"; -0.06 stays "-0.1".
std::string oneDecimal(double value) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 1);
    std::string formatted(text.data(), result.ptr);
    return formatted == "-0.0" ? "0.0" : formatted;
}

std::string number(std::int64_t value) { return std::to_string(value); }

// The unit texts of the documents; units without a text of their own are written empty.
std::string unitText(int code) {
    switch (code) {
        case unit::kCelsius:
            return "C";
        case unit::kPercent:
            return "%RH";
        case unit::kVolt:
            return "V";
        case unit::kMilliampere:
            return "mA";
        case unit::kSwitch:
            return "s";
        case unit::kDewPoint:
            return "DP C";
        case unit::kPressure:
            return "kPa";
        case unit::kFahrenheit:
            return "F";
        case unit::kKelvin:
            return "K";
        default:
            return "";
    }
}

// A sensor's "State" (and "Color") code. Halcyr and Tarvos: 0 normal, 1 out of range, 2 alarm,
// 4 sensor invalid. Vessik: 0 invalid, 1 normal, 2/3 out of range low/high, 4/5 alarm low/high.
std::string sensorStateCode(Family family, SensorState state) {
    if (family == Family::Vessik) {
        switch (state) {
            case SensorState::Invalid:
                return "0";
            case SensorState::OutOfRangeLow:
                return "2";
            case SensorState::OutOfRangeHigh:
                return "3";
            case SensorState::AlarmLow:
                return "4";
            case SensorState::AlarmHigh:
                return "5";
            default:
                return "1";
        }
    }
    // Low and high share a code here, for out of range as well as for alarm; only the Vessik codes
    // above tell the two sides apart.
    switch (state) {
        case SensorState::Invalid:
            return "4";
        case SensorState::OutOfRangeLow:
        case SensorState::OutOfRangeHigh:
            return "1";
        case SensorState::AlarmLow:
        case SensorState::AlarmHigh:
            return "2";
        default:
            return "0";
    }
}

// A binary input's alarm code. Tarvos: 0 inactive, 2 active when on, 1 active when off;
// Halcyr (and Vessik): 2 inactive, 0 active when on, 1 active when off.
std::string inputAlarmCode(Family family, InputAlarm alarm) {
    switch (alarm) {
        case InputAlarm::WhenOn:
            return family == Family::Tarvos ? "2" : "0";
        case InputAlarm::WhenOff:
            return "1";
        case InputAlarm::None:
            break;
    }
    return family == Family::Tarvos ? "0" : "2";
}

// An invalid sensor shows the fixed text -999.9 instead of its stored value. The test uses
// effectiveState, as the State field in writeSensors does, so value and state agree within an
// entry.
std::string sensorValueText(const Sensor& sensor) {
    return effectiveState(sensor) == SensorState::Invalid ? "-999.9" : oneDecimal(sensor.value);
}

std::string modelTitle(const Device& device) {
    return "Ostrel " + std::string(familyName(device.family)) + " " + std::to_string(device.model);
}

struct DateTime {
    std::string date;
    std::string time;
};

// Date and time are formatted from one clock reading, so they cannot fall on different sides of
// midnight. Both are in the local time zone of the machine.
DateTime now() {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32];
    char time[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return {date, time};
}

// Like the other section writers, this one closes what it opens, so the caller's Root is the open
// element again afterwards. A missing end() would nest all later sections inside this one.
void writeAgent(XmlWriter& xml, const Device& device) {
    xml.start("Agent");
    xml.text("Version", device.firmware);
    xml.text("XmlVer", device.xmlVersion);
    xml.text("DeviceName", device.name);
    xml.text("Model", number(device.model));
    xml.text("VendorID", "21796");
    xml.text("MAC", device.mac);
    xml.text("Title", modelTitle(device));
    xml.text("Contact", "");
    xml.end();
}

// Fixed limits, independent of the Min and Max of the device's own sensors.
void writeTemperRange(XmlWriter& xml) {
    xml.start("TemperRange");
    xml.text("Min", "-40.0");
    xml.text("Max", "85.0");
    xml.end();
}

// The alarm destinations inside a single input or sensor entry of the setup document: the first
// SNMP destination is on, the others are off, the same for every entry.
void writeDestinations(XmlWriter& xml) {
    xml.start("Dest");
    xml.text("Snmp1", "1");
    for (const char* name : {"Snmp2", "Snmp3", "Snmp4", "Mail1", "Mail2"}) xml.text(name, "0");
    xml.text("Delay", "0");
    xml.text("E", "1");
    xml.end();
}

// The setup document wraps the same Date and Time in the clock settings, some before and some
// after them, so the two conditions cannot be merged without changing the field order.
void writeTime(XmlWriter& xml, bool setup) {
    const DateTime current = now();
    xml.start("Time");
    if (setup) {
        xml.text("SNTPServer", "");
        xml.text("TimeShift", "0");
    }
    xml.text("Date", current.date);
    xml.text("Time", current.time);
    if (setup) {
        xml.text("Port", "123");
        xml.text("Period", "0");
    }
    xml.end();
}

// An entry's Idx: its row, or on old firmware its position in the list (from 1).
std::string idxText(const Device& device, std::uint32_t row, std::uint32_t position) {
    // With items in rows 2 and 5, the Idx values are 2 and 5, but 1 and 2 on old firmware.
    // namedItem must resolve a posted Idx by the same rule.
    return number(device.oldFirmware ? position : row);
}

// The input, output and sensor sections. The setup document carries more fields per entry.
void writeInputs(XmlWriter& xml, const Device& device, bool setup) {
    xml.start("BinaryInSet");
    // Counts the entries as the map yields them, in ascending row order. atPosition counts the
    // same way when a document comes back, so both must walk the map alike.
    std::uint32_t position = 0;
    for (const auto& [row, input] : device.inputs) {
        ++position;
        // The input's alarm setting, which depends on the family. It is separate from the state
        // below, which says whether the input is in alarm now.
        const std::string alarm = inputAlarmCode(device.family, input.alarm);
        const std::string state = inputInAlarm(input) ? "2" : "0";
        xml.start("Entry");
        xml.text("ID", number(row));
        xml.text("Name", input.name);
        if (setup) {
            xml.text("NameOpen", "Off");
            xml.text("NameClose", "On");
            xml.text("Cnt", "0");
        }
        xml.text("Value", input.on ? "1" : "0");
        xml.text("AlarmState", alarm);
        xml.text("Alarm", alarm);
        // The values document has State and Cnt before Color, while the setup document has Cnt
        // further up and State after Color. Each field still appears once per entry in either
        // form.
        if (!setup) xml.text("State", state);
        if (!setup) xml.text("Cnt", "0");
        xml.text("Color", state);
        if (setup) {
            xml.text("State", state);
            xml.text("Mask1", "0");
            xml.text("Mask2", "0");
            writeDestinations(xml);
        }
        xml.text("Idx", idxText(device, row, position));
        xml.end();
    }
    xml.text("AlarmAction", "");
    xml.end();
}

void writeOutputs(XmlWriter& xml, const Device& device, bool setup) {
    xml.start("BinaryOutSet");
    std::uint32_t position = 0;
    for (const auto& [row, output] : device.outputs) {
        ++position;
        xml.start("Entry");
        // Outputs are numbered above an offset in the ID field, while Idx carries the plain row or
        // position. readBinaryOutSet and applySetupChanges subtract the same offset to get back to
        // the row.
        xml.text("ID", number(row + kOutputIdOffset));
        xml.text("Name", output.name);
        // The two documents differ in the order of Value and Type, hence the two branches with the
        // same two fields.
        if (setup) {
            xml.text("NameOpen", "Off");
            xml.text("NameClose", "On");
            xml.text("Value", output.on ? "1" : "0");
            xml.text("Type", "0");
        } else {
            xml.text("Type", "0");
            xml.text("Value", output.on ? "1" : "0");
        }
        xml.text("Mode", "0");
        xml.text("CondInputID", "0");
        xml.text("Trigger", "0");
        xml.text("Idx", idxText(device, row, position));
        xml.end();
    }
    xml.end();
}

void writeSensors(XmlWriter& xml, const Device& device, bool setup) {
    xml.start("SenSet");
    std::uint32_t position = 0;
    for (const auto& [row, sensor] : device.sensors) {
        ++position;
        // Computed once and written as both Color and State, so the two cannot disagree.
        const std::string state = sensorStateCode(device.family, effectiveState(sensor));
        xml.start("Entry");
        xml.text("Name", sensor.name);
        // The sensor's own id, which need not equal its row. applySetupChanges therefore searches
        // the sensors by this id instead of looking up the row.
        xml.text("ID", number(sensor.id));
        xml.text("Units", unitText(sensor.unit));
        // Value comes before the limits in the values document and after them in the setup
        // document.
        if (!setup) xml.text("Value", sensorValueText(sensor));
        xml.text("Min", oneDecimal(sensor.min));
        xml.text("Max", oneDecimal(sensor.max));
        xml.text("Hyst", "0.5");
        if (setup) {
            xml.text("E", "1");
            xml.text("Value", sensorValueText(sensor));
        }
        xml.text("SNMPTrap", "1");
        xml.text("EmailSMS", "0");
        xml.text("Color", state);
        xml.text("State", state);
        xml.text("Calib", oneDecimal(sensor.calib));
        if (setup) writeDestinations(xml);
        xml.text("Idx", idxText(device, row, position));
        xml.end();
    }
    xml.end();
}

// The section is written even for a device without a temperature range; it is then empty. With a
// range it holds a single entry whose Idx is 1 on any firmware, the number applySetupChanges asks
// for.
void writeTempRange(XmlWriter& xml, const Device& device) {
    xml.start("TempRangeSet");
    if (device.tempRange) {
        xml.start("Entry");
        xml.text("ID", "65");
        xml.text("Name", device.tempRange->name);
        xml.text("Min", oneDecimal(device.tempRange->min));
        xml.text("Max", oneDecimal(device.tempRange->max));
        xml.text("Calib", oneDecimal(device.tempRange->calib));
        xml.text("Idx", "1");
        xml.end();
    }
    xml.end();
}

// An empty field list leaves a section with nothing in it, as GroupSet and MailDest have.
void writeEmptySection(XmlWriter& xml, const char* section, std::initializer_list<const char*> fields) {
    xml.start(section);
    for (const char* field : fields) xml.text(field, "");
    xml.end();
}

// Name repeats the DeviceName of the Agent section; this is the one readNetworkName takes from a
// posted document. The two ports come from the context, since they belong to the running servers.
void writeNetwork(XmlWriter& xml, const Device& device, const DocumentContext& context) {
    xml.start("Network");
    xml.text("Name", device.name);
    xml.text("IPAddr", device.address);
    xml.text("Submask", "255.0.0.0");
    xml.text("Gateway", "127.0.0.1");
    xml.text("HTTPport", number(context.httpPort));
    xml.text("TelnetPort", "23");
    xml.text("SNMPPort", number(context.snmpPort));
    xml.text("DNSPrimary", "");
    xml.text("DNSSecondary", "");
    xml.text("DHCP", "0");
    xml.end();
}

// The sections of the setup document that the simulator keeps at fixed values.
void writeServiceSections(XmlWriter& xml) {
    xml.start("Counters");
    xml.text("E", "0");
    xml.text("Int", "0");
    xml.end();
    xml.start("BinSetG");
    xml.text("AlarmDest", "0");
    xml.end();
    xml.start("Global");
    xml.text("Units", "C");
    xml.text("Logo", "");
    xml.text("HWSec", "");
    xml.text("AlarmDelay", "0");
    xml.end();
}

void writeMessaging(XmlWriter& xml) {
    xml.start("Email");
    xml.text("Server", "");
    xml.text("Port", "25");
    for (const char* name : {"From", "To", "Subject"}) xml.text(name, "");
    xml.text("Auth", "0");
    xml.text("Name", "");
    xml.text("Pswd", "");
    xml.text("State", "0");
    xml.text("Message", "");
    xml.end();
}

void writeSms(XmlWriter& xml) {
    xml.start("SMS");
    xml.text("E", "0");
    for (const char* name : {"Module", "CenterNmr", "Recp1", "Recp2"}) xml.text(name, "");
    xml.text("RingOut", "0");
    xml.text("State", "0");
    xml.text("Message", "");
    xml.end();
}

void writeDataLogger(XmlWriter& xml) {
    xml.start("DataLogger");
    xml.text("StorePeriod", "60");
    xml.text("LogCapacity", "0");
    xml.text("LogBins", "0");
    // Report is nested in DataLogger, so two end() calls follow: the first closes Report, the
    // second DataLogger.
    xml.start("Report");
    xml.text("E", "0");
    xml.text("To", "");
    xml.text("Period", "0");
    xml.text("Erase", "0");
    xml.end();
    xml.end();
}

// Both filters have the same content, an address and a mask of zeros.
void writeIpFilters(XmlWriter& xml) {
    for (const char* section : {"HTTPIPFilter", "SNMPIPFilter"}) {
        xml.start(section);
        xml.text("IPAddr", "0.0.0.0");
        xml.text("Mask", "0.0.0.0");
        xml.end();
    }
}

// setupDocument calls this twice, because the trap section stands well before the access and
// system sections. With trapsPart only the former is written, without it only the latter.
void writeSnmpSections(XmlWriter& xml, const Device& device, const DocumentContext& context, bool trapsPart) {
    if (trapsPart) {
        // The trap destination; community texts are not shown.
        xml.start("SnmpTraps");
        // Without a trap destination the section stays in the document but has no entry.
        if (context.trapDestination) {
            xml.start("Entry");
            xml.text("Community", "");
            xml.text("IPaddr", context.trapDestination->address);
            xml.text("Port", number(context.trapDestination->port));
            xml.text("E", "1");
            xml.text("Idx", "1");
            xml.end();
        }
        xml.end();
        return;
    }
    // A device set up without SNMP access has no such section at all.
    if (device.snmpAccess) {
        xml.start("SnmpAccess");
        xml.start("Entry");
        xml.text("Community", "");
        xml.text("R", "1");
        xml.text("W", "0");
        xml.text("E", "1");
        xml.text("Idx", "1");
        xml.end();
        xml.end();
    }
    // Written whether or not the device has SNMP access.
    xml.start("MIBIISysGroup");
    xml.text("SysContact", "");
    xml.text("SysName", device.name);
    xml.text("SysLocation", "");
    xml.end();
}

void writeUsers(XmlWriter& xml, const DocumentContext& context) {
    // The user name only; a password is never shown.
    xml.start("User");
    // Without a configured user the User section is there but empty.
    if (!context.user.empty()) {
        xml.start("Entry");
        xml.text("Name", context.user);
        xml.text("Pswd", "");
        xml.text("Idx", "1");
        xml.end();
    }
    xml.end();
}

// Reads a whole text as one finite number, or gives nothing. " 21,5 " is 21.5, while "21.5C" is
// refused because the parser stops before the end. A comma is always a decimal sign, so "1,000" is
// 1. Blank text, "inf" and "nan" give nothing.
std::optional<double> readNumber(std::string text) {
    // Trim blanks; accept a decimal point or a comma.
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    // No first non-blank means there is no last one either, so this must come before the substring
    // is cut.
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, last - first + 1);
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// libxml2 hands out a newly allocated string that the caller must free, so it is copied before the
// release. The content includes the text of nested elements. A node without content gives an empty
// string.
std::string textOf(xmlNodePtr node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The type test comes first because the child lists also hold text nodes, such as the line breaks
// between elements. libxml2 keeps a declared prefix apart from the name, so a prefixed root such
// as "set:Root" also matches "Root".
bool named(xmlNodePtr node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

}  // namespace

// Builds the document from the device's current state at each call. The false arguments pick the
// shorter entries and their field order. The last end() closes Root before the text is taken.
std::string valuesDocument(const Device& device) {
    XmlWriter xml;
    xml.startRoot("val", "urn:ostrel:values", device.prefixedRoot);
    writeAgent(xml, device);
    writeTemperRange(xml);
    writeInputs(xml, device, false);
    writeOutputs(xml, device, false);
    writeSensors(xml, device, false);
    writeTime(xml, false);
    xml.end();
    return xml.finish();
}

// The order of the calls is the order of the sections in the document. The true arguments select
// the entries with the additional setup fields.
std::string setupDocument(const Device& device, const DocumentContext& context) {
    XmlWriter xml;
    xml.startRoot("set", "urn:ostrel:setup", device.prefixedRoot);
    writeAgent(xml, device);
    xml.start("Status");
    xml.text("NtpState", "0");
    xml.end();
    writeTemperRange(xml);
    writeInputs(xml, device, true);
    writeOutputs(xml, device, true);
    writeSensors(xml, device, true);
    writeTempRange(xml, device);
    writeEmptySection(xml, "AlarmSet", {"Subj", "Body"});
    writeEmptySection(xml, "GroupSet", {});
    // The trap section only; the other SNMP sections follow further down through a second call.
    writeSnmpSections(xml, device, context, true);
    writeEmptySection(xml, "MailDest", {});
    writeServiceSections(xml);
    writeNetwork(xml, device, context);
    writeMessaging(xml);
    writeTime(xml, true);
    writeSms(xml);
    writeDataLogger(xml);
    writeIpFilters(xml);
    writeSnmpSections(xml, device, context, false);
    writeUsers(xml, context);
    xml.text("Info", "");
    xml.end();
    return xml.finish();
}

namespace {

using XmlDocument = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// A posted setup document, or null with the reason in error.
XmlDocument readPostedDocument(std::string_view body, std::string& error) {
    // Outside input: no network, no DTD, no entity expansion.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The pointer owns the parsed tree and frees it on every return path. Nodes taken from it are
    // valid only while it lives, so the readers below keep it as a local and return copies.
    XmlDocument document(xmlReadMemory(body.data(), static_cast<int>(body.size()), "setup.xml", nullptr, options),
                         &xmlFreeDoc);
    if (!document) {
        error = "the body is not a well-formed XML document";
        return document;
    }
    // A posted setup document has no use for a document type; refusing it keeps entity
    // declarations (and their expansion when the text is read) out.
    if (document->intSubset != nullptr || document->extSubset != nullptr) {
        error = "a document type declaration is not accepted";
        return XmlDocument(nullptr, &xmlFreeDoc);
    }
    // The callers go straight to the root's children without a test of their own, so a document
    // without a root must never be returned from here.
    const xmlNodePtr root = xmlDocGetRootElement(document.get());
    if (root == nullptr || !named(root, "Root")) {
        error = "the document's root element is not Root";
        return XmlDocument(nullptr, &xmlFreeDoc);
    }
    return document;
}

}  // namespace

// Gives the first Name found directly inside a Network section. An empty Name element yields an
// empty string, which differs from nothing: nothing means that there is no such field or that the
// body was refused. The reason for a refusal is not passed on.
std::optional<std::string> readNetworkName(std::string_view body) {
    std::string error;
    const XmlDocument document = readPostedDocument(body, error);
    if (!document) return std::nullopt;
    for (xmlNodePtr section = xmlDocGetRootElement(document.get())->children; section != nullptr;
         section = section->next) {
        if (!named(section, "Network")) continue;
        for (xmlNodePtr field = section->children; field != nullptr; field = field->next) {
            if (named(field, "Name")) return textOf(field);
        }
    }
    return std::nullopt;
}

// Gives nothing, with the reason in error, only when the document itself is refused. A document
// without usable entries gives an empty list. Switches keep the document's order, and an output
// named twice appears twice.
std::optional<std::vector<OutputSwitch>> readBinaryOutSet(std::string_view body, std::string& error) {
    const XmlDocument document = readPostedDocument(body, error);
    if (!document) return std::nullopt;
    const xmlNodePtr root = xmlDocGetRootElement(document.get());
    std::vector<OutputSwitch> switches;
    for (xmlNodePtr section = root->children; section != nullptr; section = section->next) {
        if (!named(section, "BinaryOutSet")) continue;
        for (xmlNodePtr entry = section->children; entry != nullptr; entry = entry->next) {
            if (!named(entry, "Entry")) continue;
            // Both must be found and readable, or the entry is skipped. If a field is repeated,
            // the last one counts, even when it is unreadable and so clears the earlier value.
            std::optional<double> id;
            std::optional<double> value;
            for (xmlNodePtr field = entry->children; field != nullptr; field = field->next) {
                if (named(field, "ID")) id = readNumber(textOf(field));
                if (named(field, "Value")) value = readNumber(textOf(field));
            }
            // Both bounds are shifted by the offset, so the row left after the subtraction lies
            // from 1 to 4294967295 and fits its type. Fractions are refused rather than cut off. A
            // double holds whole numbers of this size exactly, so the comparison is sound.
            if (!id || !value || *id <= kOutputIdOffset || *id > 4294967295.0 + kOutputIdOffset ||
                *id != std::floor(*id)) {
                continue;
            }
            // The value is rounded before the test: 0.4 becomes 0 and means off, 0.5 becomes 1 and
            // means on, and a negative value such as -1 means off.
            switches.push_back({static_cast<std::uint32_t>(*id - kOutputIdOffset), std::lround(*value) > 0});
        }
    }
    return switches;
}

namespace {

// The fields of one posted entry that name its item and change it.
struct PostedEntry {
    // A field stays unset when the entry lacks it or its number cannot be read, and
    // applySetupChanges then leaves the device's value alone.
    std::optional<double> id;
    std::optional<double> idx;
    // Any text counts, also an empty one, so a posted empty Name clears the item's name.
    std::optional<std::string> name;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> calib;
};

// Looks at the entry's direct children only, so the fields of a nested Dest are not mistaken for
// the entry's own. Fields with other names are passed over, and the last of a repeated field
// counts.
PostedEntry readEntry(xmlNodePtr entry) {
    PostedEntry fields;
    for (xmlNodePtr field = entry->children; field != nullptr; field = field->next) {
        if (named(field, "ID")) fields.id = readNumber(textOf(field));
        else if (named(field, "Idx")) fields.idx = readNumber(textOf(field));
        else if (named(field, "Name")) fields.name = textOf(field);
        else if (named(field, "Min")) fields.min = readNumber(textOf(field));
        else if (named(field, "Max")) fields.max = readNumber(textOf(field));
        else if (named(field, "Calib")) fields.calib = readNumber(textOf(field));
    }
    return fields;
}

// A whole number from 1 to 2^32 - 1, or nothing.
std::optional<std::uint32_t> wholeNumber(const std::optional<double>& value) {
    // The range is tested before the cast, because converting a double that does not fit the
    // integer type is undefined. 3 passes; 0, 2.5 and 4294967296 give nothing.
    if (!value || *value < 1 || *value > 4294967295.0 || *value != std::floor(*value)) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// The row's item at a position of the list (from 1).
template <class Item>
Item* atPosition(std::map<std::uint32_t, Item>& rows, std::uint32_t position) {
    // Position 0 must be refused before 1 is subtracted below, or the unsigned result would wrap
    // round. With rows 2, 5 and 9, position 2 gives the item of row 5 and position 4 gives null.
    if (position == 0 || position > rows.size()) return nullptr;
    auto it = rows.begin();
    std::advance(it, position - 1);
    return &it->second;
}

template <class Item>
Item* atRow(std::map<std::uint32_t, Item>& rows, std::uint32_t row) {
    // find() instead of the index operator, which would add an empty item for an unknown row.
    const auto found = rows.find(row);
    return found != rows.end() ? &found->second : nullptr;
}

// The item an entry names: by position on old firmware, else by `byId`.
template <class Item, class ById>
Item* namedItem(const Device& device, std::map<std::uint32_t, Item>& rows, const PostedEntry& entry, ById byId) {
    // On old firmware only Idx counts and the ID is not looked at, even when Idx is missing.
    // Otherwise only the ID counts. A null result means that the entry names nothing the device
    // has, and the callers skip it.
    if (device.oldFirmware) {
        const auto position = wholeNumber(entry.idx);
        return position ? atPosition(rows, *position) : nullptr;
    }
    const auto id = wholeNumber(entry.id);
    return id ? byId(*id) : nullptr;
}

template <class Each>
void forEntries(xmlNodePtr section, Each each) {
    // Reads and applies one entry at a time, in document order, so a later entry for the same item
    // overwrites an earlier one.
    for (xmlNodePtr entry = section->children; entry != nullptr; entry = entry->next)
        if (named(entry, "Entry")) each(readEntry(entry));
}

}  // namespace

// Changes names, sensor limits and calibration in place. A refused document changes nothing, and
// its reason is discarded here. An entry that names no item is skipped without stopping the rest.
// Output values are not applied here; readBinaryOutSet reads those from the same kind of document.
void applySetupChanges(Device& device, std::string_view body) {
    std::string error;
    const XmlDocument document = readPostedDocument(body, error);
    if (!document) return;
    for (xmlNodePtr section = xmlDocGetRootElement(document.get())->children; section != nullptr;
         section = section->next) {
        if (named(section, "SenSet")) {
            forEntries(section, [&](const PostedEntry& entry) {
                Sensor* sensor = namedItem(device, device.sensors, entry, [&](std::uint32_t id) -> Sensor* {
                    // Sensor ids are signed, and the sign is tested before the cast: an id of -1
                    // would otherwise turn into 4294967295, a number wholeNumber lets through. The
                    // first sensor with the id is taken.
                    for (auto& [row, candidate] : device.sensors)
                        if (candidate.id >= 0 && static_cast<std::uint32_t>(candidate.id) == id) return &candidate;
                    return nullptr;
                });
                if (sensor == nullptr) return;
                // Each field stands alone: an entry with only Min changes the lower limit and
                // leaves name, upper limit and calibration as they were.
                if (entry.name) sensor->name = *entry.name;
                if (entry.min) sensor->min = *entry.min;
                if (entry.max) sensor->max = *entry.max;
                if (entry.calib) sensor->calib = *entry.calib;
            });
        } else if (named(section, "BinaryInSet")) {
            forEntries(section, [&](const PostedEntry& entry) {
                // For inputs the posted ID is the row itself, without an offset, as writeInputs
                // writes it.
                Input* input = namedItem(device, device.inputs, entry,
                                         [&](std::uint32_t id) { return atRow(device.inputs, id); });
                if (input != nullptr && entry.name) input->name = *entry.name;
            });
        } else if (named(section, "BinaryOutSet")) {
            forEntries(section, [&](const PostedEntry& entry) {
                Output* output = namedItem(device, device.outputs, entry, [&](std::uint32_t id) -> Output* {
                    // The test keeps the unsigned subtraction from wrapping round for an ID at or
                    // below the offset, which names no output.
                    return id > kOutputIdOffset ? atRow(device.outputs, id - kOutputIdOffset) : nullptr;
                });
                if (output != nullptr && entry.name) output->name = *entry.name;
            });
        } else if (named(section, "TempRangeSet")) {
            // One entry, always at Idx 1, whatever the firmware.
            forEntries(section, [&](const PostedEntry& entry) {
                // An unset optional is not equal to 1, so an entry without a usable Idx is ignored
                // as well. This stands before the next line because that one can create a range.
                if (wholeNumber(entry.idx) != 1u) return;
                // A device without a temperature range gets one here, even if the entry carries
                // nothing but its Idx; fields that are not posted keep the defaults of the new
                // range.
                TempRange& range = device.tempRange ? *device.tempRange : device.tempRange.emplace();
                if (entry.name) range.name = *entry.name;
                if (entry.min) range.min = *entry.min;
                if (entry.max) range.max = *entry.max;
                if (entry.calib) range.calib = *entry.calib;
            });
        }
    }
}

// Plain text without any markup, so an XML parser refuses it as a document.
std::string notXmlDocument() { return "Device busy, please try again later.\n"; }

}  // namespace devsim
