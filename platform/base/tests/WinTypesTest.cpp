/*
 * Checks that packing colours and mouse coordinates into integers and unpacking them loses
 * nothing.
 */
#include "platform/base/WinTypes.h"

#include <gtest/gtest.h>

TEST(WinTypes, ColourComponentsRoundTrip) {
    const COLORREF c = RGB(0x12, 0x34, 0x56);
    EXPECT_EQ(c, 0x00563412u);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
}

TEST(WinTypes, MouseCoordinatesKeepTheirSign) {
    // -5 is packed as 0xFFFB; reading it through SHORT restores the sign.
    const LPARAM lp = MAKELPARAM(-5, 300);
    EXPECT_EQ(GET_X_LPARAM(lp), -5);
    EXPECT_EQ(GET_Y_LPARAM(lp), 300);
}
