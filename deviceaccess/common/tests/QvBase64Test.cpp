/*
 * Checks the Base64 encoder and decoder against published vectors, hand-made odd input and the
 * coreutils base64 program. The helpers encode and decode call the library twice, first with a
 * null buffer to learn the size and then to fill a string, so the tests can compare whole strings.
 * runBase64 passes its data through files in a temporary folder and a child process, and therefore
 * needs base64 on the PATH.
 */
#include "deviceaccess/common/QvBase64.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime/tests/TempFolder.h"

extern char** environ;

namespace {

std::string encode(const std::string& bytes) {
    const auto* source = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string out(qv_b64_encode(source, bytes.size(), nullptr, 0), '\0');
    // The second call must report just what the first one promised, so each test that encodes also
    // checks the size query.
    EXPECT_EQ(qv_b64_encode(source, bytes.size(), out.data(), out.size()), out.size());
    return out;
}

std::string decode(const std::string& text) {
    std::string out(qv_b64_decode(text.data(), text.size(), nullptr, 0), '\0');
    const std::size_t written =
        qv_b64_decode(text.data(), text.size(), reinterpret_cast<unsigned char*>(out.data()), out.size());
    // The size query gives an upper bound, since fill and skipped characters yield no bytes; the
    // string is cut to what was really written.
    out.resize(written);
    return out;
}

// Runs coreutils base64 with `arguments` on `input`, answers what it printed.
std::string runBase64(const std::vector<std::string>& arguments, const std::string& input) {
    const platform::testing::TempFolder folder("qv_b64");
    const auto inPath = folder.path() / "in";
    const auto outPath = folder.path() / "out";
    // The temporary stream closes at the end of this statement, so the input is complete on disk
    // before the child starts.
    std::ofstream(inPath, std::ios::binary) << input;

    std::vector<std::string> argv = {"base64"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(inPath.string());
    // posix_spawnp wants a null-terminated array of mutable pointers. They point into the strings
    // of `argv`, which must not change from here on.
    std::vector<char*> pointers;
    for (auto& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as its standard output; the test's own output is untouched.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "base64", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream in(outPath, std::ios::binary);
    // Reads the raw bytes, line breaks included, since a wrapped result is also used as decoder
    // input.
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// The vectors run through each remainder of the length divided by three: one byte left over gives
// two fill characters, two give one, none gives no fill.
TEST(QvBase64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(encode(plain), coded) << plain;
        EXPECT_EQ(decode(coded), plain) << coded;
    }
    EXPECT_EQ(encode("admin:secret"), "YWUkaM59x0YpbvG0");
}

// Each case is one leniency of the decoder. In "YWJjZA" the first four characters give "abc"; "ZA"
// would be "d" if its two fill characters followed, but as an incomplete group it is dropped.
TEST(QvBase64, DecodeRules) {
    struct Case {
        const char* name;
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"twelve characters give nine bytes", "YWJjZGVmZ2hp", "abcdefghi"},
        {"two fill characters give one byte", "YQ==", "a"},
        {"line breaks and blanks are skipped", "YWJj\r\nZGVm Z2hp\n", "abcdefghi"},
        {"a group with fill ends the decoding", "YQ==YWJj", "a"},
        {"trailing values without a full group are dropped", "YWJjZA", "abc"},
        {"other characters are skipped", "Y*W#J!j", "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.bytes) << c.name;
}

// A buffer one short is refused whole, not filled in part. Four bytes encode to eight characters,
// so seven return 0 and leave the x's standing.
TEST(QvBase64, TooSmallBufferWritesNothing) {
    const unsigned char source[] = {'a', 'b', 'c', 'd'};
    char out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(qv_b64_encode(source, 4, out, 7), 0u);
    EXPECT_EQ(std::string(out, 8), "xxxxxxxx");
    EXPECT_EQ(qv_b64_encode(source, 4, out, 8), 8u);

    unsigned char bytes[5] = {};
    // Eight characters are counted as two groups of three bytes, hence 6, although the text holds
    // four bytes. The decoder measures the buffer against that bound, so five bytes are refused
    // too.
    EXPECT_EQ(qv_b64_decode("YWJjZA==", 8, nullptr, 0), 6u);
    EXPECT_EQ(qv_b64_decode("YWJjZA==", 8, bytes, 5), 0u);
    EXPECT_EQ(bytes[0], 0);
}

TEST(QvBase64, AgreesWithCoreutilsOnRandomData) {
    // A fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 random(20260115);
    // 1, 2 and 3 bytes cover the fill cases; 57 bytes make exactly 76 characters, one full
    // coreutils line; the larger sizes span many lines.
    for (const std::size_t size : {1u, 2u, 3u, 57u, 1000u, 4097u}) {
        std::string data(size, '\0');
        for (auto& byte : data) byte = static_cast<char>(random() & 0xFF);

        const std::string ours = encode(data);
        EXPECT_EQ(ours, runBase64({"-w0"}, data)) << size << " bytes";
        EXPECT_EQ(runBase64({"-d"}, ours), data) << size << " bytes";
        // coreutils wraps its lines at 76 characters; our decoder skips the line breaks.
        EXPECT_EQ(decode(runBase64({}, data)), data) << size << " bytes";
    }
}
