// Decode throughput of the image library's inflate next to zlib and libdeflate on the same
// streams in one run, like with like:
// - raw: the deflate data alone, by our inflate (which never reads the Adler-32 trailer), zlib's
//   inflate with a raw window and libdeflate's raw decoder;
// - checked: the whole zlib stream with its Adler-32 checked, by our inflate followed by an
//   Adler-32 of the output (libdeflate's, the fastest at hand, so that the inflates are
//   compared), zlib's uncompress and libdeflate's zlib decoder.
// The inputs are what the PNG reader meets and more: the image data of PNG files (a screenshot,
// a plot, smooth and noisy photos; bench/BenchPictures.h), 1 MiB of text at levels 1, 6 and 9,
// of random bytes, and 2,000 small streams (text and image rows of 200 bytes to 4 KiB), all
// decoded in each round. Prints the ratios last.
//
//     build/bin/bench_inflate                      (all)
//     build/bin/bench_inflate --benchmark_filter=plot
//     build/bin/bench_inflate --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//                                                  (medians, for a busy machine)
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "bench/RatioReporter.h"
#include "imaging/Inflate.h"
#include "imaging/tests/SampleData.h"

namespace {

using lantrix::bench::Bytes;
using lantrix::test::Kind;

struct Stream {
    Bytes data;    // what it decodes to
    Bytes stream;  // zlib stream: 2 header bytes, deflate data, 4 bytes Adler-32
};

struct Input {
    std::string name;
    std::vector<Stream> streams;
    std::size_t bytes = 0;  // decoded bytes of all streams
};

Bytes Compress(const Bytes& data, int level) {
    uLongf size = compressBound(data.size());
    Bytes stream(size);
    compress2(stream.data(), &size, data.data(), data.size(), level);
    stream.resize(size);
    return stream;
}

// The image data of a PNG file: the zlib stream of its IDAT chunks and the scanlines it holds.
Stream FromPng(const lantrix::bench::Picture& picture) {
    Stream s;
    s.stream = lantrix::bench::IdatStream(lantrix::bench::Encode(picture));
    uLongf size = static_cast<uLongf>(picture.samples.size() + picture.height * (1 + (picture.interlaced ? 8 : 0)));
    s.data.resize(size);
    uncompress(s.data.data(), &size, s.stream.data(), s.stream.size());
    s.data.resize(size);
    return s;
}

std::vector<Input> MakeInputs() {
    using lantrix::bench::Look;
    using lantrix::bench::MakePicture;
    std::vector<Input> inputs;
    auto add = [&](std::string name, std::vector<Stream> streams) {
        Input input{std::move(name), std::move(streams), 0};
        for (const Stream& s : input.streams) input.bytes += s.data.size();
        inputs.push_back(std::move(input));
    };
    add("png_screenshot", {FromPng(MakePicture(Look::Screenshot, 1920, 1080, PNG_COLOR_TYPE_RGB, 8, false))});
    add("png_plot", {FromPng(MakePicture(Look::Plot, 1920, 1080, PNG_COLOR_TYPE_RGB, 8, false))});
    add("png_smooth_photo", {FromPng(MakePicture(Look::Smooth, 1024, 768, PNG_COLOR_TYPE_RGB, 8, false))});
    add("png_noisy_photo", {FromPng(MakePicture(Look::Noisy, 1024, 768, PNG_COLOR_TYPE_RGB_ALPHA, 8, false))});
    const Bytes text = lantrix::test::SampleBytes(Kind::Text, 1 << 20);
    for (const int level : {1, 6, 9}) add("text/level" + std::to_string(level), {{text, Compress(text, level)}});
    const Bytes random = lantrix::test::SampleBytes(Kind::Random, 1 << 20);
    add("random", {{random, Compress(random, 6)}});
    std::vector<Stream> small;
    for (int i = 0; i < 2000; ++i) {
        const std::size_t size = 200 + static_cast<std::size_t>(i * 7919) % 3900;
        Bytes data = lantrix::test::SampleBytes(i % 2 ? Kind::Text : Kind::Image, size + 64);
        data.erase(data.begin(), data.begin() + i % 64);
        data.resize(size);
        small.push_back({data, Compress(data, 6)});
    }
    add("small_streams", std::move(small));
    return inputs;
}

// One decoder: fills `out` from the stream; true on success.
using DecodeFn = bool (*)(const Stream&, Bytes& out);

bool OursRaw(const Stream& s, Bytes& out) { return static_cast<bool>(lantrix::Inflate(out, s.stream)); }

bool OursChecked(const Stream& s, Bytes& out) {
    const lantrix::InflateResult result = lantrix::Inflate(out, s.stream);
    if (!result || s.stream.size() < 6) return false;
    const std::uint8_t* trailer = s.stream.data() + s.stream.size() - 4;
    const uLong expected = uLong{trailer[0]} << 24 | uLong{trailer[1]} << 16 | uLong{trailer[2]} << 8 | trailer[3];
    return libdeflate_adler32(1, out.data(), result.written) == expected;
}

bool ZlibUncompress(const Stream& s, Bytes& out) {
    uLongf size = out.size();
    return uncompress(out.data(), &size, s.stream.data(), s.stream.size()) == Z_OK;
}

bool ZlibRaw(const Stream& s, Bytes& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(s.stream.data() + 2);
    z.avail_in = static_cast<uInt>(s.stream.size() - 2);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

libdeflate_decompressor* Libdeflate() {
    static const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    return decompressor.get();
}

bool LibdeflateZlib(const Stream& s, Bytes& out) {
    return libdeflate_zlib_decompress(Libdeflate(), s.stream.data(), s.stream.size(), out.data(), out.size(), nullptr) ==
           LIBDEFLATE_SUCCESS;
}

bool LibdeflateRaw(const Stream& s, Bytes& out) {
    return libdeflate_deflate_decompress(Libdeflate(), s.stream.data() + 2, s.stream.size() - 2, out.data(), out.size(),
                                         nullptr) == LIBDEFLATE_SUCCESS;
}

struct Decoder {
    const char* name;
    DecodeFn decode;
};
const Decoder kDecoders[] = {{"raw/ours", OursRaw},          {"raw/zlib", ZlibRaw},
                             {"raw/libdeflate", LibdeflateRaw}, {"checked/ours", OursChecked},
                             {"checked/zlib", ZlibUncompress},  {"checked/libdeflate", LibdeflateZlib}};

void Decode(benchmark::State& state, const Input* input, DecodeFn decode) {
    std::vector<Bytes> outputs;
    for (const Stream& s : input->streams) {
        outputs.emplace_back(s.data.size());
        if (!decode(s, outputs.back()) || outputs.back() != s.data) {
            state.SkipWithError("decoded bytes differ from the input");
            return;
        }
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            decode(input->streams[i], outputs[i]);
            benchmark::DoNotOptimize(outputs[i].data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->bytes));
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Input> inputs = MakeInputs();
    for (const Input& input : inputs)
        for (const Decoder& decoder : kDecoders)
            benchmark::RegisterBenchmark(("inflate/" + input.name + "/" + decoder.name).c_str(), Decode, &input,
                                         decoder.decode)
                ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Ratios are speeds: ours over the peer's (above 1: ours is faster).
    std::printf("\n%-18s %8s %8s %8s %8s %8s %8s %9s %9s %9s %9s\n", "MiB/s", "raw:ours", "zlib", "libdefl",
                "chk:ours", "zlib", "libdefl", "raw/zlib", "raw/ldf", "chk/zlib", "chk/ldf");
    for (const Input& input : inputs) {
        auto rate = [&](const char* decoder) { return reporter.MibPerSecond("inflate/" + input.name + "/" + decoder); };
        if (rate("raw/ours") == 0) continue;
        std::printf("%-18s %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.2fx %8.2fx %8.2fx %8.2fx\n", input.name.c_str(),
                    rate("raw/ours"), rate("raw/zlib"), rate("raw/libdeflate"), rate("checked/ours"),
                    rate("checked/zlib"), rate("checked/libdeflate"), rate("raw/ours") / rate("raw/zlib"),
                    rate("raw/ours") / rate("raw/libdeflate"), rate("checked/ours") / rate("checked/zlib"),
                    rate("checked/ours") / rate("checked/libdeflate"));
    }
    benchmark::Shutdown();
    return 0;
}
