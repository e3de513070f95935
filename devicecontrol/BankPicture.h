// The pictures of the image bank that all device controls of the process share, and the rules
// that choose one for a device, a sensor, an input or an output.
//
// Who calls it: the item loaders and the blink (which picture an item or the device shows), the
// renderer and the artwork loader (ImageBank.h, which holds the pixels).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "devicecontrol/HwdRecords.h"

namespace dravik {

enum class BankPicture : std::uint8_t {
    None,  // no picture shown
    imgHalcyrNoAlarm,
    imgTarvosNoAlarm,
    imgVessik,
    imgHalcyrAlarm,
    imgTarvosAlarm,
    imgVessikAlarm,
    imgHalcyrDisabled,
    imgTarvosDisabled,
    imgVessikDisabled,
    imgTemp,
    imgTempGrey,
    imgHum,
    imgHumGrey,
    imgAnalogico,
    imgAnalogicoGrey,
    imgPressao,
    imgPressaoGrey,
    imgDewPoint,
    imgDewPointGrey,
    imgNoUnit,
    imgNoUnitGrey,
    imgInputGreen,
    imgInputRed,
    imgInputGrey,
    imgOutputGreen,
    imgOutputRed,
    imgOutputGrey,
    imgOutputGreenLock,
    imgOutputRedLock,
    imgHand,
};
inline constexpr int kBankPictureCount = 30;

// "imgTemp"...; "" for None.
std::string_view bankPictureName(BankPicture picture);
// The picture's size in twips: 720 for device pictures, 480 for the hand, 240 for item icons.
int bankPictureSizeTwips(BankPicture picture);

// Sensor icon by unit, with a valid reading or without one.
BankPicture sensorPicture(pTypeUnits unit, bool validReading);
// Input icon: grey without reading, green at 1, red at any other value.
BankPicture inputPicture(double value);
// Output icon, by value and lock.
BankPicture outputPicture(double value, bool locked);

enum class DevicePhase { Normal, Alarm, Disabled };
// The device picture of a family in a phase; none for a type other than 1, 2, 3 (the picture
// then stays as it is).
std::optional<BankPicture> devicePicture(std::int32_t deviceType, DevicePhase phase);

}  // namespace dravik
