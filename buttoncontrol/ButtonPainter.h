// The painter of one redraw of a Plexel button: the six layers that compose the control off
// screen (background, body, picture, drop-down arrow, caption, focus indicator), the bodies of
// the ten looks, and the drawing primitives they rest on.
//
// The control's redraw (Plexel::mDraw_Redraw) makes a memory context of the control's size,
// sets up a ButtonPainter on it with the control's model and calls drawLayers(); then it copies
// the result to the control. Each layer runs on its own: a layer that fails is abandoned where
// it failed and the next one runs. The bodies, the caption layer and the colour matrix fill
// report a failure through `report` (the control shows it in a message box) with the
// procedure's name, the error and the number of the failing drawing step.
//
// Files: ButtonPainter.cpp (layers, primitives, body frame), BodiesClassic.cpp (3d, flat,
// Gradient), BodiesXp.cpp, BodiesOffice.cpp, BodiesVista.cpp, PictureLayer.cpp,
// CaptionLayer.cpp, DropDownAndFocus.cpp. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "buttoncontrol/ButtonModel.h"

namespace plexor {

// Looks (ecAppearance).
enum Appearance : std::int32_t {
    k3d = 0,
    kFlat = 1,
    kShaped = 2,
    kWindowsXp = 3,
    kExplorerXp = 4,
    kOffice2003 = 5,
    kOffice2007 = 6,
    kVistaSunrise = 7,
    kVistaSunset = 8,
    kGradient = 9,
};

// Modes (ecAppearanceMode).
enum AppearanceMode : std::int32_t { kStandardMode = 0, kToggleMode = 1, kDropDownMode = 2 };

class ButtonPainter {
public:
    // Shows a failure report (the text of the control's message box).
    using Report = std::function<void(const std::string& text)>;

    ButtonPainter(HDC memDC, ButtonModel& model, Report report);

    // The six layers in order, each on its own.
    void drawLayers();

    // ---- Layers ----
    void mDraw_Background();
    void mDraw_Button();
    void mDraw_ButtonNormal(bool border);
    void mDraw_ButtonPushed(bool border);
    void mDraw_Picture();
    void mDraw_DropDown();
    void mDraw_Caption();
    void mDraw_Focus();

    // ---- Primitives on the memory context ----
    void mGdi_Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int16_t penWidth,
                   std::int32_t color);
    void mGdi_Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int16_t penWidth,
                        std::int32_t penColor, std::int32_t fillColor, std::int16_t roundness);
    void mGdi_FrameRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t color);
    void setPixel(std::int32_t x, std::int32_t y, std::int32_t color);

    // Refills the colour matrix for the button's current state; a failure is reported and the
    // drawing goes on with what the fill wrote.
    void mColor_MatrixInit(std::int32_t color, std::int32_t kind);

private:
    // Runs a drawing procedure under its failure handler: a failure ends it and is reported as
    // "<procedure>-<number> - <description> - line:<step>".
    void reporting(const char* procedure, const std::function<void()>& body);

    // ---- The body frame ----
    std::int32_t stateColorNormal() const;
    std::int32_t stateColorPushed() const;
    // Entry i of the kind filled last (an index outside the entries reads the nearest entry).
    std::int32_t M(std::int64_t i) const;
    // A gradient band: step = k / divisor (double division kept in single precision); for each
    // t from `first` to `last` the line (x1, row(t))-(x2, row(t)) in M(index(step, t)). A
    // divisor of 0 draws no line.
    void band(double k, std::int32_t divisor, std::int32_t first, std::int32_t last, std::int32_t x1, std::int32_t x2,
              const std::function<std::int32_t(std::int32_t)>& row,
              const std::function<double(double step, std::int32_t t)>& index);
    void roundedFrame(std::int32_t color);
    void cornerPixels(std::int32_t inner, bool left, bool right);

    // ---- Looks ----
    void normal3d(bool border, std::int32_t stateColor);
    void pushed3d(bool border, std::int32_t stateColor);
    void normalFlat(bool border, std::int32_t stateColor);
    void pushedFlat(bool border, std::int32_t stateColor);
    void gradientFinish(std::int32_t stateColor);
    void normalGradient(std::int32_t stateColor);
    void pushedGradient(std::int32_t stateColor);
    void xpSeparator(std::int32_t secondColor);
    void normalXp(std::int32_t stateColor);
    void pushedXp(std::int32_t stateColor);
    void normalExplorer(std::int32_t stateColor);
    void pushedExplorer(std::int32_t stateColor);
    void office2003Strip(bool border);
    void normalOffice2003(bool border, std::int32_t stateColor);
    void pushedOffice2003(bool border, std::int32_t stateColor);
    void normalOffice2007(bool border, std::int32_t stateColor);
    void pushedOffice2007(bool border, std::int32_t stateColor);
    void sunriseFrame(std::int32_t frameColor);
    void sunriseLightLines();
    void sunriseSeparator(std::int32_t frameColor, std::int32_t lightColor);
    void normalSunrise(bool border, std::int32_t stateColor);
    void pushedSunrise(bool border, std::int32_t stateColor);
    void normalSunset(bool border, std::int32_t stateColor);
    void pushedSunset(bool border, std::int32_t stateColor);

    // ---- Caption ----
    int mDraw_Text(const std::string& text, RECT& rect, UINT flags);

    HDC m_MemDC;
    ButtonModel& m_;
    const ButtonProperties& p_;
    const ButtonState& s_;
    const ColorCache& c_;
    std::int32_t W_ = 0;
    std::int32_t H_ = 0;
    Report report_;
    std::int32_t step_ = 0;  // the drawing step in progress, for failure reports
};

// Rounds to the nearest integer, halves to the even neighbour.
std::int32_t roundHalfEven(double value);

// The text of a drawing procedure's failure report.
std::string failureReportText(const char* procedure, std::int32_t number, const std::string& description,
                              std::int32_t step);

}  // namespace plexor
