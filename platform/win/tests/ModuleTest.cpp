// Library loading handles and counts, and the system message texts.
#include <gtest/gtest.h>

#include "platform/thread/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/SystemMessage.h"

namespace {

// Both load functions share one count per library: two loads need two frees, and the third free
// fails. This holds only while nothing else in the process keeps a LoadLibrary load of libz.so.1,
// because the third free would then succeed.
TEST(Module, SameLibraryGivesTheSameHandleAndCountsEachLoad) {
    HMODULE first = LoadLibraryA("libz.so.1");
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryExA("libz.so.1", nullptr, 0);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(second));
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(first)) << "every load was freed";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Module, HandleThatWasNeverLoadedIsRefused) {
    // The address of a local variable is non-null but was never returned by a load, so a null
    // check alone cannot explain the refusal.
    int notAModule = 0;
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

// One row per refused call: the middle three fields go to LoadLibraryExA as they stand. The name
// becomes the end of the test's name, so it must be unique and hold no spaces or dashes.
struct RefusedLoad {
    const char* name;
    const char* fileName;
    HANDLE file;
    DWORD flags;
    DWORD error;
};

class ModuleRefusal : public ::testing::TestWithParam<RefusedLoad> {};

TEST_P(ModuleRefusal, ReturnsNullWithTheReason) {
    const RefusedLoad& c = GetParam();
    // Several rows expect the same code, so a value left by one row could let the next pass
    // without setting any.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExA(c.fileName, c.file, c.flags), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
}

// The plain name libz.so.1 loads in the first test, so the FileHandle and AsDataFileFlag rows can
// fail only because of their handle or flag. A relative path counts as not found, while an
// absolute path outside the program is denied.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleRefusal,
    ::testing::Values(RefusedLoad{"NullName", nullptr, nullptr, 0, ERROR_INVALID_PARAMETER},
                      RefusedLoad{"EmptyName", "", nullptr, 0, ERROR_INVALID_PARAMETER},
                      RefusedLoad{"FileHandle", "libz.so.1", reinterpret_cast<HANDLE>(1), 0, ERROR_INVALID_PARAMETER},
                      RefusedLoad{"AsDataFileFlag", "libz.so.1", nullptr, 2, ERROR_INVALID_PARAMETER},
                      RefusedLoad{"MissingSoname", "libnot-there-at-all.so.7", nullptr, 0, ERROR_MOD_NOT_FOUND},
                      RefusedLoad{"RelativePath", "lib/libz.so.1", nullptr, 0, ERROR_MOD_NOT_FOUND},
                      RefusedLoad{"AbsolutePathOutsideTheProgram", "/usr/lib/libz.so.1", nullptr, 0,
                                  ERROR_ACCESS_DENIED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemMessage, TextsEndWithALineBreakAndKeepInserts) {
    char buffer[256];
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // The result counts the line break but not the terminating null: 40 characters of text plus 2
    // make 42.
    ASSERT_EQ(FormatMessageA(flags, nullptr, ERROR_MOD_NOT_FOUND, 0, buffer, sizeof buffer, nullptr), 42u);
    EXPECT_STREQ(buffer, "The specified module could not be found.\r\n");
    ASSERT_GT(FormatMessageA(flags, nullptr, ERROR_BAD_EXE_FORMAT, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "%1 is not a valid Win32 application.\r\n");
    ASSERT_GT(FormatMessageA(flags, nullptr, ERROR_INVALID_WINDOW_HANDLE, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "Invalid window handle.\r\n");
}

TEST(SystemMessage, UnknownNumberSmallBufferAndOtherRequestsGiveZero) {
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // The text doubles as a marker: both failing calls below must leave it as it is.
    char buffer[16] = "untouched";
    EXPECT_EQ(FormatMessageA(flags, nullptr, 0xDEADu, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // This text needs 42 characters and a null, far more than the 16 bytes offered; it is refused
    // whole, not cut short.
    EXPECT_EQ(FormatMessageA(flags, nullptr, ERROR_MOD_NOT_FOUND, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(buffer, "untouched");
    // Without the ignore-inserts flag the request is refused even for a text that has no inserts.
    // The buffer is still too small, so the parameter error also shows that the flags are checked
    // before the size.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_MOD_NOT_FOUND, 0, buffer, sizeof buffer,
                             nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
