// The graph control (class "GraphLib.GraphCtl"), our own: a user control that plots series of
// (time, value) points over a time axis, with a caption above the plot.
//
// The main window's graph panel hosts one per shown graph (control array GraphCtl of frmMain) and
// builds each plot with ResetPlot, then per series its colour, style and width, AddSeries for the
// next one, AddPoint for every point, SetAxisRanges and Caption; a redraw of the same graph adds
// only the points of new samples (PointCount tells the host that the control still holds what
// it was given). Members are
// called late-bound by the dispatch ids below; of the control's own members the host reads back
// only Caption.
//
// Drawing (UserControl_Paint, with platform/gdi, so it renders headless): a white face with a
// single-line border (BorderStyle 1), the caption centred on top, the plot area with its frame,
// dotted grid lines at YTicks divisions (ShowGrid), value labels left of it (YLabelFormat,
// "%.1f"; a format without a "%" conversion is shown as it stands, so "   " shows no labels) and
// the times of the axis' two ends below it (XLabelFormat, "%H:%M:%S"); the lowest 16 pixels
// hold nothing, since the graph panel lays the next graph over them. Each series is a polyline
// through its points in the order they were added, in its colour, dotted for style 2, clipped to
// the plot area; of the points that fall on one pixel column only those that paint are drawn
// through (GraphLine.h), with the same pixels. An empty axis range (minimum equal to maximum) is
// drawn as one unit around it. User-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/DispatchTable.h"
#include "platform/controls/GraphLine.h"
#include "platform/forms/UserControl.h"

namespace platform {

inline constexpr std::string_view kGraphCtlProgId = "GraphLib.GraphCtl";

namespace graphid {
inline constexpr DISPID ShowGrid = 5;       // 16-bit: non-zero draws the grid lines
inline constexpr DISPID YTicks = 6;         // 16-bit: divisions of the value axis (1 to 20)
inline constexpr DISPID SeriesColor = 10;   // 32-bit COLORREF of the current series
inline constexpr DISPID SeriesStyle = 12;   // 32-bit: 2 dotted, anything else solid
inline constexpr DISPID SeriesWidth = 13;   // 16-bit: pen width of the current series in pixels
inline constexpr DISPID YLabelFormat = 40;  // text: the value labels' format
inline constexpr DISPID BorderStyle = 47;   // 32-bit: 0 no border, 1 a single line
inline constexpr DISPID SetAxisRanges = 53;
inline constexpr DISPID AddSeries = 57;
inline constexpr DISPID ResetPlot = 59;
inline constexpr DISPID AddPoint = 60;
inline constexpr DISPID PointCount = 61;  // the points a series holds (0 for no such series)
inline constexpr DISPID Caption = -518;
}  // namespace graphid

class _GraphCtl : public IDispatch {
public:
    static constexpr IID iid = "{5B0E7C41-93A2-4D6F-8E15-2C7A9F3D6B80}"_guid;
    using Base = IDispatch;
};

class GraphCtl final : public forms::UserControlObject<GraphCtl, _GraphCtl> {
public:
    using Point = PlotPoint;
    struct Series {
        COLORREF color = 0;
        std::int32_t style = 0;
        std::int16_t width = 1;
        std::vector<Point> points;
        bool inOrder = true;  // times never decrease and all are numbers (extendsInOrder)
    };
    struct AxisRanges {
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    };

    static const DispatchTable<GraphCtl>& dispatchTable();

    GraphCtl();

    // ---- _GraphCtl ----
    void ResetPlot();
    void AddSeries();
    void AddPoint(double x, double y, std::int16_t series);
    std::int32_t PointCount(std::int16_t series) const;
    void SetAxisRanges(double xMin, double xMax, double yMin, double yMax);
    std::string Caption() const { return caption_; }
    void setCaption(std::string caption);
    std::int32_t SeriesColor() const { return current().color; }
    void setSeriesColor(std::int32_t color);
    std::int32_t SeriesStyle() const { return current().style; }
    void setSeriesStyle(std::int32_t style);
    std::int16_t SeriesWidth() const { return current().width; }
    void setSeriesWidth(std::int16_t width);
    std::int16_t ShowGrid() const { return showGrid_; }
    void setShowGrid(std::int16_t value);
    std::int16_t YTicks() const { return yTicks_; }
    void setYTicks(std::int16_t value);
    std::string YLabelFormat() const { return yLabelFormat_; }
    void setYLabelFormat(std::string format);
    std::int32_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(std::int32_t value);

    // ---- What tests and the drawing read ----
    const std::vector<Series>& series() const { return series_; }
    std::size_t currentSeries() const { return current_; }
    const AxisRanges& axisRanges() const { return ranges_; }

protected:
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(PropertyBag& PropBag) override;
    void UserControl_WriteProperties(PropertyBag& PropBag) override;
    void UserControl_Paint() override;

private:
    Series& current() { return series_.at(current_); }
    const Series& current() const { return series_.at(current_); }
    void changed();

    std::vector<Series> series_{1};
    std::size_t current_ = 0;
    AxisRanges ranges_;
    std::string caption_;
    std::int16_t showGrid_ = 1;
    std::int16_t yTicks_ = 2;
    std::string yLabelFormat_ = "%.1f";
    std::string xLabelFormat_ = "%H:%M:%S";
    std::int32_t borderStyle_ = 1;
    bool repaintAsked_ = false;  // the whole control waits for painting since the last paint
};

// The plot area of a graph control with this client rectangle, with its one-pixel frame: the
// series are drawn inside the frame, from the pixel after it to the one before it.
RECT graphPlotArea(const RECT& client);

// A label of the value axis: `format`'s one "%.Nf" (or "%f", "%g") conversion replaced by the
// value with N decimals (0 to 9); "%%" is a percent sign; a format without a conversion stands
// as it is. Nothing else of the format is interpreted.
std::string formatAxisValue(std::string_view format, double value);
// A label of the time axis: "%H", "%M", "%S", "%d", "%m", "%Y" of `format` replaced by the parts
// of the OLE date; other text stands as it is.
std::string formatAxisTime(std::string_view format, double oleDate);

}  // namespace platform
