// P_BVAlphaImage, the alpha image control of the program: a user control that shows one picture
// held as an image object (cAlphaDIB), scaled to the control, rotated, mirrored, translucent or
// gray, with a colour mask, a drop shadow, a hit area that follows the picture's visible pixels,
// mouse enter and exit events and a timed fade.
//
// Forms host it by its type name (HostedControl img{*this, "img", "Proj_Lantrix.P_BVAlphaImage"},
// after registerAlphaImageControl()), store it in their designs with its picture as file bytes
// under "Image", and call its members by dispatch id (AlphaImageInterface.h).
//
// The picture carries its lasting transforms: after every load and every change the pixels of
// the image object hold the loaded picture mirrored, masked and inverted as the settings say;
// scaling, rotation, opacity, gray scale and the shadow are applied only when drawing.
//
// The control's procedures are spread over files by concern:
//   P_BVAlphaImage.cpp             life, loading, pixel exchange, the friend procedures
//   P_BVAlphaImageProperties.cpp   the property interface and its dispatch table
//   P_BVAlphaImagePaint.cpp        sizing, painting, redraw buffer, shadow, hit area, masks,
//                                  mirroring and the relay of input events
//   P_BVAlphaImageTracking.cpp     mouse enter and exit among the controls of a window, fading
//   P_BVAlphaImagePersistence.cpp  the defaults of a new control and its saved properties
// User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imaging/cAlphaDIB.h"
#include "imaging/control/AlphaImageInterface.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/forms/UserControl.h"

namespace lantrix {

class P_BVAlphaImage final
    : public platform::forms::UserControlObject<P_BVAlphaImage, _P_BVAlphaImage,
                                                platform::EventSource<__P_BVAlphaImage::iid>> {
public:
    static const platform::DispatchTable<P_BVAlphaImage>& dispatchTable();

    P_BVAlphaImage();
    ~P_BVAlphaImage() override;

    // ---- Methods -------------------------------------------------------------------------------
    void ClearImage();
    void Refresh();
    // The desired icon size and depth come back adjusted (0 or less: the control's size, 32 bits).
    bool LoadImage_FromArray(std::span<const std::uint8_t> inStream, std::int32_t& desiredIconWidth,
                             std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromArray(std::span<const std::uint8_t> inStream);
    bool LoadImage_FromFile(const std::string& Filename, std::int32_t& desiredIconWidth,
                            std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromStdPicture(platform::IPictureDisp* stdPic);
    bool LoadImage_FromClipboard();
    bool LoadImage_FromHandle(std::int32_t Handle);
    // Resources are the program's own (PictureLoader::LoadPicture_Resource); `resourceOwner` is
    // passed on.
    bool LoadImage_FromResource(const platform::Variant& resourceOwner, const platform::Variant& ResSection,
                                const platform::Variant& ResID,
                                std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromOrignalBytes(std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                    std::int32_t& desiredIconBitDepth);
    // The pixels (or, with asFileFormat, the picture as file bytes) of the picture.
    bool GetImageBytes(std::vector<std::uint8_t>& imgBytes, std::int32_t& scanWidth, bool asArray2D = false,
                       bool asBGRformat = true, bool asBottomUp = false, bool asPreMultiplied = false,
                       bool asFileFormat = false);
    bool SetImageBytes(std::span<const std::uint8_t> imgBytes, bool isBGRformat = true, bool isBottomUp = false);
    void GetImageScales(std::int32_t& Width, std::int32_t& Height, std::int32_t ScaleMethod = -1,
                        std::int32_t desiredWidth = 0, std::int32_t desiredHeight = 0, bool asRotatedImage = false);
    void FadeInOut(std::int32_t FinalOpacity, std::int32_t FadeStepPercent = 10, std::int32_t FadeDelayInterval = 30);
    void OffsetShadow(std::int32_t X, std::int32_t Y);
    void OffsetImage(bool SetOffsets, std::int32_t& X, std::int32_t& Y, std::int32_t& ShadowX, std::int32_t& ShadowY);
    bool isMouseOver() const;

    // ---- Properties ----------------------------------------------------------------------------
    std::int32_t ImageType() const;
    bool AutoRedraw() const { return (Props & alphaimage::props::AutoRedraw) != 0; }
    void setAutoRedraw(bool value);
    std::int32_t HitTest() const { return HitTest_; }
    void setHitTest(std::int32_t value);
    std::int32_t MaskColor() const { return MaskColor_; }
    void setMaskColor(std::int32_t value);
    std::int32_t MaskUsed() const { return MaskSource; }
    void setMaskUsed(std::int32_t value);
    bool InversedImage() const { return (Props & alphaimage::props::InversedImage) != 0; }
    void setInversedImage(bool value);
    bool AutoSize() const { return (Props & alphaimage::props::AutoSize) != 0; }
    void setAutoSize(bool value);
    std::int32_t ScaleMethod() const { return ScaleMethod_; }
    void setScaleMethod(std::int32_t value);
    bool StretchQuality() const { return (Props & alphaimage::props::StretchQuality) != 0; }
    void setStretchQuality(bool value);
    std::int32_t Opacity() const { return Opacity_; }
    void setOpacity(std::int32_t value);
    std::int32_t Mirror() const { return Mirror_; }
    void setMirror(std::int32_t value);
    bool KeepOriginalFormat() const { return (Props & alphaimage::props::KeepOriginalFormat) != 0; }
    void setKeepOriginalFormat(bool value);
    std::int32_t grayScale() const { return GrayScale + 1; }
    void setGrayScale(std::int32_t value);
    bool Rotates() const { return (Props & alphaimage::props::Rotates) != 0; }
    void setRotates(bool value);
    std::int32_t Rotation() const { return Rotation_; }
    void setRotation(std::int32_t value);
    bool Enabled() const { return UserControl::Enabled(); }
    void setEnabled(bool value);
    bool ShadowEnabled() const { return (Props & alphaimage::props::ShadowEnabled) != 0; }
    void setShadowEnabled(bool value);
    std::int32_t ShadowColor() const { return ShadowColor_; }
    void setShadowColor(std::int32_t value);
    std::int32_t ShadowOffsetX() const { return ShadowOffsetX_; }
    void setShadowOffsetX(std::int32_t value);
    std::int32_t ShadowOffsetY() const { return ShadowOffsetY_; }
    void setShadowOffsetY(std::int32_t value);
    std::int32_t ShadowDepth() const { return ShadowDepth_; }
    void setShadowDepth(std::int32_t value);
    std::int32_t ShadowOpacity() const { return ShadowOpacity_; }
    void setShadowOpacity(std::int32_t value);
    std::int32_t MousePointer() const { return UserControl::MousePointer(); }
    void setMousePointer(std::int32_t value);
    platform::Ref<platform::IPictureDisp> MouseIcon() const { return UserControl::MouseIcon(); }
    void setMouseIcon(platform::Ref<platform::IPictureDisp> value);
    std::int32_t OLEDropMode() const;
    void setOLEDropMode(std::int32_t value);
    std::int32_t GDIplusToken() const;
    void setGDIplusToken(std::int32_t value);

    // ---- Friend procedures (the property page and other instances; not in the dispatch table) --
    void GetOriginalBytesForPage(std::vector<std::uint8_t>& bytes, bool& found) const;
    void SetImageFromPage(std::span<const std::uint8_t> bytes, std::int32_t iconWidth, std::int32_t iconHeight,
                          std::int32_t iconBitDepth);
    cAlphaDIB& HostDIB() { return *ImageDIB; }
    void ForceMouseExit();

    // ---- State, for tests ----------------------------------------------------------------------
    struct Layout {
        std::int32_t scaleCx, scaleCy, imageLeft, imageTop, imageDiagonal;
        bool actualSize;
    };
    Layout layout() const { return {ScaleCx, ScaleCy, ImageLeft, ImageTop, ImageDiagonal, ActualSize}; }
    std::int32_t props() const { return Props; }
    bool maskApplied() const { return MaskApplied; }
    std::int32_t mask() const { return Mask; }
    const cAlphaDIB* redrawBuffer() const { return RedrawBuffer.get(); }
    const cAlphaDIB* shadowImage() const { return ShadowImage.get(); }
    std::int32_t containerScaleMode() const { return ContainerScaleMode; }
    // The control's identity in the window properties of mouse tracking and as its timers' id.
    std::int32_t trackingIdentity() const { return identity_; }
    const std::string& propPrefix() const { return PropPrefix; }
    // Whether a point of the control (pixels) lies in its hit area.
    bool inHitArea(std::int32_t x, std::int32_t y) const;

protected:
    // ---- The user control's life ----
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(platform::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(platform::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Hide() override;
    void UserControl_Paint() override;
    void UserControl_Terminate() override;
    void UserControl_HitTest(float X, float Y, std::int16_t& HitResult) override;
    // Paints without the user control's background (see paintOn).
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Input relayed to the host ----
    void UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t Shift) override;
    void UserControl_OLEDragOver(platform::Ref<platform::forms::DataObject>& Data, std::int32_t& Effect,
                                 std::int16_t& Button, std::int16_t& Shift, float& X, float& Y,
                                 std::int16_t& State) override;
    void UserControl_OLEDragDrop(platform::Ref<platform::forms::DataObject>& Data, std::int32_t& Effect,
                                 std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;

private:
    // ---- Loading ----
    // Runs a load on a fresh image object that takes over the picture only when the load gives
    // one, so a failed load leaves the control's picture as it was.
    bool loadInto(const std::function<bool(cAlphaDIB&)>& load);
    void adjustDesiredSize(std::int32_t& width, std::int32_t& height, std::int32_t& bitDepth) const;
    bool loadFromObject(const std::function<bool(cAlphaDIB&)>& load);

    // ---- Sizing and painting (P_BVAlphaImagePaint.cpp) ----
    void ResizeAndRefresh();
    // Draws the shadow and the picture where they meet `invalid` (control pixels).
    void paintOn(HDC dc, const RECT& invalid);
    void resizeHandler();
    bool RenderAutoRedrawBuffer(bool rebuild, bool updateHitArea);
    void BuildShadow();
    // Whether the shadow is drawn just in time at each paint (a small picture drawn pixel for
    // pixel) rather than kept.
    bool shadowJustInTime() const;
    // The images made from the picture (the redraw buffer and shadow it keeps, a scaled copy, a
    // rotation's working square) are held to the image budget together, not each on its own:
    // whether `more` bytes of them fit beside those kept.
    bool derivedImagesFit(std::uint64_t more) const;
    // The bytes of a rotation's working square for the drawing size, as far as the control
    // shows it.
    std::uint64_t rotationSquareBytes() const;
    void BuildHitRegion();
    void ApplyLoadedImage();
    void ApplyMirror(std::int32_t newMirror);
    void UndoMask();
    static std::int32_t TranslateColor(std::int32_t color);
    std::int32_t cornerColor(std::int32_t source) const;
    void deleteHitRegion();
    void repaint();
    std::int32_t wholeScaleWidth() const;
    std::int32_t wholeScaleHeight() const;
    // A length in control pixels in the container's scale, for the coordinates of relayed events.
    float toContainer(float pixels, bool vertical) const;
    std::int32_t readContainerScaleMode() const;
    void flipProp(std::int32_t bit) { Props ^= bit; }

    // ---- Tracking and fading (P_BVAlphaImageTracking.cpp) ----
    void StartTracking();
    void StopTracking();
    void registerForm();
    void unregisterForm();
    void followRoot();
    void MouseExitPoll(HWND window, UINT_PTR id);
    void FadeStep(HWND window, UINT_PTR id);
    void hitTestFollowUp(float X, float Y, std::int16_t HitResult);
    void stopFade();
    void killPollTimer();
    std::string propName(const std::string& word) const { return PropPrefix + word; }
    std::int32_t captureHolder() const;
    void setCapture(std::int32_t id);
    static void pollTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    static void fadeTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    static P_BVAlphaImage* byIdentity(std::int32_t identity);
    void registerIdentity();
    void unregisterIdentity();

    // ---- Persistence (P_BVAlphaImagePersistence.cpp) ----
    // The picture as file bytes for the property bag.
    std::vector<std::uint8_t> pictureBytesToSave();

    std::unique_ptr<cAlphaDIB> ImageDIB;
    std::unique_ptr<cAlphaDIB> RedrawBuffer;
    std::unique_ptr<cAlphaDIB> ShadowImage;
    std::int32_t Props = 0;
    std::int32_t ScaleMethod_ = 0;
    std::int32_t ScaleCx = 0, ScaleCy = 0;
    std::int32_t ImageLeft = 0, ImageTop = 0;
    std::int32_t ImageDiagonal = 0;
    bool ActualSize = false;
    std::int32_t ImageOffsetX = 0, ImageOffsetY = 0;
    std::int32_t Opacity_ = 0;
    std::int32_t Mirror_ = 0;
    std::int32_t Rotation_ = 0;
    std::int32_t GrayScale = -1;
    std::int32_t HitTest_ = 0;
    std::int32_t MaskColor_ = 0;
    std::int32_t MaskSource = 0;
    bool MaskApplied = false;
    std::int32_t Mask = 0;
    std::int32_t ShadowColor_ = 0;
    std::int32_t ShadowOffsetX_ = 0, ShadowOffsetY_ = 0;
    std::int32_t ShadowDepth_ = 0;
    std::int32_t ShadowOpacity_ = 0;
    std::int32_t ContainerScaleMode = 9;
    std::uint16_t ButtonState = 0;
    HRGN HitRegion = nullptr;
    RECT HitRect{};
    std::string PropPrefix;

    // Tracking and fading.
    std::int32_t identity_ = 0;
    HWND RootWindow = nullptr;
    HWND ContainerWindow = nullptr;
    std::int32_t CursorOffsetX = 0, CursorOffsetY = 0;
    bool tracking_ = false;
    bool polling_ = false;  // the Tag "Timer": the exit poll is set
    bool inPoll_ = false;   // a poll runs: its own WindowFromPoint must not start tracking steps
    bool shown_ = false;
    std::int32_t FadeStepSize = 0;
    std::int32_t FadeDelay = 30;
    std::int32_t FadeTarget = 0;
};

// Makes "Proj_Lantrix.P_BVAlphaImage" creatable through the process's class registry (once per
// process; later calls do nothing), so forms and their designs can host the control.
void registerAlphaImageControl();

}  // namespace lantrix
