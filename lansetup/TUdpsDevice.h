// One device description as the automation object shows it: the fields of a found device
// record (qvudps_module) under the names of its properties. Texts are owned strings in the
// record's 8-bit code page (the object converts them at its properties). Starts with empty
// texts and zeros.
#pragma once

#include <cstdint>
#include <string>

namespace zerakapi {

struct TUdpsDevice {
    std::string Name;
    std::string MAC;
    std::string IP;
    std::int32_t Port = 0;
    std::string Mask;
    std::string Gateway;
    std::string FilterIP;
    std::string FilterMask;
    std::int32_t NvtEnable = 0;
    std::int32_t TcpSetupEnable = 0;
    std::int32_t TeaEnable = 0;
    std::int32_t DhcpEnable = 0;
    std::int32_t DhcpSupport = 0;
    std::string DevType;
    std::int32_t DevTypeNum = 0;
    std::string Firmware;
    // Extension fields.
    std::int32_t Port2 = 0;
    std::int32_t ExtValue6 = 0;
    std::int32_t SetupKeyFlag = 0;
    std::int32_t Port2Flag = 0;
    std::int32_t ExtBit2 = 0;
    std::int32_t ExtBit3 = 0;
    std::int32_t ExtBit4 = 0;
    std::int32_t ExtBit5 = 0;
    std::int32_t NameFlag = 0;
    std::int32_t ExtBit6 = 0;
    std::int32_t ExtValue7 = 0;
};

}  // namespace zerakapi
