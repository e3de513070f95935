// The zlib binding: the system's zlib found by soname and called through typed pointers, the
// probe's answers, and the PNG reader's CRC and uncompress calls with and without zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "imaging/ZlibBinding.h"
#include "imaging/ZlibLibrary.h"

namespace lantrix {
namespace {

// Copies the characters without a closing zero, so checksums and lengths cover the text alone.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Several tests below, in CallsReachZlib and for the reader, need the system's zlib to be present
// as well. The three flags tell which of its functions were found.
TEST(ZlibLibrary, TheSystemsZlibIsFoundBySoname) {
    const ZlibLibrary* zlib = ZlibLibrary::Shared();
    ASSERT_NE(zlib, nullptr);
    EXPECT_EQ(zlib, ZlibLibrary::Shared());  // loaded once
    EXPECT_TRUE(zlib->hasUncompress());
    EXPECT_TRUE(zlib->hasCompress2());
    EXPECT_TRUE(zlib->hasCompress());
}

// Opening must fail with a null pointer. libm shows that a library which loads is not enough,
// since it has to offer crc32. The names with a slash are refused as paths even if such a file
// exists, because the dynamic linker would open that file directly instead of searching for a
// soname.
TEST(ZlibLibrary, RefusesWhatIsNotZlib) {
    struct Case {
        const char* soname;
        const char* why;
    };
    for (const Case& c : {Case{"libm.so.6", "a library without crc32"}, Case{"libnot-there.so.1", "no such library"},
                          Case{"./libz.so.1", "a path, not a soname"}, Case{"/lib/x86_64-linux-gnu/libz.so.1", "an absolute path"},
                          Case{"", "no name"}}) {
        EXPECT_EQ(ZlibLibrary::Open(c.soname), nullptr) << c.why;
    }
}

TEST(ZlibLibrary, CallsReachZlib) {
    const ZlibLibrary& zlib = *ZlibLibrary::Shared();
    // The well-known check value of CRC-32 for these nine digits, so a wrong function or a wrong
    // argument order would show.
    EXPECT_EQ(zlib.crc32(0, Bytes("123456789")), 0xCBF43926u);
    // The CRC of the first part is the start value for the second, which must give the same result
    // as one pass over the whole.
    EXPECT_EQ(zlib.crc32(zlib.crc32(0, Bytes("12345")), Bytes("6789")), 0xCBF43926u);
    EXPECT_EQ(zlib.crc32(0, {}), 0u);

    // 1003 bytes, nearly all alike, so they pack well below the 100 bytes offered. Both ways of
    // compressing must give data that uncompress restores in full.
    const auto data = Bytes(std::string(1000, 'z') + "end");
    for (const bool viaCompress2 : {true, false}) {
        std::vector<std::uint8_t> packed(100);
        std::size_t packedSize = 0;
        const int packedResult = viaCompress2 ? zlib.compress2(packed, packedSize, data, 9) : zlib.compress(packed, packedSize, data);
        ASSERT_EQ(packedResult, ZlibLibrary::kOk);
        ASSERT_LT(packedSize, packed.size());
        packed.resize(packedSize);

        std::vector<std::uint8_t> unpacked(data.size());
        std::size_t unpackedSize = 0;
        ASSERT_EQ(zlib.uncompress(unpacked, unpackedSize, packed), ZlibLibrary::kOk);
        EXPECT_EQ(unpackedSize, data.size());
        EXPECT_EQ(unpacked, data);
    }

    // A zlib stream needs two bytes of header and four of checksum besides its data, so five bytes
    // can never hold one, and zlib's own error code has to come back unchanged.
    std::vector<std::uint8_t> tooSmall(5);
    std::size_t size = 0;
    EXPECT_EQ(zlib.compress2(tooSmall, size, data, 9), Z_BUF_ERROR);
}

TEST(ProbeZlib, AnswersForTheSystemsZlib) {
    modAlphaImages::ZlibProbe probe;
    ASSERT_TRUE(modAlphaImages::ProbeZlib(probe));
    EXPECT_EQ(probe.libraryName, "libz.so.1");
    EXPECT_EQ(probe.libraryIndex, modAlphaImages::kZlibFound);
    EXPECT_TRUE(probe.cdeclFlag);
    EXPECT_TRUE(probe.compress2Flag);
}

TEST(ProbeZlib, SkippingTheConventionTestLeavesTheFlag) {
    modAlphaImages::ZlibProbe probe;
    // Set to false by hand, because a probe that ran the test would turn it to true, as the test
    // above expects. Still false afterwards, it proves that the test was skipped while the library
    // was found all the same.
    probe.cdeclFlag = false;
    ASSERT_TRUE(modAlphaImages::ProbeZlib(probe, /*skipTest=*/true));
    EXPECT_FALSE(probe.cdeclFlag);
    EXPECT_EQ(probe.libraryIndex, modAlphaImages::kZlibFound);
}

// The caller passes the stored CRC as it reads from the file in little-endian order, and the
// reader does the swapping. The number in its natural order is therefore refused, and so is the
// right number for data one byte longer.
TEST(PngReaderZlib, ChunkCrcComparesTheStoredBigEndianValue) {
    PngReaderZlib reader;
    ASSERT_TRUE(reader.InitZlib());
    // IEND's CRC is stored as AE 42 60 82; read little-endian that is 0x826042AE.
    const auto iend = Bytes("IEND");
    EXPECT_TRUE(reader.ChunkCRC(iend, 0x826042AE));
    EXPECT_FALSE(reader.ChunkCRC(iend, 0xAE426082));
    EXPECT_FALSE(reader.ChunkCRC(Bytes("IEND!"), 0x826042AE));
    // A computed CRC of 0 counts as a failed check, even against a stored 0.
    EXPECT_FALSE(reader.ChunkCRC({}, 0));
}

TEST(PngReaderZlib, UncompressReportsZlibsVerdict) {
    PngReaderZlib reader;
    ASSERT_TRUE(reader.InitZlib());
    const auto data = Bytes("image data image data image data");
    std::vector<std::uint8_t> packed(128);
    std::size_t packedSize = 0;
    ASSERT_EQ(ZlibLibrary::Shared()->compress2(packed, packedSize, data, 9), ZlibLibrary::kOk);
    packed.resize(packedSize);

    // Exactly as large as the original, the least that can succeed; one byte less is refused
    // further down.
    std::vector<std::uint8_t> out(data.size());
    std::size_t produced = 0;
    EXPECT_TRUE(reader.ZlibUncompress(out, produced, packed));
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(out, data);

    std::vector<std::uint8_t> tooSmall(data.size() - 1);
    EXPECT_FALSE(reader.ZlibUncompress(tooSmall, produced, packed)) << "buffer error";
    // Flipping all bits of a byte is sure to change it. This comes last because the two calls
    // above need the packed data intact.
    packed[packed.size() / 2] ^= 0xFF;
    EXPECT_FALSE(reader.ZlibUncompress(out, produced, packed)) << "data error";
}

// A reader built on a null library answers false to everything. The CRC pair here is the one
// accepted above, so the refusal comes from the absent zlib and not from a mismatch.
TEST(PngReaderZlib, WithoutZlibNothingIsCheckedOrUncompressed) {
    const PngReaderZlib reader(nullptr);
    EXPECT_FALSE(reader.present());
    EXPECT_FALSE(reader.ChunkCRC(Bytes("IEND"), 0x826042AE));
    std::vector<std::uint8_t> out(4);
    std::size_t produced = 0;
    EXPECT_FALSE(reader.ZlibUncompress(out, produced, Bytes("\x78\x9c\x03\x00\x00\x00\x00\x01")));
}

}  // namespace
}  // namespace lantrix
