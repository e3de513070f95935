/*
 * Exercises whole-file replacement, in one call and piece by piece, and exclusive creation,
 * against real files in a temporary folder. The tests look at three things after each outcome: the
 * content under the target name, errno after a failure, and the number of folder entries, which
 * shows whether a temporary file was left behind. Failures that are hard to provoke are armed
 * beforehand with failNextFileReplace, while locks, child processes and changed permissions
 * provide the others.
 */
#include "platform/runtime/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/runtime/tests/ReadOnlyFile.h"
#include "platform/runtime/tests/TempFolder.h"

using platform::FileReplaceFault;
using platform::testing::readFile;
using platform::testing::TempFolder;
using platform::testing::writeFile;

// Covers the three starting points: no file, a file with content, and an empty new content, which
// must empty the file and not count as nothing to do.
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

// Renaming a new file over the link itself would turn the link into a plain file and leave
// real.ini old. The replacement therefore has to work on the file that the link points to.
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
    // The mask drops the file type bits from st_mode and keeps the permission and set-id bits.
    // 0640 has to be carried over from the old file, since the new content arrives in a newly made
    // one.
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
        // The fault is armed before the call and used up by it, which is why the last replacement
        // of the loop body succeeds without any reset.
        platform::failNextFileReplace(fault);
        EXPECT_FALSE(platform::replaceFileContent(path, std::string(100000, 'x'))) << name;
        EXPECT_EQ(readFile(path), "[DEF]\r\nSNMPport=161\r\n") << name;
        EXPECT_EQ(folder.entryCount(), 1u) << name << ": temporary file left behind";
        EXPECT_TRUE(platform::replaceFileContent(path, "next")) << name << ": the fault is for one write only";
    }
}

// A process killed between writing its new content and renaming it leaves its temporary file;
// the next replacement removes those that no replacement holds any more, whichever process has
// the id in their names by then (ids are used again), and the simulator's older ones (named by
// the process id alone) of processes that are gone. It leaves alone what a replacement still
// holds, an older one of a running process, and what is not a temporary.
TEST(AtomicFile, AReplacementRemovesTheTemporariesThatReplacementsLeftBehind) {
    // Gives an id of a process that is gone. Waiting for the child matters: until it is reaped it
    // remains as a zombie, and its id would still count as an existing process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // The parent of the test serves as a process that is running but is not this one.
    const std::string gone = std::to_string(child), running = std::to_string(::getppid()),
                      self = std::to_string(::getpid());

    TempFolder folder;
    const std::string path = folder.file("devsim-state.json");
    // Names with three numbers are judged by the lock alone: the running process's "-0-1" goes
    // because nobody holds it, while its "-1-2" stays because it is held. Names with the id alone
    // are judged by whether that process exists. The last two rows do not fit the pattern: one has
    // a letter before the id, the other belongs to another target file.
    const struct {
        std::string name;
        bool held;  // a replacement in progress holds it
        bool stays;
    } entries[] = {
        {"devsim-state.json.tmp-" + gone + "-3-123456", false, false},
        {"devsim-state.json.tmp-" + gone, false, false},
        {"devsim-state.json.tmp-" + running + "-0-1", false, false},
        {"devsim-state.json.tmp-" + self + "-4-2", false, false},
        {"devsim-state.json.tmp-" + running + "-1-2", true, true},
        {"devsim-state.json.tmp-" + self + "-5-3", true, true},
        {"devsim-state.json.tmp-" + running, false, true},
        {"devsim-state.json.tmp-x" + gone, false, true},
        {"other.json.tmp-" + gone, false, true},
    };
    std::vector<int> holds;
    for (const auto& e : entries) {
        writeFile(folder.file(e.name), "{\"half");
        if (!e.held) continue;
        const int fd = ::open(folder.file(e.name).c_str(), O_WRONLY | O_CLOEXEC);
        // Zeroed fields matter here: a length of 0 locks the whole file, and open file description
        // locks require l_pid to be 0.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // Such a lock belongs to the open file, not to the process, so it conflicts even with
        // another descriptor of this same process. That lets the test hold temporaries that bear
        // its own id.
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0) << e.name;
        // The descriptor stays open until the checks are done, since closing it would release the
        // lock and make the entry look left behind.
        holds.push_back(fd);
    }
    // The clean-up has no call of its own here; an ordinary replacement of the target sets it off.
    ASSERT_TRUE(platform::replaceFileContent(path, "{}"));
    for (const auto& e : entries) EXPECT_EQ(std::filesystem::exists(folder.file(e.name)), e.stays) << e.name;
    EXPECT_EQ(readFile(path), "{}");
    for (const int fd : holds) ::close(fd);
}

// Processes replacing one file over and over at once: none takes another's new content, named
// between its making and its rename, for one left behind.
TEST(AtomicFile, ReplacementsOfProcessesAtOnceAllSucceed) {
    TempFolder folder;
    const std::string path = folder.file("Lantrix.ini");
    // Together 9000 replacements of the same name, to make it likely that one process cleans up
    // while another is between creating and renaming.
    constexpr int kProcesses = 6, kReplacements = 1500;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, which runs no destructors, so the folder object is torn
        // down by the parent alone.
        if (child == 0) {
            // Counted rather than asserted, because a failed expectation in the child would not
            // reach the parent's results. The count is capped at 100 since an exit status keeps
            // only eight bits: 256 failures would read as 0.
            int failed = 0;
            for (int i = 0; i < kReplacements; ++i) failed += platform::replaceFileContent(path, "content") ? 0 : 1;
            ::_exit(std::min(failed, 100));
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "replacements failed";
    }
    // Only the target may remain once the last process has finished.
    EXPECT_EQ(folder.entryCount(), 1u) << "a temporary file was left behind";
}

// Creation differs from replacement in that a taken name is an error, EEXIST, and the file already
// there keeps its content.
TEST(AtomicFile, AnExclusiveCreationNeverReplacesAFile) {
    TempFolder folder;
    const std::string path = folder.file("new.txt");
    ASSERT_TRUE(platform::createFileContent(path, "first"));
    EXPECT_EQ(readFile(path), "first");
    EXPECT_FALSE(platform::createFileContent(path, "second"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(path), "first");

    // Another program makes the file while ours is written: its file stays.
    const std::string raced = folder.file("raced.txt");
    // This fault makes the target appear during the creation, so a check for the name at the start
    // would not be enough; the final step has to refuse a taken name as well.
    platform::failNextFileReplace(FileReplaceFault::TargetAppears);
    EXPECT_FALSE(platform::createFileContent(raced, "ours"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(raced), "made by another program");

    // A symbolic link is a name that is taken, even when it points nowhere.
    const std::string link = folder.file("link.txt");
    std::filesystem::create_symlink(folder.file("nowhere.txt"), link);
    EXPECT_FALSE(platform::createFileContent(link, "x"));
    // exists() follows links, so this shows that nothing was created through the dangling link.
    EXPECT_FALSE(std::filesystem::exists(folder.file("nowhere.txt")));
    // The three entries are new.txt, raced.txt and the link.
    EXPECT_EQ(folder.entryCount(), 3u) << "no temporary file is left behind";
}

TEST(AtomicFile, ReadOnlyFilesAreTold) {
    TempFolder folder;
    const std::string path = folder.file("file.txt");
    EXPECT_FALSE(platform::isReadOnlyFile(path)) << "a missing file is not read-only";
    writeFile(path, "x");
    EXPECT_FALSE(platform::isReadOnlyFile(path));
    for (const mode_t mode : platform::testing::kReadOnlyModes) {
        ::chmod(path.c_str(), mode);
        // Cleared so that the EACCES below must come from this call. Callers can thus report the
        // reason straight from errno.
        errno = 0;
        EXPECT_TRUE(platform::isReadOnlyFile(path)) << std::oct << mode;
        EXPECT_EQ(errno, EACCES) << std::oct << mode;
    }
    ::chmod(path.c_str(), 0644);
    EXPECT_FALSE(platform::isReadOnlyFile(path));
}

// A file marked read-only is never replaced, for root too, whichever way it is written and
// whether the path names it or a link to it; a missing file is still made.
TEST(AtomicFile, AReadOnlyFileIsNeverReplaced) {
    // The ways of writing share one signature, so the loops below can run each against every mode,
    // directly and through a link. The lambdas capture nothing, which is what lets them convert to
    // plain function pointers.
    struct Writer {
        const char* name;
        bool (*write)(const std::string& path);
    };
    const Writer writers[] = {
        {"replaceFileContent", [](const std::string& path) { return platform::replaceFileContent(path, "new"); }},
        {"FileReplacement",
         [](const std::string& path) {
             platform::FileReplacement replacement(path);
             return replacement.write("new") && replacement.commit();
         }},
        {"FileReplacement with nothing written",
         [](const std::string& path) { return platform::FileReplacement(path).commit(); }},
    };
    for (const Writer& writer : writers) {
        for (const mode_t mode : platform::testing::kReadOnlyModes) {
            for (const bool throughLink : {false, true}) {
                SCOPED_TRACE(std::string(writer.name) + (throughLink ? " through a link" : ""));
                SCOPED_TRACE(mode);
                TempFolder folder;
                const platform::testing::ReadOnlyFile file(folder.file("Lantrix.ini"), "[DEF]\r\nSNMPport=161\r\n",
                                                           mode);
                std::string path = file.path();
                if (throughLink) {
                    path = folder.file("link.ini");
                    std::filesystem::create_symlink(file.path(), path);
                }
                errno = 0;
                EXPECT_FALSE(writer.write(path));
                EXPECT_EQ(errno, EACCES);
                EXPECT_TRUE(file.unchanged());
                // The link is an entry of the folder too, hence two when the path goes through it.
                EXPECT_EQ(folder.entryCount(), throughLink ? 2u : 1u) << "a temporary file was left behind";
            }
        }
        // The same writer must succeed where there is no file, so the refusals above cannot come
        // from a writer that fails every time.
        TempFolder folder;
        EXPECT_TRUE(writer.write(folder.file("new.ini"))) << writer.name << ": a missing file is made";
    }

    // A piecewise replacement (a download) is refused at its first write, before anything is
    // fetched for it, and stays refused.
    for (const mode_t mode : platform::testing::kReadOnlyModes) {
        SCOPED_TRACE(mode);
        TempFolder folder;
        const platform::testing::ReadOnlyFile file(folder.file("log.csv"), "41;20.5\r\n", mode);
        // The refusal is remembered by the object: after the failed write, commit fails although
        // the file has become writable in between.
        platform::FileReplacement replacement(file.path());
        errno = 0;
        EXPECT_FALSE(replacement.write("42;21.0\r\n"));
        EXPECT_EQ(errno, EACCES);
        ::chmod(file.path().c_str(), 0644);  // made writable again: the refusal holds all the same
        EXPECT_FALSE(replacement.commit());
        EXPECT_EQ(errno, EACCES);
        ::chmod(file.path().c_str(), mode);
        EXPECT_TRUE(file.unchanged());
        EXPECT_EQ(folder.entryCount(), 1u) << "a temporary file was left behind";
    }

    // Marked read-only while its new content was written.
    TempFolder folder;
    const std::string path = folder.file("Lantrix.ini");
    writeFile(path, "old");
    platform::FileReplacement replacement(path);
    // The file is still writable here, so the write succeeds and only a second check at the commit
    // can notice the change of mode.
    ASSERT_TRUE(replacement.write("new"));
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(replacement.commit());
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(folder.entryCount(), 1u);
}

// A user who may not write a file does not replace it either, though the folder lets any user
// rename over it.
TEST(AtomicFile, AFileThisUserMayNotWriteIsNeverReplaced) {
    // Changing to another user needs root, so the test is skipped for others.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a file of another user";
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    const std::string path = folder.file("Lantrix.ini");
    // Owned by root and, with the mode set below, readable but not writable for others. The
    // folder's open mode would permit a rename, so the refusal must rest on the file's own
    // permissions.
    writeFile(path, "root's");
    ::chmod(path.c_str(), 0644);
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        errno = 0;
        // The outcome travels in the exit status, where 0 stands for a refusal with EACCES.
        if (platform::replaceFileContent(path, "nobody's")) ::_exit(1);
        ::_exit(errno == EACCES ? 0 : 2);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: another error, 3: no other user";
    EXPECT_EQ(readFile(path), "root's");
    EXPECT_EQ(folder.entryCount(), 1u);
}

// Missing parent folders are not created on the way; the caller gets ENOENT.
TEST(AtomicFile, AMissingFolderFails) {
    TempFolder folder;
    EXPECT_FALSE(platform::replaceFileContent(folder.file("no/such/folder/file.ini"), "x"));
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileReplacement, WritesPieceByPieceAndReplacesOnCommit) {
    TempFolder folder;
    const std::string path = folder.file("download.bin");
    writeFile(path, "an older and longer content");
    platform::FileReplacement replacement(path);
    ASSERT_TRUE(replacement.write("first "));
    ASSERT_TRUE(replacement.write(std::string(70000, 'y')));
    // An empty piece is accepted and adds nothing.
    ASSERT_TRUE(replacement.write(""));
    EXPECT_EQ(readFile(path), "an older and longer content") << "the target changes only at the commit";
    // The size counts what has been written so far: 6 bytes of "first ", 70000 and 0 make 70006.
    EXPECT_EQ(replacement.size(), 70006u);
    ASSERT_TRUE(replacement.commit());
    EXPECT_EQ(readFile(path), "first " + std::string(70000, 'y'));
    EXPECT_EQ(folder.entryCount(), 1u);
}

// Dropping the object without a commit has the same effect as abandon(): an existing target keeps
// its content, a missing one stays missing, and the temporary file goes.
TEST(FileReplacement, AbandonedOrUncommittedLeavesTheTargetAlone) {
    struct Case {
        const char* name;
        bool existing;
        bool abandonExplicitly;
    };
    for (const Case c : {Case{"abandoned over a file", true, true}, Case{"destroyed over a file", true, false},
                         Case{"abandoned, no file before", false, true}}) {
        TempFolder folder;
        const std::string path = folder.file("values.xml");
        if (c.existing) writeFile(path, "kept");
        {
            // The inner block ends the replacement's life before the checks, so the case without
            // abandon() tests the destructor.
            platform::FileReplacement replacement(path);
            ASSERT_TRUE(replacement.write("partial")) << c.name;
            if (c.abandonExplicitly) replacement.abandon();
        }
        EXPECT_EQ(std::filesystem::exists(path), c.existing) << c.name;
        if (c.existing) {
            EXPECT_EQ(readFile(path), "kept") << c.name;
        }
        EXPECT_EQ(folder.entryCount(), c.existing ? 1u : 0u) << c.name << ": temporary file left behind";
    }
}

// A commit without any write still replaces: the old content gives way to an empty file rather
// than being kept.
TEST(FileReplacement, NothingWrittenCommitsAnEmptyFile) {
    TempFolder folder;
    const std::string path = folder.file("empty.bin");
    writeFile(path, "old");
    platform::FileReplacement replacement(path);
    ASSERT_TRUE(replacement.commit());
    EXPECT_EQ(readFile(path), "");
}

TEST(FileReplacement, AFailedWriteSpoilsTheReplacement) {
    TempFolder folder;
    const std::string path = folder.file("download.bin");
    writeFile(path, "old");
    // Armed before the object is made, so that it strikes the first write.
    platform::failNextFileReplace(FileReplaceFault::PartialWrite);
    platform::FileReplacement replacement(path);
    EXPECT_FALSE(replacement.write(std::string(1000, 'x')));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(replacement.write("more")) << "nothing is written after a failure";
    EXPECT_FALSE(replacement.commit());
    // The commit reports the reason of the failed write, so a caller that checks only the commit
    // still learns that the disk was full.
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(folder.entryCount(), 1u);
}
