// Throughput of the drawing layer next to the same work done directly with cairo and pango:
// solid fills (large and button-sized), source copies between bitmaps, per-pixel alpha blending
// at a constant alpha, text (a centred caption and a wrapped paragraph), and a graph control
// plotting a busy device (three series of 2,500 points over a 300-pixel plot, as a 30-second
// window at 1,000 traps a second holds) next to cairo stroking the same polylines, given the
// same points and cut to the same points on each pixel column as the control draws; the graph
// also with as many points again from before its window, which a graph redrawn sample by sample
// keeps until it is plotted anew. Each pair runs on
// surfaces of the same size in one process; the ratios (our time over theirs) are printed last.
// Both sides have the same set-up: our device context is made once and so is cairo's context,
// each keeping what the loop does not change (the target, the operator, the font); per call each
// side takes the colour or source it is given and clips as the call says. The text runs
// alternate between two texts, so that neither side reuses the last layout.
//
//     build/bin/bench_gdi
//     build/bin/bench_gdi --benchmark_filter=text
//     build/bin/bench_gdi --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//                                                  (medians, for a busy machine)
#include "bench/RatioReporter.h"
#include "platform/controls/GraphCtl.h"
#include "platform/controls/GraphLine.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/HostedControl.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Painting.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSurface = 512;
constexpr int kArea = 256;
const char16_t* const kCaptions[] = {u"&Save the settings", u"&Load the settings"};
const char16_t* const kParagraphs[] = {
    u"The device search dialog lists the devices found on the local network and those already "
    u"monitored, with their addresses, names and models, and lets the operator change the network "
    u"settings of one device.",
    u"The device search dialog lists the devices found on the local network and those already "
    u"monitored, with their addresses, names and models, and lets the operator change the network "
    u"settings of a device."};
const char* const kCaptionsUtf8[] = {"Save the settings", "Load the settings"};
const char* const kParagraphsUtf8[] = {
    "The device search dialog lists the devices found on the local network and those already monitored, with "
    "their addresses, names and models, and lets the operator change the network settings of one device.",
    "The device search dialog lists the devices found on the local network and those already monitored, with "
    "their addresses, names and models, and lets the operator change the network settings of a device."};

// A memory context over a colour bitmap, the usual drawing target.
struct GdiTarget {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kSurface, kSurface);
    HBITMAP previous = SelectObject(dc, bitmap);
    ~GdiTarget() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// A 32-bit DIB section with a premultiplied alpha gradient, the image library's kind of picture.
struct GdiImage {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HBITMAP previous = nullptr;
    GdiImage() {
        BITMAPINFO info{};
        info.bmiHeader =
            BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kArea, kArea, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        for (int i = 0; i < kArea * kArea; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(i % kArea);
            pixels[i] = (a << 24) | ((a / 2) << 16) | ((a / 3) << 8) | (a / 4);
        }
        previous = SelectObject(dc, bitmap);
    }
    ~GdiImage() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// Painted once, so that cairo cannot take its short cuts for a surface it knows to be clear.
struct CairoTarget {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSurface, kSurface);
    CairoTarget() {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.5, 0.6, 0.7);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    ~CairoTarget() { cairo_surface_destroy(surface); }
};

struct CairoImage {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kArea, kArea);
    CairoImage() {
        cairo_surface_flush(surface);
        auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < kArea; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (int x = 0; x < kArea; ++x) {
                const std::uint32_t a = static_cast<std::uint32_t>(x);
                row[x] = (a << 24) | ((a / 2) << 16) | ((a / 3) << 8) | (a / 4);
            }
        }
        cairo_surface_mark_dirty(surface);
    }
    ~CairoImage() { cairo_surface_destroy(surface); }
};

void pixels(benchmark::State& state, int side) {
    state.SetItemsProcessed(state.iterations() * side * side);
}

// ---- fills ----

void FillOurs(benchmark::State& state, int side) {
    GdiTarget target;
    HBRUSH brush = CreateSolidBrush(RGB(12, 34, 56));
    const RECT r{8, 8, 8 + side, 8 + side};
    for (auto _ : state) FillRect(target.dc, &r, brush);
    DeleteObject(brush);
    pixels(state, side);
}

void FillCairo(benchmark::State& state, int side) {
    CairoTarget target;
    cairo_t* cr = cairo_create(target.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 56 / 255.0, 34 / 255.0, 12 / 255.0);
        cairo_rectangle(cr, 8, 8, side, side);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    pixels(state, side);
}

// ---- blits ----

void BlitOurs(benchmark::State& state) {
    GdiTarget source;
    GdiTarget target;
    for (auto _ : state) BitBlt(target.dc, 16, 16, kArea, kArea, source.dc, 0, 0, SRCCOPY);
    pixels(state, kArea);
}

void BlitCairo(benchmark::State& state) {
    CairoTarget source;
    CairoTarget target;
    cairo_t* cr = cairo_create(target.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (auto _ : state) {
        cairo_set_source_surface(cr, source.surface, 16, 16);
        cairo_rectangle(cr, 16, 16, kArea, kArea);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    pixels(state, kArea);
}

// ---- alpha blending ----

void BlendOurs(benchmark::State& state) {
    GdiImage image;
    GdiTarget target;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};
    for (auto _ : state) AlphaBlend(target.dc, 16, 16, kArea, kArea, image.dc, 0, 0, kArea, kArea, blend);
    pixels(state, kArea);
}

void BlendCairo(benchmark::State& state) {
    CairoImage image;
    CairoTarget target;
    cairo_t* cr = cairo_create(target.surface);
    for (auto _ : state) {
        cairo_set_source_surface(cr, image.surface, 16, 16);
        cairo_rectangle(cr, 16, 16, kArea, kArea);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, 200 / 255.0);
        cairo_reset_clip(cr);
    }
    cairo_destroy(cr);
    pixels(state, kArea);
}

// ---- text ----

HFONT captionFont() {
    LOGFONTW lf;
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    const std::u16string face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

void TextOurs(benchmark::State& state, const char16_t* const* texts, UINT format) {
    GdiTarget target;
    HFONT font = captionFont();
    HFONT old = SelectObject(target.dc, font);
    SetBkMode(target.dc, TRANSPARENT);
    std::size_t i = 0;
    for (auto _ : state) {
        RECT r{10, 10, 210, 110};
        DrawTextW(target.dc, texts[i++ % 2], -1, &r, format);
    }
    SelectObject(target.dc, old);
    DeleteObject(font);
    state.SetItemsProcessed(state.iterations());
}

// What DrawTextW does, written directly: one layout (kept between calls) set to the text and
// drawn clipped to the rectangle.
void TextPango(benchmark::State& state, const char* const* texts, bool wrap) {
    CairoTarget target;
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_from_string("Liberation Sans 11px");
    pango_layout_set_font_description(layout, description);
    if (wrap) {
        pango_layout_set_width(layout, 200 * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    } else {
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        pango_layout_set_width(layout, 200 * PANGO_SCALE);
    }
    cairo_t* cr = cairo_create(target.surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    std::size_t i = 0;
    for (auto _ : state) {
        pango_layout_set_text(layout, texts[i++ % 2], -1);
        cairo_rectangle(cr, 10, 10, 200, 100);
        cairo_clip(cr);
        cairo_move_to(cr, 10, 10);
        pango_cairo_show_layout(cr, layout);
        cairo_reset_clip(cr);
    }
    cairo_destroy(cr);
    pango_font_description_free(description);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
    state.SetItemsProcessed(state.iterations());
}

// ---- a graph control ----

// The plot of the graph below is 300 pixels wide: the control adds 36 pixels of room around it.
constexpr int kGraphWidth = 336;
constexpr int kGraphHeight = 130;
constexpr int kGraphSeries = 3;
constexpr int kGraphPoints = 2500;
constexpr double kGraphWindow = 30.0 / 86400.0;  // 30 seconds as an OLE date span
constexpr double kGraphStart = 46000.5;

// A sample value of series s at point i: a noisy level that climbs and falls, as counters of a
// busy device do, within 0 to 100.
double graphValue(int s, int i) {
    const unsigned noise = static_cast<unsigned>(i * 2654435761u + static_cast<unsigned>(s) * 40503u) >> 24;
    return 50 + 30 * std::sin(i / (150.0 + 40 * s)) + (noise % 20) - 10;
}
double graphTime(int i) { return kGraphStart + kGraphWindow * i / kGraphPoints; }

class GraphForm : public platform::forms::Form {
public:
    GraphForm() : Form("frmBenchGraph") {}
    platform::forms::HostedControl graph{
        *this, "graph", std::string(platform::kGraphCtlProgId),
        platform::forms::HostedControl::Factory(
            [] { return platform::unknownOf(platform::makeObject<platform::GraphCtl>()); })};
};

// `old` points of each series lie before the window, in the 30 seconds that precede it.
void GraphOurs(benchmark::State& state, int old) {
    platform::forms::registerDesign("frmBenchGraph", R"({
      "Properties": {"BorderStyle": 0, "ClientWidth": )" + std::to_string(kGraphWidth * 15) +
                                                         R"(, "ClientHeight": )" + std::to_string(kGraphHeight * 15) +
                                                         R"(},
      "Controls": [{"Name": "graph", "Type": "GraphLib.GraphCtl",
                    "Properties": {"Left": 0, "Top": 0, "Width": )" + std::to_string(kGraphWidth * 15) +
                                                         R"(, "Height": )" + std::to_string(kGraphHeight * 15) +
                                                         R"(}}]})");
    {
        GraphForm form;
        form.Show();
        platform::pumpUntilIdle();
        auto& graph = static_cast<platform::GraphCtl&>(form.graph.control());
        const COLORREF colours[kGraphSeries] = {RGB(200, 0, 0), RGB(0, 128, 0), RGB(0, 0, 200)};
        for (int s = 0; s < kGraphSeries; ++s) {
            if (s > 0) graph.AddSeries();
            graph.setSeriesColor(static_cast<std::int32_t>(colours[s]));
            for (int i = -old; i < kGraphPoints; ++i)
                graph.AddPoint(graphTime(i), graphValue(s, i), static_cast<std::int16_t>(s));
        }
        graph.SetAxisRanges(graphTime(0), graphTime(kGraphPoints), 0, 100);
        const HWND hwnd = form.graph.hWnd();
        for (auto _ : state) {
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
        }
        form.Unload();
    }
    platform::forms::unregisterDesign("frmBenchGraph");
    state.SetItemsProcessed(state.iterations());
}

// The same polylines stroked with cairo directly, one pixel wide and clipped to the plot: the
// same points, made before the timed loop as the control's are, mapped with the same scales and
// cut down to the same points on each pixel column (its first, lowest, highest and last), so
// that the two sides differ in their drawing alone (the control's caption, grid and labels are
// left out here).
void GraphCairo(benchmark::State& state) {
    CairoTarget target;
    cairo_t* cr = cairo_create(target.surface);
    cairo_set_line_width(cr, 1.0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const int left = 31, right = 328, top = 17, bottom = 100;
    const platform::PixelScale xScale(graphTime(0), graphTime(kGraphPoints), left, right);
    const platform::PixelScale yScale(0, 100, bottom, top);
    std::vector<platform::PlotPoint> series[kGraphSeries];
    for (int s = 0; s < kGraphSeries; ++s)
        for (int i = 0; i < kGraphPoints; ++i) series[s].push_back({graphTime(i), graphValue(s, i)});
    std::vector<POINT> line;
    for (auto _ : state) {
        cairo_rectangle(cr, left, top, right - left, bottom - top);
        cairo_clip(cr);
        for (int s = 0; s < kGraphSeries; ++s) {
            cairo_set_source_rgb(cr, s == 0 ? 0.8 : 0, s == 1 ? 0.5 : 0, s == 2 ? 0.8 : 0);
            line.clear();
            platform::appendColumnRuns(series[s], xScale, yScale, left - 3, line);
            const std::size_t kept = platform::mergeColumnRuns(line);
            cairo_move_to(cr, line[0].x + 0.5, line[0].y + 0.5);
            for (std::size_t k = 1; k < kept; ++k) cairo_line_to(cr, line[k].x + 0.5, line[k].y + 0.5);
            cairo_stroke(cr);
        }
        cairo_reset_clip(cr);
    }
    cairo_destroy(cr);
    state.SetItemsProcessed(state.iterations());
}

struct Pair {
    const char* name;
    const char* what;
};
const Pair kPairs[] = {
    {"fill/256x256", "FillRect vs cairo fill"},
    {"fill/16x16", "FillRect vs cairo fill"},
    {"blit/256x256", "BitBlt SRCCOPY vs cairo SOURCE"},
    {"alphablend/256x256", "AlphaBlend vs cairo OVER"},
    {"text/caption", "DrawTextW vs pango"},
    {"text/paragraph", "DrawTextW vs pango"},
    {"graph/3x2500", "graph control paint vs cairo"},
};

}  // namespace

int main(int argc, char** argv) {
    // The graph control's window is drawn into its back buffer, never shown.
    setenv("LANTRIX_HEADLESS", "1", 1);
    const std::string caption = "Save the settings";
    const std::string paragraph =
        "The device search dialog lists the devices found on the local network and those already monitored, "
        "with their addresses, names and models, and lets the operator change the network settings of one "
        "device.";
    benchmark::RegisterBenchmark("fill/256x256/ours", FillOurs, kArea);
    benchmark::RegisterBenchmark("fill/256x256/cairo", FillCairo, kArea);
    benchmark::RegisterBenchmark("fill/16x16/ours", FillOurs, 16);
    benchmark::RegisterBenchmark("fill/16x16/cairo", FillCairo, 16);
    benchmark::RegisterBenchmark("blit/256x256/ours", BlitOurs);
    benchmark::RegisterBenchmark("blit/256x256/cairo", BlitCairo);
    benchmark::RegisterBenchmark("alphablend/256x256/ours", BlendOurs);
    benchmark::RegisterBenchmark("alphablend/256x256/cairo", BlendCairo);
    benchmark::RegisterBenchmark("text/caption/ours", TextOurs, kCaptions,
                                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    benchmark::RegisterBenchmark("text/caption/pango", TextPango, kCaptionsUtf8, false);
    benchmark::RegisterBenchmark("text/paragraph/ours", TextOurs, kParagraphs, DT_LEFT | DT_WORDBREAK);
    benchmark::RegisterBenchmark("text/paragraph/pango", TextPango, kParagraphsUtf8, true);
    benchmark::RegisterBenchmark("graph/3x2500/ours", GraphOurs, 0);
    benchmark::RegisterBenchmark("graph/3x2500+2500old/ours", GraphOurs, kGraphPoints);
    benchmark::RegisterBenchmark("graph/3x2500/cairo", GraphCairo);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-20s %-32s %12s %12s %10s\n", "work", "pair", "ours (us)", "direct (us)", "ours/direct");
    for (const Pair& pair : kPairs) {
        auto time = [&](const char* side) { return reporter.Time(std::string(pair.name) + "/" + side); };
        const double ours = time("ours");
        const double direct = time("cairo") > 0 ? time("cairo") : time("pango");
        if (ours == 0 || direct == 0) continue;
        std::printf("%-20s %-32s %12.2f %12.2f %9.2fx\n", pair.name, pair.what, ours / 1000, direct / 1000,
                    ours / direct);
    }
    benchmark::Shutdown();
    return 0;
}
