// The inflate's behaviour on well-formed streams: the framing it ignores, how it fills the
// output, the shapes of deflate data that only a hand-built stream shows, and the 64 KB variant.
#include <zlib.h>

#include <functional>

#include "imaging/tests/DeflateWriter.h"
#include "imaging/tests/InflateTestSupport.h"

namespace lantrix::test {
namespace {

std::vector<std::uint8_t> Repeat(std::uint8_t byte, std::size_t n) { return std::vector<std::uint8_t>(n, byte); }

// `a` is taken by value, so the append works on a copy and the caller's vector keeps its contents.
std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// compressBound gives the worst-case size, compress2 overwrites `size` with the length really
// used, and the resize cuts the buffer to it. The result is a whole zlib stream, two header bytes
// and Adler-32 trailer included, which the wrong-trailer case depends on.
std::vector<std::uint8_t> ZlibCompress(const std::vector<std::uint8_t>& data) {
    uLongf size = compressBound(data.size());
    std::vector<std::uint8_t> stream(size);
    EXPECT_EQ(compress2(stream.data(), &size, data.data(), data.size(), 9), Z_OK);
    stream.resize(size);
    return stream;
}

// A complete literal/length code for hand-made dynamic blocks: the 256 literals take 9 bits,
// the end of block and the 31 length symbols 6 bits.
std::vector<std::uint8_t> PlainLitLenLengths() {
    // The lengths fill the code space exactly: 256/512 + 32/64 = 1. Changing one group without the
    // other leaves the code incomplete or oversubscribed.
    std::vector<std::uint8_t> lengths(288, 9);
    for (unsigned s = 256; s < 288; ++s) lengths[s] = 6;
    return lengths;
}

struct GoodStream {
    const char* name;
    // A function rather than ready bytes, so that each stream is built while its test runs, where
    // a failed expectation inside ZlibCompress is reported against that test, and not during
    // static initialisation.
    std::function<std::vector<std::uint8_t>()> stream;
    // Size of the buffer handed to the inflate; it may be larger than what the stream produces,
    // and then `expected` ends in kUntouched bytes.
    std::size_t outputSize;
    bool deflate64;
    std::vector<std::uint8_t> expected;  // the whole output buffer afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const GoodStream& c, std::ostream* os) { *os << c.name; }

class InflateGoodStream : public testing::TestWithParam<GoodStream> {};

TEST_P(InflateGoodStream, DecodesAsExpected) {
    const GoodStream& c = GetParam();
    const Decoded decoded = RunInflate(c.stream(), c.outputSize, c.deflate64);
    EXPECT_EQ(decoded.result.status, InflateStatus::Ok);
    // -1 needs equal sizes as well as equal bytes, so this also proves that bytes past the end of
    // the decoded data kept their marker.
    EXPECT_EQ(FirstMismatch(decoded.output, c.expected), -1);
}

const GoodStream kGoodStreams[] = {
    {"OnlyAFinalStoredBlockWhateverHeaderAndTrailer",
     [] {
         auto s = DeflateWriter().StoredBlock(true, Text("hello")).Bytes({9, 9, 9, 9}).Finish();
         s[0] = 0xFF;  // neither header byte is looked at
         s[1] = 0x00;
         return s;
     },
     5, false, Text("hello")},
    {"WrongAdlerTrailer",
     [] {
         auto s = ZlibCompress(Text("the quick brown fox jumps over the lazy dog"));
         // XOR with a nonzero value always changes the byte, so the checksum is certain to be
         // wrong while the deflate data before it stays intact.
         s.back() ^= 0x55;
         return s;
     },
     43, false, Text("the quick brown fox jumps over the lazy dog")},
    {"NoTrailerAtAll", [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'o', 'k'}).FixedEndOfBlock().Finish(); },
     2, false, Text("ok")},
    {"FinalBlockBeforeTheOutputIsFull", [] { return DeflateWriter().StoredBlock(true, Text("abc")).Finish(); }, 6, false,
     Concat(Text("abc"), Repeat(kUntouched, 3))},
    {"DataAfterTheFinalBlockIsIgnored",
     [] { return DeflateWriter().StoredBlock(true, Text("ab")).BlockHeader(true, 3).Bytes({1, 2, 3}).Finish(); }, 2, false,
     Text("ab")},
    {"EmptyStoredBlocksAroundData",
     [] {
         // The output is already full after "xy", yet the stream has not ended: the empty final
         // block must still be read for the status to be Ok.
         return DeflateWriter().StoredBlock(false, {}).StoredBlock(false, Text("xy")).StoredBlock(true, {}).Finish();
     },
     2, false, Text("xy")},
    {"EmptyFinalStoredBlockWithTheOutputFull",
     [] { return DeflateWriter().BlockHeader(false, 1).FixedLiterals({'z'}).FixedEndOfBlock().StoredBlock(true, {}).Finish(); },
     1, false, Text("z")},
    {"EmptyStreamIntoNoOutput", [] { return DeflateWriter().StoredBlock(true, {}).Finish(); }, 0, false, {}},
    {"StoredBlockAfterAFixedBlockMidByte",
     [] {
         // The fixed block takes 3 header bits, 8 for 'a' and 7 for the end of block, 18 in all.
         // The stored block's own 3 header bits then end at bit 21, so 3 padding bits have to be
         // skipped before its length field at bit 24.
         return DeflateWriter().BlockHeader(false, 1).FixedLiterals({'a'}).FixedEndOfBlock().StoredBlock(true, Text("bc")).Finish();
     },
     3, false, Text("abc")},
    {"DistanceOneLengthTenAfterOneLiteral",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'q'}).FixedMatch(10, 1).FixedEndOfBlock().Finish(); },
     11, false, Repeat('q', 11)},
    {"OverlappingCopyRepeatsAPattern",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a', 'b', 'c'}).FixedMatch(7, 3).FixedEndOfBlock().Finish(); },
     10, false, Text("abcabcabca")},
    {"CopyFromTheVeryFirstByte",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'x', 'y'}).FixedMatch(3, 2).FixedEndOfBlock().Finish(); },
     5, false, Text("xyxyx")},
    {"LongestMatchSymbol285",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'m'}).FixedMatch(258, 1).FixedEndOfBlock().Finish(); },
     259, false, Repeat('m', 259)},
    {"TwoFixedBlocks",
     [] {
         // The match in the second block goes back 6 bytes from "onetwo" to the "one" written by
         // the first, so history has to survive a block boundary.
         return DeflateWriter()
             .BlockHeader(false, 1).FixedLiterals({'o', 'n', 'e'}).FixedEndOfBlock()
             .BlockHeader(true, 1).FixedLiterals({'t', 'w', 'o'}).FixedMatch(3, 6).FixedEndOfBlock()
             .Finish();
     },
     9, false, Text("onetwoone")},
    {"DistanceCodeOfOneOneBitCode",
     [] {
         std::vector<std::uint8_t> distance(3, 0);
         distance[2] = 1;  // distance symbol 2 (distance 3) alone, one bit: RFC 1951 allows it
         const CanonicalCode litLen(PlainLitLenLengths()), dist(distance);
         DeflateWriter w;
         w.DynamicHeader(true, PlainLitLenLengths(), distance);
         for (char c : std::string("abc")) w.Symbol(litLen, std::uint8_t(c));
         // Length 6 at distance 3 overlaps its own output: "abc" is repeated twice more, giving 9
         // bytes.
         w.Length(6, &litLen).Symbol(dist, 2);
         return w.Symbol(litLen, 256).Finish();
     },
     9, false, Text("abcabcabc")},
    {"NoDistanceCodeAtAll",
     [] {
         const CanonicalCode litLen(PlainLitLenLengths());
         DeflateWriter w;
         // A dynamic header always carries at least one distance length; a single zero means no
         // distance symbol exists, which is valid as long as the block holds only literals.
         w.DynamicHeader(true, PlainLitLenLengths(), {0});
         for (char c : std::string("lit")) w.Symbol(litLen, std::uint8_t(c));
         return w.Symbol(litLen, 256).Finish();
     },
     3, false, Text("lit")},
    {"RepeatCodesFillTheLengths",
     [] {
         // 'a'-'d', the end of block and lengths 3-5 (symbols 257-259) get 3 bits each, one
         // distance code of one bit; the header writes them with all three repeat codes.
         std::vector<std::uint8_t> litLenLengths(260, 0);
         // Eight codes of 3 bits make a complete code: 8/8 = 1.
         for (unsigned s : {97u, 98u, 99u, 100u, 256u, 257u, 258u, 259u}) litLenLengths[s] = 3;
         // Each pair is a code length symbol and the value of its extra bits. Symbol 18 writes 11
         // plus that value in zeros, 17 writes 3 plus it in zeros, and 16 repeats the previous
         // length 3 plus it times. The zeros for 101-255 are 138 + 10 + 7 = 155, and the whole
         // sequence must come to 260 + 1 = 261 lengths, the counts passed to DynamicHeaderRaw.
         const std::vector<std::pair<unsigned, unsigned>> sequence = {
             {18, 97 - 11}, {3, 0}, {16, 0},          // 0-96 zero, 97-100 three bits
             {18, 138 - 11}, {17, 10 - 3}, {17, 7 - 3},  // 101-255 zero
             {3, 0}, {16, 0},                         // 256-259
             {1, 0}};                                 // the distance code
         const CanonicalCode litLen(litLenLengths), distance({1});
         DeflateWriter w;
         w.DynamicHeaderRaw(true, 260, 1, WriterCodeLengthLengths(), sequence);
         for (unsigned s : {97u, 98u, 99u, 100u}) w.Symbol(litLen, s);
         // Length 3, then length 4, both at distance 1: seven more 'd' after "abcd" make 11 bytes.
         w.Symbol(litLen, 257).Symbol(distance, 0).Symbol(litLen, 258).Symbol(distance, 0);
         return w.Symbol(litLen, 256).Finish();
     },
     11, false, Text("abcdddddddd")},
};

// The case names become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Part, InflateGoodStream, testing::ValuesIn(kGoodStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// The 64 KB variant: distance symbols 30 and 31, and lengths that work out to 258 taking 3 plus
// the next 16 bits.
TEST(Inflate64, LengthOf258TakesSixteenMoreBits) {
    for (const bool viaSymbol284 : {false, true}) {
        DeflateWriter w;
        w.BlockHeader(true, 1).FixedLiterals({'r'});
        if (viaSymbol284) {
            w.FixedSymbol(284).Bits(31, 5);  // 227 + 31 = 258
        } else {
            w.FixedSymbol(285);
        }
        // The 16 bits come before the distance code. They hold 997, so the match is 3 + 997 = 1000
        // bytes at distance 1, and with the literal 'r' the output is 1001.
        w.Bits(1000 - 3, 16).FixedDistanceSymbol(0).FixedEndOfBlock();
        const Decoded decoded = RunInflate(w.Finish(), 1001, true);
        EXPECT_EQ(decoded.result.status, InflateStatus::Ok) << viaSymbol284;
        EXPECT_EQ(decoded.output, Repeat('r', 1001)) << viaSymbol284;
    }
}

TEST(Inflate64, DistanceSymbols30And31ReachPast32K) {
    // 49153 + 2 bytes of stored data, then two copies: distance 32769 + 5 (symbol 30) and
    // 49153 + 0 (symbol 31), three bytes each.
    std::vector<std::uint8_t> data(49155);
    // The `i >> 8` term keeps the data from repeating every 256 bytes. Bytes 32768 apart differ by
    // 128, so a distance wrapped at 32 KB would copy visibly wrong values.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    DeflateWriter w;
    w.StoredBlock(false, std::span(data).first(40000)).StoredBlock(false, std::span(data).subspan(40000));
    // Symbol 257 is length 3; both distance symbols take 14 extra bits.
    w.BlockHeader(true, 1).FixedSymbol(257).FixedDistanceSymbol(30).Bits(5, 14);
    w.FixedSymbol(257).FixedDistanceSymbol(31).Bits(0, 14).FixedEndOfBlock();
    const Decoded decoded = RunInflate(w.Finish(), data.size() + 6, true);
    ASSERT_EQ(decoded.result.status, InflateStatus::Ok);
    std::vector<std::uint8_t> expected = data;
    // `data.size()` stays at 49155 while `expected` grows, so this copies from index 16381 onward.
    for (std::size_t i = 0; i < 3; ++i) expected.push_back(expected[data.size() - 32774 + i]);
    // The second copy starts three bytes later, hence the + 3: its source is 49158 - 49153 = index
    // 5.
    for (std::size_t i = 0; i < 3; ++i) expected.push_back(expected[data.size() + 3 - 49153 + i]);
    EXPECT_EQ(FirstMismatch(decoded.output, expected), -1);
}

// Streams without a match of 258 mean the same in both variants; the 64 KB variant decodes them
// on the careful path alone.
TEST(Inflate64, StreamsWithoutLongestMatchesDecodeTheSame) {
    std::string text;
    // 7919 and 100003 share no factor and `i` stays well below 100003, so no number occurs twice.
    // A match of 258 bytes would have to contain whole repeated numbers, so zlib cannot emit one
    // here, even at level 9.
    for (int i = 0; text.size() < 100000; ++i) text += std::to_string(i * 7919 % 100003) + (i % 9 ? " " : "\n");
    const auto data = Text(text);
    const Decoded decoded = RunInflate(ZlibCompress(data), data.size(), true);
    EXPECT_EQ(decoded.result.status, InflateStatus::Ok);
    EXPECT_EQ(FirstMismatch(decoded.output, data), -1);
}

}  // namespace
}  // namespace lantrix::test
