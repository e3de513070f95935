#include <gtest/gtest.h>
#include "buttoncontrol/ColorArithmetic.h"
TEST(Placeholder, Builds) { EXPECT_EQ(plexor::mColor_Offset(0xC0C0C0, -26, -26, -26), 0xA6A6A6); }
