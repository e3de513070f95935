// Property pages: the pages a control offers for editing its properties, written like a user
// control (controls declared as members, a design under the page's name) and shown for chosen
// controls in a small frame window with OK, Cancel and Apply (PropertyPageFrame), since the
// program has no design environment of its own.
//
//     class ppgColours final : public platform::forms::PropertyPage {
//     public:
//         ppgColours() : PropertyPage("ppgColours") {}
//     protected:
//         void PropertyPage_SelectionChanged() override;  // read SelectedControls()
//         void PropertyPage_ApplyChanges() override;      // write them
//     };
//     ppgColours page;
//     platform::forms::PropertyPageFrame frame(page);
//     frame.show({controlObject});                         // modal
//
// The page's life in the frame: its window is made inside the frame (the design applied),
// PropertyPage_Initialize runs, the selection is handed over and PropertyPage_SelectionChanged
// runs; each change the page makes sets Changed, which enables Apply; Apply and OK run
// PropertyPage_ApplyChanges (OK only when Changed) and clear Changed; Cancel and the close box
// leave the controls as they are. With OLEDropMode vbOLEDropManual the page takes drops, heard as
// PropertyPage_OLEDragOver and PropertyPage_OLEDragDrop (as a user control hears them).
// User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/ControlContainer.h"
#include "platform/forms/DataObject.h"
#include "platform/forms/DialogButton.h"

namespace platform::forms {

class PropertyPage : public ControlContainer {
public:
    explicit PropertyPage(std::string name);
    ~PropertyPage() override;

    const std::string& containerName() const override { return name_; }
    ControlContainer& rootContainer() override { return *this; }
    HWND hWnd() const { return hwnd(); }

    // --- What the page offers ---------------------------------------------------------------------
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }
    // Whether the page holds changes not applied yet (the frame enables Apply).
    bool Changed() const { return changed_; }
    void setChanged(bool changed);
    // The controls the page edits (their objects, as a host reaches them), in order.
    const std::vector<Ref<IDispatch>>& SelectedControls() const { return selected_; }
    std::int16_t OLEDropMode() const { return oleDropMode_; }
    // vbOLEDropNone or vbOLEDropManual; 380 for other values.
    void setOLEDropMode(std::int16_t mode);
    // The page's size in twips (its design's Width and Height).
    double widthTwips() const { return width_; }
    double heightTwips() const { return height_; }

    // --- For the frame ------------------------------------------------------------------------------
    void createWindow(HWND parent, POINT at);
    void destroyWindow();
    void selectControls(std::vector<Ref<IDispatch>> controls);
    void applyChanges();
    std::function<void(bool changed)> onChanged;

protected:
    // --- Events --------------------------------------------------------------------------------------
    virtual void PropertyPage_Initialize() {}
    virtual void PropertyPage_SelectionChanged() {}
    virtual void PropertyPage_ApplyChanges() {}
    virtual void PropertyPage_OLEDragOver(Ref<DataObject>& Data, std::int32_t& Effect, std::int16_t& Button,
                                          std::int16_t& Shift, float& X, float& Y, std::int16_t& State) {
        (void)Data, (void)Effect, (void)Button, (void)Shift, (void)X, (void)Y, (void)State;
    }
    virtual void PropertyPage_OLEDragDrop(Ref<DataObject>& Data, std::int32_t& Effect, std::int16_t& Button,
                                          std::int16_t& Shift, float& X, float& Y) {
        (void)Data, (void)Effect, (void)Button, (void)Shift, (void)X, (void)Y;
    }

    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class DropBridge;
    friend class DropBridge;
    void updateDropTarget();

    std::string name_;
    std::string caption_;
    bool changed_ = false;
    std::vector<Ref<IDispatch>> selected_;
    std::int16_t oleDropMode_ = 0;
    double width_ = 4800, height_ = 3600;
    std::shared_ptr<DropBridge> drop_;
};

// The frame a page is shown in: the page above a row of OK, Cancel and Apply, captioned with the
// page's caption.
class PropertyPageFrame final : public WindowHost {
public:
    explicit PropertyPageFrame(PropertyPage& page) : page_(page) {}
    ~PropertyPageFrame() override;

    // Shows the page for `controls` and returns when the frame closes: true after OK.
    bool show(std::vector<Ref<IDispatch>> controls, HWND owner = nullptr);

    // What the buttons do (tests press them through their windows, or call these).
    void ok();
    void cancel();
    void apply();

    // The frame's windows while it is shown.
    struct View {
        HWND window = nullptr;
        HWND page = nullptr;
        HWND ok = nullptr;
        HWND cancel = nullptr;
        HWND apply = nullptr;
        bool applyEnabled = false;
    };
    View view() const;

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    PropertyPage& page_;
    std::unique_ptr<DialogButton> ok_, cancel_, apply_;
    std::optional<bool> closed_;
};

// The frame shown now (the innermost), for tests driving it from code posted into its loop.
PropertyPageFrame* shownPropertyPageFrame();

}  // namespace platform::forms
