// PNG decoding through the image library's reader next to libpng and libspng, on the same files
// in one run: photos (smooth and noisy, RGB and RGBA) at 64 x 64, 640 x 480, 1920 x 1080 and
// 4000 x 3000, a 16-bit photo, an interlaced one, a screenshot, a palette picture, a gray one,
// and the PNG conformance suite as a whole. The pictures are made here and written by libpng
// (adaptive filters, zlib level 6), as most PNG files are. Prints the ratios last.
//
//     build/bin/bench_png_decode
//     build/bin/bench_png_decode --benchmark_filter=1920
//     build/bin/bench_png_decode --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//                                                  (medians, for a busy machine)
//
// Each decoder makes 32-bit pixels from the file in memory with its CRCs checked: the reader
// ours through the program's path (zlib found at run time), premultiplied BGRA; libpng with its
// usual transforms to 8-bit BGRA (expand, strip 16, gray to RGB, filler); libspng to RGBA8 with
// tRNS as alpha. The peers do not premultiply; ours does.
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/PngParser.h"
#include "imaging/cAlphaDIB.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- The pictures ---------------------------------------------------------------------------

enum class Look { Smooth, Noisy, Screenshot };

struct Picture {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes samples;  // rows of samples as PNG stores them (16-bit big-endian)
    std::vector<png_color> palette;
};

int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// A value from 0 to 65535 for channel c at (x, y).
unsigned Sample(Look look, int x, int y, int w, int h, int c, std::mt19937& random) {
    const double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
    switch (look) {
    case Look::Smooth: {
        const double v = 0.5 + 0.25 * std::sin(6.0 * fx + 2.0 * c) + 0.25 * std::cos(5.0 * fy - c);
        return static_cast<unsigned>(v * 65535);
    }
    case Look::Noisy: {
        const double v = 0.5 + 0.2 * std::sin(9.0 * fx + c) * std::cos(7.0 * fy);
        const int noise = static_cast<int>(random() % 12000) - 6000;
        return static_cast<unsigned>(std::clamp(static_cast<int>(v * 65535) + noise, 0, 65535));
    }
    case Look::Screenshot: {
        // Flat panels, a title bar, rows of "text" as short dark runs.
        if (y < h / 20) return c == 2 ? 0xC000 : 0x3000;
        const int panel = (x * 4 / w) + (y * 3 / h);
        const bool text = (y % 18) < 11 && ((x / 7 + y / 18) % 9) < 6 && ((x * 31 + y * 17) % 13) < 5;
        if (text) return 0x2000;
        return panel % 2 ? 0xF000 : (c == 0 ? 0xE800 : 0xF000);
    }
    }
    return 0;
}

Picture MakePicture(Look look, int width, int height, int colorType, int bitDepth, bool interlaced) {
    Picture p{width, height, colorType, bitDepth, interlaced, {}, {}};
    std::mt19937 random(width * 31 + height);
    const int channels = Channels(colorType);
    const int bytes = bitDepth / 8;
    p.samples.reserve(static_cast<std::size_t>(width) * height * channels * bytes);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 64; ++i)
            p.palette.push_back({static_cast<png_byte>(i * 4), static_cast<png_byte>(255 - i * 3), static_cast<png_byte>(i * 7 % 256)});
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (colorType == PNG_COLOR_TYPE_PALETTE) {
                p.samples.push_back(static_cast<std::uint8_t>((Sample(look, x, y, width, height, 0, random) >> 10) % 64));
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                unsigned v = Sample(look, x, y, width, height, c, random);
                // Alpha: opaque in the middle, fading out to the edges.
                if (c == 3 || (colorType == PNG_COLOR_TYPE_GRAY_ALPHA && c == 1)) {
                    const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
                    v = static_cast<unsigned>(std::min(65535, edge * 65535 / std::max(1, std::min(width, height) / 8)));
                }
                if (bytes == 2) p.samples.push_back(static_cast<std::uint8_t>(v >> 8));
                p.samples.push_back(static_cast<std::uint8_t>(bytes == 2 ? v : v >> 8));
            }
        }
    }
    return p;
}

void WriteToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes Encode(const Picture& p) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteToBytes, nullptr);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), p.bitDepth, p.colorType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    png_write_info(png, info);
    const std::size_t rowBytes = p.samples.size() / static_cast<std::size_t>(p.height);
    std::vector<png_bytep> rows(static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) rows[y] = const_cast<png_bytep>(p.samples.data() + rowBytes * y);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Input {
    std::string name;
    std::vector<Bytes> files;  // one picture, or the conformance suite
    std::size_t pixels = 0;
};

std::vector<Input> MakeInputs() {
    std::vector<Input> inputs;
    auto add = [&](std::string name, const Picture& p) {
        inputs.push_back({std::move(name), {Encode(p)}, static_cast<std::size_t>(p.width) * p.height});
    };
    for (const auto& [w, h] : {std::pair{64, 64}, std::pair{640, 480}, std::pair{1920, 1080}, std::pair{4000, 3000}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        add("smooth_rgb/" + size, MakePicture(Look::Smooth, w, h, PNG_COLOR_TYPE_RGB, 8, false));
        add("noisy_rgb/" + size, MakePicture(Look::Noisy, w, h, PNG_COLOR_TYPE_RGB, 8, false));
        add("smooth_rgba/" + size, MakePicture(Look::Smooth, w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false));
        add("noisy_rgba/" + size, MakePicture(Look::Noisy, w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false));
    }
    add("rgb16/640x480", MakePicture(Look::Noisy, 640, 480, PNG_COLOR_TYPE_RGB, 16, false));
    add("rgba16/640x480", MakePicture(Look::Smooth, 640, 480, PNG_COLOR_TYPE_RGB_ALPHA, 16, false));
    add("interlaced_rgb/640x480", MakePicture(Look::Noisy, 640, 480, PNG_COLOR_TYPE_RGB, 8, true));
    add("interlaced_rgba/1920x1080", MakePicture(Look::Smooth, 1920, 1080, PNG_COLOR_TYPE_RGB_ALPHA, 8, true));
    add("screenshot/1920x1080", MakePicture(Look::Screenshot, 1920, 1080, PNG_COLOR_TYPE_RGB, 8, false));
    add("palette/640x480", MakePicture(Look::Noisy, 640, 480, PNG_COLOR_TYPE_PALETTE, 8, false));
    add("gray/640x480", MakePicture(Look::Noisy, 640, 480, PNG_COLOR_TYPE_GRAY, 8, false));
    add("gray_alpha/640x480", MakePicture(Look::Smooth, 640, 480, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false));

    // The conformance suite: every file the format allows (the x* files are broken on purpose).
    Input suite{"pngsuite/all", {}, 0};
    const std::filesystem::path folder = std::filesystem::path(LANTRIX_SOURCE_DIR) / "imaging/tests/data/pngsuite";
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png" && entry.path().filename().string()[0] != 'x') names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::ifstream in(name, std::ios::binary);
        suite.files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!suite.files.empty()) inputs.push_back(std::move(suite));
    return inputs;
}

// ---- The decoders ---------------------------------------------------------------------------

// Each fills `out` with the picture's 32-bit pixels (of the decoder's own layout) and answers
// false when it cannot.
bool Ours(const Bytes& file, Bytes& out, std::size_t& rowBytes) {
    lantrix::cAlphaDIB image;
    lantrix::PngParser().LoadStream(file, image);
    if (image.Handle() == nullptr) return false;
    const lantrix::PixelView pixels = image.Pixels();
    out.assign(pixels.data(), pixels.data() + pixels.sizeBytes());
    rowBytes = static_cast<std::size_t>(pixels.rowBytes());
    return true;
}

// Only the decode itself: the pixels stay in the image.
bool OursTimed(const Bytes& file, lantrix::cAlphaDIB& image) {
    lantrix::PngParser().LoadStream(file, image);
    return image.Handle() != nullptr;
}

struct MemoryReader {
    const Bytes* file;
    std::size_t at;
};

void ReadFromBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->file->size() - reader->at < length) png_error(png, "read past the end");
    std::memcpy(data, reader->file->data() + reader->at, length);
    reader->at += length;
}

// libpng with the usual transforms to 8-bit BGRA; the output block is made afresh each time,
// as ours makes its image.
bool Libpng(const Bytes& file, std::unique_ptr<std::uint8_t[]>& out, std::size_t& size) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    MemoryReader reader{&file, 0};
    png_set_read_fn(png, &reader, ReadFromBytes);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    size = static_cast<std::size_t>(width) * height * 4;
    out.reset(new std::uint8_t[size]);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.get() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool Spng(const Bytes& file, std::unique_ptr<std::uint8_t[]>& out, std::size_t& size) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (ctx == nullptr) return false;
    bool ok = spng_set_png_buffer(ctx, file.data(), file.size()) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        out.reset(new std::uint8_t[size]);
        ok = spng_decode_image(ctx, out.get(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

// Our premultiplied BGRA, stored bottom-up, against libpng's straight BGRA from the top row,
// premultiplied the library's way.
bool SamePixels(const Bytes& ours, std::size_t rowBytes, const std::uint8_t* theirs, std::size_t size) {
    if (ours.size() != size || rowBytes == 0) return false;
    const std::size_t rows = size / rowBytes;
    for (std::size_t i = 0; i < size; i += 4) {
        const std::size_t mine = (rows - 1 - i / rowBytes) * rowBytes + i % rowBytes;
        const unsigned a = theirs[i + 3];
        for (int c = 0; c < 3; ++c) {
            const unsigned expected = a == 0 ? 0 : a == 255 ? theirs[i + c] : theirs[i + c] * a / 255;
            if (ours[mine + c] != expected) return false;
        }
        if (ours[mine + 3] != a) return false;
    }
    return true;
}

enum class Decoder { Ours, Libpng, Spng };
const char* const kDecoderNames[] = {"ours", "libpng", "spng"};

void Decode(benchmark::State& state, const Input* input, Decoder decoder) {
    // Before timing: every decoder takes every file, and ours gives libpng's pixels.
    for (const Bytes& file : input->files) {
        std::unique_ptr<std::uint8_t[]> theirs;
        std::size_t size = 0;
        Bytes mine;
        std::size_t rowBytes = 0;
        if (!Ours(file, mine, rowBytes) || !Libpng(file, theirs, size) || !Spng(file, theirs, size)) {
            state.SkipWithError("a decoder refused a file");
            return;
        }
        Libpng(file, theirs, size);
        if (input->files.size() == 1 && !SamePixels(mine, rowBytes, theirs.get(), size)) {
            state.SkipWithError("our pixels differ from libpng's");
            return;
        }
    }
    lantrix::cAlphaDIB image;
    std::unique_ptr<std::uint8_t[]> out;
    std::size_t size = 0;
    for (auto _ : state) {
        for (const Bytes& file : input->files) {
            switch (decoder) {
            case Decoder::Ours: OursTimed(file, image); break;
            case Decoder::Libpng: Libpng(file, out, size); break;
            case Decoder::Spng: Spng(file, out, size); break;
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input->files.size()));
}

// Keeps each benchmark's time per iteration (the median when repetitions are asked for) so
// that the ratios can be printed after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            microseconds[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> microseconds;
};

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Input> inputs = MakeInputs();
    for (const Input& input : inputs)
        for (const Decoder decoder : {Decoder::Ours, Decoder::Libpng, Decoder::Spng})
            benchmark::RegisterBenchmark(("png/" + input.name + "/" + kDecoderNames[static_cast<int>(decoder)]).c_str(),
                                         Decode, &input, decoder)
                ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Ratios are speeds: a peer's time over ours (above 1: ours is faster).
    std::printf("\n%-28s %10s %10s %10s %12s %10s\n", "microseconds", "ours", "libpng", "spng", "vs libpng", "vs spng");
    for (const Input& input : inputs) {
        auto time = [&](const char* decoder) {
            const auto it = reporter.microseconds.find("png/" + input.name + "/" + decoder);
            return it == reporter.microseconds.end() ? 0.0 : it->second;
        };
        if (time("ours") == 0) continue;
        std::printf("%-28s %10.1f %10.1f %10.1f %11.2fx %9.2fx\n", input.name.c_str(), time("ours"), time("libpng"),
                    time("spng"), time("libpng") / time("ours"), time("spng") / time("ours"));
    }
    benchmark::Shutdown();
    return 0;
}
