// The library loader with a real shared object built beside the tests.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "core/cLibrary.h"
#include "platform/runtime/App.h"
#include "platform/runtime/tests/TempFolder.h"

namespace lantrix {
namespace {

// Exercises cLibrary against a real shared object: loading, freeing, replacing, refusing and
// reporting errors. The fixture copies the built module into a temporary folder and names that
// folder in LANTRIX_APP_PATH before each test body runs. Tests then drive setFilename and compare
// what the object says of itself, through hModule and Filename, with what the dynamic loader says
// through isLoaded. Failing loads go through expectLoadError, which checks both the raised error
// and the state left behind.
const char* const kBuiltModule = "libcore_test_module.so";
// The name the program gives its icon library.
const char* const kModuleName = "Resources.dll";

// Whether the loader holds the module right now (asking does not load it).
bool isLoaded(const std::string& path) {
    // RTLD_NOLOAD yields a handle only when the module is already resident, but that handle adds a
    // reference. It must be closed again, or the question itself would keep the module loaded.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);
    return true;
}

// The program's folder is a fresh temporary folder holding the test library, built beside the
// test binary, under the name of the icon library.
class LibraryLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // Resolved from the running binary, so the module is found whatever the working directory
        // is.
        const auto builtFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        std::filesystem::copy_file(builtFolder / kBuiltModule, folder.path() / kModuleName);
        ::setenv("LANTRIX_APP_PATH", folder.path().c_str(), 1);
    }
    // The environment belongs to the whole process, so the variable must not reach later tests.
    void TearDown() override { ::unsetenv("LANTRIX_APP_PATH"); }

    std::string modulePath() const { return folder.file(kModuleName); }

    platform::testing::TempFolder folder;
};

// Expects the load of `name` to fail with the loader's error and `description`.
void expectLoadError(cLibrary& library, const std::string& name, const std::string& description) {
    try {
        library.setFilename(name);
        ADD_FAILURE() << "no error for " << name;
    } catch (const platform::VbError& e) {
        // The same number in both its forms: 0x80040419 is 2147746841 unsigned, and less 2^32 it
        // is -2147220455.
        EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040419u));
        EXPECT_EQ(e.number(), -2147220455);
        EXPECT_EQ(e.source(), platform::App::EXEName() + ".cLibrary");
        EXPECT_EQ(e.description(), description);
    }
    // A failed load keeps the requested name but holds no handle, so a name alone does not mean
    // that something is loaded.
    EXPECT_EQ(library.Filename(), name);
    EXPECT_EQ(library.hModule(), nullptr);
}

TEST_F(LibraryLoader, LoadsFromTheProgramFolderAndFrees) {
    ASSERT_FALSE(isLoaded(modulePath()));
    {
        cLibrary library;
        library.setFilename(modulePath());
        EXPECT_NE(library.hModule(), nullptr);
        EXPECT_EQ(library.Filename(), modulePath());
        EXPECT_TRUE(isLoaded(modulePath()));
        library.UnloadLibrary();
        EXPECT_EQ(library.hModule(), nullptr);
        EXPECT_EQ(library.Filename(), "");
        EXPECT_FALSE(isLoaded(modulePath()));

        // Loaded again without an unload, so that only the destructor can free it at the closing
        // brace.
        library.setFilename(modulePath());
        EXPECT_TRUE(isLoaded(modulePath()));
    }
    EXPECT_FALSE(isLoaded(modulePath())) << "the object frees its library when it goes";
}

TEST_F(LibraryLoader, EmptyNameFreesAndLoadsNothing) {
    cLibrary library;
    library.setFilename(modulePath());
    library.setFilename("");
    EXPECT_EQ(library.hModule(), nullptr);
    EXPECT_EQ(library.Filename(), "");
    EXPECT_FALSE(isLoaded(modulePath()));
}

TEST_F(LibraryLoader, LoadsBySonameThroughTheLoaderPath) {
    cLibrary library;
    // A name without a slash is left to the dynamic loader's own search.
    library.setFilename("libz.so.1");
    EXPECT_NE(library.hModule(), nullptr);
}

TEST_F(LibraryLoader, MissingLibraryRaisesTheLoadError) {
    cLibrary library;
    expectLoadError(library, platform::App::Path() + "/Missing.dll", "The specified module could not be found.\r\n");
    expectLoadError(library, "libnot-there-at-all.so.7", "The specified module could not be found.\r\n");
}

TEST_F(LibraryLoader, FileThatIsNoLibraryRaisesBadFormat) {
    cLibrary library;
    const std::string path = folder.file("Broken.dll");
    // The file exists, which sets this apart from the missing case; the %1 in the expected text
    // stays unfilled.
    platform::testing::writeFile(path, "MZ this is no shared object");
    expectLoadError(library, path, "%1 is not a valid Win32 application.\r\n");
}

// Never from the working directory, never from a folder outside the program's.
TEST_F(LibraryLoader, RelativeAndOutsidePathsAreRefused) {
    platform::testing::TempFolder elsewhere;
    const std::string copy = elsewhere.file(kModuleName);
    std::filesystem::copy_file(modulePath(), copy);
    const auto workingFolder = std::filesystem::current_path();
    // With the copy in the working directory, "./Resources.dll" does exist, so the refusal is not
    // for want of a file.
    std::filesystem::current_path(elsewhere.path());

    cLibrary library;
    expectLoadError(library, std::string("./") + kModuleName, "The specified module could not be found.\r\n");
    expectLoadError(library, copy, "Access is denied.\r\n");
    // Begins with the program folder's path but climbs out through "..", so comparing prefixes
    // alone would let it pass.
    expectLoadError(library, folder.file("..") + "/" + kModuleName, "Access is denied.\r\n");
    EXPECT_FALSE(isLoaded(copy));
    std::filesystem::current_path(workingFolder);
}

TEST_F(LibraryLoader, ErrorTextsOfThePlatform) {
    EXPECT_EQ(cLibrary::ApiErrorText(126), "The specified module could not be found.\r\n");
    EXPECT_EQ(cLibrary::ApiErrorText(5), "Access is denied.\r\n");
    // A code without a known text gives an empty string.
    EXPECT_EQ(cLibrary::ApiErrorText(0xDEADu), "");
}

}  // namespace
}  // namespace lantrix
