// Plexel's saved properties: the 64 keys of its property bag with their types and defaults, a
// new button's defaults, loading (a value that cannot be read leaves its property as it was)
// and saving, and the steps that follow each. Part of Plexel.
#include <variant>

#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/Plexel.h"
#include "platform/forms/HostedControl.h"

namespace plexor {

namespace {

using platform::IFontDisp;
using platform::IPictureDisp;
using platform::PropertyBag;
using platform::Variant;

// Settings that belong to the control's window rather than to a member.
enum class WindowSetting { Enabled, MouseIcon, MousePointer, RightToLeft, OLEDropMode };

// Where a saved value goes, which also says its saved type.
using Target = std::variant<std::int32_t ButtonProperties::*, OLE_COLOR ButtonProperties::*, std::int16_t ButtonProperties::*,
                            bool ButtonProperties::*, std::string ButtonProperties::*,
                            Ref<IPictureDisp> ButtonProperties::*, Ref<IFontDisp> ButtonProperties::*, WindowSetting>;

// Defaults that come from the host rather than from the table.
enum class HostDefault { None, AmbientFont, DisplayName };

// One row of the table that drives new buttons, loading and saving alike. The member type held in
// target picks the conversion in both directions, so changing the type of a member in
// ButtonProperties also changes how its saved value is read and written.
struct SavedKey {
    // Points at a string literal, which lives as long as the program; writingOrder keeps views of
    // it.
    const char* name;
    Target target;
    // Used by loading and saving only when hostDefault is None; a new button takes it in every
    // case and replaces the host's values afterwards.
    Variant defaultValue;
    HostDefault hostDefault = HostDefault::None;
};

// A colour is saved as a signed Long with the same bits: the system colour 0x80000012 becomes
// -2147483630, and storeSaved casts it back to 0x80000012.
Variant color(OLE_COLOR value) { return Variant(static_cast<std::int32_t>(value)); }
Variant nothing() { return Variant::nothing(); }

using P = ButtonProperties;

// The keys in the order they are read.
const std::vector<SavedKey>& savedKeys() {
    // Built on the first call and then shared. A new property needs a row here and is then saved
    // too, since writingOrder is derived from this table. Changing a default also changes old
    // forms: a value equal to the default was left out when they were saved, so they load the new
    // default.
    static const std::vector<SavedKey> keys = {
        {"BackColor", &P::m_BackColor, color(0xFFFFFF)},
        {"ForeColor", &P::m_ForeColor, color(0x80000012)},
        {"Enabled", WindowSetting::Enabled, Variant(true)},
        {"Font", &P::m_Font, nothing(), HostDefault::AmbientFont},
        {"Appearance", &P::m_Appearance, Variant(std::int32_t{3})},
        {"MaskColor", &P::m_MaskColor, color(0xFF00FF)},
        {"MouseIcon", WindowSetting::MouseIcon, nothing()},
        {"MousePointer", WindowSetting::MousePointer, Variant(std::int16_t{0})},
        {"Picture", &P::m_Picture, nothing()},
        {"RightToLeft", WindowSetting::RightToLeft, Variant(false)},
        {"AppearanceMode", &P::m_AppearanceMode, Variant(std::int32_t{0})},
        {"AppearanceThemes", &P::m_AppearanceThemes, Variant(std::int32_t{0})},
        {"BackColorDown", &P::m_BackColorDown, color(0xFFFFFF)},
        {"BackColorOver", &P::m_BackColorOver, color(0xFFFFFF)},
        {"BackColorFocus", &P::m_BackColorFocus, color(0xFFFFFF)},
        {"BackColorDisabled", &P::m_BackColorDisabled, color(0xFFFFFF)},
        {"BorderColor", &P::m_BorderColor, color(7617536)},
        {"BorderDrawEvent", &P::m_BorderDrawEvent, Variant(std::int32_t{0})},
        {"BorderWidth", &P::m_BorderWidth, Variant(std::int16_t{1})},
        {"TransparentColor", &P::m_TransparentColor, Variant(std::int16_t{0})},
        {"Caption", &P::m_Caption, Variant(std::string()), HostDefault::DisplayName},
        {"CaptionAlignment", &P::m_CaptionAlignment, Variant(std::int32_t{4})},
        {"CaptionEffect", &P::m_CaptionEffect, Variant(std::int32_t{2})},
        {"CaptionEffectEvent", &P::m_CaptionEffectEvent, Variant(std::int32_t{1})},
        {"CaptionOffsetX", &P::m_CaptionOffsetX, Variant(std::int16_t{0})},
        {"CaptionOffsetY", &P::m_CaptionOffsetY, Variant(std::int16_t{0})},
        {"CaptionPosition", &P::m_CaptionPosition, Variant(std::int32_t{1})},
        {"Depth", &P::m_Depth, Variant(std::int16_t{2})},
        {"DepthMode", &P::m_DepthMode, Variant(std::int32_t{0})},
        {"DepthEvent", &P::m_DepthEvent, Variant(std::int32_t{3})},
        {"DropDownWidth", &P::m_DropDownWidth, Variant(std::int16_t{16})},
        {"DefaultThemes", &P::m_DefaultThemes, Variant(std::int32_t{0})},
        {"DropDownPicture", &P::m_DropDownPicture, nothing()},
        {"ForeColorDisabled", &P::m_ForeColorDisabled, color(0x80000011)},
        {"ForeColorOver", &P::m_ForeColorOver, color(0x80000012)},
        {"ForeColorFocus", &P::m_ForeColorFocus, color(0x80000012)},
        {"ForeColorDown", &P::m_ForeColorDown, color(0x80000012)},
        {"PictureDisabled", &P::m_PictureDisabled, nothing()},
        {"PictureDown", &P::m_PictureDown, nothing()},
        {"PictureFocus", &P::m_PictureFocus, nothing()},
        {"PictureOffsetX", &P::m_PictureOffsetX, Variant(std::int16_t{0})},
        {"PictureOffsetY", &P::m_PictureOffsetY, Variant(std::int16_t{0})},
        {"PictureOver", &P::m_PictureOver, nothing()},
        {"PictureAlignment", &P::m_PictureAlignment, Variant(std::int32_t{3})},
        {"PictureStretch", &P::m_PictureStretch, Variant(false)},
        {"PictureDisabledEffect", &P::m_PictureDisabledEffect, Variant(std::int32_t{1})},
        {"PictureFocusEffect", &P::m_PictureFocusEffect, Variant(std::int32_t{0})},
        {"PictureDownEffect", &P::m_PictureDownEffect, Variant(std::int32_t{0})},
        {"PictureOverEffect", &P::m_PictureOverEffect, Variant(std::int32_t{0})},
        {"ShowFocus", &P::m_ShowFocus, Variant(std::int16_t{0})},
        {"ToggleValue", &P::m_ToggleValue, Variant(false)},
        {"ToolTipBackColor", &P::m_ToolTipBackColor, Variant(std::int16_t{-1})},
        {"ToolTipForeColor", &P::m_ToolTipForeColor, Variant(std::int16_t{-1})},
        {"ToolTipTitle", &P::m_ToolTipTitle, Variant(std::string())},
        {"ToolTipStyle", &P::m_ToolTipStyle, Variant(std::int32_t{0})},
        {"ToolTipIcon", &P::m_ToolTipIcon, Variant(std::int32_t{1})},
        {"OLEDropMode", WindowSetting::OLEDropMode, Variant(std::int16_t{0})},
        {"OLEDragMode", &P::m_OLEDragMode, Variant(std::int16_t{0})},
        {"Value", &P::m_Value, Variant(false)},
        {"GradientType", &P::m_GradientType, Variant(std::int32_t{0})},
        {"TextFadeToColor", &P::m_TextFadeToColor, color(0xFFFFFF)},
        {"TextFadeCycle", &P::m_TextFadeCycle, Variant(std::int16_t{0})},
        {"TextFadeEvents", &P::m_TextFadeEvents, Variant(std::int32_t{1})},
        {"TextFadeSpeed", &P::m_TextFadeSpeed, Variant(std::int16_t{10})},
    };
    return keys;
}

// Throws for an unknown name. Saving calls it outside its try block, so a name in writingOrder
// without a row here would break off the whole save instead of skipping one key.
const SavedKey& keyNamed(std::string_view name) {
    for (const SavedKey& key : savedKeys())
        if (name == key.name) return key;
    throw std::logic_error("no saved key " + std::string(name));
}

// The keys in the order they are written: DefaultThemes after CaptionPosition, DropDownPicture
// before DropDownWidth; the four fade keys come after the extender's tooltip text is back.
const std::vector<std::string_view>& writingOrder() {
    static const std::vector<std::string_view> order = [] {
        // Walks the reading order and moves two names. The result runs CaptionPosition,
        // DefaultThemes, Depth, DepthMode, DepthEvent, DropDownPicture, DropDownWidth,
        // ForeColorDisabled.
        std::vector<std::string_view> names;
        for (const SavedKey& key : savedKeys()) {
            const std::string_view name = key.name;
            // Both are skipped at their place in the table because they are inserted below;
            // without this they would be written twice.
            if (name == "DefaultThemes" || name == "DropDownPicture") continue;
            // Depth serves as the anchor: if its row were renamed or removed, DefaultThemes would
            // no longer be saved, and no error would tell. DropDownWidth anchors DropDownPicture
            // in the same way.
            if (name == "Depth") names.push_back("DefaultThemes");
            if (name == "DropDownWidth") names.push_back("DropDownPicture");
            names.push_back(name);
        }
        return names;
    }();
    return order;
}

// Goes by the prefix alone, so a new key whose name begins with TextFade joins the group written
// last.
bool isFadeKey(std::string_view name) { return name.starts_with("TextFade"); }

// The value a key reads when absent and is left out with when written.
Variant defaultOf(const SavedKey& key, const platform::forms::AmbientProperties& ambient) {
    // Asked of the host at each load and save, not stored. A caption equal to the button's current
    // name is therefore left out of the saved form and, on loading, becomes whatever name the
    // button has then.
    if (key.hostDefault == HostDefault::AmbientFont) return Variant(Ref<platform::IDispatch>(ambient.Font()));
    if (key.hostDefault == HostDefault::DisplayName) return Variant(ambient.DisplayName());
    return key.defaultValue;
}

// Stores a saved value in a member of the property's type; raises when it cannot be converted.
// An object of the wrong kind (no font for Font) is no value and leaves the member as it was.
template <class Member>
void storeSaved(Member& member, const Variant& value) {
    // The branch is chosen at compile time from the member's type. Each conversion finishes before
    // the assignment, so one that raises leaves the member untouched, which loading relies on.
    if constexpr (std::is_same_v<Member, OLE_COLOR>) member = static_cast<OLE_COLOR>(value.toLong());
    else if constexpr (std::is_same_v<Member, std::int32_t>) member = value.toLong();
    else if constexpr (std::is_same_v<Member, std::int16_t>) member = value.toInteger();
    else if constexpr (std::is_same_v<Member, bool>) member = value.toBool();
    else if constexpr (std::is_same_v<Member, std::string>) member = value.toString();
    else {
        using Object = typename Member::element_type;
        // Reached for the picture and font members; Object is the interface that the Ref holds.
        const Ref<platform::IUnknown> object = value.toUnknown();
        // An empty object reference is a real value and clears the member, unlike an object of the
        // wrong kind.
        if (!object) member = nullptr;
        else if (Ref<Object> typed = object.template query<Object>()) member = typed;
    }
}

}  // namespace

// ---- A new button -------------------------------------------------------------------------------

void Plexel::UserControl_InitProperties() {
    // The order matters: the table's defaults come first, then the values from the host overwrite
    // some of them, and only then are colours, appearance and shape worked out from the result.
    ButtonProperties& p = model_.props;
    for (const SavedKey& key : savedKeys()) {
        // Takes the plain table value, not defaultOf, so the font is empty and the caption blank
        // until they are set after the loop.
        const Variant& value = key.defaultValue;
        std::visit(
            [&](auto target) {
                using T = decltype(target);
                // The window keeps its own defaults.
                if constexpr (!std::is_same_v<T, WindowSetting>) storeSaved(p.*target, value);
            },
            key.target);
    }
    p.m_Font = Ambient().Font();
    p.m_Caption = Ambient().DisplayName();
    // Replaces the table's 0 with the host's background colour. As saving compares with 0, this
    // colour is written with the form unless it is 0 itself.
    p.m_TransparentColor = static_cast<OLE_COLOR>(ambientBackRgb());
    // The table row has just cleared the picture; a new button gets an empty picture object in its
    // place.
    p.m_Picture = platform::emptyPicture();
    // The version has no key in the table, so it is never loaded or saved and has to be set here
    // and in UserControl_ReadProperties.
    p.m_Version = versionText();
    mColor_Update();
    // A failing preset or theme does not stop the creation of the button: it goes on with the
    // values set so far, and the shape and the measuring still follow. If mAppearance_Preset
    // raises, mAppearance_ThemeColors is skipped.
    try {
        mAppearance_Preset();
        mAppearance_ThemeColors();
    } catch (...) {
    }
    mAppearance_SetShape();
    measureClient();
}

// ---- Loading ------------------------------------------------------------------------------------

void Plexel::UserControl_ReadProperties(PropertyBag& PropBag) {
    ButtonProperties& p = model_.props;
    // The try block is inside the loop, so one unreadable key costs only itself. Fetching the
    // default is inside it too: if the host cannot supply its font, Font is skipped and the rest
    // still load.
    for (const SavedKey& key : savedKeys()) {
        // A value that cannot be read as the property's type leaves the property as it was.
        try {
            const Variant value = PropBag.ReadProperty(key.name, defaultOf(key, Ambient()));
            std::visit(
                [&](auto target) {
                    using T = decltype(target);
                    // These settings have no member in ButtonProperties, so a pointer to member
                    // cannot reach them and each is passed on by hand. A new WindowSetting needs a
                    // case here and another in UserControl_WriteProperties.
                    if constexpr (std::is_same_v<T, WindowSetting>) {
                        switch (target) {
                            case WindowSetting::Enabled: UserControl::setEnabled(value.toBool()); break;
                            case WindowSetting::MouseIcon: {
                                const Ref<platform::IUnknown> object = value.toUnknown();
                                // An object that is not a picture yields an empty reference and so
                                // clears the icon, whereas storeSaved would keep the old value.
                                setMouseIcon(object ? object.query<IPictureDisp>() : Ref<IPictureDisp>());
                                break;
                            }
                            case WindowSetting::MousePointer: UserControl::setMousePointer(value.toInteger()); break;
                            case WindowSetting::RightToLeft: m_RightToLeft = value.toBool(); break;
                            case WindowSetting::OLEDropMode: {
                                // A mode the window does not know leaves it taking no drops.
                                const std::int16_t mode = value.toInteger();
                                // Only the manual mode passes; a saved 2, for example, becomes 0.
                                UserControl::setOLEDropMode(mode == platform::forms::vbOLEDropManual ? mode : std::int16_t{0});
                                break;
                            }
                        }
                    } else {
                        storeSaved(p.*target, value);
                    }
                },
                key.target);
        } catch (...) {
        }
        // Stands after the catch, so the version is set even when ToggleValue itself could not be
        // read. The string_view makes this a comparison of characters, not of pointers.
        if (std::string_view(key.name) == "ToggleValue") p.m_Version = versionText();
    }
    // These steps use the loaded properties and must follow the loop. Each has its own try block,
    // so a failure in the colours keeps neither the shape nor the access keys from being set.
    try {
        mColor_Update();
    } catch (...) {
    }
    try {
        mAppearance_SetShape();
    } catch (...) {
    }
    // Needs the loaded caption. UserControl_AccessKeyPress later compares the typed key with the
    // first of the access keys.
    mCaption_SetAccessKeys();
}

// ---- Saving -------------------------------------------------------------------------------------

void Plexel::UserControl_WriteProperties(PropertyBag& PropBag) {
    const ButtonProperties& p = model_.props;
    // Saves one key and swallows its failure, so that the loops below can go on with the next
    // name.
    const auto write = [&](std::string_view name) {
        const SavedKey& key = keyNamed(name);
        try {
            // Must be the default that loading uses: a value equal to it is left out of the bag,
            // and loading then puts this same default back.
            const Variant defaultValue = defaultOf(key, Ambient());
            const Variant value = std::visit(
                [&](auto target) -> Variant {
                    using T = decltype(target);
                    if constexpr (std::is_same_v<T, WindowSetting>) {
                        switch (target) {
                            // The counterpart of the switch in loading: each setting is read from
                            // the control and saved in the type that loading converts it to.
                            case WindowSetting::Enabled: return Variant(Enabled());
                            case WindowSetting::MouseIcon: return Variant(Ref<platform::IDispatch>(MouseIcon()));
                            case WindowSetting::MousePointer: return Variant(MousePointer());
                            case WindowSetting::RightToLeft: return Variant(m_RightToLeft);
                            case WindowSetting::OLEDropMode: return Variant(OLEDropMode());
                        }
                        // Not reached for the settings listed, since each case returns; it gives
                        // the lambda a result on every path.
                        return Variant();
                    } else {
                        using Member = std::remove_cvref_t<decltype(p.*target)>;
                        // Goes through color so that the value has the same Long form as the
                        // default it is compared with. Returned bare, an unsigned OLE_COLOR would
                        // not match the signed Long of the table.
                        if constexpr (std::is_same_v<Member, OLE_COLOR>) return color(p.*target);
                        else if constexpr (std::is_same_v<Member, std::int32_t> || std::is_same_v<Member, std::int16_t> ||
                                           std::is_same_v<Member, bool> || std::is_same_v<Member, std::string>)
                            return Variant(p.*target);
                        else return Variant(Ref<platform::IDispatch>(p.*target));
                    }
                },
                key.target);
            PropBag.WriteProperty(key.name, value, defaultValue);
        } catch (...) {
            // A value that cannot be written is left out; the others still are.
        }
    };
    for (std::string_view name : writingOrder())
        if (!isFadeKey(name)) write(name);
    // The host gets its tooltip text back (Show took it over), so it saves it with its own.
    try {
        // Only an empty text is filled, so a tooltip the host has set meanwhile is kept. The step
        // has its own try block because the fade keys still have to be written after it.
        if (isHosted() && Extender().ToolTipText().empty()) Extender().setToolTipText(model_.state.m_ToolTipText);
    } catch (...) {
    }
    // The second pass over the same order picks what the first one skipped: TextFadeToColor,
    // TextFadeCycle, TextFadeEvents and TextFadeSpeed. Between them the passes write each key
    // once.
    for (std::string_view name : writingOrder())
        if (isFadeKey(name)) write(name);
}

}  // namespace plexor
