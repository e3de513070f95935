// The pixel budget: sizes refused before any allocation, and the scoped setting.
#include <gtest/gtest.h>

#include "imaging/PixelBudget.h"

namespace lantrix {
namespace {

struct BudgetCase {
    const char* name;
    std::int64_t width;
    std::int64_t height;
    bool fits;
};

class PixelBudgetTable : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(PixelBudgetTable, DecidesByTheProductInSixtyFourBits) {
    const BudgetCase& c = GetParam();
    ScopedPixelBudget budget(1000);
    EXPECT_EQ(WithinPixelBudget(c.width, c.height), c.fits);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PixelBudgetTable,
    ::testing::Values(BudgetCase{"exactly_the_budget", 100, 10, true}, BudgetCase{"one_pixel_over", 1001, 1, false},
                      BudgetCase{"empty", 0, 0, true}, BudgetCase{"negative_width", -1, 5, false},
                      BudgetCase{"negative_height", 5, -1, false},
                      BudgetCase{"product_overflowing_32_bits", 65536, 65536, false},
                      BudgetCase{"side_beyond_32_bits", 1ll << 33, 1, false},
                      BudgetCase{"huge_times_zero", 1ll << 40, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelBudget, DefaultIsSixtyFourMegapixelsAndScopesRestoreIt) {
    EXPECT_EQ(PixelBudget(), kDefaultPixelBudget);
    EXPECT_TRUE(WithinPixelBudget(8192, 8192));
    EXPECT_FALSE(WithinPixelBudget(8192, 8193));
    {
        ScopedPixelBudget outer(50);
        {
            ScopedPixelBudget inner(10);
            EXPECT_EQ(PixelBudget(), 10u);
        }
        EXPECT_EQ(PixelBudget(), 50u);
    }
    EXPECT_EQ(PixelBudget(), kDefaultPixelBudget);
    SetPixelBudget(0);
    EXPECT_EQ(PixelBudget(), kDefaultPixelBudget);
}

}  // namespace
}  // namespace lantrix
