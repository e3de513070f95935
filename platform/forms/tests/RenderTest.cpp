// What forms show: controls at their twip positions (15 twips per pixel), labels, picture boxes
// that keep their drawing, frames, shapes, lines, images and control arrays, rendered headless to
// pictures and PNG files.

#include "FormsTestSupport.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Line.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Shape.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Painting.h"

using namespace platform::forms;
using formstest::FormsTest;
namespace driver = platform::display;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A scene: a red label, a blue picture box and a control array of green squares, all placed in
// twips on a white form without a frame.
constexpr const char* kSceneDesign = R"({
  "Properties": {"BorderStyle": 0, "BackColor": 16777215, "Left": 0, "Top": 0, "ClientWidth": 4500, "ClientHeight": 3000},
  "Controls": [
    {"Name": "lblTitle", "Type": "Label",
     "Properties": {"Left": 150, "Top": 300, "Width": 1500, "Height": 450, "BackColor": 255}},
    {"Name": "picBox", "Type": "PictureBox",
     "Properties": {"Left": 1800, "Top": 150, "Width": 1200, "Height": 900, "BackColor": 16711680, "BorderStyle": 0}},
    {"Name": "shpCell", "Index": 0, "Type": "Shape",
     "Properties": {"Left": 300, "Top": 1500, "Width": 300, "Height": 300, "FillStyle": 0, "FillColor": 65280, "BorderStyle": 0}},
    {"Name": "shpCell", "Index": 1, "Type": "Shape",
     "Properties": {"Left": 900, "Top": 1500, "Width": 300, "Height": 300, "FillStyle": 0, "FillColor": 65280, "BorderStyle": 0}}
  ]})";

class SceneForm : public Form {
public:
    SceneForm() : Form("frmScene") {}
    Label lblTitle{*this, "lblTitle"};
    PictureBox picBox{*this, "picBox"};
    ControlArray<Shape> shpCell{*this, "shpCell"};
};

// Whether every pixel of the rectangle (inclusive of left/top, exclusive of right/bottom) has
// the colour.
::testing::AssertionResult filled(const driver::WindowPicture& picture, RECT r, COLORREF color) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (picture.at(x, y) != color)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << picture.at(x, y);
    return ::testing::AssertionSuccess();
}

TEST_F(FormsTest, ControlsLieAtTheirTwipPositionsInTheRenderedPicture) {
    design("frmScene", kSceneDesign);
    SceneForm form;
    form.Show();
    // A third cell loaded at run time from the array's template, moved and shown.
    Shape& third = form.shpCell.Load(2);
    EXPECT_FALSE(third.Visible());
    third.Move(1500, 1500);
    third.setVisible(true);
    EXPECT_EQ(form.shpCell.indexes(), (std::vector<std::int16_t>{0, 1, 2}));

    const platform::testing::TempFolder folder;
    const std::string path = folder.file("forms-scene.png");
    ASSERT_TRUE(driver::renderWindowToPng(form.hWnd(), path));
    const driver::WindowPicture picture = driver::readPng(path);
    ASSERT_EQ(picture.width, 300);
    ASSERT_EQ(picture.height, 200);
    EXPECT_TRUE(filled(picture, {10, 20, 110, 50}, kRed));        // 150,300 1500x450 twips
    EXPECT_TRUE(filled(picture, {120, 10, 200, 70}, kBlue));      // 1800,150 1200x900
    EXPECT_TRUE(filled(picture, {20, 100, 40, 120}, kGreen));     // cell 0 at 300,1500
    EXPECT_TRUE(filled(picture, {60, 100, 80, 120}, kGreen));     // cell 1 at 900,1500
    EXPECT_TRUE(filled(picture, {100, 100, 120, 120}, kGreen));   // cell 2 at 1500,1500
    EXPECT_TRUE(filled(picture, {9, 20, 10, 50}, kWhite));        // just left of the label
    EXPECT_TRUE(filled(picture, {110, 20, 120, 50}, kWhite));     // just right of it
    EXPECT_TRUE(filled(picture, {40, 100, 60, 120}, kWhite));     // between the cells
    EXPECT_TRUE(filled(picture, {200, 10, 210, 70}, kWhite));

    // Unloading the run-time element takes it off the form.
    form.shpCell.Unload(2);
    EXPECT_TRUE(filled(driver::renderWindow(form.hWnd()), {100, 100, 120, 120}, kWhite));
    EXPECT_THROW(form.shpCell.Unload(0), platform::VbError);  // an element of the design
    form.Unload();
}

TEST_F(FormsTest, LabelsDrawTheirCaptionInsideTheirRectangle) {
    design("frmScene", kSceneDesign);
    SceneForm form;
    form.Show();
    form.lblTitle.setBackColor(0xFFFFFF);
    form.lblTitle.setForeColor(0);
    form.lblTitle.setCaption("Hello");
    const driver::WindowPicture picture = driver::renderWindow(form.hWnd());
    int ink = 0, outside = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool dark = picture.at(x, y) != kWhite && GetRValue(picture.at(x, y)) < 128;
            const bool inLabel = x >= 10 && x < 110 && y >= 20 && y < 50;
            if (dark && inLabel) ++ink;
            if (dark && !inLabel && !(x >= 120 && x < 200 && y < 70) && y < 100) ++outside;
        }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(outside, 0);
    form.Unload();
}

// A picture box that keeps its drawing: PaintPicture, Image and Picture, as the main window
// paints its background picture on the canvas.
TEST_F(FormsTest, PictureBoxesKeepWhatIsPaintedOnThem) {
    design("frmScene", kSceneDesign);
    SceneForm form;
    form.Show();
    PictureBox& box = form.picBox;
    box.setAutoRedraw(true);
    box.setBackColor(0xFFFFFF);

    // A 4 x 2 picture: red, blue, red, transparent / red, red, green, red.
    const platform::Ref<platform::IPictureDisp> picture =
        platform::LoadPicture(std::string(LANTRIX_SOURCE_DIR) + "/platform/com/tests/data/transparent-corner.png");
    box.setScaleMode(vbPixels);
    box.PaintPicture(picture, 10, 5);
    box.PaintPicture(picture, 20, 5, 8, 4);  // twice the size
    platform::pumpUntilIdle();
    driver::WindowPicture shot = driver::renderWindow(form.hWnd());
    EXPECT_EQ(shot.at(120 + 10, 10 + 5), kRed);
    EXPECT_EQ(shot.at(120 + 11, 10 + 5), kBlue);
    EXPECT_EQ(shot.at(120 + 13, 10 + 5), kWhite);  // the transparent pixel
    EXPECT_EQ(shot.at(120 + 12, 10 + 6), kGreen);
    EXPECT_EQ(shot.at(120 + 22, 10 + 5), kBlue);
    EXPECT_EQ(shot.at(120 + 23, 10 + 6), kBlue);

    // The kept drawing survives a repaint and becomes the box's picture.
    InvalidateRect(box.hwnd(), nullptr, TRUE);
    shot = driver::renderWindow(form.hWnd());
    EXPECT_EQ(shot.at(120 + 11, 10 + 5), kBlue);
    const platform::Ref<platform::IPictureDisp> image = box.PersistentImage();
    EXPECT_EQ(image->pixelSize(), (SIZE{80, 60}));
    box.Cls();
    platform::pumpUntilIdle();
    EXPECT_EQ(driver::renderWindow(form.hWnd()).at(120 + 11, 10 + 5), kWhite);
    box.setPicture(image);
    platform::pumpUntilIdle();
    EXPECT_EQ(driver::renderWindow(form.hWnd()).at(120 + 11, 10 + 5), kBlue);
    form.Unload();
}

// Frames hold controls; shapes, lines and images are drawn by their container in z-order.
TEST_F(FormsTest, FramesShapesLinesAndImages) {
    design("frmParts", R"({
      "Properties": {"BorderStyle": 0, "BackColor": 16777215, "Left": 0, "Top": 0, "ClientWidth": 3000, "ClientHeight": 1500},
      "Controls": [
        {"Name": "fraGroup", "Type": "Frame", "Properties": {"Left": 150, "Top": 150, "Width": 1500, "Height": 1200,
          "BackColor": 16777215, "Caption": "Group"},
         "Controls": [
           {"Name": "shpInside", "Type": "Shape", "Properties": {"Left": 300, "Top": 450, "Width": 450, "Height": 300,
             "BackStyle": 1, "BackColor": 255, "BorderColor": 16711680}}]},
        {"Name": "linCross", "Type": "Line", "Properties": {"X1": 1800, "Y1": 750, "X2": 2700, "Y2": 750, "BorderColor": 0, "BorderWidth": 3}},
        {"Name": "imgIcon", "Type": "Image", "Properties": {"Left": 2250, "Top": 150}}
      ]})");
    class PartsForm : public Form {
    public:
        PartsForm() : Form("frmParts") {}
        Frame fraGroup{*this, "fraGroup"};
        Shape shpInside{fraGroup, "shpInside"};
        Line linCross{*this, "linCross"};
        Image imgIcon{*this, "imgIcon"};
    } form;
    form.Show();
    form.imgIcon.setPicture(
        platform::LoadPicture(std::string(LANTRIX_SOURCE_DIR) + "/platform/com/tests/data/icon32.ico"));
    EXPECT_FLOAT_EQ(form.imgIcon.Width(), 480);  // an image takes its picture's size
    const driver::WindowPicture shot = driver::renderWindow(form.hWnd());
    // The shape inside the frame: at frame (10,10) + (20,30), 30 x 20, blue border, red inside.
    EXPECT_EQ(shot.at(30, 40), kBlue);
    EXPECT_EQ(shot.at(40, 50), kRed);
    EXPECT_EQ(shot.at(59, 59), kBlue);
    EXPECT_EQ(shot.at(60, 60), kWhite);
    // The line, 3 pixels wide, from x 120 to 180 at y 50.
    EXPECT_EQ(shot.at(150, 50), RGB(0, 0, 0));
    EXPECT_EQ(shot.at(150, 51), RGB(0, 0, 0));
    EXPECT_EQ(shot.at(150, 54), kWhite);
    // The icon at 150,10: its transparent corner shows the form, its body is green.
    EXPECT_EQ(shot.at(150, 10), kWhite);
    EXPECT_EQ(shot.at(160, 20), RGB(0, 0xAA, 0));
    EXPECT_EQ(shot.at(181, 41), kRed);
    // The frame's etched border runs round it below the caption's middle.
    EXPECT_NE(shot.at(10, 60), kWhite);
    form.Unload();
}

// A label placed over a frame's top line, partly above the frame's inside, hides the line where
// it lies: the frame draws its line first and its controls over it. Above the frame's inside
// the label is cut off, as a control is at its container's edge.
TEST_F(FormsTest, ALabelOverAFramesLineHidesIt) {
    design("frmCaptioned", R"({
      "Properties": {"BorderStyle": 0, "BackColor": 16777215, "Left": 0, "Top": 0, "ClientWidth": 3000, "ClientHeight": 1500},
      "Controls": [
        {"Name": "fraGroup", "Type": "Frame", "Properties": {"Left": 150, "Top": 300, "Width": 2400, "Height": 900,
          "BackColor": 16777215, "Caption": "", "BorderStyle": 1},
         "Controls": [
           {"Name": "lblCaption", "Type": "Label", "Properties": {"Left": 300, "Top": -60, "Width": 900, "Height": 300,
             "BackStyle": 1, "BackColor": 255, "Caption": ""}}]}
      ]})");
    class CaptionedForm : public Form {
    public:
        CaptionedForm() : Form("frmCaptioned") {}
        Frame fraGroup{*this, "fraGroup"};
        Label lblCaption{fraGroup, "lblCaption"};
    } form;
    form.Show();
    platform::pumpUntilPainted();
    const driver::WindowPicture shot = driver::renderWindow(form.hWnd());
    // The frame at 10,20 (160 x 60); the label at 20,-4 inside it (60 x 20): rows 20 to 35 of
    // the form, columns 30 to 89.
    int lineRow = -1;
    for (int y = 20; y < 80 && lineRow < 0; ++y)
        if (shot.at(100, y) != kWhite) lineRow = y;
    ASSERT_GT(lineRow, 20) << "the frame's line runs beside the label";
    ASSERT_LT(lineRow, 36) << "and behind it";
    EXPECT_TRUE(filled(shot, {30, 20, 90, 36}, kRed)) << "the label hides the line";
    EXPECT_TRUE(filled(shot, {30, 16, 90, 20}, kWhite)) << "nothing of the label above the frame";
    form.Unload();
}

TEST_F(FormsTest, ZOrderPutsALightweightControlAboveOrBelowItsSiblings) {
    design("frmScene", kSceneDesign);
    SceneForm form;
    form.Show();
    // Put cell 1 over the label's right end, then behind... the label is drawn above when it is
    // in front.
    Shape& cell = form.shpCell(1);
    cell.Move(1350, 300);
    EXPECT_EQ(driver::renderWindow(form.hWnd()).at(100, 25), kGreen);  // the cell lies above
    cell.ZOrder(vbSendToBack);
    EXPECT_EQ(driver::renderWindow(form.hWnd()).at(100, 25), kRed);
    cell.ZOrder(vbBringToFront);
    EXPECT_EQ(driver::renderWindow(form.hWnd()).at(100, 25), kGreen);
    form.Unload();
}

}  // namespace
