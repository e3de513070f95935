// Decode throughput of the image library's inflate next to zlib and libdeflate, on the same
// zlib streams in one run: 1 MiB of text, of PNG-like image rows and of random bytes, each
// compressed by zlib at levels 1, 6 and 9. Prints the ratios last.
//
//     build/bin/bench_inflate                      (all)
//     build/bin/bench_inflate --benchmark_filter=text
//     build/bin/bench_inflate --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//                                                  (medians, for a busy machine)
//
// The own inflate does not verify the Adler-32 trailer (the PNG reader does not need it);
// zlib's uncompress and libdeflate's zlib decoder do. The "raw" columns decode the same deflate
// data without the trailer check, for a like-for-like comparison.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Inflate.h"
#include "imaging/tests/SampleData.h"

namespace {

using lantrix::test::Kind;

struct Input {
    std::string name;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> stream;
};

std::vector<Input> MakeInputs() {
    std::vector<Input> inputs;
    for (const Kind kind : {Kind::Text, Kind::Image, Kind::Random}) {
        const auto data = lantrix::test::SampleBytes(kind, 1 << 20);
        for (const int level : {1, 6, 9}) {
            uLongf size = compressBound(data.size());
            std::vector<std::uint8_t> stream(size);
            compress2(stream.data(), &size, data.data(), data.size(), level);
            stream.resize(size);
            inputs.push_back({std::string(lantrix::test::KindName(kind)) + "/level" + std::to_string(level), data, stream});
        }
    }
    return inputs;
}

// One decoder: fills `out` from the zlib stream; true on success.
using DecodeFn = bool (*)(const Input&, std::vector<std::uint8_t>& out);

bool Ours(const Input& in, std::vector<std::uint8_t>& out) { return static_cast<bool>(lantrix::Inflate(out, in.stream)); }

bool ZlibUncompress(const Input& in, std::vector<std::uint8_t>& out) {
    uLongf size = out.size();
    return uncompress(out.data(), &size, in.stream.data(), in.stream.size()) == Z_OK;
}

bool ZlibRaw(const Input& in, std::vector<std::uint8_t>& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(in.stream.data() + 2);
    z.avail_in = static_cast<uInt>(in.stream.size() - 2);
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

bool LibdeflateZlib(const Input& in, std::vector<std::uint8_t>& out) {
    return libdeflate_zlib_decompress(Libdeflate(), in.stream.data(), in.stream.size(), out.data(), out.size(), nullptr) ==
           LIBDEFLATE_SUCCESS;
}

bool LibdeflateRaw(const Input& in, std::vector<std::uint8_t>& out) {
    return libdeflate_deflate_decompress(Libdeflate(), in.stream.data() + 2, in.stream.size() - 2, out.data(), out.size(),
                                         nullptr) == LIBDEFLATE_SUCCESS;
}

struct Decoder {
    const char* name;
    DecodeFn decode;
};
const Decoder kDecoders[] = {{"ours", Ours},
                             {"zlib", ZlibUncompress},
                             {"libdeflate", LibdeflateZlib},
                             {"zlib raw", ZlibRaw},
                             {"libdeflate raw", LibdeflateRaw}};

void Decode(benchmark::State& state, const Input* input, DecodeFn decode) {
    std::vector<std::uint8_t> out(input->data.size());
    if (!decode(*input, out) || out != input->data) {
        state.SkipWithError("decoded bytes differ from the input");
        return;
    }
    for (auto _ : state) {
        decode(*input, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->data.size()));
}

// Keeps each benchmark's throughput (the median when repetitions are asked for) so that the
// ratios can be printed after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end() || run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            mibPerSecond[run.run_name.str()] = rate->second.value / (1 << 20);
        }
    }
    std::map<std::string, double> mibPerSecond;
};

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Input> inputs = MakeInputs();
    for (const Input& input : inputs)
        for (const Decoder& decoder : kDecoders)
            benchmark::RegisterBenchmark(("inflate/" + input.name + "/" + decoder.name).c_str(), Decode, &input, decoder.decode)
                ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-14s %9s %9s %10s %9s %10s %12s %13s\n", "MiB/s", "ours", "zlib", "libdeflate", "zlib raw",
                "lib raw", "ours/zlib", "ours/libdefl");
    for (const Input& input : inputs) {
        auto rate = [&](const char* decoder) {
            const auto it = reporter.mibPerSecond.find("inflate/" + input.name + "/" + decoder);
            return it == reporter.mibPerSecond.end() ? 0.0 : it->second;
        };
        if (rate("ours") == 0) continue;
        std::printf("%-14s %9.0f %9.0f %10.0f %9.0f %10.0f %11.2fx %12.2fx\n", input.name.c_str(), rate("ours"), rate("zlib"),
                    rate("libdeflate"), rate("zlib raw"), rate("libdeflate raw"), rate("ours") / rate("zlib"),
                    rate("ours") / rate("libdeflate"));
    }
    benchmark::Shutdown();
    return 0;
}
