// Item places of the design layout (see ArmLayout.h).
#include "devicecontrol/ArmLayout.h"

namespace dravik {

// Turns an arm and a zero-based item index into a fixed rectangle, one function for the icon and
// one for its caption. Both split k into a pair number and a side, then step 270 twips per pair.
// Sensor 5 is pair 2, odd, so its icon top is 2400 + 540 = 2940.
TwipRect itemIconRect(Arm arm, int k) {
    const int m = k / 2;
    const bool odd = k % 2 != 0;
    switch (arm) {
        case Arm::Sensors:
            return odd ? TwipRect{2115, 2400 + 270 * m, kItemIconSize, kItemIconSize}
                       : TwipRect{1740, 2280 + 270 * m, kItemIconSize, kItemIconSize};
        case Arm::Inputs:
            return odd ? TwipRect{5955, 2400 + 270 * m, kItemIconSize, kItemIconSize}
                       : TwipRect{5580, 2280 + 270 * m, kItemIconSize, kItemIconSize};
        case Arm::Outputs:
            // Both items of a pair sit on one level, pairs climb towards the top.
            return odd ? TwipRect{4005, 900 - 270 * m, kItemIconSize, kItemIconSize}
                       : TwipRect{3660, 900 - 270 * m, kItemIconSize, kItemIconSize};
    }
    return {};
}

// Tops stay 30 twips below the icon's, so a pitch or base changed here must change in itemIconRect
// too.
TwipRect itemCaptionRect(Arm arm, int k) {
    const int m = k / 2;
    const bool odd = k % 2 != 0;
    switch (arm) {
        case Arm::Sensors:
            return odd ? TwipRect{2400, 2430 + 270 * m, 2175, kItemCaptionHeight}
                       : TwipRect{30, 2310 + 270 * m, 1665, kItemCaptionHeight};
        case Arm::Inputs:
            if (!odd) return {3870, 2310 + 270 * m, 1665, kItemCaptionHeight};
            return {k == 1 ? 6225 : 6240, 2430 + 270 * m, 1665, kItemCaptionHeight};
        case Arm::Outputs:
            if (!odd) return {1950, 930 - 270 * m, 1665, kItemCaptionHeight};
            // Outputs 3 and 7 start 15 twips further right than the other odd ones.
            return {k == 3 || k == 7 ? 4275 : 4260, 930 - 270 * m, 1665, kItemCaptionHeight};
    }
    return {};
}

}  // namespace dravik
