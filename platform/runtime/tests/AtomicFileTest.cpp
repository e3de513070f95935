#include "platform/runtime/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/runtime/tests/TempFolder.h"

using platform::FileReplaceFault;
using platform::testing::readFile;
using platform::testing::TempFolder;
using platform::testing::writeFile;

TEST(AtomicFile, CreatesAndReplacesWholeContent) {
    TempFolder folder;
    const std::string path = folder.file("Lantrix.ini");
    ASSERT_TRUE(platform::replaceFileContent(path, "first\r\n"));
    EXPECT_EQ(readFile(path), "first\r\n");
    ASSERT_TRUE(platform::replaceFileContent(path, "second"));
    EXPECT_EQ(readFile(path), "second");
    ASSERT_TRUE(platform::replaceFileContent(path, ""));
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(AtomicFile, KeepsPermissionsAndSymbolicLinks) {
    TempFolder folder;
    const std::string real = folder.file("real.ini");
    const std::string link = folder.file("link.ini");
    writeFile(real, "old");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(platform::replaceFileContent(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFile, AFailedReplacementLeavesThePreviousFile) {
    const std::pair<const char*, FileReplaceFault> faults[] = {
        {"disk full half way", FileReplaceFault::PartialWrite},
        {"rename refused", FileReplaceFault::Rename},
    };
    for (const auto& [name, fault] : faults) {
        TempFolder folder;
        const std::string path = folder.file("Lantrix.ini");
        writeFile(path, "[DEF]\r\nSNMPport=161\r\n");
        platform::failNextFileReplace(fault);
        EXPECT_FALSE(platform::replaceFileContent(path, std::string(100000, 'x'))) << name;
        EXPECT_EQ(readFile(path), "[DEF]\r\nSNMPport=161\r\n") << name;
        EXPECT_EQ(folder.entryCount(), 1u) << name << ": temporary file left behind";
        EXPECT_TRUE(platform::replaceFileContent(path, "next")) << name << ": the fault is for one write only";
    }
}

TEST(AtomicFile, AMissingFolderFails) {
    TempFolder folder;
    EXPECT_FALSE(platform::replaceFileContent(folder.file("no/such/folder/file.ini"), "x"));
    EXPECT_EQ(errno, ENOENT);
}
