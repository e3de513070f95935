// PNG decoding through the image library's reader next to libpng and libspng, on the same files
// in one run: photos (smooth and noisy, RGB and RGBA) at 64 x 64, 640 x 480, 1920 x 1080 and
// 4000 x 3000, 16-bit photos, interlaced ones, a screenshot, a plot, palette, gray and gray with
// alpha pictures, and the PNG conformance suite as a whole. The pictures are made here and
// written by libpng (adaptive filters, zlib level 6; bench/BenchPictures.h). Prints the ratios
// last.
//
//     build/bin/bench_png_decode
//     build/bin/bench_png_decode --benchmark_filter=1920
//     build/bin/bench_png_decode --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//                                                  (medians, for a busy machine)
//
// Each decoder makes 32-bit pixels from the file in memory with its CRCs checked: the reader
// ours through the program's path (zlib found at run time), premultiplied BGRA; libpng with its
// usual transforms to 8-bit BGRA (expand, strip 16, gray to RGB, filler); libspng to RGBA8 with
// tRNS as alpha. The peers do not premultiply; ours does. Ours does not check the zlib stream's
// Adler-32 (the chunks' CRCs already cover the compressed bytes): each peer runs twice, with its
// Adler-32 check as it comes and without it (libpng's PNG_IGNORE_ADLER32, libspng's
// SPNG_CTX_IGNORE_ADLER32), so that the second pair does the same checks as ours.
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
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "bench/RatioReporter.h"
#include "imaging/PngParser.h"
#include "imaging/cAlphaDIB.h"

namespace {

using namespace lantrix::bench;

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
    add("plot/1920x1080", MakePicture(Look::Plot, 1920, 1080, PNG_COLOR_TYPE_RGB, 8, false));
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

// Whether a peer checks the zlib stream's Adler-32 (ours does not).
enum class Adler32 { Checked, Ignored };

// libpng with the usual transforms to 8-bit BGRA; the output block is made afresh each time,
// as ours makes its image.
bool Libpng(const Bytes& file, std::unique_ptr<std::uint8_t[]>& out, std::size_t& size,
            Adler32 adler = Adler32::Checked) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (adler == Adler32::Ignored) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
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

bool Spng(const Bytes& file, std::unique_ptr<std::uint8_t[]>& out, std::size_t& size,
          Adler32 adler = Adler32::Checked) {
    spng_ctx* ctx = spng_ctx_new(adler == Adler32::Ignored ? SPNG_CTX_IGNORE_ADLER32 : 0);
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

enum class Decoder { Ours, Libpng, LibpngNoAdler, Spng, SpngNoAdler };
const char* const kDecoderNames[] = {"ours", "libpng", "libpng_no_adler", "spng", "spng_no_adler"};

void Decode(benchmark::State& state, const Input* input, Decoder decoder) {
    // Before timing: every decoder takes every file, and ours gives libpng's pixels.
    for (const Bytes& file : input->files) {
        std::unique_ptr<std::uint8_t[]> theirs;
        std::size_t size = 0;
        Bytes mine;
        std::size_t rowBytes = 0;
        if (!Ours(file, mine, rowBytes) || !Libpng(file, theirs, size) || !Spng(file, theirs, size) ||
            !Libpng(file, theirs, size, Adler32::Ignored) || !Spng(file, theirs, size, Adler32::Ignored)) {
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
            case Decoder::LibpngNoAdler: Libpng(file, out, size, Adler32::Ignored); break;
            case Decoder::Spng: Spng(file, out, size); break;
            case Decoder::SpngNoAdler: Spng(file, out, size, Adler32::Ignored); break;
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input->files.size()));
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Input> inputs = MakeInputs();
    for (const Input& input : inputs)
        for (const Decoder decoder :
             {Decoder::Ours, Decoder::Libpng, Decoder::LibpngNoAdler, Decoder::Spng, Decoder::SpngNoAdler})
            benchmark::RegisterBenchmark(("png/" + input.name + "/" + kDecoderNames[static_cast<int>(decoder)]).c_str(),
                                         Decode, &input, decoder)
                ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Ratios are speeds: a peer's time over ours (above 1: ours is faster).
    std::printf("\n%-26s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "microseconds", "ours", "libpng", "libpng-A",
                "spng", "spng-A", "vs libpng", "vs lpng-A", "vs spng", "vs spng-A");
    for (const Input& input : inputs) {
        auto time = [&](const char* decoder) { return reporter.Time("png/" + input.name + "/" + decoder); };
        const double ours = time("ours");
        if (ours == 0) continue;
        const double libpng = time("libpng"), libpngA = time("libpng_no_adler"), spng = time("spng"),
                     spngA = time("spng_no_adler");
        std::printf("%-26s %9.1f %9.1f %9.1f %9.1f %9.1f %8.2fx %8.2fx %8.2fx %8.2fx\n", input.name.c_str(), ours,
                    libpng, libpngA, spng, spngA, libpng / ours, libpngA / ours, spng / ours, spngA / ours);
    }
    std::printf("\nRatios: the peer's time over ours (above 1: ours is faster). Our decoder does not check the\n"
                "zlib stream's Adler-32; the PNG's CRCs are checked on every side. -A: the peer without its\n"
                "Adler-32 check (libpng PNG_IGNORE_ADLER32, spng SPNG_CTX_IGNORE_ADLER32), as ours.\n");
    benchmark::Shutdown();
    return 0;
}
