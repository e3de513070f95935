// OLE drag and drop of user controls: the control as a drop target and as a drag source (see
// UserControl.h).
#include "platform/forms/OleDragArguments.h"
#include "platform/forms/Units.h"
#include "platform/forms/UserControl.h"
#include "platform/shell/DragDrop.h"
#include "platform/win/Cursor.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// Turns drag-and-drop calls into the control's OLE events and hands the handlers' answers back.
// One bridge serves both directions: as a drop target it wraps the data and converts keys and
// position before raising the event, as a drag source it picks cursors and reports the end. The
// control holds it through ole_, made at the first registration or drag, and beginDrag receives a
// share of it. The bridge can therefore outlive that hold, which is why detach comes before ole_
// is reset.
class UserControl::OleBridge final : public DropTarget, public DragSource {
public:
    explicit OleBridge(UserControl& control) : control_(&control) {}
    // The control has gone: a drag that still runs reaches nothing.
    void detach() {
        // dragged_ stays set here: completed() takes it and unhooks its callback even when no
        // control is left.
        control_ = nullptr;
        lastObject_ = {};
        lastData_ = nullptr;
    }

    DWORD dragOver(DragData& data, POINT screen, DWORD keys, DWORD, DWORD effect, DragState state) override {
        if (control_ == nullptr) return DROPEFFECT_NONE;
        Ref<DataObject> object = wrap(data);
        auto Effect = static_cast<std::int32_t>(effect);
        std::int16_t Button = oleDragButtons(keys), Shift = oleDragShift(keys);
        float X = 0, Y = 0;
        position(screen, X, Y);
        auto State = static_cast<std::int16_t>(state);
        control_->UserControl_OLEDragOver(object, Effect, Button, Shift, X, Y, State);
        // wrap() recognises a drag by the address of its data, and a later drag may reuse that
        // address, so the remembered object must go when this drag leaves.
        if (state == DragState::Leave) forget();
        return static_cast<DWORD>(Effect);
    }

    DWORD drop(DragData& data, POINT screen, DWORD keys, DWORD, DWORD effect) override {
        if (control_ == nullptr) return DROPEFFECT_NONE;
        Ref<DataObject> object = wrap(data);
        // The local reference keeps the object alive through the event, while the bridge is
        // already clear for the next drag.
        forget();
        auto Effect = static_cast<std::int32_t>(effect);
        std::int16_t Button = oleDragButtons(keys), Shift = oleDragShift(keys);
        float X = 0, Y = 0;
        position(screen, X, Y);
        control_->UserControl_OLEDragDrop(object, Effect, Button, Shift, X, Y);
        return static_cast<DWORD>(Effect);
    }

    void giveFeedback(DWORD effect) override {
        if (control_ == nullptr) return;
        auto Effect = static_cast<std::int32_t>(effect);
        bool DefaultCursors = true;
        control_->UserControl_OLEGiveFeedback(Effect, DefaultCursors);
        // DefaultCursors is read after the event: a handler that turns it off keeps the cursor it
        // set itself.
        if (DefaultCursors) SetCursor(LoadCursorW(nullptr, Effect == vbDropEffectNone ? IDC_NO : IDC_ARROW));
    }

    void completed(DWORD effect) override {
        // Emptied before the event is raised, so a drag that the handler starts can store its own
        // object here without losing it on return.
        Ref<DataObject> data = std::move(dragged_);
        if (data) data->onSetData = nullptr;
        if (control_ == nullptr) return;
        auto Effect = static_cast<std::int32_t>(effect);
        control_->UserControl_OLECompleteDrag(Effect);
    }

    Ref<DataObject> dragged_;  // what the control drags now

private:
    // One DataObject for the whole of a drag over the control, so the target sees one object.
    Ref<DataObject> wrap(DragData& data) {
        if (&data != lastData_ || !lastObject_) {
            lastData_ = &data;
            lastObject_ = dataObjectOf(data);
        }
        return lastObject_;
    }
    void forget() {
        lastData_ = nullptr;
        lastObject_ = {};
    }
    void position(POINT screen, float& X, float& Y) const { oleDragPosition(*control_, screen, X, Y); }

    UserControl* control_;
    DragData* lastData_ = nullptr;
    Ref<DataObject> lastObject_;
};

std::int16_t oleDragButtons(DWORD keys) {
    return static_cast<std::int16_t>(((keys & MK_LBUTTON) ? vbLeftButton : 0) | ((keys & MK_RBUTTON) ? vbRightButton : 0) |
                                     ((keys & MK_MBUTTON) ? vbMiddleButton : 0));
}

// Alt comes from the keyboard state, not from `keys`. MK_SHIFT | MK_CONTROL (4 + 8) gives 1 + 2 =
// 3, and 7 with Alt down.
std::int16_t oleDragShift(DWORD keys) {
    return static_cast<std::int16_t>(((keys & MK_SHIFT) ? vbShiftMask : 0) | ((keys & MK_CONTROL) ? vbCtrlMask : 0) |
                                     ((GetKeyState(VK_MENU) & 0x8000) ? vbAltMask : 0));
}

void oleDragPosition(const ControlContainer& container, POINT screen, float& X, float& Y) {
    POINT client = screen;
    // Without a window there is no client area to convert to, and the screen position is used as
    // it is.
    if (container.hasWindow()) ScreenToClient(container.hwnd(), &client);
    X = static_cast<float>(container.xFromTwips(pixelsToTwips(client.x)));
    Y = static_cast<float>(container.yFromTwips(pixelsToTwips(client.y)));
}

void UserControl::setOLEDropMode(std::int16_t mode) {
    // Checked before the mode is stored, so a refused value leaves the old mode and registration
    // in place.
    if (mode != vbOLEDropNone && mode != vbOLEDropManual) raiseError(vberr::InvalidPropertyValue);
    props_.oleDropMode = mode;
    updateDropTarget();
}

void UserControl::updateDropTarget() {
    if (!hasWindow()) return;
    // The bridge is kept when dropping is turned off, because a drag the control started may still
    // report to it.
    if (props_.oleDropMode != vbOLEDropManual) {
        RevokeDragDrop(hwnd());
        return;
    }
    if (!ole_) ole_ = std::make_shared<OleBridge>(*this);
    // The registration gets a bare pointer; ownership stays with ole_, so revokeDropTarget revokes
    // before it resets.
    RegisterDragDrop(hwnd(), ole_.get());
}

void UserControl::revokeDropTarget() {
    if (hasWindow()) RevokeDragDrop(hwnd());
    if (ole_) {
        ole_->detach();
        ole_.reset();
    }
}

bool UserControl::OLEDrag() {
    if (!hasWindow() || dragInProgress()) return false;
    Ref<DataObject> data = makeObject<DataObject>();
    std::int32_t allowed = vbDropEffectCopy | vbDropEffectMove;
    UserControl_OLEStartDrag(data, allowed);
    // The handler can call the drag off by clearing the copy and move bits or by dropping the
    // object.
    if ((allowed & (vbDropEffectCopy | vbDropEffectMove)) == 0 || !data) return false;
    if (!ole_) ole_ = std::make_shared<OleBridge>(*this);
    // The data object asks the control for what it announced without a value (OLESetData).
    std::weak_ptr<OleBridge> bridge = ole_;
    // A bare pointer, because a counted reference inside the object's own callback would be a
    // cycle that keeps it alive.
    DataObject* raw = data.get();
    data->onSetData = [this, bridge, raw](std::int16_t& format) {
        if (bridge.expired()) return;
        Ref<DataObject> asked = dataObjectOf(*raw);
        UserControl_OLESetData(asked, format);
    };
    ole_->dragged_ = data;
    // The deleter deletes nothing: it holds a counted reference and gives it up when the last
    // share of `carried` goes.
    std::shared_ptr<DragData> carried(data.get(), [keep = data](DragData*) mutable { keep = {}; });
    if (!beginDrag(hwnd(), carried, ole_, static_cast<DWORD>(allowed))) {
        data->onSetData = nullptr;
        ole_->dragged_ = {};
        return false;
    }
    return true;
}

}  // namespace platform::forms
