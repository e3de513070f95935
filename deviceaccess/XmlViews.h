// Indexed views of one parsed device document: the items of a values or setup record numbered
// inputs first, then sensors, then outputs, each read as a TXmlSensorEnum (XmlSensorFields.h).
//
// A buffer names the record, its counts (both begin with the BinaryInSet, BinaryOutSet and
// SenSet counts) and the module's address and port, which every item carries. The XML wrapper
// (TIoXmlCustom) points its buffers at its own copies of the engine's records, so a view never
// reads a record the engine is rewriting.
#pragma once

#include <cstdint>
#include <cstring>

#include "deviceaccess/QvXml.h"
#include "deviceaccess/XmlSensorFields.h"

namespace zerakapi {

using ventrel::zerakapi::TXmlSensorEnum;

struct TValuesXmlBuffer {
    const qvxml_values* record = nullptr;
    const qvxml_values_counts* counts = nullptr;
    char ip[16] = "";
    std::int32_t port = 0;
};

struct TSetupXmlBuffer {
    const qvxml_setup* record = nullptr;
    const qvxml_setup_counts* counts = nullptr;
    char ip[16] = "";
    std::int32_t port = 0;
};

// A values record (TValuesXmlBuffer), or a setup record read like one (TSetupXmlBuffer).
template <class Buffer>
class TValuesXml {
public:
    explicit TValuesXml(const Buffer& buffer) : Buffer_(buffer) {}
    virtual ~TValuesXml() = default;

    virtual bool ReadInput(int i, TXmlSensorEnum& item) const {
        return ventrel::zerakapi::ReadInputFields(*Buffer_.record, i, item);
    }
    virtual bool ReadOutput(int i, TXmlSensorEnum& item) const {
        return ventrel::zerakapi::ReadOutputFields(*Buffer_.record, i, item);
    }

    // Inputs, sensors and outputs together.
    std::int32_t ItemCount() const { return inputs() + sensors() + outputs(); }
    void ReadHeader(TXmlSensorEnum& item) const {
        ventrel::zerakapi::ReadHeaderFields(*Buffer_.record, std::string_view(Buffer_.ip, strnlen(Buffer_.ip, sizeof Buffer_.ip)),
                                            Buffer_.port, item);
    }
    bool ReadSensor(int i, TXmlSensorEnum& item) const { return ventrel::zerakapi::ReadSensorFields(*Buffer_.record, i, item); }

    // Item i with the device's fields; 0, or -2 for an index outside the items.
    std::int32_t ReadItemAt(std::int32_t i, TXmlSensorEnum& item) const {
        const auto index = static_cast<std::uint32_t>(i);
        const auto in = static_cast<std::uint32_t>(inputs());
        const auto sen = static_cast<std::uint32_t>(sensors());
        const auto out = static_cast<std::uint32_t>(outputs());
        ReadHeader(item);
        bool read = false;
        if (index < in) read = ReadInput(static_cast<int>(index), item);
        else if (index < in + sen) read = ReadSensor(static_cast<int>(index - in), item);
        else if (index < in + sen + out) read = ReadOutput(static_cast<int>(index - in - sen), item);
        return read ? 0 : -2;
    }

protected:
    std::int32_t inputs() const { return Buffer_.counts->BinaryInSet > 0 ? Buffer_.counts->BinaryInSet : 0; }
    std::int32_t outputs() const { return Buffer_.counts->BinaryOutSet > 0 ? Buffer_.counts->BinaryOutSet : 0; }
    std::int32_t sensors() const { return Buffer_.counts->SenSet > 0 ? Buffer_.counts->SenSet : 0; }

    Buffer Buffer_;
};

// A setup record: inputs and outputs take their type from the setup-only fields.
template <class Buffer>
class TSetupXml : public TValuesXml<Buffer> {
public:
    using TValuesXml<Buffer>::TValuesXml;

    bool ReadInput(int i, TXmlSensorEnum& item) const override {
        if (!TValuesXml<Buffer>::ReadInput(i, item)) return false;
        ventrel::zerakapi::ReadSetupInputType(*this->Buffer_.record, item);
        return true;
    }
    bool ReadOutput(int i, TXmlSensorEnum& item) const override {
        if (!TValuesXml<Buffer>::ReadOutput(i, item)) return false;
        return ventrel::zerakapi::ReadSetupOutputType(*this->Buffer_.record, i, item);
    }
};

}  // namespace zerakapi
