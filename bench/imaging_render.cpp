// The image library's own drawing next to cairo doing the same work on the same pixels: the own
// blender composing a half-transparent 512 x 512 picture over another image (constant alpha
// 255 and 127), and the own scaler enlarging a 256 x 256 picture to 512 x 512 by point sampling
// and bilinearly, against cairo's OVER with paint_with_alpha and its NEAREST and BILINEAR
// filters. The ratios (our time over cairo's) are printed last.
//
//     build/bin/bench_imaging_render
//     build/bin/bench_imaging_render --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//                                                  (medians, for a busy machine)
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "imaging/cAlphaDIB.h"
#include "platform/gdi/Gdi.h"

namespace {

using lantrix::cAlphaDIB;

constexpr int kSize = 512;
// Half of kSize on purpose: CairoScale enlarges by a literal 2.0, so changing either size means
// changing that factor too.
constexpr int kSmall = 256;

// A picture of varied premultiplied pixels, a quarter of them transparent.
void FillPicture(cAlphaDIB& image, int size) {
    image.InitializeDIB(size, size);
    std::uint8_t* p = image.BitsPointer();
    for (int i = 0; i < size * size; ++i, p += 4) {
        // Every fourth pixel gets alpha 0 and the others 64 to 255. For i = 101, 707 % 192 = 131,
        // so a = 195.
        const std::uint8_t a = (i % 4 == 0) ? 0 : static_cast<std::uint8_t>(64 + (i * 7) % 192);
        // The remainder by a + 1 keeps each colour at or below its alpha, as premultiplied pixels
        // need. With a = 195 and i = 101 the three bytes are 107, 113 and 131; with a = 0 they are
        // all 0.
        p[0] = static_cast<std::uint8_t>((i * 3) % (a + 1));
        p[1] = static_cast<std::uint8_t>((i * 5) % (a + 1));
        p[2] = static_cast<std::uint8_t>((i * 11) % (a + 1));
        p[3] = a;
    }
}

// The surface draws straight on the image's own memory without copying it, so the image must
// outlive the surface and keep its buffer. The caller destroys the surface.
cairo_surface_t* SurfaceOver(cAlphaDIB& image) {
    return cairo_image_surface_create_for_data(image.BitsPointer(), CAIRO_FORMAT_ARGB32, image.Width(),
                                               image.Height(), image.scanWidth());
}

void OwnBlend(benchmark::State& state, int opacity) {
    cAlphaDIB source, dest;
    FillPicture(source, kSize);
    source.isAlphaBlendFriendly(false);  // the own path
    dest.InitializeDIB(kSize, kSize);
    HDC anyDC = CreateCompatibleDC(nullptr);
    for (auto _ : state) {
        // dest is not cleared between passes, so each pass blends over the previous result, just
        // as in CairoBlend.
        source.Render(anyDC, 0, 0, 0, 0, 0, 0, 0, 0, opacity, true, true, &dest);
        benchmark::DoNotOptimize(dest.BitsPointer());
    }
    DeleteDC(anyDC);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void CairoBlend(benchmark::State& state, int opacity) {
    cAlphaDIB source, dest;
    FillPicture(source, kSize);
    dest.InitializeDIB(kSize, kSize);
    cairo_surface_t* from = SurfaceOver(source);
    cairo_surface_t* to = SurfaceOver(dest);
    cairo_t* cr = cairo_create(to);
    for (auto _ : state) {
        cairo_set_source_surface(cr, from, 0, 0);
        // The percentage first becomes a whole number out of 255, which keeps the rounding of an
        // integer alpha: 50 gives 12750 / 100 = 127, then 127 / 255.0, about 0.498 and not 0.5.
        cairo_paint_with_alpha(cr, (opacity * 255 / 100) / 255.0);
        // Cairo may hold drawing back; the flush puts the finished pixels into dest's memory, so
        // their cost falls inside the timed pass.
        cairo_surface_flush(to);
        benchmark::DoNotOptimize(dest.BitsPointer());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void OwnScale(benchmark::State& state, bool bilinear) {
    cAlphaDIB source, dest;
    FillPicture(source, kSmall);
    source.HighQualityInterpolation(bilinear);
    dest.InitializeDIB(kSize, kSize);
    lantrix::ByteArray2D unused, noSource;
    for (auto _ : state) {
        // Set to zero in each pass, so that no pass starts from values left by the one before.
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        source.ScaleForRender(unused, noSource, &dest, 0, 0, 0, 0, x, y, w, h);
        benchmark::DoNotOptimize(dest.BitsPointer());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void CairoScale(benchmark::State& state, bool bilinear) {
    cAlphaDIB source, dest;
    FillPicture(source, kSmall);
    dest.InitializeDIB(kSize, kSize);
    cairo_surface_t* from = SurfaceOver(source);
    cairo_surface_t* to = SurfaceOver(dest);
    cairo_t* cr = cairo_create(to);
    cairo_scale(cr, 2.0, 2.0);
    for (auto _ : state) {
        cairo_set_source_surface(cr, from, 0, 0);
        // The filter belongs to the source pattern, and setting the source surface makes a new
        // pattern, so it has to be chosen again after that call in each pass.
        cairo_pattern_set_filter(cairo_get_source(cr), bilinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        // SOURCE replaces the destination pixels instead of blending with them, so earlier passes
        // do not show through.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_surface_flush(to);
        benchmark::DoNotOptimize(dest.BitsPointer());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

// The second argument becomes the part of the benchmark's name after the slash, which main looks
// up, so a renamed case must be renamed there too. The last one is the opacity in percent.
BENCHMARK_CAPTURE(OwnBlend, blend_k255, 100);
BENCHMARK_CAPTURE(CairoBlend, blend_k255, 100);
BENCHMARK_CAPTURE(OwnBlend, blend_k127, 50);
BENCHMARK_CAPTURE(CairoBlend, blend_k127, 50);
BENCHMARK_CAPTURE(OwnScale, scale_point, false);
BENCHMARK_CAPTURE(CairoScale, scale_point, false);
BENCHMARK_CAPTURE(OwnScale, scale_bilinear, true);
BENCHMARK_CAPTURE(CairoScale, scale_bilinear, true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-16s %12s %12s %8s\n", "512 x 512", "own (us)", "cairo (us)", "ratio");
    for (const char* name : {"blend_k255", "blend_k127", "scale_point", "scale_bilinear"}) {
        // Each case name exists for either Blend or Scale, so the sum picks the one that ran and
        // counts on 0 for the other.
        const double own = reporter.Time("OwnBlend/" + std::string(name)) + reporter.Time("OwnScale/" + std::string(name));
        const double cairo =
            reporter.Time("CairoBlend/" + std::string(name)) + reporter.Time("CairoScale/" + std::string(name));
        // A case left out by a benchmark filter has no times; skipping it also avoids dividing by
        // zero.
        if (own > 0 && cairo > 0) std::printf("%-16s %12.0f %12.0f %7.2fx\n", name, own / 1000, cairo / 1000, own / cairo);
    }
    benchmark::Shutdown();
    return 0;
}
