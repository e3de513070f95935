// The device's XML documents: "values.xml" (current readings) and "setup.xml" (configuration),
// built from the device state, and the reader of a posted setup document that switches outputs.
//
// Element paths follow the documents' fixed layout (Root_Agent_MAC, Root_SenSet_Entry_Value,
// ...); values are written as the families write them: readings and limits in the sensor's unit
// with one decimal, output IDs as the output's table index plus 150, state and alarm codes by
// family. Texts are escaped by libxml2's writer. Used by the HTTP server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/Sockets.h"

namespace devsim {

// What setup.xml shows besides the device state.
struct DocumentContext {
    std::uint16_t snmpPort = 161;
    std::uint16_t httpPort = 80;
    std::optional<Endpoint> trapDestination;
    std::string user;  // the user of Basic authorization; never its password
};

// The offset between an output's table index and its ID in the documents.
constexpr std::uint32_t kOutputIdOffset = 150;

std::string valuesDocument(const Device& device);
std::string setupDocument(const Device& device, const DocumentContext& context);

// One entry of a posted BinaryOutSet: the output's table index and the state asked for.
struct OutputSwitch {
    std::uint32_t row = 0;
    bool on = false;
};

// Reads the BinaryOutSet entries of a posted setup document (root "Root", prefixed or not).
// Entries whose ID or Value is no number, or whose ID is not above 150, are skipped. Returns
// nothing, with the reason in error, when the body is not a well-formed setup document.
std::optional<std::vector<OutputSwitch>> readBinaryOutSet(std::string_view body, std::string& error);

// The Name of the Network section of a posted setup document, as text; nothing when the
// document has none or is not a well-formed setup document.
std::optional<std::string> readNetworkName(std::string_view body);

// Applies the entries of a posted setup document that change the device: the Name of
// BinaryInSet, BinaryOutSet and SenSet entries, a sensor's Min, Max and Calib, and the Name, Min,
// Max and Calib of the TempRangeSet entry with Idx 1. An entry names its item by ID (a sensor's
// id, an input's row, an output's row plus 150), or on old firmware by its position Idx (from 1);
// an entry that names no item, or a body that is not a well-formed setup document, changes
// nothing. Outputs are switched by readBinaryOutSet.
void applySetupChanges(Device& device, std::string_view body);

// What the not-XML fault serves in place of a document.
std::string notXmlDocument();

}  // namespace devsim
