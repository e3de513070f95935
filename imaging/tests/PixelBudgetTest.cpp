// The image budget: sizes refused before any allocation, counted in bytes (4 per pixel of a
// 32-bit image), and the scoped setting.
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

// The budget is counted in pixels here, and exactly 1000 still fits. 65536 * 65536 is 2^32, which
// cut to 32 bits would be 0 and seem to fit. Each side is checked too: 2^40 by 0 is refused
// although its product is 0, while 0 by 0 is accepted.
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

TEST(PixelBudget, DefaultIsHalfAGibibyteAndScopesRestoreIt) {
    EXPECT_EQ(ImageByteBudget(), 512ull << 20);
    EXPECT_EQ(PixelBudget(), kDefaultPixelBudget);
    // 8192 * 16384 is 2^27 pixels, at 4 bytes each exactly 512 MiB; one more row is over.
    EXPECT_TRUE(WithinPixelBudget(8192, 16384));
    EXPECT_FALSE(WithinPixelBudget(8192, 16385));
    {
        // Both scopes set the same budget, one in pixels and one in bytes: 50 pixels are 200
        // bytes, and 43 bytes hold 10 whole pixels with 3 bytes left over.
        ScopedPixelBudget outer(50);
        EXPECT_EQ(ImageByteBudget(), 200u);
        {
            ScopedImageByteBudget inner(43);
            EXPECT_EQ(PixelBudget(), 10u);  // whole pixels only
            EXPECT_TRUE(WithinPixelBudget(5, 2));
            EXPECT_FALSE(WithinPixelBudget(11, 1));
            EXPECT_TRUE(WithinImageByteBudget(43));
            EXPECT_FALSE(WithinImageByteBudget(44));
        }
        EXPECT_EQ(PixelBudget(), 50u);
    }
    EXPECT_EQ(PixelBudget(), kDefaultPixelBudget);
    // Setting 0 brings back the default instead of forbidding every image.
    SetPixelBudget(0);
    EXPECT_EQ(PixelBudget(), kDefaultPixelBudget);
    SetImageByteBudget(0);
    EXPECT_EQ(ImageByteBudget(), kDefaultImageByteBudget);
}

}  // namespace
}  // namespace lantrix
