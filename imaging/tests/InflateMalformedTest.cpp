// Malformed streams, each built bit by bit for the one fault it shows, and the result the
// inflate must give for it; then every cut-off and every too-small output of good streams.
#include <zlib.h>

#include <functional>

#include "imaging/tests/DeflateWriter.h"
#include "imaging/tests/InflateTestSupport.h"

namespace lantrix::test {
namespace {

using Sequence = std::vector<std::pair<unsigned, unsigned>>;

// Code lengths written one by one (no repeats) with the writer's code-length code.
Sequence Lengths(const std::vector<std::uint8_t>& litLen, const std::vector<std::uint8_t>& distance) {
    // Each pair is a code-length symbol and its extra bits. Lengths are sent as themselves with no
    // extra bits; 16 and 18, used in some cases below, are repeats. Literal/length and distance
    // lengths form one run, in that order.
    Sequence sequence;
    for (auto length : litLen) sequence.push_back({length, 0});
    for (auto length : distance) sequence.push_back({length, 0});
    return sequence;
}

// Literals 9 bits, end of block and lengths 6 bits: a complete literal/length code.
std::vector<std::uint8_t> CompleteLitLen() {
    // 256 codes of 9 bits fill 256/512 and 32 codes of 6 bits fill 32/64, which makes exactly one
    // whole. Symbols 286 and 287 get codes as well, so a case can write them although deflate does
    // not use them.
    std::vector<std::uint8_t> lengths(288, 9);
    for (unsigned s = 256; s < 288; ++s) lengths[s] = 6;
    return lengths;
}

// A dynamic block with the complete literal/length code and the given distance lengths, whose
// data is one literal and then `then` writes the rest.
std::vector<std::uint8_t> DynamicBlock(const std::vector<std::uint8_t>& distanceLengths,
                                       const std::function<void(DeflateWriter&, const CanonicalCode&)>& then) {
    // Must be built from the same lengths as the header below, or the symbols written would not
    // match the code the inflate rebuilds.
    const CanonicalCode litLen(CompleteLitLen());
    DeflateWriter w;
    // The literal puts one byte in the output, so a following match at distance 1 has something to
    // copy and fails for the case's own reason.
    w.DynamicHeader(true, CompleteLitLen(), distanceLengths).Symbol(litLen, 'x');
    then(w, litLen);
    return w.Finish();
}

// One row of the table. The stream is a function, so it is built when its test runs rather than
// when the table is set up. The last field selects the 64K variant of deflate, and rows that leave
// it out use the plain one.
struct Malformed {
    const char* name;
    std::function<std::vector<std::uint8_t>()> stream;
    std::size_t outputSize;
    InflateStatus expected;
    bool deflate64 = false;
};

// Lets the test framework print a parameter by its name instead of dumping its bytes.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class InflateMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(InflateMalformed, FailsWithItsResult) {
    const Malformed& c = GetParam();
    const Decoded decoded = RunInflate(c.stream(), c.outputSize, c.deflate64);
    EXPECT_EQ(decoded.result.status, c.expected);
    // The result also converts to bool, and a failure must read as false there too.
    EXPECT_FALSE(decoded.result);
    // The count of written bytes must stay within the buffer even on failure.
    EXPECT_LE(decoded.result.written, c.outputSize);
}

// Where the output size is not the fault, it leaves room for what the stream decodes to before
// failing, so OutputFull cannot hide the expected result. Where it is, the stream gives more:
// CopyPastTheOutput makes 1 + 10 = 11 bytes for a buffer of 5. An over-subscribed code needs more
// than the whole code space: 288 codes of 8 bits need 288/256, and three of 1 bit need 3/2.
const Malformed kMalformed[] = {
    // Framing and block headers.
    {"EmptyInput", [] { return std::vector<std::uint8_t>{}; }, 8, InflateStatus::Truncated},
    {"OnlyOneHeaderByte", [] { return std::vector<std::uint8_t>{0x78}; }, 8, InflateStatus::Truncated},
    {"OnlyTheHeader", [] { return std::vector<std::uint8_t>{0x78, 0x9C}; }, 8, InflateStatus::Truncated},
    {"BlockType3", [] { return DeflateWriter().BlockHeader(true, 3).Finish(); }, 8, InflateStatus::BadBlockType},
    {"BlockType3AfterAGoodBlock",
     [] { return DeflateWriter().StoredBlock(false, Text("ok")).BlockHeader(true, 3).Finish(); }, 8,
     InflateStatus::BadBlockType},
    {"CutBeforeTheFinalBlockHeader", [] { return DeflateWriter().StoredBlock(false, Text("abc")).Finish(); }, 8,
     InflateStatus::Truncated},

    // Stored blocks.
    {"StoredLenNotComplementOfNlen", [] { return DeflateWriter().StoredBlock(true, 5, 5, Text("hello")).Finish(); }, 8,
     InflateStatus::StoredLengthMismatch},
    {"StoredNlenOffByOne",
     [] { return DeflateWriter().StoredBlock(true, 5, static_cast<std::uint16_t>(~5 + 1), Text("hello")).Finish(); }, 8,
     InflateStatus::StoredLengthMismatch},
    {"StoredHeaderCutShort", [] { return DeflateWriter().BlockHeader(true, 0).Bytes({5, 0, 0xFA}).Finish(); }, 8,
     InflateStatus::Truncated},
    {"StoredDataCutShort", [] { return DeflateWriter().StoredBlock(true, 5, 0xFFFA, Text("hel")).Finish(); }, 8,
     InflateStatus::Truncated},
    {"StoredPastTheOutput", [] { return DeflateWriter().StoredBlock(true, Text("hello")).Finish(); }, 4,
     InflateStatus::OutputFull},

    // Output bounds and distances.
    {"LiteralPastTheOutput",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a', 'b', 'c'}).FixedEndOfBlock().Finish(); }, 2,
     InflateStatus::OutputFull},
    {"CopyPastTheOutput",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a'}).FixedMatch(10, 1).FixedEndOfBlock().Finish(); },
     5, InflateStatus::OutputFull},
    {"CopyBeforeAnyOutput",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedMatch(3, 1).FixedEndOfBlock().Finish(); }, 8,
     InflateStatus::DistanceTooFar},
    {"DistancePastTheStart",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a', 'b'}).FixedMatch(3, 3).FixedEndOfBlock().Finish(); },
     8, InflateStatus::DistanceTooFar},
    {"FarDistanceInALongOutput",
     [] {
         // 32768 is the longest distance plain deflate can express, yet it reaches before the
         // start, as 1000 bytes have been written.
         std::vector<std::uint8_t> data(1000, 'd');
         return DeflateWriter().StoredBlock(false, data).BlockHeader(true, 1).FixedMatch(4, 32768).FixedEndOfBlock().Finish();
     },
     2000, InflateStatus::DistanceTooFar},

    // Symbols deflate never sends.
    {"LengthSymbol286",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a'}).FixedSymbol(286).FixedDistanceSymbol(0).Finish(); },
     8, InflateStatus::InvalidSymbol},
    {"LengthSymbol287",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a'}).FixedSymbol(287).FixedDistanceSymbol(0).Finish(); },
     8, InflateStatus::InvalidSymbol},
    {"LengthSymbol286InADynamicBlock",
     [] { return DynamicBlock({1, 1}, [](DeflateWriter& w, const CanonicalCode& c) { w.Symbol(c, 286).Bits(0, 1); }); }, 8,
     InflateStatus::InvalidSymbol},
    {"LengthSymbol287InTheFastLoop",
     [] {
         DeflateWriter w;
         w.BlockHeader(true, 1);
         // The 40 literals before the bad symbol, the 8 bytes after it and the output of 1000 keep
         // it well away from the ends of both buffers, so it is met with plenty of input and
         // output left.
         for (int i = 0; i < 40; ++i) w.FixedLiterals({'f'});
         return w.FixedSymbol(287).FixedDistanceSymbol(0).FixedEndOfBlock().Bytes({0, 0, 0, 0, 0, 0, 0, 0}).Finish();
     },
     1000, InflateStatus::InvalidSymbol},
    {"DistanceSymbol30",
     [] {
         // Symbol 257 is a match of length 3. The 14 zero bits are the extra bits distance symbol
         // 30 has in 64K mode; they are there so that the input does not run out before the symbol
         // is judged.
         return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a'}).FixedSymbol(257).FixedDistanceSymbol(30).Bits(0, 14).Finish();
     },
     8, InflateStatus::InvalidSymbol},
    {"DistanceSymbol31",
     [] {
         return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a'}).FixedSymbol(257).FixedDistanceSymbol(31).Bits(0, 14).Finish();
     },
     8, InflateStatus::InvalidSymbol},
    {"DistanceSymbol30TooFarIn64KMode",
     [] {
         // The same bits as in DistanceSymbol30, read in 64K mode. There symbol 30 is valid and
         // with zero extra bits means distance 32769, which is too far after one byte of output.
         return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a'}).FixedSymbol(257).FixedDistanceSymbol(30).Bits(0, 14).Finish();
     },
     8, InflateStatus::DistanceTooFar, true},

    // Code lengths.
    {"OverSubscribedLitLenCode",
     [] { return DeflateWriter().DynamicHeader(true, std::vector<std::uint8_t>(288, 8), {1}).Finish(); }, 8,
     InflateStatus::OverSubscribedCode},
    {"OverSubscribedDistanceCode", [] { return DeflateWriter().DynamicHeader(true, CompleteLitLen(), {1, 1, 1}).Finish(); },
     8, InflateStatus::OverSubscribedCode},
    {"OverSubscribedCodeLengthCode",
     [] { return DeflateWriter().DynamicHeaderRaw(true, 257, 1, std::vector<std::uint8_t>(19, 1), {}).Finish(); }, 8,
     InflateStatus::OverSubscribedCode},
    {"IncompleteLitLenCode",
     [] {
         auto lengths = CompleteLitLen();
         // With the half taken by the 6-bit codes, the code covers three quarters of its space,
         // and the remaining bit patterns would have no symbol.
         for (unsigned s = 0; s < 256; ++s) lengths[s] = 10;  // literals fill a quarter, not half
         return DeflateWriter().DynamicHeader(true, lengths, {1}).Finish();
     },
     8, InflateStatus::IncompleteCode},
    {"LitLenCodeWithNoCodes",
     [] { return DeflateWriter().DynamicHeader(true, std::vector<std::uint8_t>(257, 0), {1}).Finish(); }, 8,
     InflateStatus::IncompleteCode},
    {"IncompleteDistanceCodeOfTwoCodes", [] { return DeflateWriter().DynamicHeader(true, CompleteLitLen(), {1, 2}).Finish(); },
     8, InflateStatus::IncompleteCode},
    {"IncompleteDistanceCodeOfOneTwoBitCode",
     [] { return DeflateWriter().DynamicHeader(true, CompleteLitLen(), {0, 2}).Finish(); }, 8, InflateStatus::IncompleteCode},
    {"IncompleteCodeLengthCode",
     [] {
         std::vector<std::uint8_t> codeLengthLengths(19, 0);
         // 13 codes of 4 bits fill 13 of 16 places. No lengths follow, as the code-length code
         // must be refused before it is used.
         for (unsigned s = 0; s < 13; ++s) codeLengthLengths[s] = 4;
         return DeflateWriter().DynamicHeaderRaw(true, 257, 1, codeLengthLengths, {}).Finish();
     },
     8, InflateStatus::IncompleteCode},
    {"RepeatAsTheFirstLength",
     [] { return DeflateWriter().DynamicHeaderRaw(true, 257, 1, WriterCodeLengthLengths(), {{16, 0}}).Finish(); }, 8,
     InflateStatus::RepeatWithoutLength},
    {"ZeroRepeatPastTheEnd",
     [] {
         // Symbol 18 with extra value 127 stands for 11 + 127 = 138 zeros. Two of them make 276,
         // but the header announces 257 + 1 = 258 lengths.
         return DeflateWriter().DynamicHeaderRaw(true, 257, 1, WriterCodeLengthLengths(), {{18, 127}, {18, 127}}).Finish();
     },
     8, InflateStatus::RepeatPastEnd},
    {"LengthRepeatPastTheEnd",
     [] {
         // 256 of the 258 lengths are written singly, so the repeat has a previous length to copy
         // and its one fault is running past the end.
         Sequence sequence = Lengths(std::vector<std::uint8_t>(256, 8), {});
         sequence.push_back({16, 0});  // 3 more lengths where only 2 are left
         return DeflateWriter().DynamicHeaderRaw(true, 257, 1, WriterCodeLengthLengths(), sequence).Finish();
     },
     8, InflateStatus::RepeatPastEnd},
    {"CodeLengthsCutShort",
     [] {
         // Three valid lengths of the 258 announced, so the end of the input is what stops the
         // inflate.
         return DeflateWriter().DynamicHeaderRaw(true, 257, 1, WriterCodeLengthLengths(), Lengths({8, 8, 8}, {})).Finish();
     },
     8, InflateStatus::Truncated},

    // Codes that are not there.
    {"UnusedHalfOfAOneBitDistanceCode",
     [] { return DynamicBlock({1}, [](DeflateWriter& w, const CanonicalCode& c) { w.Symbol(c, 257).Bits(1, 1); }); }, 8,
     InflateStatus::InvalidCode},
    {"MatchWithNoDistanceCode",
     [] {
         // The single distance length is 0, so there are no distance codes. The header is
         // accepted, and the failure comes when the match needs a distance. The end of block and
         // ten bytes behind it keep input available, or the result could be Truncated.
         return DynamicBlock({0}, [](DeflateWriter& w, const CanonicalCode& c) {
             w.Symbol(c, 257).Bits(0, 1).Symbol(c, 256).Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         });
     },
     8, InflateStatus::InvalidCode},

    // Cut-offs inside Huffman data.
    {"NoEndOfBlock", [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a', 'b'}).Finish(); }, 8,
     InflateStatus::Truncated},
    {"CutInsideTheSixteenBitsOfA64KLength",
     [] { return DeflateWriter().BlockHeader(true, 1).FixedLiterals({'a'}).FixedSymbol(285).Bits(7, 4).Finish(); }, 8,
     InflateStatus::Truncated, true},
};

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Streams, InflateMalformed, testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// Good streams of every block kind, to cut and squeeze.
std::vector<std::uint8_t> SampleText() {
    std::string text;
    // The repeated words give the compressor matches to find, and the changing numbers keep
    // literals among them.
    for (int i = 0; text.size() < 3000; ++i) text += "sensor " + std::to_string(i % 37) + " reads " + std::to_string(i * 7 % 101) + "; ";
    return Text(text);
}

struct GoodStream {
    const char* name;
    std::vector<std::uint8_t> deflate;  // without an Adler trailer
    std::vector<std::uint8_t> data;
};

std::vector<GoodStream> GoodStreams() {
    std::vector<GoodStream> streams;
    const auto text = SampleText();
    // The default strategy gives dynamic blocks with matches, Z_FIXED keeps to the fixed codes,
    // and Z_HUFFMAN_ONLY codes literals without matches.
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY}) {
        // The upper bound for the compressed size, so a single deflate call with Z_FINISH has room
        // to complete the stream.
        uLongf size = compressBound(text.size());
        std::vector<std::uint8_t> stream(size);
        z_stream z{};
        deflateInit2(&z, strategy == Z_HUFFMAN_ONLY ? 1 : 9, Z_DEFLATED, 15, 8, strategy);
        z.next_in = const_cast<Bytef*>(text.data());
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = stream.data();
        z.avail_out = static_cast<uInt>(stream.size());
        ::deflate(&z, Z_FINISH);
        // Drops the four bytes of the Adler-32 checksum and keeps the two-byte zlib header. With
        // the checksum left on, a cut inside it would leave the deflate data whole, and the
        // cut-off test could not expect Truncated for it.
        stream.resize(z.total_out - 4);
        deflateEnd(&z);
        streams.push_back({strategy == Z_FIXED ? "fixed" : strategy == Z_HUFFMAN_ONLY ? "huffman only" : "dynamic", stream, text});
    }
    // Two blocks, so cuts also fall between a finished block and the header of the next.
    streams.push_back({"stored", DeflateWriter().StoredBlock(false, Text("ab")).StoredBlock(true, Text("cd")).Finish(),
                       Text("abcd")});
    return streams;
}

TEST(InflateCutOff, EveryCutOfAGoodStreamIsTruncated) {
    for (const GoodStream& good : GoodStreams()) {
        // Stops short of the full length. Even the longest prefix lacks the last byte, which holds
        // stored data or bits of the final end of block, so no cut leaves a complete stream.
        for (std::size_t cut = 0; cut < good.deflate.size(); ++cut) {
            const std::vector<std::uint8_t> prefix(good.deflate.begin(), good.deflate.begin() + cut);
            const Decoded decoded = RunInflate(prefix, good.data.size());
            ASSERT_EQ(decoded.result.status, InflateStatus::Truncated) << good.name << " cut at " << cut;
            // What was written before the input ran out must already be right, not just the
            // status.
            ASSERT_TRUE(std::equal(decoded.output.begin(), decoded.output.begin() + decoded.result.written, good.data.begin()))
                << good.name << " cut at " << cut;
        }
        // The uncut stream must succeed, which shows that the failures above came from the cut and
        // not from the stream or the output size.
        EXPECT_TRUE(RunInflate(good.deflate, good.data.size()).result) << good.name;
    }
}

TEST(InflateCutOff, EveryTooSmallOutputIsFull) {
    for (const GoodStream& good : GoodStreams()) {
        // Runs from an empty buffer to one byte too few. The input is whole, so the lack of room
        // is the sole reason to stop, and the bytes that did fit must match the start of the data.
        for (std::size_t size = 0; size < good.data.size(); ++size) {
            const Decoded decoded = RunInflate(good.deflate, size);
            ASSERT_EQ(decoded.result.status, InflateStatus::OutputFull) << good.name << " into " << size;
            ASSERT_TRUE(std::equal(decoded.output.begin(), decoded.output.begin() + decoded.result.written, good.data.begin()))
                << good.name << " into " << size;
        }
    }
}

}  // namespace
}  // namespace lantrix::test
