// Picture names and choice rules of the image bank (see BankPicture.h).
#include "devicecontrol/BankPicture.h"

#include <array>

namespace dravik {
namespace {

// Chooses the bank picture for a reading, unit, lock state or device type, and gives each
// picture's name and size. The choosers keep no state, so equal arguments give equal pictures.
// Names and sizes depend on the order of BankPicture: this table is indexed by the enum's number,
// with None at 0, and sizes are decided by comparing positions. A picture added to the enum needs
// its name at the same place here.
constexpr std::array<std::string_view, kBankPictureCount + 1> kNames = {
    "",
    "imgHalcyrNoAlarm",
    "imgTarvosNoAlarm",
    "imgVessik",
    "imgHalcyrAlarm",
    "imgTarvosAlarm",
    "imgVessikAlarm",
    "imgHalcyrDisabled",
    "imgTarvosDisabled",
    "imgVessikDisabled",
    "imgTemp",
    "imgTempGrey",
    "imgHum",
    "imgHumGrey",
    "imgAnalogico",
    "imgAnalogicoGrey",
    "imgPressao",
    "imgPressaoGrey",
    "imgDewPoint",
    "imgDewPointGrey",
    "imgNoUnit",
    "imgNoUnitGrey",
    "imgInputGreen",
    "imgInputRed",
    "imgInputGrey",
    "imgOutputGreen",
    "imgOutputRed",
    "imgOutputGrey",
    "imgOutputGreenLock",
    "imgOutputRedLock",
    "imgHand",
};

}  // namespace

std::string_view bankPictureName(BankPicture picture) {
    return kNames[static_cast<std::size_t>(picture)];
}

int bankPictureSizeTwips(BankPicture picture) {
    if (picture == BankPicture::None) return 0;
    if (picture == BankPicture::imgHand) return 480;
    // Holds only while the device pictures come first in the enum; None, at 0, would pass this
    // test too, so it is handled above.
    if (picture <= BankPicture::imgVessikDisabled) return 720;
    return 240;
}

BankPicture sensorPicture(pTypeUnits unit, bool validReading) {
    auto pick = [validReading](BankPicture valid, BankPicture grey) { return validReading ? valid : grey; };
    switch (unit) {
        case Celsius:
        case Fahrenheit:
        case Kelvin: return pick(BankPicture::imgTemp, BankPicture::imgTempGrey);
        case Percent: return pick(BankPicture::imgHum, BankPicture::imgHumGrey);
        case Volt:
        case Miliamper: return pick(BankPicture::imgAnalogico, BankPicture::imgAnalogicoGrey);
        case DewPoint: return pick(BankPicture::imgDewPoint, BankPicture::imgDewPointGrey);
        case Pressure: return pick(BankPicture::imgPressao, BankPicture::imgPressaoGrey);
        // Units without an icon of their own still show whether the reading is valid.
        default: return pick(BankPicture::imgNoUnit, BankPicture::imgNoUnitGrey);
    }
}

BankPicture inputPicture(double value) {
    if (value == kNoReading) return BankPicture::imgInputGrey;
    return value == 1 ? BankPicture::imgInputGreen : BankPicture::imgInputRed;
}

BankPicture outputPicture(double value, bool locked) {
    // Tested before the lock, so a locked output without reading shows the plain grey icon.
    if (value == kNoReading) return BankPicture::imgOutputGrey;
    if (locked) return value == 1 ? BankPicture::imgOutputGreenLock : BankPicture::imgOutputRedLock;
    return value == 1 ? BankPicture::imgOutputGreen : BankPicture::imgOutputRed;
}

std::optional<BankPicture> devicePicture(std::int32_t deviceType, DevicePhase phase) {
    // Rows follow the device type, columns the order of DevicePhase: type 2 in Alarm reads
    // table[1][1], imgTarvosAlarm.
    static constexpr BankPicture table[3][3] = {
        {BankPicture::imgHalcyrNoAlarm, BankPicture::imgHalcyrAlarm, BankPicture::imgHalcyrDisabled},
        {BankPicture::imgTarvosNoAlarm, BankPicture::imgTarvosAlarm, BankPicture::imgTarvosDisabled},
        {BankPicture::imgVessik, BankPicture::imgVessikAlarm, BankPicture::imgVessikDisabled},
    };
    // Keeps the row index within 0 to 2.
    if (deviceType < hwHalcyr || deviceType > hwVessik) return std::nullopt;
    return table[deviceType - 1][static_cast<int>(phase)];
}

}  // namespace dravik
