// Plexel's property interface _Plexel: what each property's set does beyond storing the value,
// and the dispatch table with the members' fixed ids. Part of Plexel.
#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/CaptionText.h"
#include "buttoncontrol/ColorArithmetic.h"
#include "buttoncontrol/PictureDrawing.h"
#include "buttoncontrol/Plexel.h"
#include "platform/runtime/VbError.h"

namespace plexor {

using platform::IFontDisp;
using platform::IPictureDisp;
using platform::Variant;

// ---- Looks --------------------------------------------------------------------------------------

void Plexel::setAppearance(std::int32_t value) {
    // The look is applied in steps after the value is stored: preset, then theme colours, then
    // shape. The redraw comes last, so it follows all three and does not paint a half-changed
    // look.
    model_.props.m_Appearance = value;
    PropertyChanged("Appearance");
    mAppearance_Preset();
    mAppearance_ThemeColors();
    mAppearance_SetShape();
    mDraw_Redraw();
}

void Plexel::setDefaultThemes(std::int32_t value) {
    model_.props.m_DefaultThemes = value;
    PropertyChanged("DefaultThemes");
    // The default theme matters only while AppearanceThemes is on auto-detect. With a theme chosen
    // explicitly, the new default is stored and announced, but colours and drawing stay as they
    // are until auto-detect is selected.
    if (model_.props.m_AppearanceThemes != XpAutoDetectTheme) return;
    mAppearance_ThemeColors();
    mDraw_Redraw();
}

void Plexel::setAppearanceThemes(std::int32_t value) {
    model_.props.m_AppearanceThemes = value;
    PropertyChanged("AppearanceThemes");
    // Only the colours are recomputed here. The preset and shape steps that setAppearance runs are
    // left out, because the look itself has not changed.
    mAppearance_ThemeColors();
    mDraw_Redraw();
}

void Plexel::setAppearanceMode(std::int32_t value) {
    model_.props.m_AppearanceMode = value;
    PropertyChanged("AppearanceMode");
    // Choosing toggle mode resets the toggle to off, even if the button was already in that mode.
    // Other modes leave m_ToggleValue as it was. The reset precedes the redraw, so the drawing
    // sees the new state.
    if (value == kToggleMode) model_.props.m_ToggleValue = false;
    mDraw_Redraw();
}

void Plexel::setMaskColor(OLE_COLOR value) {
    model_.props.m_MaskColor = value;
    PropertyChanged("MaskColor");
    // The translated colour has to be in place before the next call, because
    // mPicture_CreateEffects reads its mask from m_Colors and not from the property. In the other
    // order the state pictures would be made with the old mask.
    model_.m_Colors.MaskColor = mColor_Translate(value);
    mPicture_CreateEffects();
    mDraw_Redraw();
}

void Plexel::setMouseIcon(Ref<IPictureDisp> value) {
    // The icon is kept by the UserControl base and not in model_.props. The qualifier is needed:
    // without it the call would resolve to this same setter and recurse.
    UserControl::setMouseIcon(std::move(value));
    PropertyChanged("MouseIcon");
}

void Plexel::setMousePointer(std::int16_t value) {
    // As with the icon, the value lives in the base class, and the qualified call keeps the setter
    // from calling itself.
    UserControl::setMousePointer(value);
    PropertyChanged("MousePointer");
}

// The flag is a member of the control itself, not of model_.props like most settings here.
void Plexel::setRightToLeft(bool value) { standardSet(m_RightToLeft, value, "RightToLeft"); }

void Plexel::setBackColorDown(OLE_COLOR value) {
    // A colour has two slots: the property as the user gave it, which may be a system colour, and
    // its counterpart in m_Colors for use when drawing. Both must belong to the same property, so
    // a new colour setter has to pass a matching pair and name.
    colorSet(model_.props.m_BackColorDown, model_.m_Colors.BackColorDown, value, "BackColorDown");
}
void Plexel::setBackColorOver(OLE_COLOR value) {
    colorSet(model_.props.m_BackColorOver, model_.m_Colors.BackColorOver, value, "BackColorOver");
}
void Plexel::setBackColorFocus(OLE_COLOR value) {
    colorSet(model_.props.m_BackColorFocus, model_.m_Colors.BackColorFocus, value, "BackColorFocus");
}
void Plexel::setBackColorDisabled(OLE_COLOR value) {
    colorSet(model_.props.m_BackColorDisabled, model_.m_Colors.BackColorDisabled, value, "BackColorDisabled");
}
void Plexel::setBorderDrawEvent(std::int32_t value) { standardSet(model_.props.m_BorderDrawEvent, value, "BorderDrawEvent"); }
void Plexel::setBorderWidth(std::int16_t value) { standardSet(model_.props.m_BorderWidth, value, "BorderWidth"); }
void Plexel::setTransparentColor(OLE_COLOR value) {
    colorSet(model_.props.m_TransparentColor, model_.m_Colors.TransparentColor, value, "TransparentColor");
}

// ---- Caption ------------------------------------------------------------------------------------

void Plexel::setCaption(std::string value) {
    // The store stands outside the try block, so the new caption is kept whatever happens in the
    // later steps.
    model_.props.m_Caption = std::move(value);
    try {
        std::string& caption = model_.props.m_Caption;
        // The caption is a reference to the stored property, so this cuts the property itself at
        // the first NUL: "Save\0old" becomes "Save". It runs before the notification, the access
        // keys and the redraw, so all of them work from the shortened text.
        if (const std::size_t nul = caption.find('\0'); nul != std::string::npos) caption.resize(nul);
        PropertyChanged("Caption");
        // The access keys are derived from the stored caption, so this has to follow both the
        // store and the cut.
        mCaption_SetAccessKeys();
        mDraw_Redraw();
    } catch (...) {
        // The caption is stored; what follows may fail without failing the set.
    }
}

void Plexel::mCaption_SetAccessKeys() {
    // Failures are swallowed here as well as in setCaption. If only the outer handler existed, a
    // failing access key would jump past the redraw and leave the old caption on screen.
    try {
        setAccessKeys(accessKeyOf(model_.props.m_Caption));
    } catch (...) {
    }
}

void Plexel::setCaptionAlignment(std::int32_t value) { standardSet(model_.props.m_CaptionAlignment, value, "CaptionAlignment"); }
void Plexel::setCaptionEffect(std::int32_t value) { standardSet(model_.props.m_CaptionEffect, value, "CaptionEffect"); }
void Plexel::setCaptionEffectEvent(std::int32_t value) {
    standardSet(model_.props.m_CaptionEffectEvent, value, "CaptionEffectEvent");
}
void Plexel::setCaptionOffsetX(std::int16_t value) { standardSet(model_.props.m_CaptionOffsetX, value, "CaptionOffsetX"); }
void Plexel::setCaptionOffsetY(std::int16_t value) { standardSet(model_.props.m_CaptionOffsetY, value, "CaptionOffsetY"); }
void Plexel::setCaptionPosition(std::int32_t value) { standardSet(model_.props.m_CaptionPosition, value, "CaptionPosition"); }
void Plexel::setDepth(std::int16_t value) { standardSet(model_.props.m_Depth, value, "Depth"); }
void Plexel::setDepthMode(std::int32_t value) { standardSet(model_.props.m_DepthMode, value, "DepthMode"); }
void Plexel::setDepthEvent(std::int32_t value) { standardSet(model_.props.m_DepthEvent, value, "DepthEvent"); }

void Plexel::setDropDownWidth(std::int32_t value) {
    // At least 1, at most the width the button had when it was last measured.
    value = std::max<std::int32_t>(value, 1);
    // The upper limit is the measured width, so the same request can give different results as the
    // button is resized. With a width of 200, a request of 500 stores 200, and a request of -5 is
    // first raised to 1 and stored as 1.
    value = std::min<std::int32_t>(value, model_.state.m_Width);
    standardSet(model_.props.m_DropDownWidth, value, "DropDownWidth");
}

void Plexel::setForeColorDisabled(OLE_COLOR value) {
    colorSet(model_.props.m_ForeColorDisabled, model_.m_Colors.ForeColorDisabled, value, "ForeColorDisabled");
}
void Plexel::setForeColorOver(OLE_COLOR value) {
    colorSet(model_.props.m_ForeColorOver, model_.m_Colors.ForeColorOver, value, "ForeColorOver");
}
void Plexel::setForeColorFocus(OLE_COLOR value) {
    colorSet(model_.props.m_ForeColorFocus, model_.m_Colors.ForeColorFocus, value, "ForeColorFocus");
}
void Plexel::setForeColorDown(OLE_COLOR value) {
    colorSet(model_.props.m_ForeColorDown, model_.m_Colors.ForeColorDown, value, "ForeColorDown");
}

// ---- Pictures -----------------------------------------------------------------------------------

void Plexel::mPicture_CreateEffects() {
    ButtonProperties& p = model_.props;
    // Without a source picture there is nothing to derive from. Pictures generated from an earlier
    // source therefore remain after Picture is cleared.
    if (!hasImage(p.m_Picture)) return;  // the state pictures keep what they hold
    // The mask is the translated colour, which setMaskColor refreshes before it calls this method.
    const std::int32_t mask = model_.m_Colors.MaskColor;
    // Each row pairs a copy of the effect with a reference to the state's picture property.
    // Because of the reference, the assignment in the loop replaces the property itself, even
    // though the rows are const.
    const struct {
        std::int32_t effect;
        Ref<IPictureDisp>& picture;
    } states[] = {{p.m_PictureDisabledEffect, p.m_PictureDisabled},
                  {p.m_PictureDownEffect, p.m_PictureDown},
                  {p.m_PictureFocusEffect, p.m_PictureFocus},
                  {p.m_PictureOverEffect, p.m_PictureOver}};
    // Every state with an effect is regenerated, not just the one whose setter made the call. If
    // only the disabled state has an effect, only m_PictureDisabled is replaced, and the down,
    // focus and over pictures stay untouched. No change notification is raised for the generated
    // pictures.
    for (const auto& state : states)
        if (state.effect != kNoEffect) state.picture = makeEffectPicture(p.m_Picture, mask, state.effect);
}

void Plexel::setPicture(Ref<IPictureDisp> value) {
    // The new picture is stored first because mPicture_CreateEffects reads it from the property.
    // The redraw comes after the state pictures have been rebuilt, so it does not use ones made
    // from the previous source.
    model_.props.m_Picture = std::move(value);
    PropertyChanged("Picture");
    mPicture_CreateEffects();
    mDraw_Redraw();
}

void Plexel::setPictureAlignment(std::int32_t value) { standardSet(model_.props.m_PictureAlignment, value, "PictureAlignment"); }

// A state picture set by hand: its effect goes off, so later generation leaves it alone.
void Plexel::setStatePicture(Ref<IPictureDisp>& picture, Ref<IPictureDisp> value, const char* name,
                             std::int32_t& effect, const char* effectName) {
    // The picture parameter refers to the caller's property field, so this assignment changes the
    // property directly. An empty value is handled like any other: the state picture is cleared
    // and its effect still goes off.
    picture = std::move(value);
    PropertyChanged(name);
    // If the effect stayed on, the next change of Picture or MaskColor would overwrite the picture
    // just set. The effect property changes as a side result, so it gets its own notification.
    effect = kNoEffect;
    PropertyChanged(effectName);
    mDraw_Redraw();
}
void Plexel::setPictureDisabled(Ref<IPictureDisp> value) {
    ButtonProperties& p = model_.props;
    // The picture, the effect and both names must belong to the same state. A mixed pair would
    // switch off the effect of another state and leave this picture open to being regenerated.
    setStatePicture(p.m_PictureDisabled, std::move(value), "PictureDisabled", p.m_PictureDisabledEffect,
                    "PictureDisabledEffect");
}
void Plexel::setPictureDown(Ref<IPictureDisp> value) {
    ButtonProperties& p = model_.props;
    setStatePicture(p.m_PictureDown, std::move(value), "PictureDown", p.m_PictureDownEffect, "PictureDownEffect");
}
void Plexel::setPictureFocus(Ref<IPictureDisp> value) {
    ButtonProperties& p = model_.props;
    setStatePicture(p.m_PictureFocus, std::move(value), "PictureFocus", p.m_PictureFocusEffect, "PictureFocusEffect");
}
void Plexel::setPictureOver(Ref<IPictureDisp> value) {
    ButtonProperties& p = model_.props;
    setStatePicture(p.m_PictureOver, std::move(value), "PictureOver", p.m_PictureOverEffect, "PictureOverEffect");
}

void Plexel::setPictureOffsetX(std::int16_t value) { standardSet(model_.props.m_PictureOffsetX, value, "PictureOffsetX"); }
void Plexel::setPictureOffsetY(std::int16_t value) { standardSet(model_.props.m_PictureOffsetY, value, "PictureOffsetY"); }

void Plexel::setPictureStretch(bool value) {
    model_.props.m_PictureStretch = value;
    PropertyChanged("PictureStretch");
    // Turning stretching on also forces the caption position, replacing whatever was chosen
    // before. Turning it off does not bring the earlier position back.
    if (value) {
        model_.props.m_CaptionPosition = 4;  // Above Picture
        PropertyChanged("CaptionPosition");
    }
    mDraw_Redraw();
}

void Plexel::setPictureDisabledEffect(std::int32_t value) {
    model_.props.m_PictureDisabledEffect = value;
    PropertyChanged("PictureDisabledEffect");
    // Switching the effect off keeps the picture last generated. Any other value rebuilds the
    // state pictures, provided Picture holds an image.
    if (value != kNoEffect) mPicture_CreateEffects();
    // The disabled picture matters only while the button is disabled, so an enabled button is not
    // redrawn.
    if (!Enabled()) mDraw_Redraw();
}
void Plexel::setPictureFocusEffect(std::int32_t value) {
    model_.props.m_PictureFocusEffect = value;
    PropertyChanged("PictureFocusEffect");
    // Unlike the disabled effect, the focus, down and over effects request no redraw. The
    // regenerated picture is there for the next time the button is drawn.
    if (value != kNoEffect) mPicture_CreateEffects();
}
void Plexel::setPictureDownEffect(std::int32_t value) {
    model_.props.m_PictureDownEffect = value;
    PropertyChanged("PictureDownEffect");
    if (value != kNoEffect) mPicture_CreateEffects();
}
void Plexel::setPictureOverEffect(std::int32_t value) {
    model_.props.m_PictureOverEffect = value;
    PropertyChanged("PictureOverEffect");
    if (value != kNoEffect) mPicture_CreateEffects();
}

// This picture has no effect property and is not among the states that mPicture_CreateEffects
// rebuilds, so it changes only when it is set.
void Plexel::setDropDownPicture(Ref<IPictureDisp> value) {
    standardSet(model_.props.m_DropDownPicture, std::move(value), "DropDownPicture");
}
void Plexel::setShowFocus(bool value) { standardSet(model_.props.m_ShowFocus, value, "ShowFocus"); }
void Plexel::setToggleValue(bool value) { standardSet(model_.props.m_ToggleValue, value, "ToggleValue"); }

void Plexel::setVersion(const std::string&) {
    // Version cannot be changed, and every attempt raises an error. The error depends on the
    // host's mode: one for a running program, another for design time.
    platform::raiseError(Ambient().UserMode() ? platform::vberr::SetNotSupportedAtRuntime : platform::vberr::SetNotPermitted);
}

// ---- Tooltip, drag, gradient, fade --------------------------------------------------------------

void Plexel::setToolTipBackColor(OLE_COLOR value) {
    // mToolTip_Create needs both slots. It compares the property with the system default marker to
    // decide whether to set a colour at all, and sends the m_Colors value when it does.
    storeColor(model_.props.m_ToolTipBackColor, model_.m_Colors.ToolTipBackColor, value, "ToolTipBackColor");
}
void Plexel::setToolTipForeColor(OLE_COLOR value) {
    storeColor(model_.props.m_ToolTipForeColor, model_.m_Colors.ToolTipForeColor, value, "ToolTipForeColor");
}
void Plexel::setToolTipTitle(std::string value) {
    // The title is read when mToolTip_Create makes the window, so a tip that already exists keeps
    // its old title until it is destroyed and made again. An empty title is not sent to the tip.
    model_.props.m_ToolTipTitle = std::move(value);
    PropertyChanged("ToolTipTitle");
}
void Plexel::setToolTipStyle(std::int32_t value) {
    // The style decides whether and how the next tip window is made: with Classic, mToolTip_Create
    // makes none. An existing window is not restyled here.
    model_.props.m_ToolTipStyle = value;
    PropertyChanged("ToolTipStyle");
}
void Plexel::setToolTipIcon(std::int32_t value) {
    // The icon is sent to the tip together with the title, so it has no effect while ToolTipTitle
    // is empty.
    model_.props.m_ToolTipIcon = value;
    PropertyChanged("ToolTipIcon");
}
void Plexel::setOLEDropMode(std::int16_t value) {
    // The drop mode belongs to the UserControl base, while the drag mode below is kept in
    // model_.props. The qualifier again prevents recursion.
    UserControl::setOLEDropMode(value);
    PropertyChanged("OLEDropMode");
}
void Plexel::setOLEDragMode(std::int16_t value) {
    model_.props.m_OLEDragMode = value;
    PropertyChanged("OLEDragMode");
}
void Plexel::setGradientType(std::int32_t value) { standardSet(model_.props.m_GradientType, value, "GradientType"); }
void Plexel::setTextFadeToColor(OLE_COLOR value) {
    storeColor(model_.props.m_TextFadeToColor, model_.m_Colors.TextFadeToColor, value, "TextFadeToColor");
}
void Plexel::setTextFadeCycle(std::int16_t value) {
    // Negative cycles are raised to 0, so -5 stores 0 and 3 stores 3. The notification follows the
    // limit, so a reader sees the stored value.
    model_.props.m_TextFadeCycle = std::max<std::int16_t>(value, 0);
    PropertyChanged("TextFadeCycle");
}
void Plexel::setTextFadeEvents(std::int32_t value) {
    model_.props.m_TextFadeEvents = value;
    PropertyChanged("TextFadeEvents");
}
void Plexel::setTextFadeSpeed(std::int16_t value) {
    // The speed is held to 1 through 100: 250 stores 100 and 0 stores 1. Out-of-range values are
    // adjusted silently and raise no error.
    if (value > 100) value = 100;
    if (value < 1) value = 1;
    model_.props.m_TextFadeSpeed = value;
    PropertyChanged("TextFadeSpeed");
}

// ---- Dispatch table -----------------------------------------------------------------------------

namespace {

using Table = platform::DispatchTable<Plexel>;

// Colours travel as Long values (an OLE colour with the system flag reads negative).
auto colorGet(OLE_COLOR (Plexel::*get)() const) {
    // The cast keeps the bits and changes only the sign: 0x8000000F is returned as -2147483633.
    // The returned function holds the member pointer by value, so it stays valid after colorGet
    // has returned.
    return [get](Plexel& self, std::span<Variant>) { return Variant(static_cast<std::int32_t>((self.*get)())); };
}
auto colorLet(void (Plexel::*let)(OLE_COLOR)) {
    // This is the reverse of colorGet: a Long of -2147483633 becomes 0x8000000F again, so a system
    // colour survives being read and written back. The count is checked first because args[0] may
    // be read only when an argument is present.
    return [let](Plexel& self, std::span<Variant> args) {
        if (args.size() != 1) platform::raiseError(platform::vberr::WrongNumberOfArguments);
        (self.*let)(static_cast<OLE_COLOR>(args[0].toLong()));
        // A property assignment has no result, so an empty Variant goes back.
        return Variant();
    };
}

Table& color(Table& table, std::string_view name, DISPID id, OLE_COLOR (Plexel::*get)() const,
             void (Plexel::*let)(OLE_COLOR)) {
    // The getter and setter share one name and id, as Automation expects of a property. The
    // returned reference lets the caller chain further settings, as TransparentColor does with
    // hidden().
    return table.get(name, id, colorGet(get)).let(name, id, colorLet(let)).as("OLE_COLOR");
}

template <class G, class S>
Table& object(Table& table, std::string_view name, DISPID id, G get, S set) {
    // Fonts and pictures are registered with set and not let, matching Visual Basic's distinction
    // between assigning an object and assigning a value. The accessor types are template
    // parameters because the object types differ.
    return table.get(name, id, get).set(name, id, set);
}

}  // namespace

const Table& Plexel::dispatchTable() {
    // The table is built once, on the first call, and is constant from then on. The language
    // guarantees that concurrent first calls wait for that one construction.
    static const Table table = [] {
        Table t{std::string(kPlexelProgId), &typeLibrary};
        namespace id = dispid;
        // Clients bound early keep the numeric ids in their compiled code, so an existing member
        // must keep its id even if the entries here are reordered.
        color(t, "BackColor", id::BackColor, &Plexel::BackColor, &Plexel::setBackColor);
        color(t, "ForeColor", id::ForeColor, &Plexel::ForeColor, &Plexel::setForeColor);
        t.property("Enabled", id::Enabled, &Plexel::Enabled, &Plexel::setEnabled);
        object(t, "Font", id::Font, &Plexel::Font, &Plexel::setFont);
        t.method("Refresh", id::Refresh, &Plexel::Refresh);
        // The name given to as() is the enumeration type attached to the property. The accessors
        // themselves still carry plain integers.
        t.property("Appearance", id::Appearance, &Plexel::Appearance, &Plexel::setAppearance).as("ecAppearance");
        t.property("DefaultThemes", id::DefaultThemes, &Plexel::DefaultThemes, &Plexel::setDefaultThemes).as("ecAppearanceThemesDefault");
        // The window handle is registered with a getter alone, so it has no setter to dispatch to.
        t.get("hwnd", id::hwnd, &Plexel::hwnd);
        color(t, "MaskColor", id::MaskColor, &Plexel::MaskColor, &Plexel::setMaskColor);
        object(t, "MouseIcon", id::MouseIcon, &Plexel::MouseIcon, &Plexel::setMouseIcon);
        t.property("MousePointer", id::MousePointer, &Plexel::MousePointer, &Plexel::setMousePointer);
        object(t, "Picture", id::Picture, &Plexel::Picture, &Plexel::setPicture);
        t.property("RightToLeft", id::RightToLeft, &Plexel::RightToLeft, &Plexel::setRightToLeft);
        t.property("AppearanceMode", id::AppearanceMode, &Plexel::AppearanceMode, &Plexel::setAppearanceMode).as("ecAppearanceMode");
        t.property("AppearanceThemes", id::AppearanceThemes, &Plexel::AppearanceThemes, &Plexel::setAppearanceThemes).as("ecAppearanceThemes");
        color(t, "BackColorDown", id::BackColorDown, &Plexel::BackColorDown, &Plexel::setBackColorDown);
        color(t, "BackColorOver", id::BackColorOver, &Plexel::BackColorOver, &Plexel::setBackColorOver);
        color(t, "BackColorFocus", id::BackColorFocus, &Plexel::BackColorFocus, &Plexel::setBackColorFocus);
        color(t, "BackColorDisabled", id::BackColorDisabled, &Plexel::BackColorDisabled, &Plexel::setBackColorDisabled);
        color(t, "BorderColor", id::BorderColor, &Plexel::BorderColor, &Plexel::setBorderColor);
        t.property("BorderDrawEvent", id::BorderDrawEvent, &Plexel::BorderDrawEvent, &Plexel::setBorderDrawEvent).as("ecEvents");
        t.property("BorderWidth", id::BorderWidth, &Plexel::BorderWidth, &Plexel::setBorderWidth);
        color(t, "TransparentColor", id::TransparentColor, &Plexel::TransparentColor, &Plexel::setTransparentColor)
            .hidden();  // set by the looks, not by hand
        t.property("Caption", id::Caption, &Plexel::Caption, &Plexel::setCaption);
        t.property("CaptionAlignment", id::CaptionAlignment, &Plexel::CaptionAlignment, &Plexel::setCaptionAlignment).as("ecAlignment");
        t.property("CaptionEffect", id::CaptionEffect, &Plexel::CaptionEffect, &Plexel::setCaptionEffect).as("ecCaptionEffect");
        t.property("CaptionEffectEvent", id::CaptionEffectEvent, &Plexel::CaptionEffectEvent,
                   &Plexel::setCaptionEffectEvent).as("ecEvents");
        t.property("CaptionOffsetX", id::CaptionOffsetX, &Plexel::CaptionOffsetX, &Plexel::setCaptionOffsetX);
        t.property("CaptionOffsetY", id::CaptionOffsetY, &Plexel::CaptionOffsetY, &Plexel::setCaptionOffsetY);
        t.property("CaptionPosition", id::CaptionPosition, &Plexel::CaptionPosition, &Plexel::setCaptionPosition).as("ecCaptionPos");
        t.property("Depth", id::Depth, &Plexel::Depth, &Plexel::setDepth);
        t.property("DepthMode", id::DepthMode, &Plexel::DepthMode, &Plexel::setDepthMode).as("ecDepthMode");
        t.property("DepthEvent", id::DepthEvent, &Plexel::DepthEvent, &Plexel::setDepthEvent).as("ecEvents");
        t.property("DropDownWidth", id::DropDownWidth, &Plexel::DropDownWidth, &Plexel::setDropDownWidth);
        color(t, "ForeColorDisabled", id::ForeColorDisabled, &Plexel::ForeColorDisabled, &Plexel::setForeColorDisabled);
        color(t, "ForeColorOver", id::ForeColorOver, &Plexel::ForeColorOver, &Plexel::setForeColorOver);
        color(t, "ForeColorFocus", id::ForeColorFocus, &Plexel::ForeColorFocus, &Plexel::setForeColorFocus);
        color(t, "ForeColorDown", id::ForeColorDown, &Plexel::ForeColorDown, &Plexel::setForeColorDown);
        t.property("PictureAlignment", id::PictureAlignment, &Plexel::PictureAlignment, &Plexel::setPictureAlignment).as("ecAlignment");
        object(t, "PictureDisabled", id::PictureDisabled, &Plexel::PictureDisabled, &Plexel::setPictureDisabled);
        object(t, "PictureDown", id::PictureDown, &Plexel::PictureDown, &Plexel::setPictureDown);
        object(t, "PictureFocus", id::PictureFocus, &Plexel::PictureFocus, &Plexel::setPictureFocus);
        t.property("PictureOffsetX", id::PictureOffsetX, &Plexel::PictureOffsetX, &Plexel::setPictureOffsetX);
        t.property("PictureOffsetY", id::PictureOffsetY, &Plexel::PictureOffsetY, &Plexel::setPictureOffsetY);
        t.property("PictureStretch", id::PictureStretch, &Plexel::PictureStretch, &Plexel::setPictureStretch);
        object(t, "PictureOver", id::PictureOver, &Plexel::PictureOver, &Plexel::setPictureOver);
        t.property("PictureDisabledEffect", id::PictureDisabledEffect, &Plexel::PictureDisabledEffect,
                   &Plexel::setPictureDisabledEffect).as("ecPictureEffect");
        t.property("PictureFocusEffect", id::PictureFocusEffect, &Plexel::PictureFocusEffect,
                   &Plexel::setPictureFocusEffect).as("ecPictureEffect");
        t.property("PictureDownEffect", id::PictureDownEffect, &Plexel::PictureDownEffect, &Plexel::setPictureDownEffect).as("ecPictureEffect");
        t.property("PictureOverEffect", id::PictureOverEffect, &Plexel::PictureOverEffect, &Plexel::setPictureOverEffect).as("ecPictureEffect");
        object(t, "DropDownPicture", id::DropDownPicture, &Plexel::DropDownPicture, &Plexel::setDropDownPicture);
        t.property("ShowFocus", id::ShowFocus, &Plexel::ShowFocus, &Plexel::setShowFocus);
        t.property("ToggleValue", id::ToggleValue, &Plexel::ToggleValue, &Plexel::setToggleValue);
        // Version is registered with a setter although it cannot be changed, so an assignment
        // reaches setVersion and raises the error chosen there.
        t.property("Version", id::Version, &Plexel::Version, &Plexel::setVersion);
        color(t, "ToolTipBackColor", id::ToolTipBackColor, &Plexel::ToolTipBackColor, &Plexel::setToolTipBackColor);
        color(t, "ToolTipForeColor", id::ToolTipForeColor, &Plexel::ToolTipForeColor, &Plexel::setToolTipForeColor);
        t.property("ToolTipTitle", id::ToolTipTitle, &Plexel::ToolTipTitle, &Plexel::setToolTipTitle);
        t.property("ToolTipStyle", id::ToolTipStyle, &Plexel::ToolTipStyle, &Plexel::setToolTipStyle).as("ecToolTipStyle");
        t.property("ToolTipIcon", id::ToolTipIcon, &Plexel::ToolTipIcon, &Plexel::setToolTipIcon).as("ecToolTipIcon");
        t.property("OLEDropMode", id::OLEDropMode, &Plexel::OLEDropMode, &Plexel::setOLEDropMode);
        t.method("OLEDrag", id::OLEDrag, &Plexel::OLEDrag);
        t.property("OLEDragMode", id::OLEDragMode, &Plexel::OLEDragMode, &Plexel::setOLEDragMode);
        t.property("Value", id::Value, &Plexel::Value, &Plexel::setValue);
        t.property("GradientType", id::GradientType, &Plexel::GradientType, &Plexel::setGradientType).as("ecGradientType");
        color(t, "TextFadeToColor", id::TextFadeToColor, &Plexel::TextFadeToColor, &Plexel::setTextFadeToColor);
        t.property("TextFadeCycle", id::TextFadeCycle, &Plexel::TextFadeCycle, &Plexel::setTextFadeCycle);
        t.property("TextFadeEvents", id::TextFadeEvents, &Plexel::TextFadeEvents, &Plexel::setTextFadeEvents).as("ecEvents");
        t.property("TextFadeSpeed", id::TextFadeSpeed, &Plexel::TextFadeSpeed, &Plexel::setTextFadeSpeed);
        t.method("TextFade_Start", id::TextFade_Start, &Plexel::TextFade_Start);
        t.method("TextFade_Stop", id::TextFade_Stop, &Plexel::TextFade_Stop);
        return t;
    }();
    // The reference stays valid until the program's static objects are destroyed. Callers share
    // this one table and do not own it.
    return table;
}

}  // namespace plexor
