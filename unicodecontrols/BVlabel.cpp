// The label's object (BVlabel.h): its life, the font it builds, the DrawText flags, measuring and
// sizing to its text, the access key, and painting: on its own window when opaque, onto its
// container right after the container painted itself when transparent. A repaint of part of a
// window is composed off-screen over no more than that part (a band as wide as the label when the
// text is wrapped or aligned) and copied in one step.
#include "unicodecontrols/BVlabel.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/CaseMapping.h"
#include "platform/text/CodePage.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"
#include "unicodecontrols/ControlSupport.h"

namespace tessary {

namespace {

// LOGFONTA has room for 32 bytes of face name, and one of them is needed for the terminating zero.
constexpr std::size_t kFaceNameBytes = 31;

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap: 0..100 and
// 90..200 give 90..100, while 0..100 and 100..200 give false. out is written in either case and is
// meaningful only when the result is true.
bool intersect(const RECT& a, const RECT& b, RECT& out) {
    out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return out.left < out.right && out.top < out.bottom;
}

// Each side moves inward by its own amount: {0, 0, 100, 20} with 2, 1, 3, 1 gives {2, 1, 97, 19}.
RECT inset(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
    return RECT{r.left + left, r.top + top, r.right - right, r.bottom - bottom};
}

RECT moved(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The platform is of the NT family: it offers the wide-character text functions.
bool IsWindowsNT() { return true; }

}  // namespace

// Both callbacks capture this, so the subclassing must end before the object goes away;
// UserControl_Terminate sees to that.
BVlabel::BVlabel()
    : UserControlObject("BVlabel"),
      subclass_("BVlabel",
                {
                    [this](bool b, bool& h, LRESULT& r, HWND w, UINT m, WPARAM wp, LPARAM lp, LONG& u) {
                        ContainerWindowProc(b, h, r, w, m, wp, lp, u);
                    },
                    [this](bool b, bool& h, LRESULT& r, HWND w, UINT m, WPARAM wp, LPARAM lp, LONG& u) {
                        LabelWindowProc(b, h, r, w, m, wp, lp, u);
                    },
                }) {}

BVlabel::~BVlabel() {
    // The font watch goes first, so that no font change can call fontChanged on an object being
    // destroyed. The font handle is still set only if UserControl_Terminate has not already
    // deleted and cleared it.
    fontWatch_.disconnect();
    if (LabelFont) DeleteObject(LabelFont);
}

// ---- Life ----------------------------------------------------------------------------------------

void BVlabel::UserControl_Initialize() {
    // These flags choose the code paths later on: drawCaption and AutoSizeLabel pick the text
    // function by the first, and mouse-leave tracking uses the user32 function, else the one from
    // comctl32, else none.
    HasUnicodeDrawText = IsWindowsNT() && IsFunctionExported("DrawTextW", "user32.dll");
    HasTrackMouseEvent = IsFunctionExported("TrackMouseEvent", "user32.dll");
    if (!HasTrackMouseEvent) HasCommonTrackMouseEvent = IsFunctionExported("_TrackMouseEvent", "comctl32.dll");
}

void BVlabel::UserControl_Resize() {
    const LONG width = roundPixels(ScaleX(ScaleWidth(), ScaleMode(), platform::forms::vbPixels));
    const LONG height = roundPixels(ScaleY(ScaleHeight(), ScaleMode(), platform::forms::vbPixels));
    // AutoSizeLabel stores the new ClientRect before it calls Size, so a resize event caused by
    // that call finds equal numbers here and stops instead of measuring again.
    if (width == ClientRect.right && height == ClientRect.bottom) return;
    // LabelRect still has the old extent at this point, so the container erases the area the label
    // covered before the change.
    if (ContainerWindow) InvalidateRect(ContainerWindow, &LabelRect, TRUE);
    ClientRect = RECT{0, 0, width, height};
    if (autoSize_) AutoSizeLabel();
}

void BVlabel::UserControl_Terminate() {
    // Subclassing stops before the handles are cleared, so no window message can reach the
    // handlers while the font is being deleted.
    subclass_.ssc_StopAll();
    ContainerWindow = nullptr;
    if (LabelFont) {
        DeleteObject(LabelFont);
        LabelFont = nullptr;
    }
}

void BVlabel::UserControl_AmbientChanged(const std::string& PropertyName) {
    if (PropertyName == "ScaleUnits") ContainerScaleMode = scaleModeFromUnits(*this);
}

void BVlabel::UserControl_AccessKeyPress(std::int16_t&) {
    // An access key has no mouse button, so Click carries this constant instead. Unlike the mouse
    // events, this one does not depend on useEvents_.
    std::int32_t button = kAccessKeyButton;
    RaiseEvent(BVlabelClick, button);
}

// ---- Looks ---------------------------------------------------------------------------------------

void BVlabel::resolveColors() {
    BackRGB = resolveOleColor(backColor_);
    ForeRGB = resolveOleColor(foreColor_);
}

void BVlabel::UpdateDrawTextFlags() {
    // Alignment 0 is left, 2 is centered, and any other value is right. The flags serve both
    // measuring and drawing, so they must be brought up to date before AutoSizeLabel or a repaint.
    UINT flags = alignment_ == 0 ? DT_LEFT : alignment_ == 2 ? DT_CENTER : DT_RIGHT;
    if (!useMnemonic_) flags |= DT_NOPREFIX;
    if (wordWrap_) flags |= DT_WORDBREAK;
    else flags |= autoSize_ ? (DT_SINGLELINE | DT_NOCLIP) : DT_SINGLELINE;
    DrawTextFlags = flags;
}

void BVlabel::CreateLabelFont() {
    // The old handle is released before a new one is made. Without a font_ the handle stays null,
    // and drawing and measuring fall back to DEFAULT_GUI_FONT.
    if (LabelFont) {
        DeleteObject(LabelFont);
        LabelFont = nullptr;
    }
    if (!font_) return;
    HDC dc = GetDC(hwnd());
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(hwnd(), dc);
    LOGFONTA lf;
    const int points = static_cast<int>(std::nearbyint(font_->Size()));
    // A negative height asks for the character height without internal leading. The size is
    // rounded to whole points first: 8.25 becomes 8, and at 96 dpi MulDiv(8, 96, 72) gives 11, so
    // lfHeight is -11.
    lf.lfHeight = -MulDiv(points, dpi, 72);
    lf.lfWeight = font_->Bold() ? 700 : 400;
    lf.lfItalic = font_->Italic() ? 1 : 0;
    lf.lfUnderline = font_->Underline() ? 1 : 0;
    lf.lfStrikeOut = font_->Strikethrough() ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(font_->Charset());
    // The face name in the ANSI code page, cut to 31 bytes and always terminated.
    const std::string face = platform::utf8ToAnsi(font_->Name()).substr(0, kFaceNameBytes);
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    lf.lfFaceName[face.size()] = '\0';
    LabelFont = CreateFontIndirectA(&lf);
}

void BVlabel::UpdateAccessKey() {
    // The old key is cleared first, so each early return below leaves the label without one.
    setAccessKeys({});
    if (caption_.size() < 2 || !useMnemonic_) return;
    std::size_t i = 0;
    // Finds the first ampersand that is not doubled. In "Save && E&xit" the pair at 5 is skipped,
    // the search resumes at 7, and the ampersand at 9 gives the key X. An ampersand at the very
    // end gives none.
    while (true) {
        const std::size_t amp = caption_.find(u'&', i);
        if (amp == std::u16string::npos || amp + 1 >= caption_.size()) return;
        if (caption_[amp + 1] == u'&') {
            i = amp + 2;
            continue;
        }
        const char16_t key = platform::upperCaseUnit(caption_[amp + 1]);
        setAccessKeys(platform::utf16ToUtf8(std::u16string(1, key)));
        return;
    }
}

// The text output rule: DrawTextW, or DrawTextA in the ANSI code page, or ExtTextOutW.
void BVlabel::drawCaption(HDC dc, RECT rect) {
    if (caption_.empty()) return;
    // The previous font is put back before returning, because CreateLabelFont may later delete
    // LabelFont and a font must not be deleted while it is selected into a device context. The
    // background mode and color are left to the callers.
    HFONT previous = SelectObject(dc, LabelFont ? LabelFont : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    SetTextColor(dc, ForeRGB);
    if (HasUnicodeDrawText) {
        DrawTextW(dc, caption_.data(), static_cast<int>(caption_.size()), &rect, DrawTextFlags);
    } else if (wordWrap_ || alignment_ != 0) {
        const std::string ansi = platform::utf8ToAnsi(platform::utf16ToUtf8(caption_));
        DrawTextA(dc, ansi.data(), static_cast<int>(ansi.size()), &rect, DrawTextFlags);
    } else {
        ExtTextOutW(dc, rect.left, rect.top, ETO_CLIPPED, &rect, caption_.data(), static_cast<UINT>(caption_.size()),
                    nullptr);
    }
    SelectObject(dc, previous);
}

RECT BVlabel::computeLabelRect() {
    // Without a host there is no position to ask for, so the last known rectangle stands.
    // Otherwise the result is also stored in LabelRect, which callers that need the old place must
    // read beforehand.
    if (!isHosted()) return LabelRect;
    platform::forms::HostedControl& host = Extender();
    const platform::forms::ControlContainer& container = host.Container();
    // 15 twips make one pixel at 96 dpi (1440 / 96), so a Left of 300 twips becomes 20. The size
    // comes from ClientRect, which must be current.
    const LONG left = roundPixels(container.twipsFromX(host.Left()) / 15.0);
    const LONG top = roundPixels(container.twipsFromY(host.Top()) / 15.0);
    LabelRect = RECT{left, top, left + ClientRect.right, top + ClientRect.bottom};
    return LabelRect;
}

void BVlabel::InvalidateLabel(bool erase) {
    // An opaque label repaints its own window. A transparent one has its caption on the container,
    // so that area of the container is invalidated, and the container's WM_PAINT then leads to
    // paintOntoContainer.
    if (backStyle_ == OpaqueBackground) {
        if (hwnd()) InvalidateRect(hwnd(), &ClientRect, erase ? TRUE : FALSE);
        return;
    }
    const RECT r = computeLabelRect();
    if (isHosted()) InvalidateRect(Extender().Container().hwnd(), &r, erase ? TRUE : FALSE);
}

void BVlabel::AutoSizeLabel() {
    // Without auto-sizing the control's size rules: ClientRect just follows it, and the label is
    // repainted.
    if (!autoSize_) {
        ClientRect = RECT{0, 0, roundPixels(ScaleX(ScaleWidth(), ScaleMode(), platform::forms::vbPixels)),
                          roundPixels(ScaleY(ScaleHeight(), ScaleMode(), platform::forms::vbPixels))};
        InvalidateLabel(true);
        return;
    }
    const LONG clientWidth = roundPixels(ScaleX(ScaleWidth(), ScaleMode(), platform::forms::vbPixels));
    // The width left between the paddings is where wrapped text breaks; the height starts at 0
    // because DT_CALCRECT fills it in.
    RECT measured{0, 0, clientWidth - paddingLeft_ - paddingRight_, 0};
    HDC dc = GetDC(hwnd());
    HFONT previous = SelectObject(dc, LabelFont ? LabelFont : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    if (HasUnicodeDrawText) {
        // DT_CALCRECT measures without drawing. Using the same flags and font as drawCaption keeps
        // the measured size in step with what is painted.
        DrawTextW(dc, caption_.data(), static_cast<int>(caption_.size()), &measured, DrawTextFlags | DT_CALCRECT);
    } else {
        const std::string ansi = platform::utf8ToAnsi(platform::utf16ToUtf8(caption_));
        DrawTextA(dc, ansi.data(), static_cast<int>(ansi.size()), &measured, DrawTextFlags | DT_CALCRECT);
    }
    SelectObject(dc, previous);
    ReleaseDC(hwnd(), dc);
    // An empty caption shrinks the label to its paddings.
    if (caption_.empty()) measured = RECT{0, 0, 0, 0};

    // Wrapped text keeps the width and adapts the height alone. With a client width of 120 and
    // paddings of 4 on each side, the text is broken at 112; a measured bottom of 39 with 2 above
    // and 2 below makes the label 43 pixels high.
    if (wordWrap_) {
        ClientRect.bottom = measured.bottom + paddingTop_ + paddingBottom_;
        ClientRect.right = clientWidth;
        const float height = static_cast<float>(ScaleY(ClientRect.bottom, platform::forms::vbPixels, platform::forms::vbTwips));
        if (height != Height()) Size(Width(), height);
    } else {
        ClientRect.right = measured.right + paddingLeft_ + paddingRight_;
        ClientRect.bottom = measured.bottom + paddingTop_ + paddingBottom_;
        const float width = static_cast<float>(ScaleX(ClientRect.right, platform::forms::vbPixels, platform::forms::vbTwips));
        const float height = static_cast<float>(ScaleY(ClientRect.bottom, platform::forms::vbPixels, platform::forms::vbTwips));
        // Size is called only when something differs, so an unchanged label causes no resize.
        if (width != Width() || height != Height()) Size(width, height);
    }
    InvalidateLabel(true);
}

void BVlabel::repaintOrSize() {
    if (autoSize_) AutoSizeLabel();
    else InvalidateLabel(true);
}

void BVlabel::watchFont() {
    // The callback captures this, which is why the destructor disconnects it. With no font an
    // unconnected object takes the place of the former connection.
    fontWatch_ = font_ ? platform::FontChangedConnection(font_, [this](const std::string&) { fontChanged(); })
                       : platform::FontChangedConnection();
}

void BVlabel::fontChanged() {
    // The font has to be rebuilt first, since AutoSizeLabel measures with LabelFont.
    CreateLabelFont();
    repaintOrSize();
}

// ---- The label's window --------------------------------------------------------------------------

void BVlabel::SubclassLabelWindow() {
    bool unicode = true;
    const HWND own = hwnd();
    if (!subclass_.ssc_Subclass(own, 0, 1, nullptr, unicode, false)) return;
    subclass_.ssc_WatchMessages(own, CALL_BEFORE, {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN});
    subclass_.ssc_WatchMessages(own, CALL_AFTER,
                                {WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_LBUTTONUP, WM_MBUTTONUP,
                                 WM_RBUTTONUP, WM_MOUSEMOVE});
    // Windows sends WM_MOUSELEAVE only after a tracking request, so it is worth watching only if
    // one of the two request functions exists.
    if (HasTrackMouseEvent || HasCommonTrackMouseEvent) subclass_.ssc_WatchMessages(own, CALL_AFTER, {WM_MOUSELEAVE});
    // WM_PAINT is caught before the default handling so that LabelWindowProc can replace it by
    // setting Handled; WM_DESTROY is caught early so the subclass is removed while the window
    // still exists.
    subclass_.ssc_WatchMessages(own, CALL_BEFORE, {WM_DESTROY, WM_PAINT});
    subclass_.ssc_WatchMessages(own, CALL_AFTER, {WM_SHOWWINDOW, WM_STYLECHANGED, WM_SYSCOLORCHANGE, WM_THEMECHANGED});
}

void BVlabel::raiseMouse(DISPID event, WPARAM wParam, LPARAM lParam) {
    // Builds the event's own masks from the message's: 1 left, 2 right, 4 middle, and 1 Shift, 2
    // Ctrl. MK_RBUTTON with MK_CONTROL gives button 2 and shift 2.
    std::int32_t button = 0;
    if (wParam & MK_LBUTTON) button |= 1;
    if (wParam & MK_RBUTTON) button |= 2;
    if (wParam & MK_MBUTTON) button |= 4;
    std::int32_t shift = 0;
    if (wParam & MK_SHIFT) shift |= 1;
    if (wParam & MK_CONTROL) shift |= 2;
    // The cast to a signed 16-bit value keeps positions left of or above the window negative:
    // 0xFFFB becomes -5, not 65531.
    const auto x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam)));
    const auto y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)));
    float X = static_cast<float>(ScaleX(x, platform::forms::vbPixels, static_cast<std::int16_t>(ContainerScaleMode)));
    float Y = static_cast<float>(ScaleY(y, platform::forms::vbPixels, static_cast<std::int16_t>(ContainerScaleMode)));
    RaiseEvent(event, button, shift, X, Y);
}

void BVlabel::LabelWindowProc(bool IsBefore, bool& Handled, LRESULT&, HWND hWnd, UINT uMsg, WPARAM wParam,
                              LPARAM lParam, LONG&) {
    if (IsBefore) {
        switch (uMsg) {
            case WM_PAINT:
                if (backStyle_ == OpaqueBackground) {
                    paintOpaque(Handled);
                } else {
                    // Transparent: the label's window paints nothing, the container shows through
                    // and the caption is drawn onto the container (ContainerWindowProc).
                    PAINTSTRUCT ps;
                    // The pair is needed even though nothing is drawn: it validates the update
                    // region, and without that Windows would keep sending WM_PAINT.
                    BeginPaint(hWnd, &ps);
                    EndPaint(hWnd, &ps);
                    Handled = true;
                }
                return;
            case WM_DESTROY: subclass_.ssc_Stop(hWnd); return;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
                if (useEvents_) raiseMouse(BVlabelMouseDown, wParam, lParam);
                return;
            default: return;
        }
    }
    switch (uMsg) {
        case WM_MOUSEMOVE:
            // The first move after the mouse was outside counts as entering. A tracking request
            // ends once WM_MOUSELEAVE is delivered, so it is made again on each entry, after the
            // leave case has reset IsMouseOver.
            if (!IsMouseOver) {
                if (HasTrackMouseEvent || HasCommonTrackMouseEvent) {
                    TRACKMOUSEEVENT track;
                    track.cbSize = sizeof(TRACKMOUSEEVENT);
                    track.dwFlags = TME_LEAVE;
                    track.hwndTrack = hWnd;
                    if (HasTrackMouseEvent) TrackMouseEvent(&track);
                    else _TrackMouseEvent(&track);
                }
                IsMouseOver = true;
                if (useEvents_ && !IsDesignTime) RaiseEvent(BVlabelMouseEnter);
            }
            if (useEvents_) raiseMouse(BVlabelMouseMove, wParam, lParam);
            return;
        case WM_MOUSELEAVE:
            IsMouseOver = false;
            if (useEvents_ && !IsDesignTime) RaiseEvent(BVlabelMouseLeave);
            return;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            if (!useEvents_) return;
            raiseMouse(BVlabelMouseUp, wParam, lParam);
            // The wParam of a button-up message lists the buttons still held down, so the released
            // button is taken from the message itself.
            std::int32_t button = uMsg == WM_LBUTTONUP ? 1 : uMsg == WM_RBUTTONUP ? 2 : 4;
            RaiseEvent(BVlabelClick, button);
            return;
        }
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK: {
            if (!useEvents_) return;
            std::int32_t button = uMsg == WM_LBUTTONDBLCLK ? 1 : uMsg == WM_RBUTTONDBLCLK ? 2 : 4;
            RaiseEvent(BVlabelDblClick, button);
            return;
        }
        case WM_SYSCOLORCHANGE:
        case WM_STYLECHANGED:
        case WM_THEMECHANGED:
            // The high bit marks a system color, whose RGB value can change with the user's
            // settings. Two fixed colors need neither resolving nor repainting.
            if ((backColor_ | foreColor_) & 0x80000000u) {
                resolveColors();
                InvalidateLabel(true);
            }
            return;
        case WM_SHOWWINDOW: containerShown(wParam == TRUE); return;
        default: return;
    }
}

void BVlabel::paintOpaque(bool& Handled) {
    const HWND own = hwnd();
    RECT update{};
    // The update rectangle must be read before BeginPaint, which empties the update region. When
    // there is none, Handled stays as it was.
    if (!GetUpdateRect(own, &update, TRUE)) return;
    PartialUpdate = update.left > 0 || update.top > 0 || update.right < ClientRect.right || update.bottom < ClientRect.bottom;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(own, &ps);
    const RECT text = inset(ClientRect, paddingLeft_, paddingTop_, paddingRight_, paddingBottom_);
    HBRUSH brush = CreateSolidBrush(BackRGB);
    if (!PartialUpdate) {
        FillRect(dc, &ClientRect, brush);
        SetBkColor(dc, BackRGB);
        drawCaption(dc, text);
    } else if (RECT part; intersect(update, ClientRect, part)) {
        // Off-screen over the part, or over a band as wide as the label for wrapped or aligned text.
        const bool narrow = !wordWrap_ && alignment_ == 0;
        // Example for a 200 by 40 label with the part 50..80 by 10..20: plain left-aligned text
        // needs a 30 by 10 bitmap, other text one of 200 by 10.
        const RECT band = narrow ? part : RECT{ClientRect.left, part.top, ClientRect.right, part.bottom};
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, band.right - band.left, band.bottom - band.top);
        HBITMAP previous = SelectObject(memory, bitmap);
        const RECT all{0, 0, band.right - band.left, band.bottom - band.top};
        FillRect(memory, &all, brush);
        SetBkColor(memory, BackRGB);
        // The bitmap's origin stands for the band's corner, so the text moves back by that much:
        // with the band starting at x 50, text at x 4 is drawn at -46 and the bitmap's edge cuts
        // it.
        drawCaption(memory, moved(text, -band.left, -band.top));
        // Just the invalid part is copied, even when the band is wider.
        BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, memory, part.left - band.left,
               part.top - band.top, SRCCOPY);
        // The old bitmap goes back in first, because a bitmap cannot be deleted while it is
        // selected into a device context.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    DeleteObject(brush);
    EndPaint(own, &ps);
    Handled = true;
}

// ---- The container -------------------------------------------------------------------------------

void BVlabel::containerShown(bool shown) {
    if (shown) {
        // The label may have been given another parent since it was last shown, so the former
        // container is released before the current one is looked up.
        if (ContainerWindow) subclass_.ssc_Stop(ContainerWindow);
        ContainerWindow = GetParent(hwnd());
        bool unicode = true;
        if (!subclass_.ssc_Subclass(ContainerWindow, 0, 2, nullptr, unicode, false)) {
            // The null handle makes paintOntoContainer and the hiding branch do nothing after a
            // failed subclassing.
            ContainerWindow = nullptr;
            return;
        }
        subclass_.ssc_WatchMessages(ContainerWindow, CALL_AFTER, {WM_EXITSIZEMOVE});
        // Both phases are needed: before the container paints, its update rectangle can still be
        // read; afterwards the caption can go on top.
        subclass_.ssc_WatchMessages(ContainerWindow, CALL_BOTH, {WM_PAINT});
        if (IsDesignTime) {
            subclass_.ssc_WatchMessages(ContainerWindow, CALL_BEFORE, {WM_LBUTTONDOWN, WM_RBUTTONDOWN});
            subclass_.ssc_WatchMessages(ContainerWindow, CALL_AFTER, {WM_LBUTTONUP});
        }
        // Stays false when the label sits in another container on the form, because the form's
        // window is then not the direct parent.
        ContainerIsForm = false;
        if (isHosted())
            if (auto* form = dynamic_cast<platform::forms::Form*>(&Extender().Container().rootContainer()))
                ContainerIsForm = form->hWnd() == ContainerWindow;
        return;
    }
    if (!ContainerWindow) return;
    // A label hidden at run time lets go of its container too (its caption is not drawn while it
    // is hidden, and showing it again subclasses the container anew).
    subclass_.ssc_Stop(ContainerWindow);
    ContainerWindow = nullptr;
}

void BVlabel::ContainerWindowProc(bool IsBefore, bool&, LRESULT&, HWND hWnd, UINT uMsg, WPARAM, LPARAM, LONG&) {
    // An opaque label paints entirely in its own window and needs nothing from the container's
    // messages.
    if (backStyle_ == OpaqueBackground) return;
    switch (uMsg) {
        case WM_PAINT:
            if (IsBefore) {
                RECT update{};
                // By the time the container has painted, its update region is empty, so the
                // rectangle is saved here for paintOntoContainer to use in the second phase.
                if (GetUpdateRect(hWnd, &update, TRUE)) {
                    UpdateRect = update;
                    PartialUpdate = update.bottom < ContainerClientRect.bottom || update.right < ContainerClientRect.right ||
                                    update.top > ContainerClientRect.top || update.left > ContainerClientRect.left;
                }
            } else {
                paintOntoContainer();
            }
            return;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            if (IsBefore) {
                const RECT label = computeLabelRect();
                InvalidateRect(hWnd, &label, TRUE);
            }
            return;
        case WM_LBUTTONUP: {
            // The order matters: computeLabelRect overwrites LabelRect, so the old place must be
            // invalidated first.
            InvalidateRect(hWnd, &LabelRect, TRUE);  // the label may have been dragged
            const RECT label = computeLabelRect();
            InvalidateRect(hWnd, &label, TRUE);
            return;
        }
        case WM_EXITSIZEMOVE: GetClientRect(hWnd, &ContainerClientRect); return;
        default: return;
    }
}

void BVlabel::paintOntoContainer() {
    if (!ContainerWindow) return;
    // Computed afresh on each paint, since the host may have moved the label in the meantime.
    const RECT label = computeLabelRect();
    // The container has finished its own BeginPaint and EndPaint by now, so an ordinary window
    // context is used; a new BeginPaint would find no region left to draw in.
    HDC dc = GetDC(ContainerWindow);
    const RECT text = inset(label, paddingLeft_, paddingTop_, paddingRight_, paddingBottom_);
    if (!PartialUpdate) {
        SetBkMode(dc, TRANSPARENT);
        drawCaption(dc, text);
    } else if (RECT part; intersect(UpdateRect, label, part)) {
        const bool narrow = !wordWrap_ && alignment_ == 0;
        const RECT band = narrow ? part : RECT{label.left, part.top, label.right, part.bottom};
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, band.right - band.left, band.bottom - band.top);
        HBITMAP previous = SelectObject(memory, bitmap);
        // The container's fresh pixels are copied in first, so the caption is composed over the
        // real background and reaches the screen in one step.
        BitBlt(memory, 0, 0, band.right - band.left, band.bottom - band.top, dc, band.left, band.top, SRCCOPY);
        SetBkMode(memory, TRANSPARENT);
        drawCaption(memory, moved(text, -band.left, -band.top));
        BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, memory, part.left - band.left,
               part.top - band.top, SRCCOPY);
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    ReleaseDC(ContainerWindow, dc);
}

}  // namespace tessary
