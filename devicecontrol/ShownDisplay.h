// What a device control's window was last asked to show, and the areas where the display now
// paints differently: after a change of values the control repaints those, not all of itself.
//
// The comparison is of what the renderer draws (each item's icon, caption text and colour while
// it shows, the device picture, the name and its frame's colour), so a change the drawing does
// not show repaints nothing. A change of the layout (the control's size, an arm line) repaints
// the whole control. User-interface thread.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "devicecontrol/DeviceDisplay.h"

namespace dravik {

class ImageBank;

class ShownDisplay {
public:
    // What `display` shows now counts as shown.
    ShownDisplay(const DeviceDisplay& display, const ImageBank& bank);

    struct Changes {
        bool whole = false;       // the layout changed: the whole control
        std::vector<RECT> areas;  // otherwise these areas (pixels of the control); none: nothing
    };
    // The areas where `display` paints differently from what was shown; from now on what it
    // shows counts as shown.
    Changes update(const DeviceDisplay& display);

private:
    // An item as drawn.
    struct ItemLook {
        BankPicture icon = BankPicture::None;
        std::string caption;
        COLORREF captionColor = 0;
    };

    struct Layout {
        int width = 0;
        int height = 0;
        std::array<ArmLineView, 5> lines{};
        bool operator==(const Layout& other) const;
    };
    static Layout layoutOf(const DeviceDisplay& display);

    // Takes in the display's current state, adding the areas of what differs to `areas`.
    void compareItems(const DeviceDisplay& display, Arm arm, std::vector<RECT>& areas);
    void compareFixedParts(const DeviceDisplay& display, std::vector<RECT>& areas);

    const ImageBank& bank_;
    Layout layout_;
    std::array<std::vector<ItemLook>, 3> items_;  // by Arm
    BankPicture devicePicture_ = BankPicture::None;
    std::string nameCaption_;
    COLORREF frameColor_ = 0;
};

}  // namespace dravik
