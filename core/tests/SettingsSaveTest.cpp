// The closing's save of the settings in a process of its own (settings_saver): killed at random
// moments it leaves either the old file or the new one, whole, and no temporary file survives
// the next save; on a full disk, a read-only file system and under a file-size limit the save
// fails, the old file stays whole, and the failure is reported with the system's reason; so too
// for a settings file marked read-only. The report's entry in the error log beside the settings
// is written whole or not at all: a full disk leaves no error log where there was none, and one
// that was there as it was.
//
// The kill loop runs 20 kills; LANTRIX_KILL_LOOP=<n> runs n (200 by hand) and prints the figures.
// The file-system cases need a private mount namespace (unshare) and are skipped without one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "platform/runtime/tests/ReadOnlyFile.h"
#include "platform/runtime/tests/RunProgram.h"
#include "tools/devsim/testing/PrivateMounts.h"

extern char** environ;

namespace lantrix {
namespace {

using platform::testing::readFile;
using platform::testing::runProgram;

std::string saverPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "settings_saver").string();
}

class SettingsSave : public testing::ProgramFolderTest {
protected:
    std::size_t temporaries(const std::filesystem::path& where) const {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(where))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++n;
        return n;
    }
    // The file as a finished save of `mark` leaves it.
    std::string savedAs(const std::string& mark) {
        EXPECT_EQ(runProgram({saverPath(), mark}).status, 0);
        return readSettingsFile();
    }
    // Runs the saver of `mark` in a fresh tmpfs of `kilobytes` holding the current settings file,
    // after `prepare` (a shell command run in the tmpfs); returns its output and leaves the file
    // as the saver left it in "after.ini" beside the settings file, with the names in the tmpfs in
    // "names.txt" and the error log there, if any, in "errors-after.log".
    std::string saveOnTmpfs(const std::vector<std::string>& unshare, int kilobytes, const std::string& prepare,
                            const std::string& mark) {
        const std::string mountPoint = folder.file("tmpfs");
        std::filesystem::create_directory(mountPoint);
        const std::string script =
            "mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs \"$1\" || exit 9\n"
            "cp \"$2\" \"$1/Lantrix.ini\" || exit 9\n"
            "cd \"$1\" && " + prepare + "\n"
            "LANTRIX_APP_PATH=\"$1\" \"$3\" \"$4\"; echo \"exit=$?\"\n"
            "cp \"$1/Lantrix.ini\" \"$5/after.ini\"; ls \"$1\" > \"$5/names.txt\"\n"
            "rm -f \"$5/errors-after.log\"; [ ! -e \"$1/Errors.log\" ] || cp \"$1/Errors.log\" \"$5/errors-after.log\"\n";
        std::vector<std::string> command = unshare;
        command.insert(command.end(), {"sh", "-c", script, "sh", mountPoint, settingsFile(), saverPath(), mark,
                                       folder.path().string()});
        return runProgram(command).output;
    }
};

TEST_F(SettingsSave, AKilledSaveLeavesTheOldFileOrTheNewOneWhole) {
    // A save over the other list keeps the places of the keys both have, so the file of each
    // list is the one a save over the other leaves.
    savedAs("B");
    const std::string a = savedAs("A");
    const std::string b = savedAs("B");
    ASSERT_EQ(savedAs("A"), a);
    ASSERT_NE(a, b);
    const char* asked = std::getenv("LANTRIX_KILL_LOOP");
    const int kills = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 20;

    std::mt19937 random(std::random_device{}());
    int oldFile = 0;
    int newFile = 0;
    std::size_t leftNamed = 0;
    for (int kill = 0; kill < kills; ++kill) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string path = saverPath();
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("loop"), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char ready[6] = {};
        ASSERT_EQ(::read(out[0], ready, 6), 6) << "the saver did not start";
        ::close(out[0]);
        // Anywhere in the first few saves: one save of these lists, flushed to disk, takes tens
        // of milliseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 250000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself";

        const std::string now = readSettingsFile();
        if (now == a) ++oldFile;
        else if (now == b) ++newFile;
        else ADD_FAILURE() << "kill " << kill << " left a file that is neither save whole (" << now.size() << " bytes)";
        leftNamed += temporaries(folder.path());
    }
    // A temporary file has a name only between its last write and its rename; one that a kill
    // left there goes with the next save.
    EXPECT_EQ(savedAs("A"), a);
    EXPECT_EQ(temporaries(folder.path()), 0u);
    EXPECT_EQ(oldFile + newFile, kills);
    std::printf("%d kills: %d left the A list, %d the B list; temporary files found after the kills: %zu\n", kills,
                oldFile, newFile, leftNamed);
}

struct FailedSaveCase {
    const char* name;
    int kilobytes;        // of the tmpfs
    std::string prepare;  // shell command run in it before the save
    const char* reported;
    std::size_t errorLog = 0;  // the bytes of the error log there before (0: none)
};

TEST_F(SettingsSave, AFileSystemThatRefusesTheSaveKeepsTheOldFileAndTellsWhy) {
    const std::vector<std::string>& unshare = devsim::testing::privateMounts();
    if (unshare.empty()) GTEST_SKIP() << "no private mount namespace to make a tmpfs in";
    const std::string a = savedAs("A");
    // An error log a few bytes short of a page: on the full tmpfs the entry's first bytes still
    // fit, the rest does not.
    const auto shortOfAPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) - 6;
    const std::string fill = "dd if=/dev/zero of=fill bs=1k count=4096 2>/dev/null; true";
    const FailedSaveCase cases[] = {
        {"full disk", 512, fill, "|61|No space left on device"},
        {"full disk, an error log there", 512,
         "head -c " + std::to_string(shortOfAPage) + " /dev/zero | tr '\\0' e > Errors.log; " + fill,
         "|61|No space left on device", shortOfAPage},
        {"read-only file system", 512, "mount -o remount,bind,ro \"$1\"", "|70|Read-only file system"},
    };
    for (const auto& c : cases) {
        const std::string output = saveOnTmpfs(unshare, c.kilobytes, c.prepare, "B");
        EXPECT_NE(output.find("reported|frmMain.Form_QueryUnload|Settings not saved in " + folder.file("tmpfs") +
                              "/Lantrix.ini" + c.reported + "\n"),
                  std::string::npos)
            << c.name << ": " << output;
        EXPECT_NE(output.find("exit=3"), std::string::npos) << c.name << ": " << output;
        EXPECT_EQ(readFile(folder.file("after.ini")), a) << c.name;
        EXPECT_EQ(readFile(folder.file("names.txt")).find(".tmp-"), std::string::npos) << c.name;
        if (c.errorLog == 0) {
            EXPECT_EQ(readFile(folder.file("names.txt")).find("Errors.log"), std::string::npos)
                << c.name << ": the entry that did not fit left an error log behind";
        } else {
            const std::string log = readFile(folder.file("errors-after.log"));
            EXPECT_EQ(log.size(), c.errorLog) << c.name << ": the entry that did not fit is cut off";
            EXPECT_EQ(log.find_first_not_of('e'), std::string::npos) << c.name;
        }
    }
}

// A settings file marked read-only is left as it is, for root too, and the closing tells the
// operator that the settings were not saved, as it does when the file system refuses them.
TEST_F(SettingsSave, AReadOnlySettingsFileIsLeftAsItIsAndTheClosingSaysSo) {
    const std::string a = savedAs("A");
    for (const mode_t mode : platform::testing::kReadOnlyModes) {
        SCOPED_TRACE(mode);
        const platform::testing::ReadOnlyFile locked(settingsFile(), a, mode);
        const auto run = runProgram({saverPath(), "B"});
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_NE(run.output.find("reported|frmMain.Form_QueryUnload|Settings not saved in " + settingsFile() +
                                  "|70|Permission denied\n"),
                  std::string::npos)
            << run.output;
        EXPECT_TRUE(locked.unchanged());
        EXPECT_EQ(temporaries(folder.path()), 0u);
        ::chmod(settingsFile().c_str(), 0644);
    }
    EXPECT_NE(savedAs("B"), a) << "saved again once it may be written";
}

TEST_F(SettingsSave, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
    const std::string a = savedAs("A");
    // Larger than the limit: the write of the new content stops at it.
    const auto run = runProgram({saverPath(), "B", std::to_string(a.size())});
    EXPECT_EQ(run.status, 3) << "the saver must report the failure, not die of SIGXFSZ: " << run.output;
    EXPECT_NE(run.output.find("reported|frmMain.Form_QueryUnload|Settings not saved in " + settingsFile() +
                              "|61|File too large\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readSettingsFile(), a);
    EXPECT_EQ(temporaries(folder.path()), 0u);
}

}  // namespace
}  // namespace lantrix
