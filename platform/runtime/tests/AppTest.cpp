/*
 * Checks what App reports about the running program: its folders, names, title and version.
 * Environment variables and setters steer it, and both act on the whole process, so the tests
 * clear their path and name overrides before they expect the plain values again.
 */
#include "platform/runtime/App.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using platform::App;

TEST(App, PathIsTheExecutablesFolderUnlessOverridden) {
    ::unsetenv("LANTRIX_APP_PATH");
    // On Linux this link names the running binary, which gives an expected folder independent of
    // App.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(App::Path(), exe.parent_path().string());
    EXPECT_EQ(App::EXEName(), "platform_runtime_tests");

    ::setenv("LANTRIX_APP_PATH", "/tmp/lantrix-app/", 1);
    // The separator at the end of the override is dropped.
    EXPECT_EQ(App::Path(), "/tmp/lantrix-app");
    ::setenv("LANTRIX_APP_PATH", "/", 1);
    EXPECT_EQ(App::Path(), "/");  // the root keeps its one separator
    ::unsetenv("LANTRIX_APP_PATH");
}

TEST(App, LibrariesStayBesideTheExecutableWhereverTheSettingsGo) {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    ::setenv("LANTRIX_APP_PATH", "/tmp/lantrix-app", 1);
    EXPECT_EQ(App::LibraryPath(), exe.parent_path().string());
    ::unsetenv("LANTRIX_APP_PATH");
    App::setLibraryPath("/tmp/lantrix-libraries/");
    EXPECT_EQ(App::LibraryPath(), "/tmp/lantrix-libraries");
    EXPECT_EQ(App::Path(), exe.parent_path().string());
    // An empty path withdraws the override, so the executable's folder is reported again.
    App::setLibraryPath({});
    EXPECT_EQ(App::LibraryPath(), exe.parent_path().string());
}

TEST(App, ExeNameCanStandForTheProgram) {
    ::setenv("LANTRIX_APP_EXENAME", "Lantrix", 1);
    EXPECT_EQ(App::EXEName(), "Lantrix");
    ::unsetenv("LANTRIX_APP_EXENAME");
    EXPECT_EQ(App::EXEName(), "platform_runtime_tests");
}

// The first expectation reads the starting value, so no earlier code in the process may have set a
// title.
TEST(App, TitleStartsAsTheExecutableName) {
    EXPECT_EQ(App::Title(), App::EXEName());
    App::setTitle("Lantrix");
    EXPECT_EQ(App::Title(), "Lantrix");
}

TEST(App, VersionComesFromTheBuild) {
    EXPECT_EQ(App::Major(), LANTRIX_VERSION_MAJOR);
    EXPECT_EQ(App::Minor(), LANTRIX_VERSION_MINOR);
    EXPECT_EQ(App::Revision(), LANTRIX_VERSION_REVISION);
    EXPECT_GE(App::Major(), 1);
}
