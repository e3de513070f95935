// A form: a top-level window with its controls, and the events of its life.
//
// A program writes each form as a class that declares its controls and overrides the events it
// handles:
//
//     class frmMain : public platform::forms::Form {
//     public:
//         frmMain() : Form("frmMain") { TimerFormLoad.onTimer = [this] { TimerFormLoad_Timer(); }; }
//         Timer TimerFormLoad{*this, "TimerFormLoad"};
//         PictureBox picLateral{*this, "picLateral"};
//     protected:
//         void Form_Load() override;
//         void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
//     };
//
// Life: Load makes the window and the controls' windows, applies the form's design (its values
// reset first, so every load starts from the design), adds the form to the Forms collection and
// raises Form_Load (Form_Initialize before the first load). Show loads when needed and shows the
// window, modeless (returning at once) or modal (returning when the form is hidden or unloaded;
// meanwhile the program's other forms take no input), optionally owned by another form, which it
// then stays above and goes with. Unload asks Form_QueryUnload, then Form_Unload, either of which
// may cancel by setting Cancel; forms the form owns unload first (UnloadMode vbFormOwner).
// Closing the window is an Unload with UnloadMode vbFormControlMenu. When the last form has
// unloaded, runMessageLoop (Forms.h) returns: the program ends.
//
// Left, Top, Width and Height are the window's in twips on the screen; ScaleWidth and ScaleHeight
// its client area in its ScaleMode. With KeyPreview the form sees every key (Form_KeyDown,
// Form_KeyPress, Form_KeyUp) before the control that has the focus, and may swallow it by setting
// KeyCode or KeyAscii to 0. User-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/ControlContainer.h"

namespace platform::forms {

class Form : public ControlContainer {
public:
    explicit Form(std::string name);
    ~Form() override;

    const std::string& Name() const { return name_; }
    const std::string& containerName() const override { return name_; }
    ControlContainer& rootContainer() override { return *this; }
    HWND hWnd() const { return hwnd(); }

    // --- Statements -----------------------------------------------------------------------------
    void Load();
    // False when Form_QueryUnload or Form_Unload (or an owned form) cancelled.
    bool Unload(std::int16_t unloadMode = vbFormCode);
    void Show(std::int16_t modal = vbModeless, Form* owner = nullptr);
    void Hide();
    bool isModal() const { return modal_; }

    // --- Properties -----------------------------------------------------------------------------
    const std::string& Caption() const { return props_.caption; }
    void setCaption(std::string caption);
    const Ref<IPictureDisp>& Icon() const { return props_.icon; }
    void setIcon(Ref<IPictureDisp> icon);
    std::int16_t BorderStyle() const { return props_.borderStyle; }
    void setBorderStyle(std::int16_t style);
    bool ControlBox() const { return props_.controlBox; }
    void setControlBox(bool box);
    bool MinButton() const { return props_.minButton; }
    void setMinButton(bool button);
    bool MaxButton() const { return props_.maxButton; }
    void setMaxButton(bool button);
    bool ShowInTaskbar() const { return props_.showInTaskbar; }
    void setShowInTaskbar(bool show) { props_.showInTaskbar = show; }
    std::int16_t StartUpPosition() const { return props_.startUpPosition; }
    void setStartUpPosition(std::int16_t position) { props_.startUpPosition = position; }
    std::int16_t WindowState() const;
    void setWindowState(std::int16_t state);
    bool KeyPreview() const { return props_.keyPreview; }
    void setKeyPreview(bool preview) { props_.keyPreview = preview; }
    bool Enabled() const { return props_.enabled; }
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    std::int16_t MousePointer() const { return props_.mousePointer; }
    void setMousePointer(std::int16_t pointer);
    const Ref<IPictureDisp>& MouseIcon() const { return props_.mouseIcon; }
    void setMouseIcon(Ref<IPictureDisp> icon) { props_.mouseIcon = std::move(icon); }
    const std::string& Tag() const { return props_.tag; }
    void setTag(std::string tag) { props_.tag = std::move(tag); }

    float Left() const;
    void setLeft(float twips);
    float Top() const;
    void setTop(float twips);
    float Width() const;
    void setWidth(float twips);
    float Height() const;
    void setHeight(float twips);
    // The height of the whole window, with the title bar and frame that the desktop draws
    // around a window with a caption outside its rectangle (platform/win/DesktopFrame.h); the
    // same as Height for a window without one. Setting it gives the window what the frame
    // leaves; before the window first shows, its window manager is asked what it will take (one
    // that answers only after the question gave up on it is heard: desktopFrameKnown).
    float OuterHeight() const;
    void setOuterHeight(float twips);
    void Move(float left, std::optional<float> top = std::nullopt, std::optional<float> width = std::nullopt,
              std::optional<float> height = std::nullopt);

    // 0 (vbBringToFront) puts the form above the program's other windows, 1 below them.
    void ZOrder(std::int16_t position = vbBringToFront);
    // Activates the form and gives it the keyboard focus.
    void SetFocus();
    // The control that has the keyboard focus inside the form, or null.
    Control* ActiveControl() const;
    // The ambient UserMode of the user controls on the form: false makes the form a designer's
    // (tests of design-time behaviour).
    bool userMode() const override { return userMode_; }
    void setUserMode(bool userMode);

    // --- For the runtime ------------------------------------------------------------------------
    // Key messages for the form's windows, before they reach the control with the focus
    // (KeyPreview, Tab order, default and cancel buttons, access keys); true when handled.
    bool preTranslateKey(MSG& msg);
    // Default and cancel roles of the form's user controls.
    HostedControl* defaultButton() const;
    HostedControl* cancelButton() const;
    // Tears the form down without any event (End).
    void unloadSilently();

protected:
    // --- Events ---------------------------------------------------------------------------------
    virtual void Form_Initialize() {}
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_Resize() {}
    virtual void Form_Paint() {}
    virtual void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
        (void)Cancel;
        (void)UnloadMode;
    }
    virtual void Form_Unload(std::int16_t& Cancel) { (void)Cancel; }
    virtual void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
        (void)KeyCode;
        (void)Shift;
    }
    virtual void Form_KeyPress(std::int16_t& KeyAscii) { (void)KeyAscii; }
    virtual void Form_KeyUp(std::int16_t& KeyCode, std::int16_t Shift) {
        (void)KeyCode;
        (void)Shift;
    }
    virtual void Form_Click() {}
    virtual void Form_DblClick() {}
    virtual void Form_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {
        (void)Button, (void)Shift, (void)X, (void)Y;
    }
    virtual void Form_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) {
        (void)Button, (void)Shift, (void)X, (void)Y;
    }
    virtual void Form_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {
        (void)Button, (void)Shift, (void)X, (void)Y;
    }

    // The desktop's frame became known after a layout of the form took a guess of it (the window
    // manager answered late): a form whose layout takes from the frame (OuterHeight) lays itself
    // out again here.
    virtual void desktopFrameKnown() {}
    // A window manager has taken the form's window into its frame and placed and sized it (also
    // one that started after the window showed): what the form made for the size it had before
    // can be made again for the one it has now.
    virtual void desktopTookWindow() {}

    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void windowDestroyed() override;
    MouseEvents* containerMouseEvents() override { return &mouse_; }
    void raisePaint() override { Form_Paint(); }
    std::int16_t ownMousePointer() const override { return props_.mousePointer; }
    Ref<IPictureDisp> ownMouseIcon() const override { return props_.mouseIcon; }

private:
    struct Props {
        std::string caption;
        Ref<IPictureDisp> icon;
        std::int16_t borderStyle = vbSizable;
        bool controlBox = true;
        bool minButton = true;
        bool maxButton = true;
        bool showInTaskbar = true;
        std::int16_t startUpPosition = vbStartUpWindowsDefault;
        std::int16_t windowState = vbNormal;
        bool keyPreview = false;
        bool enabled = true;
        std::int16_t mousePointer = vbDefault;
        Ref<IPictureDisp> mouseIcon;
        std::string tag;
        double left = 0, top = 0, width = 4800, height = 3600;  // twips
        bool positioned = false;  // Left or Top set by the design or code
    };

    void resetAndApplyDesign();
    void createWindow();
    DWORD windowStyle() const;
    DWORD windowExStyle() const;
    void applyIcon();
    void placeForFirstShow(Form* owner);
    // Centres the window in `area` (screen pixels), remembering the place while it follows its owner.
    void centreIn(const RECT& area);
    // The owner's place or size changed, or the form's own by a frame known late: a form centred
    // over its owner and not moved elsewhere since centres again.
    void ownerMoved();
    void applyBounds();
    // A new width or height (twips), the window left where it is.
    void resize(std::optional<float> width, std::optional<float> height);
    // What the desktop's title bar and frame add to the window's height, in twips.
    float frameHeightTwips() const;
    bool keyEvent(MSG& msg);
    void teardown();
    void windowResized();

    std::string name_;
    Props props_;
    MouseEvents mouse_;
    bool initialized_ = false;
    bool loadRaised_ = false;
    bool shownOnce_ = false;
    bool modal_ = false;
    bool userMode_ = true;
    bool unloading_ = false;
    HICON bigIcon_ = nullptr;
    // A form its first show centred over its owner stays centred over it while the owner takes
    // its place (shown maximised after its dialog, then maximised by the window manager a moment
    // later), unless the operator or the program has moved the form elsewhere. The places the
    // centring gave, the last few, tell the desktop's late reports of them from such a move.
    HWND centredOver_ = nullptr;
    std::vector<POINT> centredAt_;
};

// Moves the focus to the control that follows `control` in its form's tab order (a label's or
// frame's access key).
void focusNextControlAfter(Control& control);

}  // namespace platform::forms
