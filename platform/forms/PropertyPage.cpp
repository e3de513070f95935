// Property pages and their frame (PropertyPage.h).
#include "platform/forms/PropertyPage.h"

#include <algorithm>

#include "platform/forms/Constants.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/Forms.h"
#include "platform/forms/OleDragArguments.h"
#include "platform/forms/Form.h"
#include "platform/forms/Units.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/DragDrop.h"
#include "platform/text/CodePage.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// ---- The page as a drop target --------------------------------------------------------------------

class PropertyPage::DropBridge final : public DropTarget {
public:
    explicit DropBridge(PropertyPage& page) : page_(&page) {}
    // Cuts the link to the page, after which both callbacks answer DROPEFFECT_NONE instead of
    // reaching it.
    void detach() { page_ = nullptr; }

    // The handler gets local variables by reference, but only Effect travels back to the drag
    // source. It starts as the incoming effect, so a handler that leaves it alone accepts that
    // effect.
    DWORD dragOver(DragData& data, POINT screen, DWORD keys, DWORD, DWORD effect, DragState state) override {
        if (page_ == nullptr) return DROPEFFECT_NONE;
        Ref<DataObject> object = dataObjectOf(data);
        auto Effect = static_cast<std::int32_t>(effect);
        std::int16_t Button = oleDragButtons(keys), Shift = oleDragShift(keys), State = static_cast<std::int16_t>(state);
        float X = 0, Y = 0;
        position(screen, X, Y);
        page_->PropertyPage_OLEDragOver(object, Effect, Button, Shift, X, Y, State);
        return static_cast<DWORD>(Effect);
    }

    DWORD drop(DragData& data, POINT screen, DWORD keys, DWORD, DWORD effect) override {
        if (page_ == nullptr) return DROPEFFECT_NONE;
        Ref<DataObject> object = dataObjectOf(data);
        auto Effect = static_cast<std::int32_t>(effect);
        std::int16_t Button = oleDragButtons(keys), Shift = oleDragShift(keys);
        float X = 0, Y = 0;
        position(screen, X, Y);
        page_->PropertyPage_OLEDragDrop(object, Effect, Button, Shift, X, Y);
        return static_cast<DWORD>(Effect);
    }

private:
    void position(POINT screen, float& X, float& Y) const { oleDragPosition(*page_, screen, X, Y); }

    PropertyPage* page_;
};

// ---- The page ------------------------------------------------------------------------------------------

PropertyPage::PropertyPage(std::string name) : name_(std::move(name)) {
    resetContainerProperties(vbButtonFace, vbButtonText);
}

PropertyPage::~PropertyPage() { destroyWindow(); }

// Calls onChanged on every call, even when the value stays the same.
void PropertyPage::setChanged(bool changed) {
    changed_ = changed;
    if (onChanged) onChanged(changed);
}

// Rejects a bad mode before storing it. Without a window the mode is only remembered, and
// createWindow registers the target later.
void PropertyPage::setOLEDropMode(std::int16_t mode) {
    if (mode != vbOLEDropNone && mode != vbOLEDropManual) raiseError(vberr::InvalidPropertyValue);
    oleDropMode_ = mode;
    updateDropTarget();
}

void PropertyPage::updateDropTarget() {
    if (!hasWindow()) return;
    // The bridge is kept when drops are switched off, so switching them on again registers the
    // same object.
    if (oleDropMode_ != vbOLEDropManual) {
        RevokeDragDrop(hwnd());
        return;
    }
    if (!drop_) drop_ = std::make_shared<DropBridge>(*this);
    RegisterDragDrop(hwnd(), drop_.get());
}

// The order matters: the design supplies the size the window is made with, and the controls are
// loaded before PropertyPage_Initialize so that the handler can use them. A page that already has
// its window returns at once, so the event doesn't run twice.
void PropertyPage::createWindow(HWND parent, POINT at) {
    if (hasWindow()) return;
    loadDesign(name_, [this](const PropertyBag& p) {
        readDesignValue(p, "Caption", caption_);
        readDesignValue(p, "Width", width_);
        readDesignValue(p, "Height", height_);
        readDesignValue(p, "OLEDropMode", oleDropMode_);
    });
    // At 15 twips per pixel, the default 4800 by 3600 twips makes 320 by 240 pixels.
    const int width = static_cast<int>(twipsToPixels(width_)), height = static_cast<int>(twipsToPixels(height_));
    createHostWindow(0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                     RECT{at.x, at.y, at.x + width, at.y + height}, parent, name_);
    if (!hasWindow()) raiseError(vberr::OutOfMemory, {}, "The window of the page " + name_ + " cannot be made");
    loadChildren();
    updateDropTarget();
    PropertyPage_Initialize();
}

// Ends drops first, while the window handle is still valid, so none can reach a page whose
// controls are going. Calling it again is harmless: drop_ is then empty and there is no window.
void PropertyPage::destroyWindow() {
    if (drop_) {
        if (hasWindow()) RevokeDragDrop(hwnd());
        drop_->detach();
        drop_.reset();
    }
    if (!hasWindow()) return;
    unloadChildren();
    dropAdopted();
    releaseSurfaceWindow();
    destroyHostWindow();
}

// Replaces the earlier selection before the event runs, so the handler reads the new one through
// SelectedControls.
void PropertyPage::selectControls(std::vector<Ref<IDispatch>> controls) {
    selected_ = std::move(controls);
    PropertyPage_SelectionChanged();
}

// Changed is cleared after the handler, which also covers changes flagged while it runs; if the
// handler throws, the page still counts as changed.
void PropertyPage::applyChanges() {
    PropertyPage_ApplyChanges();
    setChanged(false);
}

LRESULT PropertyPage::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ControlContainer::handleMessage(message, wParam, lParam);
}

// ---- The frame -------------------------------------------------------------------------------------------

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;
constexpr int kMargin = 8;

PropertyPageFrame*& currentFrame() {
    thread_local PropertyPageFrame* frame = nullptr;
    return frame;
}

}  // namespace

PropertyPageFrame* shownPropertyPageFrame() { return currentFrame(); }

// The page is held by reference and touched here, so it must outlive the frame.
PropertyPageFrame::~PropertyPageFrame() {
    ok_.reset();
    cancel_.reset();
    apply_.reset();
    page_.destroyWindow();
    destroyHostWindow();
}

bool PropertyPageFrame::show(std::vector<Ref<IDispatch>> controls, HWND owner) {
    // Forgets the previous answer, so the same frame can be shown again.
    closed_.reset();
    // The frame's size from the page's: the page, then the row of buttons below it.
    const int pageWidth = static_cast<int>(twipsToPixels(page_.widthTwips()));
    const int pageHeight = static_cast<int>(twipsToPixels(page_.heightTwips()));
    // The frame is never narrower than its buttons, 3 * 75 + 2 * 6 + 2 * 8 = 253. A page of 320 by
    // 240 gives 320 by 279.
    const int width = std::max(pageWidth, 3 * kButtonWidth + 2 * kGap + 2 * kMargin);
    const int height = pageHeight + kMargin + kButtonHeight + kMargin;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    createHostWindow(0, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, RECT{x, y, x + width, y + height},
                     ownerOfWaitedWindow(owner), page_.Caption());
    if (!hasWindow()) return false;

    // Aligns the buttons to the right: at width 320 they start at 75, 156 and 237, and the last
    // ends at 312, one margin from the edge. The lambda advances left by reference after each one.
    int left = width - kMargin - 3 * kButtonWidth - 2 * kGap;
    const int top = pageHeight + kMargin;
    auto button = [&](const char* caption, std::function<void()> pressed) {
        auto made = std::make_unique<DialogButton>(caption, std::move(pressed));
        made->create(hwnd(), RECT{left, top, left + kButtonWidth, top + kButtonHeight});
        left += kButtonWidth + kGap;
        return made;
    };
    ok_ = button("OK", [this] { ok(); });
    cancel_ = button("Cancel", [this] { cancel(); });
    apply_ = button("&Apply", [this] { apply(); });
    ok_->setDefault(true);

    page_.createWindow(hwnd(), POINT{0, 0});
    // The caption may only have come from the design during createWindow, after the frame's window
    // was made, so the title is set again.
    if (!page_.Caption().empty()) SetWindowTextW(hwnd(), utf8ToUtf16(page_.Caption()).c_str());
    page_.onChanged = [this](bool changed) {
        if (apply_) apply_->setEnabled(changed);
    };
    page_.selectControls(std::move(controls));
    // onChanged wasn't connected while PropertyPage_Initialize ran, so the button's first state is
    // read from the page.
    apply_->setEnabled(page_.Changed());

    // The program's forms wait for the frame, as for any dialog.
    std::vector<HWND> disabled;
    // Only forms enabled at this moment are disabled and remembered; one that an outer dialog had
    // already disabled stays so afterwards.
    for (Form* form : Forms::loaded())
        if (form->hasWindow() && IsWindowEnabled(form->hWnd())) {
            EnableWindow(form->hWnd(), FALSE);
            disabled.push_back(form->hWnd());
        }
    PropertyPageFrame* outer = std::exchange(currentFrame(), this);
    ShowWindow(hwnd(), SW_SHOW);
    MessageLoop::pumpUntil([this] { return closed_.has_value() || !hasWindow(); });
    currentFrame() = outer;
    // The forms are enabled before the frame is destroyed, so that activation can return to one of
    // them. A form may have lost its window meanwhile, hence the check.
    for (HWND window : disabled)
        if (IsWindow(window)) EnableWindow(window, TRUE);
    // The callback captures this frame, and the page may live longer.
    page_.onChanged = nullptr;
    ok_.reset();
    cancel_.reset();
    apply_.reset();
    page_.destroyWindow();
    destroyHostWindow();
    // A window that went away without an answer counts as Cancel.
    return closed_.value_or(false);
}

// closed_ is set only once applyChanges has returned, so a handler that throws doesn't close the
// frame as accepted.
void PropertyPageFrame::ok() {
    if (page_.Changed()) page_.applyChanges();
    closed_ = true;
}

// Undoes nothing: what Apply has already written stays.
void PropertyPageFrame::cancel() { closed_ = false; }

void PropertyPageFrame::apply() {
    page_.applyChanges();
}

// Buttons that don't exist leave their handles null and applyEnabled false.
PropertyPageFrame::View PropertyPageFrame::view() const {
    View v;
    v.window = hwnd();
    v.page = page_.hWnd();
    if (ok_) v.ok = ok_->hwnd();
    if (cancel_) v.cancel = cancel_->hwnd();
    if (apply_) {
        v.apply = apply_->hwnd();
        v.applyEnabled = apply_->enabled();
    }
    return v;
}

LRESULT PropertyPageFrame::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // WS_CLIPCHILDREN keeps this fill off the page and the buttons.
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(hwnd(), &client);
            HDC dc = reinterpret_cast<HDC>(wParam);
            HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            return 1;
        }
        // Handled here so that default processing doesn't destroy the window; show does that after
        // its loop ends.
        case WM_CLOSE: cancel(); return 0;
        default: break;
    }
    return WindowHost::handleMessage(message, wParam, lParam);
}

}  // namespace platform::forms
