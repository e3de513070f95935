// The stand-in for the themed button (see PlexelStandIn.h).
#include "platform/controls/PlexelStandIn.h"

#include "platform/forms/WindowHost.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"

namespace platform {
namespace {

constexpr int kPictureGap = 4;  // pixels between the picture and the caption

}  // namespace

PlexelStandIn::PlexelStandIn() : UserControlObject("PlexelStandIn") {}

// The table is built on the first call and shared by every instance. Picture's get and set are
// registered separately under one id.
const DispatchTable<PlexelStandIn>& PlexelStandIn::dispatchTable() {
    static const auto table = DispatchTable<PlexelStandIn>(kPlexelStandInType)
                                  .property("Caption", DispId::Caption, &PlexelStandIn::Caption, &PlexelStandIn::setCaption)
                                  .get("Picture", DispId::Picture, &PlexelStandIn::buttonPicture)
                                  .set("Picture", DispId::Picture, &PlexelStandIn::setButtonPicture);
    return table;
}

void PlexelStandIn::setCaption(std::string caption) {
    // A caption of "Save", a NUL and three more characters is stored as the four characters
    // "Save".
    if (const auto nul = caption.find('\0'); nul != std::string::npos) caption.resize(nul);
    caption_ = std::move(caption);
    Refresh();
}

// A null picture is accepted: painting then skips the picture and gives the caption the full
// width.
void PlexelStandIn::setButtonPicture(Ref<IPictureDisp> picture) {
    picture_ = std::move(picture);
    Refresh();
}

void PlexelStandIn::UserControl_InitProperties() { font_ = newStdFont({.name = "Arial", .size = 8.25}); }

// Only the caption comes from the bag. The font is not saved, so it is made here just as for a
// newly placed control.
void PlexelStandIn::UserControl_ReadProperties(PropertyBag& PropBag) {
    caption_ = PropBag.ReadProperty("Caption", std::string()).toString();
    UserControl_InitProperties();
}

void PlexelStandIn::UserControl_WriteProperties(PropertyBag& PropBag) {
    PropBag.WriteProperty("Caption", caption_, std::string());
}

void PlexelStandIn::UserControl_Paint() {
    HDC dc = hDC();
    const SIZE size = clientPixels();
    RECT face{0, 0, size.cx, size.cy};
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &face, pressed_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    const int shift = pressed_ ? 1 : 0;  // the face's content moves with a pressed face
    // On a 100 x 30 face this is 2,2 to 98,28, or 3,3 to 99,29 when pressed.
    RECT text{2 + shift, 2 + shift, size.cx - 2 + shift, size.cy - 2 + shift};
    if (picture_ && picture_->Handle() != nullptr) {
        const SIZE pic = picture_->pixelSize();
        // A 16-pixel picture on a 30-pixel face starts at y 7, or 8 when pressed; one taller than
        // the face gets a negative y.
        const int y = (size.cy - pic.cy) / 2 + shift;
        // Picture coordinates run upwards from the bottom, so the source starts at the full height
        // and spans a negative height; otherwise the image would be drawn upside down.
        picture_->Render(dc, 4 + shift, y, pic.cx, pic.cy, 0, picture_->Height(), picture_->Width(),
                         -picture_->Height(), nullptr);
        // With a 16-pixel-wide picture the caption's area starts at 24, so the caption is centred
        // in what remains, not across the whole face.
        text.left = 4 + pic.cx + kPictureGap + shift;
    }
    // Covers a paint that comes before either property call has made the font.
    if (!font_) UserControl_InitProperties();
    const HFONT previousFont = SelectObject(dc, font_->hFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Enabled() ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    const std::u16string caption = utf8ToUtf16(caption_);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, previousFont);
}

bool PlexelStandIn::inside(float x, float y) const { return x >= 0 && y >= 0 && x < ScaleWidth() && y < ScaleHeight(); }

// Mouse moves call this repeatedly while the button is held, so only a real change repaints.
void PlexelStandIn::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    Refresh();
}

void PlexelStandIn::UserControl_MouseDown(std::int16_t Button, std::int16_t, float, float) {
    if (Button != forms::vbLeftButton) return;
    leftHeld_ = true;
    setPressed(true);
}

void PlexelStandIn::UserControl_DblClick() {
    // The runtime raises DblClick in the place of the second press's MouseDown.
    leftHeld_ = true;
    setPressed(true);
}

void PlexelStandIn::UserControl_MouseMove(std::int16_t, std::int16_t, float X, float Y) {
    // Dragging off the face raises it but keeps leftHeld_, so dragging back sinks it again.
    if (leftHeld_) setPressed(inside(X, Y));
}

void PlexelStandIn::UserControl_MouseUp(std::int16_t Button, std::int16_t, float X, float Y) {
    if (Button != forms::vbLeftButton || !leftHeld_) return;
    // The held and pressed states are reset before the event, so a Click handler finds the button
    // already raised. A release outside the face still resets them but raises no Click.
    leftHeld_ = false;
    setPressed(false);
    if (inside(X, Y) && Enabled()) raiseClick();
}

void PlexelStandIn::raiseClick() { RaiseEvent(DispId::Click); }

Ref<IUnknown> newPlexelStandIn() { return unknownOf(makeObject<PlexelStandIn>()); }

}  // namespace platform
