// The graph control GraphLib.GraphCtl drawing dense series, as a busy device's graph holds them:
// what it shows is its face with every line through every point drawn over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/controls/GraphCtl.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/tests/FormsTestSupport.h"
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Window.h"

namespace platform {
namespace {

namespace driver = platform::display;
using forms::HostedControl;
using formstest::FormsTest;

constexpr int kWidth = 336;  // a plot 300 pixels wide
constexpr int kHeight = 130;
constexpr double kSecond = 1.0 / 86400.0;  // in OLE dates
constexpr double kStart = 46000.5;

class GraphForm : public forms::Form {
public:
    GraphForm() : Form("frmGraph") {}
    HostedControl graph{*this, "graph", std::string(kGraphCtlProgId),
                        HostedControl::Factory([] { return unknownOf(makeObject<GraphCtl>()); })};
};

class GraphCtlTest : public FormsTest {
protected:
    GraphCtlTest() {
        const std::string width = std::to_string(kWidth * 15), height = std::to_string(kHeight * 15);
        design("frmGraph", R"({"Properties": {"BorderStyle": 0, "ClientWidth": )" + width + R"(, "ClientHeight": )" +
                               height + R"(}, "Controls": [{"Name": "graph", "Type": "GraphLib.GraphCtl",
                "Properties": {"Left": 0, "Top": 0, "Width": )" + width + R"(, "Height": )" + height + R"(}}]})");
        form.Show();
        pumpUntilIdle();
    }
    ~GraphCtlTest() override {
        if (form.isLoaded()) form.Unload();
    }

    GraphCtl& graph() { return static_cast<GraphCtl&>(form.graph.control()); }

    GraphForm form;
};

// lround of the clamped position, as a graph has always mapped its points.
int mapped(double value, double low, double high, int from, int to) {
    const double position = from + (value - low) / (high - low) * (to - from);
    return static_cast<int>(std::lround(std::clamp(position, -100000.0, 100000.0)));
}

TEST_F(GraphCtlTest, DenseSeriesShowEveryLineThroughTheirPoints) {
    std::mt19937 random(38);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    struct Drawn {
        COLORREF colour;
        std::int32_t style;
        std::int16_t width;
        std::vector<GraphCtl::Point> points;
    };
    std::vector<Drawn> series(4);
    // 2,500 random values over 35 seconds, the first five before the axis starts, some past the
    // range's ends.
    series[0] = {RGB(200, 0, 0), 0, 1, {}};
    for (int i = 0; i < 2500; ++i) series[0].points.push_back({kStart + (i * 35.0 / 2500 - 5) * kSecond, uniform(-10, 110)});
    // A wide random walk, a wider dotted line with spikes, and a series of one point.
    series[1] = {RGB(0, 140, 0), 0, 3, {}};
    double walk = 50;
    for (int i = 0; i < 2500; ++i) {
        walk = std::clamp(walk + uniform(-4, 4), 0.0, 100.0);
        series[1].points.push_back({kStart + i * 30.0 / 2500 * kSecond, walk});
    }
    series[2] = {RGB(0, 0, 200), 2, 10, {}};
    for (int i = 0; i < 1500; ++i)
        series[2].points.push_back({kStart + i * 31.0 / 1500 * kSecond, i % 97 == 0 ? 1000.0 : i % 41 == 0 ? -5.0 : 30.0});
    series[3] = {RGB(120, 0, 120), 0, 2, {{kStart + 12 * kSecond, 70}}};
    // Times out of order, which are drawn point by point.
    series.push_back({RGB(0, 120, 120), 0, 1, {}});
    for (int i = 0; i < 300; ++i) series[4].points.push_back({kStart + uniform(-2, 32) * kSecond, uniform(0, 100)});

    graph().ResetPlot();
    for (std::size_t s = 0; s < series.size(); ++s) {
        if (s > 0) graph().AddSeries();
        graph().setSeriesColor(static_cast<std::int32_t>(series[s].colour));
        graph().setSeriesStyle(series[s].style);
        graph().setSeriesWidth(series[s].width);
        for (const GraphCtl::Point& p : series[s].points) graph().AddPoint(p.x, p.y, static_cast<std::int16_t>(s));
    }
    graph().SetAxisRanges(kStart, kStart + 30 * kSecond, 0, 100);
    graph().setCaption("Traps");
    const driver::WindowPicture shown = driver::renderWindow(form.graph.hWnd());
    graph().ResetPlot();
    const driver::WindowPicture face = driver::renderWindow(form.graph.hWnd());
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(face.width, kWidth);

    // The face with every line drawn over it.
    gditest::Canvas expected(kWidth, kHeight);
    const HDC dc = expected.dc();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) SetPixelV(dc, x, y, face.at(x, y));
    const RECT plot = graphPlotArea(RECT{0, 0, kWidth, kHeight});
    IntersectClipRect(dc, plot.left + 1, plot.top + 1, plot.right - 1, plot.bottom - 1);
    for (const Drawn& s : series) {
        gditest::Selected pen(dc, CreatePen(s.style == 2 ? PS_DOT : PS_SOLID, s.width, s.colour));
        std::vector<POINT> line;
        for (const GraphCtl::Point& p : s.points)
            line.push_back({mapped(p.x, kStart, kStart + 30 * kSecond, plot.left + 1, plot.right - 2),
                            mapped(p.y, 0, 100, plot.bottom - 2, plot.top + 1)});
        MoveToEx(dc, line[0].x, line[0].y, nullptr);
        for (std::size_t i = 1; i < line.size(); ++i) LineTo(dc, line[i].x, line[i].y);
        SetPixelV(dc, line.back().x, line.back().y, s.colour);
    }
    SelectClipRgn(dc, nullptr);  // reads outside the clip fail

    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (shown.at(x, y) != expected.at(x, y) && ++differing <= 5) ADD_FAILURE() << "pixel " << x << ", " << y;
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace platform
