// Mouse enter and exit of the alpha image control, and its timed fade. Part of P_BVAlphaImage.
//
// Among all these controls under one top-level window (a main window and the dialogs it owns) at
// most one holds the mouse. They agree through window properties on the common root window:
//   <prefix>Capture             identity of the control holding the mouse (0 or absent: none)
//   <prefix>Client<i>           the i-th registered form window (i = 0, 1, 2 ... without gaps)
//   <prefix>platform::Ref<form>           how many tracking controls that form has
// and <prefix>Parent on each registered form window, pointing back at the root. Entering is seen
// in the host's hit-test queries, leaving by those queries and by a poll every 100 ms while the
// control holds the mouse.
//
// Both timers are window timers of the container window: the poll's id is the control's
// identity, the fade's its negation. Their procedures find the control through a table of live
// controls by identity, so a timer of a control that has gone reaches nothing.
#include <cmath>
#include <map>

#include "imaging/control/P_BVAlphaImage.h"
#include "platform/forms/Constants.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowProps.h"

namespace lantrix {

using namespace alphaimage;

namespace {

constexpr UINT kPollInterval = 100;

// Lives for the process: a control that ends during the program's exit still finds it.
std::map<std::int32_t, P_BVAlphaImage*>& liveControls() {
    static auto* controls = new std::map<std::int32_t, P_BVAlphaImage*>;
    return *controls;
}

// Identities are positive, never 0, and unique among live controls.
std::int32_t newIdentity() {
    static std::int32_t last = 0x41490000;
    do {
        last = last >= INT32_MAX - 1 ? 0x41490000 : last + 1;
    } while (liveControls().contains(last));
    return last;
}

HANDLE asHandle(std::int64_t value) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value)); }
std::int32_t asNumber(HANDLE value) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(value)); }
HWND asWindow(HANDLE value) { return static_cast<HWND>(value); }
// A window handle as the decimal text of its signed 32-bit value.
std::string handleText(HWND window) {
    return std::to_string(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(window)));
}

UINT_PTR fadeTimerId(std::int32_t identity) {
    return static_cast<UINT_PTR>(static_cast<std::intptr_t>(-static_cast<std::int64_t>(identity)));
}

std::int32_t whole(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// The top-level window a container lies in, and the last owner of that one.
HWND topLevelOf(HWND window) {
    HWND top = GetAncestor(window, GA_ROOT);
    return top ? top : window;
}
HWND lastOwnerOf(HWND top) {
    HWND root = top;
    for (HWND owner = GetWindow(root, GW_OWNER); owner != nullptr; owner = GetWindow(owner, GW_OWNER)) root = owner;
    return root;
}

}  // namespace

// ---- Identity and the timers' way back ---------------------------------------------------------------

P_BVAlphaImage* P_BVAlphaImage::byIdentity(std::int32_t identity) {
    const auto it = liveControls().find(identity);
    return it == liveControls().end() ? nullptr : it->second;
}

void P_BVAlphaImage::pollTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    if (P_BVAlphaImage* control = byIdentity(static_cast<std::int32_t>(id))) control->MouseExitPoll(window, id);
    else KillTimer(window, id);
}

void P_BVAlphaImage::fadeTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    const auto identity = static_cast<std::int32_t>(-static_cast<std::intptr_t>(id));
    if (P_BVAlphaImage* control = byIdentity(identity)) control->FadeStep(window, id);
    else KillTimer(window, id);
}

void P_BVAlphaImage::registerIdentity() {
    identity_ = newIdentity();
    liveControls()[identity_] = this;
}

void P_BVAlphaImage::unregisterIdentity() { liveControls().erase(identity_); }

// ---- The registry on the root window ------------------------------------------------------------------

std::int32_t P_BVAlphaImage::captureHolder() const {
    return RootWindow ? asNumber(GetPropA(RootWindow, propName("Capture").c_str())) : 0;
}

void P_BVAlphaImage::setCapture(std::int32_t id) {
    if (RootWindow) SetPropA(RootWindow, propName("Capture").c_str(), asHandle(id));
}

void P_BVAlphaImage::StartTracking() {
    if (!userMode() || tracking_ || !isHosted()) return;
    ContainerWindow = ContainerHwnd();
    if (ContainerWindow == nullptr) return;
    tracking_ = true;
    registerForm();
}

void P_BVAlphaImage::StopTracking() {
    if (!tracking_) return;
    killPollTimer();
    stopFade();
    unregisterForm();
    tracking_ = false;
}

void P_BVAlphaImage::followRoot() {
    // A form that got its owner after it was shown (Show with an owner) now shares its owner's
    // registry: the control moves over.
    if (!IsWindow(ContainerWindow)) return;
    const HWND root = lastOwnerOf(topLevelOf(ContainerWindow));
    if (root == RootWindow) return;
    killPollTimer();
    unregisterForm();
    registerForm();
}

void P_BVAlphaImage::registerForm() {
    const HWND form = topLevelOf(ContainerWindow);
    RootWindow = lastOwnerOf(form);

    const std::string parentName = propName("Parent");
    bool match = false;
    std::int32_t i = 0;
    for (;; ++i) {
        const HWND entry = asWindow(GetPropA(RootWindow, propName("Client" + std::to_string(i)).c_str()));
        if (entry == nullptr) break;
        if (asWindow(GetPropA(entry, parentName.c_str())) != RootWindow) {
            // A form that went away (its handle perhaps reused): the registry starts afresh.
            for (std::int32_t j = 0;; ++j) {
                const std::string name = propName("Client" + std::to_string(j));
                if (GetPropA(RootWindow, name.c_str()) == nullptr && j > i) break;
                RemovePropA(RootWindow, name.c_str());
            }
            RemovePropA(RootWindow, propName("Capture").c_str());
            match = false;
            i = 0;
            break;
        }
        if (entry == form) match = true;
    }
    const std::string refName = propName("Ref" + handleText(form));
    std::int32_t count = 1;
    if (match) {
        count = asNumber(GetPropA(RootWindow, refName.c_str())) + 1;
    } else {
        SetPropA(RootWindow, propName("Client" + std::to_string(i)).c_str(), form);
        SetPropA(form, parentName.c_str(), RootWindow);
    }
    SetPropA(RootWindow, refName.c_str(), asHandle(count));
}

void P_BVAlphaImage::unregisterForm() {
    if (captureHolder() == identity_) setCapture(0);
    if (!IsWindow(RootWindow)) return;
    const HWND form = IsWindow(ContainerWindow) ? topLevelOf(ContainerWindow) : nullptr;
    std::int32_t slot = -1, last = -1;
    for (std::int32_t i = 0;; ++i) {
        const HWND entry = asWindow(GetPropA(RootWindow, propName("Client" + std::to_string(i)).c_str()));
        if (entry == nullptr) break;
        last = i;
        if (entry == form && form != nullptr) slot = i;
    }
    if (slot < 0) return;
    const std::string refName = propName("Ref" + handleText(form));
    const std::int32_t count = asNumber(GetPropA(RootWindow, refName.c_str())) - 1;
    if (count > 0) {
        SetPropA(RootWindow, refName.c_str(), asHandle(count));
        return;
    }
    // The form's last tracking control: the form leaves the registry, the last entry filling
    // its slot.
    const std::string lastName = propName("Client" + std::to_string(last));
    if (slot < last)
        SetPropA(RootWindow, propName("Client" + std::to_string(slot)).c_str(), GetPropA(RootWindow, lastName.c_str()));
    RemovePropA(RootWindow, lastName.c_str());
    if (slot == 0 && last == 0) RemovePropA(RootWindow, propName("Capture").c_str());
    RemovePropA(form, propName("Parent").c_str());
}

// ---- Entering and leaving ----------------------------------------------------------------------------

void P_BVAlphaImage::killPollTimer() {
    if (polling_) KillTimer(ContainerWindow, static_cast<UINT_PTR>(identity_));
    polling_ = false;
}

void P_BVAlphaImage::hitTestFollowUp(float X, float Y, std::int16_t HitResult) {
    if (!tracking_) return;
    followRoot();
    const std::int32_t cap = captureHolder();
    if (cap == identity_) {
        if (HitResult != platform::forms::vbHitResultOutside) return;
        killPollTimer();
        setCapture(0);
        RaiseEvent(alphaimage::MouseExit);
        return;
    }
    if (cap != 0) {
        if (P_BVAlphaImage* holder = byIdentity(cap)) holder->ForceMouseExit();
        if (HitResult != platform::forms::vbHitResultHit) {
            setCapture(0);
            return;
        }
    } else if (HitResult != platform::forms::vbHitResultHit) {
        return;
    }
    // Take the mouse; the offset is the control's place in its container's client area.
    POINT cursor{}, origin{0, 0};
    GetCursorPos(&cursor);
    ClientToScreen(ContainerWindow, &origin);
    CursorOffsetX = whole((cursor.x - origin.x) - X);
    CursorOffsetY = whole((cursor.y - origin.y) - Y);
    setCapture(identity_);
    RaiseEvent(alphaimage::MouseEnter);
    // The handler may have hidden or ended the control's tracking meanwhile.
    if (!tracking_ || captureHolder() != identity_) return;
    if (SetTimer(ContainerWindow, static_cast<UINT_PTR>(identity_), kPollInterval, &pollTimerProc) != 0) polling_ = true;
}

void P_BVAlphaImage::ForceMouseExit() {
    killPollTimer();
    RaiseEvent(alphaimage::MouseExit);
}

void P_BVAlphaImage::MouseExitPoll(HWND window, UINT_PTR id) {
    KillTimer(window, id);
    polling_ = false;
    if (captureHolder() != identity_) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    // Finding the window under the cursor asks this control's hit test too; that question must
    // not be taken for the host's.
    inPoll_ = true;
    const HWND under = WindowFromPoint(cursor);
    inPoll_ = false;
    // Another control may have taken the mouse while the windows were asked.
    if (captureHolder() != identity_ || !tracking_) return;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const bool overUs = under == window || (hasWindow() && under == hWnd());
    if (overUs && inHitArea(cursor.x - origin.x - CursorOffsetX, cursor.y - origin.y - CursorOffsetY)) {
        if (SetTimer(window, id, kPollInterval, &pollTimerProc) != 0) polling_ = true;
        return;
    }
    setCapture(0);
    RaiseEvent(alphaimage::MouseExit);
}

bool P_BVAlphaImage::isMouseOver() const {
    if (!Enabled()) return false;
    return captureHolder() == identity_;
}

// ---- Fading -----------------------------------------------------------------------------------------

void P_BVAlphaImage::stopFade() {
    if (FadeStepSize == 0) return;
    KillTimer(ContainerWindow, fadeTimerId(identity_));
    FadeStepSize = 0;
}

void P_BVAlphaImage::FadeInOut(std::int32_t FinalOpacity, std::int32_t FadeStepPercent, std::int32_t FadeDelayInterval) {
    stopFade();
    FinalOpacity = std::clamp(FinalOpacity, 0, 100);
    if (FadeStepPercent == 0 || FinalOpacity == Opacity_) return;
    std::int32_t step = FadeStepPercent == INT32_MIN ? INT32_MAX : std::abs(FadeStepPercent);
    if (FinalOpacity < Opacity_) step = -step;
    if (ContainerWindow == nullptr) ContainerWindow = ContainerHwnd();
    FadeStepSize = step;
    FadeTarget = FinalOpacity;
    FadeDelay = FadeDelayInterval > 9 ? FadeDelayInterval : 10;
    FadeStep(ContainerWindow, fadeTimerId(identity_));
}

void P_BVAlphaImage::FadeStep(HWND window, UINT_PTR id) {
    KillTimer(window, id);
    if (FadeStepSize == 0) return;
    const std::int64_t next = std::int64_t{Opacity_} + FadeStepSize;
    const bool finished = (FadeStepSize >= 0 && next >= FadeTarget) || (FadeStepSize < 0 && next <= FadeTarget);
    if (!finished) {
        setOpacity(static_cast<std::int32_t>(next));
        // The Opacity handler may have stopped the fade.
        // Without a window to time the steps on, the fade ends where it is.
        if (FadeStepSize != 0 &&
            (window == nullptr || SetTimer(window, id, static_cast<UINT>(FadeDelay), &fadeTimerProc) == 0))
            FadeStepSize = 0;
        return;
    }
    FadeStepSize = 0;
    setOpacity(FadeTarget);
    RaiseEvent(alphaimage::FadeTerminated, platform::forms::ByVal(Opacity_));
}

}  // namespace lantrix
