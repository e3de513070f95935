// Batches of profile reads and writes: one read of the file when the batch opens, one
// replacement at its commit, nothing at all without one; nesting; a file that cannot be read;
// other files and other threads.
#include "platform/ini/ProfileBatch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/ini/PrivateProfile.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/tests/TempFolder.h"

using platform::ProfileBatch;
using platform::testing::readFile;
using platform::testing::TempFolder;
using platform::testing::writeFile;

namespace {

// get and put work on path unless another file is named. The default "(none)" lets a test tell an
// absent key from an empty value.
class Batch : public ::testing::Test {
protected:
    std::string get(const char* section, const char* key, const std::string& file = {}) {
        char buffer[256];
        const DWORD n = GetPrivateProfileStringA(section, key, "(none)", buffer, sizeof buffer,
                                                 (file.empty() ? path : file).c_str());
        return std::string(buffer, n);
    }
    bool put(const char* section, const char* key, const char* value, const std::string& file = {}) {
        return WritePrivateProfileStringA(section, key, value, (file.empty() ? path : file).c_str()) != FALSE;
    }
    // Replacing a file by renaming a new one over it gives the path another inode, so an unchanged
    // number shows that no replacement took place, even one with the same bytes. If stat fails the
    // result is 0, because st starts out zeroed.
    ino_t inode() const {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }

    TempFolder folder;
    std::string path = folder.file("Lantrix.ini");
};

TEST_F(Batch, ReadsTheFileOnceAndReplacesItOnceAtTheCommit) {
    writeFile(path, "[DEVICES]\r\nND=2\r\n");
    // The file is read here, with ND=2, and not at the first get.
    ProfileBatch batch(path);
    // Later changes to the file by others are not seen: the batch works on what it read.
    writeFile(path, "[DEVICES]\r\nND=7\r\n");
    EXPECT_EQ(get("DEVICES", "ND"), "2");
    // Taken after the foreign write above, which may itself have changed the inode.
    const ino_t before = inode();
    ASSERT_TRUE(put("DEVICES", "ND", "3"));
    ASSERT_TRUE(put("DEVICES", "D1_IP", "127.0.0.2"));
    ASSERT_TRUE(put("GRAPHS", "NG", "0"));
    // Deleting a key that is not there succeeds inside a batch too, and leaves no trace in the
    // committed file.
    ASSERT_TRUE(put("DEVICES", "D9_IP", nullptr));
    EXPECT_EQ(get("DEVICES", "ND"), "3") << "reads see the batch's writes";
    EXPECT_EQ(readFile(path), "[DEVICES]\r\nND=7\r\n") << "nothing reaches the file before the commit";
    EXPECT_EQ(inode(), before);
    ASSERT_TRUE(batch.commit());
    EXPECT_EQ(batch.error(), 0);
    // The batch's copy replaces the file whole: ND is 3, and the 7 written from outside is gone.
    EXPECT_EQ(readFile(path), "[DEVICES]\r\nND=3\r\nD1_IP=127.0.0.2\r\n[GRAPHS]\r\nNG=0\r\n");
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST_F(Batch, WithoutACommitOrAChangeTheFileIsLeftAlone) {
    writeFile(path, "[DEF]\nSNMPport=161\n");
    {
        ProfileBatch batch(path);
        // Taken into the batch only; the closing brace ends the batch without a commit.
        ASSERT_TRUE(put("DEF", "SNMPport", "162"));
    }
    EXPECT_EQ(readFile(path), "[DEF]\nSNMPport=161\n") << "an uncommitted batch drops its writes";
    // With the batch gone, reads come from the file again.
    EXPECT_EQ(get("DEF", "SNMPport"), "161");

    const ino_t before = inode();
    ProfileBatch unchanged(path);
    // Storing the value that is already there is no change. The LF line ends below prove it a
    // second time, since a rewrite would have turned them into CR LF.
    ASSERT_TRUE(put("DEF", "SNMPport", "161"));
    ASSERT_TRUE(unchanged.commit());
    EXPECT_EQ(inode(), before) << "a batch that changed nothing does not rewrite the file";
    EXPECT_EQ(readFile(path), "[DEF]\nSNMPport=161\n");
}

TEST_F(Batch, AnInnerBatchJoinsTheOuterOne) {
    // The file is missing, which reads as empty, so writes are taken and the outer commit creates
    // it.
    ProfileBatch outer(path);
    {
        ProfileBatch inner(path);
        ASSERT_TRUE(put("DEVICES", "ND", "1"));
        // True here means only that the writes were taken, as the next check shows.
        EXPECT_TRUE(inner.commit());
        EXPECT_FALSE(std::filesystem::exists(path)) << "only the outermost batch writes";
    }
    // The end of the inner batch must not end the outer one: this write still goes into the shared
    // copy and reaches the file together with ND.
    ASSERT_TRUE(put("GRAPHS", "NG", "1"));
    ASSERT_TRUE(outer.commit());
    EXPECT_EQ(readFile(path), "[DEVICES]\r\nND=1\r\n[GRAPHS]\r\nNG=1\r\n");
}

TEST_F(Batch, AFileThatCannotBeReadFailsEveryWriteAndTheCommit) {
    std::filesystem::create_directory(path);  // a folder where the file should be
    // The read fails here, but the constructor does not throw; the failure shows in each later
    // write and in commit().
    ProfileBatch batch(path);
    EXPECT_EQ(get("DEF", "SNMPport"), "(none)");
    EXPECT_FALSE(put("DEF", "SNMPport", "162"));
    // errno must name the failed read at once, before commit() is called.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(batch.commit());
    EXPECT_EQ(batch.error(), EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(Batch, AFailedReplacementKeepsTheOldFileAndTellsWhy) {
    writeFile(path, "[DEVICES]\r\nND=2\r\n");
    ProfileBatch batch(path);
    ASSERT_TRUE(put("DEVICES", "ND", "0"));
    // Set after the put, which does not touch the file, so the fault meets the commit's
    // replacement. It is reported as ENOSPC, the error of a full disk.
    platform::failNextFileReplace(platform::FileReplaceFault::PartialWrite);
    EXPECT_FALSE(batch.commit());
    EXPECT_EQ(batch.error(), ENOSPC);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(readFile(path), "[DEVICES]\r\nND=2\r\n");
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST_F(Batch, OtherFilesAndOtherThreadsAreServedAsUsual) {
    const std::string other = folder.file("Lantrix-EN.ini");
    ProfileBatch batch(path);
    // The open batch is for path, so it must not hold back a write to another file.
    ASSERT_TRUE(put("frmErro", "Caption", "Error", other));
    EXPECT_EQ(readFile(other), "[frmErro]\r\nCaption=Error\r\n") << "a file without a batch is written at once";
    // A writer on another thread while the batch is open goes into it: the commit loses nothing.
    std::thread writer([this] {
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(put("DEVICES", ("T" + std::to_string(i)).c_str(), "x"));
    });
    // Runs while the other thread writes, so both change the batch's copy at the same time; the T
    // and M keys do not overlap.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(put("DEVICES", ("M" + std::to_string(i)).c_str(), "y"));
    // The writer has to finish first: only writes made before the commit are covered by it.
    writer.join();
    ASSERT_TRUE(batch.commit());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(get("DEVICES", ("T" + std::to_string(i)).c_str()), "x");
        EXPECT_EQ(get("DEVICES", ("M" + std::to_string(i)).c_str()), "y");
    }
}

TEST_F(Batch, AThousandDeviceListIsSavedAndCutBackToTwo) {
    // The device list's shape: twelve keys a device, saved in one batch, then cut to two.
    const char* const fields[] = {"_IP",      "_MAC",  "_Port",     "_Gateway", "_IPmask", "_DevType",
                                  "_Name",    "_Firmware", "_Arms", "_Aut",     "_Top",    "_Left"};
    {
        // The first batch must end before the second opens; otherwise the second would join it and
        // its commit would write nothing. This one takes 12 × 1000 + 1 = 12,001 writes.
        ProfileBatch batch(path);
        for (int n = 1; n <= 1000; ++n)
            for (const char* field : fields)
                ASSERT_TRUE(put("DEVICES", ("D" + std::to_string(n) + field).c_str(), std::to_string(n).c_str()));
        ASSERT_TRUE(put("DEVICES", "ND", "1000"));
        ASSERT_TRUE(batch.commit());
    }
    {
        ProfileBatch batch(path);
        // ND was added last, behind all the device keys. Changing it keeps it there, so it follows
        // D2_Left once the 998 × 12 = 11,976 deletions are done.
        ASSERT_TRUE(put("DEVICES", "ND", "2"));
        for (int n = 3; n <= 1000; ++n)
            for (const char* field : fields) ASSERT_TRUE(put("DEVICES", ("D" + std::to_string(n) + field).c_str(), nullptr));
        ASSERT_TRUE(batch.commit());
    }
    std::string expected = "[DEVICES]\r\n";
    // Builds the 24 lines of the two devices left, in the order they were first written: deleting
    // the others must not move them.
    for (int n = 1; n <= 2; ++n)
        for (const char* field : fields) expected += "D" + std::to_string(n) + field + "=" + std::to_string(n) + "\r\n";
    expected += "ND=2\r\n";
    EXPECT_EQ(readFile(path), expected);
}

}  // namespace
