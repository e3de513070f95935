// The graph control (see GraphCtl.h): its members, saved settings and drawing.
#include "platform/controls/GraphCtl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/controls/GraphLine.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbError.h"
#include "platform/text/CodePage.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPosition.h"

namespace platform {
namespace {

constexpr COLORREF kFace = RGB(255, 255, 255);
constexpr COLORREF kBorder = RGB(128, 128, 128);
constexpr COLORREF kGrid = RGB(200, 200, 200);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr std::int32_t kDottedStyle = 2;
constexpr std::int16_t kMaxTicks = 20;
constexpr std::int16_t kMaxPenWidth = 10;

// Fonts of the stored settings: the caption in Arial 8.25 pt, the axis labels in Arial 6.75 pt.
constexpr int kCaptionPixels = 11;
constexpr int kLabelPixels = 9;

// Room around the plot area in pixels.
constexpr int kLeftRoom = 30;
constexpr int kRightRoom = 6;
constexpr int kTopRoom = 16;
constexpr int kBottomRoom = 12;
// The graph panel stacks its graphs 230 twips (15.3 pixels) over the lowest part of the one
// above: that band holds nothing, so the lower value label and the time axis stay in sight.
constexpr int kCoveredBand = 16;

// Owns one font handle. Copying is deleted so that the handle is deleted exactly once; the drawing
// code selects the previous font back before a GdiFont goes out of scope.
class GdiFont {
public:
    explicit GdiFont(int pixels, bool bold = false) {
        LOGFONTW font{};
        // A negative height asks for the character height without internal leading, in pixels. At
        // 96 dpi 8.25 pt is 8.25 * 96 / 72 = 11 pixels, and 6.75 pt is 9.
        font.lfHeight = -pixels;
        font.lfWeight = bold ? 700 : 400;
        const std::u16string face = u"Arial";
        // The structure starts zeroed, so the face name is already terminated after the copied
        // letters.
        std::copy(face.begin(), face.end(), font.lfFaceName);
        handle_ = CreateFontIndirectW(&font);
    }
    ~GdiFont() { DeleteObject(handle_); }
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;
    HFONT get() const { return handle_; }

private:
    HFONT handle_;
};

// The rectangle is taken by value because DrawTextW wants a pointer it may write through.
// DT_SINGLELINE is what makes the callers' DT_VCENTER take effect, and DT_NOPREFIX keeps an
// ampersand in a caption from turning into an underline.
void drawText(HDC dc, const std::string& text, RECT rect, UINT format) {
    const std::u16string wide = utf8ToUtf16(text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, format | DT_SINGLELINE | DT_NOPREFIX);
}

void horizontal(HDC dc, int left, int right, int y) {
    MoveToEx(dc, left, y, nullptr);
    LineTo(dc, right, y);
}

// An axis range that can be divided by: an empty one becomes one unit around its value.
void widen(double& low, double& high) {
    // Written as a negated comparison so that an end that is not a number also lands here. 5 to 5
    // becomes 4.5 to 5.5; a reversed 10 to 2 is centred on its low end and becomes 9.5 to 10.5.
    if (!(high > low)) {
        const double middle = std::isfinite(low) ? low : 0.0;
        low = middle - 0.5;
        high = middle + 0.5;
    }
}

}  // namespace

// Scans the format by hand, so that the caller's text never reaches snprintf as a format string.
// "%.1f ms" with 2.5 gives "2.5 ms".
std::string formatAxisValue(std::string_view format, double value) {
    std::string out;
    bool converted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Six decimals without a precision, as printf has it. "%g" goes through the same fixed
        // notation as "%f", so 2.5 shows as "2.500000".
        int decimals = 6;
        std::size_t j = i + 1;
        if (format[j] == '.' && j + 1 < format.size() && format[j + 1] >= '0' && format[j + 1] <= '9') {
            decimals = format[j + 1] - '0';
            j += 2;
        }
        // A second conversion or an unsupported one loses its meaning here: only the percent sign
        // is copied, and the following rounds copy the rest as plain text. "%.1f/%.1f" with 2.5
        // gives "2.5/%.1f".
        if (converted || j >= format.size() || (format[j] != 'f' && format[j] != 'g')) {
            out += format[i];
            continue;
        }
        char buffer[64];
        // A value with more digits than the buffer holds is cut to 63 characters; an infinite
        // value or one that is not a number shows as 0.
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::isfinite(value) ? value : 0.0);
        out += buffer;
        converted = true;
        // Leaves i on the conversion letter, which the loop's own increment then passes.
        i = j;
    }
    return out;
}

std::string formatAxisTime(std::string_view format, double oleDate) {
    const DateParts parts = splitDateToSecond(std::isfinite(oleDate) ? oleDate : 0.0);
    std::string out;
    char buffer[16];
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Zero unless a percent sign with a character after it stands here, so ordinary text and a
        // trailing percent sign fall through to the default case.
        const char next = (format[i] == '%' && i + 1 < format.size()) ? format[i + 1] : '\0';
        int value = -1;
        switch (next) {
            case 'H': value = parts.hour; break;
            case 'M': value = parts.minute; break;
            case 'S': value = parts.second; break;
            case 'd': value = parts.day; break;
            case 'm': value = parts.month; break;
            case 'Y': value = parts.year; break;
            default: break;
        }
        // No known letter: the percent sign is copied alone and the next round takes the letter as
        // text. "%I:%M" at five past nine gives "%I:05".
        if (value < 0) {
            out += format[i];
            continue;
        }
        std::snprintf(buffer, sizeof buffer, next == 'Y' ? "%04d" : "%02d", value);
        out += buffer;
        ++i;
    }
    return out;
}

// A client of 200 by 100 pixels at the origin gives a plot from (30, 16) to (194, 72). A very
// small client gives an inverted rectangle, which UserControl_Paint tests for before it draws the
// plot.
RECT graphPlotArea(const RECT& client) {
    return RECT{client.left + kLeftRoom, client.top + kTopRoom, client.right - kRightRoom,
                client.bottom - kCoveredBand - kBottomRoom};
}

const DispatchTable<GraphCtl>& GraphCtl::dispatchTable() {
    using T = DispatchTable<GraphCtl>;
    // Built on the first call and shared by all controls. The time label format has no entry here,
    // so it changes only through the saved settings.
    static const T table = T(std::string(kGraphCtlProgId))
                               .property("ShowGrid", graphid::ShowGrid, &GraphCtl::ShowGrid, &GraphCtl::setShowGrid)
                               .property("YTicks", graphid::YTicks, &GraphCtl::YTicks, &GraphCtl::setYTicks)
                               .property("SeriesColor", graphid::SeriesColor, &GraphCtl::SeriesColor,
                                         &GraphCtl::setSeriesColor)
                               .property("SeriesStyle", graphid::SeriesStyle, &GraphCtl::SeriesStyle,
                                         &GraphCtl::setSeriesStyle)
                               .property("SeriesWidth", graphid::SeriesWidth, &GraphCtl::SeriesWidth,
                                         &GraphCtl::setSeriesWidth)
                               .property("YLabelFormat", graphid::YLabelFormat, &GraphCtl::YLabelFormat,
                                         &GraphCtl::setYLabelFormat)
                               .property("BorderStyle", graphid::BorderStyle, &GraphCtl::BorderStyle,
                                         &GraphCtl::setBorderStyle)
                               .method("SetAxisRanges", graphid::SetAxisRanges, &GraphCtl::SetAxisRanges)
                               .method("AddSeries", graphid::AddSeries, &GraphCtl::AddSeries)
                               .method("ResetPlot", graphid::ResetPlot, &GraphCtl::ResetPlot)
                               .method("AddPoint", graphid::AddPoint, &GraphCtl::AddPoint)
                               .method("PointCount", graphid::PointCount, &GraphCtl::PointCount)
                               .property("Caption", graphid::Caption, &GraphCtl::Caption, &GraphCtl::setCaption);
    return table;
}

GraphCtl::GraphCtl() : UserControlObject("GraphCtl") {}

// Every change repaints the whole control: a plot rebuilt point by point (hundreds of
// AddPoint) asks for that once, and the next frame draws all the points together.
void GraphCtl::changed() {
    // Without a window there is nothing to invalidate; the new state is kept in the members for a
    // later paint.
    if (hWnd() == nullptr) return;
    // Both tests are needed. An update region alone may cover just an uncovered strip of the
    // control, and the flag alone would block further requests if the region had been validated
    // without a paint.
    if (repaintAsked_ && GetUpdateRect(hWnd(), nullptr, FALSE)) return;
    InvalidateRect(hWnd(), nullptr, FALSE);
    repaintAsked_ = true;
}

void GraphCtl::ResetPlot() {
    // One default series always remains, so current() has an element to return. Axis ranges and
    // caption stay as they were.
    series_.assign(1, Series{});
    current_ = 0;
    changed();
}

void GraphCtl::AddSeries() {
    series_.emplace_back();
    // Colour, style and width now go to the new series; the earlier ones still take points by
    // their index, but can no longer be restyled.
    current_ = series_.size() - 1;
    changed();
}

void GraphCtl::AddPoint(double x, double y, std::int16_t series) {
    if (series < 0 || static_cast<std::size_t>(series) >= series_.size())
        raiseError(vberr::InvalidProcedureCall, {}, "No such series");
    Series& s = series_[static_cast<std::size_t>(series)];
    // Must run before the push, since it compares with the last point held. Once false it stays
    // false until ResetPlot: times 1, 3, 2 clear it at the third point.
    s.inOrder = s.inOrder && extendsInOrder(s.points, Point{x, y});
    s.points.push_back({x, y});
    changed();
}

std::int32_t GraphCtl::PointCount(std::int16_t series) const {
    if (series < 0 || static_cast<std::size_t>(series) >= series_.size()) return 0;
    return static_cast<std::int32_t>(series_[static_cast<std::size_t>(series)].points.size());
}

void GraphCtl::SetAxisRanges(double xMin, double xMax, double yMin, double yMax) {
    ranges_ = {xMin, xMax, yMin, yMax};
    changed();
}

void GraphCtl::setCaption(std::string caption) {
    caption_ = std::move(caption);
    changed();
}

void GraphCtl::setSeriesColor(std::int32_t color) {
    // Keeps the three colour bytes and drops the top one.
    current().color = static_cast<COLORREF>(color) & 0xFFFFFF;
    changed();
}

void GraphCtl::setSeriesStyle(std::int32_t style) {
    current().style = style;
    changed();
}

void GraphCtl::setSeriesWidth(std::int16_t width) {
    current().width = std::clamp<std::int16_t>(width, 1, kMaxPenWidth);
    changed();
}

void GraphCtl::setShowGrid(std::int16_t value) {
    showGrid_ = value;
    changed();
}

void GraphCtl::setYTicks(std::int16_t value) {
    // At least 1, because UserControl_Paint divides the value range by it.
    yTicks_ = std::clamp<std::int16_t>(value, 1, kMaxTicks);
    changed();
}

void GraphCtl::setYLabelFormat(std::string format) {
    yLabelFormat_ = std::move(format);
    changed();
}

void GraphCtl::setBorderStyle(std::int32_t value) {
    borderStyle_ = value;
    changed();
}

// ---- Saved settings: every element of a control array takes over the template's ----------------

void GraphCtl::UserControl_InitProperties() {}

// The defaults here, in UserControl_WriteProperties and in the member initialisers agree; change
// them together, or a setting missing from the bag reads back as something else. The tick count
// gets the same limits as in its setter, since it bypasses that setter.
void GraphCtl::UserControl_ReadProperties(PropertyBag& PropBag) {
    yLabelFormat_ = PropBag.ReadProperty("YLabelFormat", Variant(std::string("%.1f"))).toString();
    xLabelFormat_ = PropBag.ReadProperty("XLabelFormat", Variant(std::string("%H:%M:%S"))).toString();
    showGrid_ = PropBag.ReadProperty("ShowGrid", Variant(std::int16_t{1})).toInteger();
    yTicks_ = std::clamp<std::int16_t>(PropBag.ReadProperty("YTicks", Variant(std::int16_t{2})).toInteger(), 1, kMaxTicks);
    borderStyle_ = PropBag.ReadProperty("BorderStyle", Variant(std::int32_t{1})).toLong();
}

void GraphCtl::UserControl_WriteProperties(PropertyBag& PropBag) {
    PropBag.WriteProperty("YLabelFormat", Variant(yLabelFormat_), Variant(std::string("%.1f")));
    PropBag.WriteProperty("XLabelFormat", Variant(xLabelFormat_), Variant(std::string("%H:%M:%S")));
    PropBag.WriteProperty("ShowGrid", Variant(showGrid_), Variant(std::int16_t{1}));
    PropBag.WriteProperty("YTicks", Variant(yTicks_), Variant(std::int16_t{2}));
    PropBag.WriteProperty("BorderStyle", Variant(borderStyle_), Variant(std::int32_t{1}));
}

// ---- Drawing ------------------------------------------------------------------------------------

void GraphCtl::UserControl_Paint() {
    // Cleared first, so that the next change asks for a new paint.
    repaintAsked_ = false;
    HDC dc = hDC();
    RECT client{};
    GetClientRect(hWnd(), &client);
    // The whole client is filled here because changed() invalidates without erasing the
    // background.
    HBRUSH face = CreateSolidBrush(kFace);
    FillRect(dc, &client, face);
    DeleteObject(face);
    if (borderStyle_ != 0) {
        HBRUSH border = CreateSolidBrush(kBorder);
        FrameRect(dc, &client, border);
        DeleteObject(border);
    }

    // Applies to the gaps of dotted pens as well as to text, so what lies beneath shows through
    // both.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kText);
    {
        GdiFont font(kCaptionPixels, true);
        auto old = SelectObject(dc, font.get());
        drawText(dc, caption_, RECT{client.left + 2, client.top + 2, client.right - 2, client.top + kTopRoom},
                 DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
        SelectObject(dc, old);
    }

    const int bottom = client.bottom - kCoveredBand;
    const RECT plot = graphPlotArea(client);
    // Nothing is selected into the device context at this point, so leaving early needs no
    // clean-up; face, border and caption are already drawn.
    if (plot.right - plot.left < 4 || plot.bottom - plot.top < 4) return;

    // Local copies are widened, so the stored ranges stay as the host gave them and the time
    // labels below show those.
    double xLow = ranges_.xMin, xHigh = ranges_.xMax, yLow = ranges_.yMin, yHigh = ranges_.yMax;
    widen(xLow, xHigh);
    widen(yLow, yHigh);

    // Grid lines and value labels at each division.
    GdiFont labelFont(kLabelPixels);
    auto oldFont = SelectObject(dc, labelFont.get());
    HPEN gridPen = CreatePen(PS_DOT, 1, kGrid);
    auto oldPen = SelectObject(dc, gridPen);
    // Pixel rows count downwards, so the low value maps to the bottom row. Both ends fall on the
    // frame itself.
    const PixelScale tickScale(yLow, yHigh, plot.bottom - 1, plot.top);
    for (int tick = 0; tick <= yTicks_; ++tick) {
        // A range of 0 to 10 with 4 ticks gives five labels: 0, 2.5, 5, 7.5 and 10.
        const double value = yLow + (yHigh - yLow) * tick / yTicks_;
        const int y = tickScale(value);
        // The first and last divisions get no grid line because the frame runs there.
        if (showGrid_ != 0 && tick > 0 && tick < yTicks_) horizontal(dc, plot.left, plot.right, y);
        drawText(dc, formatAxisValue(yLabelFormat_, value), RECT{client.left + 1, y - 6, plot.left - 2, y + 6},
                 DT_RIGHT | DT_VCENTER);
    }
    // The old pen goes back first: a pen must not be deleted while it is selected.
    SelectObject(dc, oldPen);
    DeleteObject(gridPen);
    drawText(dc, formatAxisTime(xLabelFormat_, ranges_.xMin), RECT{plot.left, plot.bottom, plot.right, bottom},
             DT_LEFT | DT_VCENTER);
    drawText(dc, formatAxisTime(xLabelFormat_, ranges_.xMax), RECT{plot.left, plot.bottom, plot.right, bottom},
             DT_RIGHT | DT_VCENTER);
    SelectObject(dc, oldFont);

    // Drawn after the grid, whose lines start on the frame's left column and would otherwise show
    // over it.
    HBRUSH frame = CreateSolidBrush(kBorder);
    FrameRect(dc, &plot, frame);
    DeleteObject(frame);

    // The series, clipped to the inside of the plot's frame.
    HRGN savedClip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only if a clip region was set; otherwise the clip is removed again at
    // the end.
    const bool hadClip = GetClipRgn(dc, savedClip) == 1;
    IntersectClipRect(dc, plot.left + 1, plot.top + 1, plot.right - 1, plot.bottom - 1);
    // One pixel inside the frame on each side, unlike tickScale. Right and bottom are exclusive,
    // so the frame's last column is right - 1 and the last one inside is right - 2.
    const PixelScale xScale(xLow, xHigh, plot.left + 1, plot.right - 2);
    const PixelScale yScale(yLow, yHigh, plot.bottom - 2, plot.top + 1);
    std::vector<POINT> line;
    for (const Series& s : series_) {
        if (s.points.empty()) continue;
        HPEN pen = CreatePen(s.style == kDottedStyle ? PS_DOT : PS_SOLID, s.width, s.color);
        auto previous = SelectObject(dc, pen);
        if (s.points.size() == 1) {
            // One point makes no line, so it is set as a single pixel whatever the series' width.
            SetPixelV(dc, xScale(s.points[0].x), yScale(s.points[0].y), s.color);
        } else {
            // Lines that end left of the plot on both sides are clipped away whole: a series that
            // keeps points from before the axis' start (up to as many as it shows) starts at the
            // last of them.
            const int hidden = plot.left - s.width - 1;
            line.clear();
            // The search for column runs relies on ordered times; any other series maps all its
            // points from the first line that may show.
            if (s.inOrder) {
                appendColumnRuns(s.points, xScale, yScale, hidden, line);
            } else {
                std::size_t start = 0;
                // Moves on while both ends of a line are hidden. With hidden at 28 and columns 10,
                // 12, 15, 40 it stops at the third point, whose line reaches into the plot.
                for (int x = xScale(s.points[0].x); start + 1 < s.points.size(); ++start) {
                    const int next = xScale(s.points[start + 1].x);
                    if (x >= hidden || next >= hidden) break;
                    x = next;
                }
                line.reserve(s.points.size() - start);
                for (std::size_t i = start; i < s.points.size(); ++i)
                    line.push_back(POINT{xScale(s.points[i].x), yScale(s.points[i].y)});
            }
            // One call for the whole series, through the points that paint something: a graph of
            // a busy device holds thousands of points, several on each pixel column.
            const std::size_t kept = mergeColumnRuns(line);
            // At least one point is kept, since the line is never empty here, so the index kept -
            // 1 below is valid.
            Polyline(dc, line.data(), static_cast<int>(kept));
            // The last point itself, which the lines leave out.
            SetPixelV(dc, line[kept - 1].x, line[kept - 1].y, s.color);
        }
        SelectObject(dc, previous);
        DeleteObject(pen);
    }
    // SelectClipRgn works on a copy of the region, so the saved one can be deleted right after.
    SelectClipRgn(dc, hadClip ? savedClip : nullptr);
    DeleteObject(savedClip);
}

}  // namespace platform
