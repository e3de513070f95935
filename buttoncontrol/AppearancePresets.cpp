// Looks and colours of Plexel: the preset of each look, the colour-scheme colours of the XP,
// Office and Vista looks with the detection of the system's colour scheme, the shape mode, and
// the colour cache that drawing reads instead of translating colours. Part of Plexel.
#include <string>

#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/ColorArithmetic.h"
#include "buttoncontrol/Plexel.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/VisualStyle.h"

namespace plexor {

namespace {

// System colours as OLE colours.
constexpr OLE_COLOR kBtnFace = 0x8000000F;
// The high bit marks a system colour and the low byte is its index, so 0x80000010 is system colour
// 16, the button shadow. Stored in this form, a property follows the user's colour settings each
// time it is translated; a plain RGB value stays fixed.
constexpr OLE_COLOR kBtnShadow = 0x80000010;
constexpr OLE_COLOR kBtnText = 0x80000012;
constexpr OLE_COLOR kInactiveCaptionText = 0x80000013;
// Doubles as a marker: setBorderColor compares the new value with it to choose system shades over
// computed ones.
constexpr OLE_COLOR k3dHighlight = 0x80000014;
constexpr OLE_COLOR k3dDkShadow = 0x80000015;
constexpr OLE_COLOR k3dLight = 0x80000016;

// The rows of the colour schemes.
enum class SchemeRow { Blue, Olive, Silver, Royal, Black, Standard3D };

// Windows XP: all five back colours and the border.
struct XpRow {
    // A row is picked by the SchemeRow value, so the table must keep the order blue, olive,
    // silver, royal, black.
    COLORREF back, down, over, focus, disabled, border;
    // The value left in m_ThemeIndex once the row is applied. It need not equal the row's
    // position: the black row is at position 4 but carries 2, the same as silver.
    std::int32_t index;
};
// Five rows for six SchemeRow values: Standard3D has none and must be dealt with before the table
// is indexed.
constexpr XpRow kXpRows[] = {
    {RGB(255, 255, 255), RGB(236, 235, 230), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 60, 116), 0},
    {RGB(255, 255, 246), RGB(243, 238, 219), RGB(255, 255, 246), RGB(255, 255, 246), RGB(255, 255, 246), RGB(55, 98, 6), 1},
    {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 60, 116), 2},
    {RGB(213, 222, 236), RGB(213, 222, 236), RGB(213, 222, 236), RGB(213, 222, 236), RGB(213, 222, 236), RGB(45, 80, 130), 3},
    {RGB(239, 239, 239), RGB(239, 239, 239), RGB(239, 239, 239), RGB(239, 239, 239), RGB(239, 239, 239), RGB(0, 60, 116), 2},
};

// Office 2003: the back colours (BackColorOver only in the Royal row).
struct Office2003Row {
    COLORREF back, down, over, focus, disabled;
    // False means that over is only a filler. Its 0 would be black if stored, so
    // mAppearance_ThemeColors tests this flag and otherwise keeps the look's own hover colour.
    bool setsOver;
    std::int32_t index;
};
// Same row order as kXpRows, and again nothing for Standard3D. Only the royal row has pressed,
// hover and focus colours that differ from its back colour.
constexpr Office2003Row kOffice2003Rows[] = {
    {RGB(182, 209, 245), RGB(182, 209, 245), 0, RGB(182, 209, 245), RGB(182, 209, 245), false, 0},
    {RGB(199, 214, 161), RGB(199, 214, 161), 0, RGB(199, 214, 161), RGB(199, 214, 161), false, 1},
    {RGB(205, 205, 221), RGB(205, 205, 221), 0, RGB(205, 205, 221), RGB(205, 205, 221), false, 2},
    {RGB(235, 233, 237), RGB(153, 175, 212), RGB(194, 207, 229), RGB(194, 207, 229), RGB(235, 233, 237), true, 3},
    {RGB(183, 187, 193), RGB(183, 187, 193), 0, RGB(183, 187, 193), RGB(183, 187, 193), false, 2},
};

// Office 2007, Vista Sunrise and Vista Sunset: one back colour (and a border for the first two),
// by row blue, olive, silver, black (Royal takes the blue row).
struct VistaRow {
    // Sunset has no border here because its border is the same in every scheme and is stored
    // before the row is chosen.
    COLORREF office2007Back, office2007Border, sunriseBack, sunriseBorder, sunsetBack;
    std::int32_t index;
};
// Unlike the two tables above, this one has no royal row, so black sits at position 3 and a
// SchemeRow cannot be cast to an index; mAppearance_ThemeColors maps it by hand.
constexpr VistaRow kVistaRows[] = {
    {RGB(188, 208, 233), RGB(160, 188, 228), RGB(221, 221, 221), RGB(112, 112, 112), RGB(173, 209, 255), 0},
    {RGB(215, 230, 177), RGB(119, 134, 81), RGB(215, 230, 177), RGB(119, 134, 81), RGB(183, 198, 145), 1},
    {RGB(231, 234, 238), RGB(203, 203, 204), RGB(213, 215, 225), RGB(128, 128, 128), RGB(197, 199, 209), 2},
    {RGB(206, 213, 215), RGB(188, 196, 199), RGB(199, 203, 209), RGB(48, 48, 48), RGB(199, 203, 209), 5},
};

// The looks whose colours depend on a colour scheme. For other looks mColor_Update skips detection
// and mAppearance_ThemeColors returns without a change.
bool isSchemeLook(std::int32_t appearance) {
    return appearance == kWindowsXp || appearance == kOffice2003 || appearance == kOffice2007 ||
           appearance == kVistaSunrise || appearance == kVistaSunset;
}

// Turns the index left by mTheme_Detect into a table row. An index without a case of its own gives
// the blue row, so an unexpected default scheme still yields usable colours.
SchemeRow rowOfThemeIndex(std::int32_t index) {
    switch (index) {
        case kThemeOlive: return SchemeRow::Olive;
        case kThemeSilver: return SchemeRow::Silver;
        case kThemeRoyal: return SchemeRow::Royal;
        case kThemeBlack: return SchemeRow::Black;
        case kThemeStandard3D: return SchemeRow::Standard3D;
        default: return SchemeRow::Blue;
    }
}

// The text of a terminated wide buffer up to its first NUL.
std::string mString_TrimNull(const WCHAR* text, std::size_t size) {
    // Reads at most size characters, so a buffer filled to the end without a NUL is not overrun.
    // Characters from 0x80 up become '?', which keeps one byte per character and leaves the ASCII
    // names that mTheme_Detect looks for intact.
    std::string trimmed;
    for (std::size_t i = 0; i < size && text[i] != u'\0'; ++i) trimmed += static_cast<char>(text[i] < 0x80 ? text[i] : '?');
    return trimmed;
}

}  // namespace

// ---- Colour properties --------------------------------------------------------------------------

std::int32_t Plexel::ambientBackRgb() const { return mColor_Translate(Ambient().BackColor()); }

// Changes the property and its cache entry together, so drawing, which reads the cache, never lags
// behind the property. It does not redraw: presets and schemes store many colours in a row, and a
// redraw after each would show half-applied looks.
void Plexel::storeColor(OLE_COLOR& property, std::int32_t& cacheEntry, OLE_COLOR value, const char* name) {
    property = value;
    cacheEntry = mColor_Translate(value);
    PropertyChanged(name);
}

// For a change of a single colour: the same store, followed by one redraw. The redraw must come
// last because it reads the new cache entry.
void Plexel::colorSet(OLE_COLOR& property, std::int32_t& cacheEntry, OLE_COLOR value, const char* name) {
    storeColor(property, cacheEntry, value, name);
    mDraw_Redraw();
}

// The three shades live only in the cache and have no property behind them, so nothing is notified
// here.
void Plexel::setSystemBorderShades() {
    model_.m_Colors.BorderDarkShadow = mColor_Translate(k3dDkShadow);
    model_.m_Colors.BorderShadow = mColor_Translate(kBtnShadow);
    model_.m_Colors.BorderLight = mColor_Translate(k3dLight);
}

// Unlike storeColor, this also renews the three shades that go with the border, then notifies and
// redraws once.
void Plexel::setBorderColor(OLE_COLOR value) {
    ButtonProperties& p = model_.props;
    ColorCache& c = model_.m_Colors;
    p.m_BorderColor = value;
    c.BorderColor = mColor_Translate(value);
    // The test is on the OLE value, not the translated colour: a plain RGB that happens to equal
    // the current highlight colour still takes the computed shades.
    if (value == k3dHighlight) {
        setSystemBorderShades();
    } else {
        // The shades are offsets from the translated border colour, so BorderColor in the cache
        // has to be set before these lines. Two are darker than the border and the third is
        // slightly lighter.
        c.BorderDarkShadow = mColor_Offset(c.BorderColor, -142, -144, -155);
        c.BorderShadow = mColor_Offset(c.BorderColor, -83, -87, -102);
        c.BorderLight = mColor_Offset(c.BorderColor, 14, 16, 29);
    }
    PropertyChanged("BorderColor");
    mDraw_Redraw();
}

// ---- Colour cache -------------------------------------------------------------------------------

void Plexel::mColor_Update() {
    // Runs in two steps: first the theme choice, which under auto-detect may rewrite the colour
    // properties, then a refill of the cache from those properties. Reversing them would cache the
    // colours from before the scheme was applied.
    ButtonProperties& p = model_.props;
    switch (p.m_AppearanceThemes) {
        case XpAutoDetectTheme:
            // Only auto-detect applies a scheme's colours from here. The fixed themes below set
            // just the index and leave the colour properties as they are.
            if (isSchemeLook(p.m_Appearance)) {
                try {
                    mAppearance_ThemeColors();
                } catch (...) {
                    // The colours applied so far stay; the refill below still runs.
                }
            }
            break;
        case XpBlueTheme: model_.m_ThemeIndex = kThemeBlue; break;
        case XpOliveTheme: model_.m_ThemeIndex = kThemeOlive; break;
        case XpSilverTheme: model_.m_ThemeIndex = kThemeSilver; break;
        case RoyalTheme: model_.m_ThemeIndex = kThemeRoyal; break;
        // Relies on the numeric order of the look constants: looks from Office 2007 up have a
        // black of their own, earlier ones share silver's index. The tables agree: black carries 2
        // in the XP and Office 2003 rows, but 5 in kVistaRows.
        case BlackTheme: model_.m_ThemeIndex = p.m_Appearance >= kOffice2007 ? kThemeBlack : kThemeSilver; break;
        default: break;
    }
    // Every entry is translated again, even if its property did not change, because a system
    // colour can translate to a new RGB after the user changes the Windows colours.
    ColorCache& c = model_.m_Colors;
    c.BackColor = mColor_Translate(p.m_BackColor);
    c.BackColorDown = mColor_Translate(p.m_BackColorDown);
    c.BackColorOver = mColor_Translate(p.m_BackColorOver);
    c.BackColorFocus = mColor_Translate(p.m_BackColorFocus);
    c.BackColorDisabled = mColor_Translate(p.m_BackColorDisabled);
    c.BorderColor = mColor_Translate(p.m_BorderColor);
    setSystemBorderShades();
    c.TransparentColor = mColor_Translate(p.m_TransparentColor);
    c.ForeColor = mColor_Translate(p.m_ForeColor);
    c.ForeColorDisabled = mColor_Translate(p.m_ForeColorDisabled);
    c.ForeColorOver = mColor_Translate(p.m_ForeColorOver);
    c.ForeColorFocus = mColor_Translate(p.m_ForeColorFocus);
    c.ForeColorDown = mColor_Translate(p.m_ForeColorDown);
    c.MaskColor = mColor_Translate(p.m_MaskColor);
    c.ToolTipBackColor = mColor_Translate(p.m_ToolTipBackColor);
    c.ToolTipForeColor = mColor_Translate(p.m_ToolTipForeColor);
    c.TextFadeToColor = mColor_Translate(p.m_TextFadeToColor);
}

// ---- Presets ------------------------------------------------------------------------------------

void Plexel::mAppearance_Preset() {
    // Gives the properties the starting values of the current look. What a case does not mention
    // keeps its previous value: going from flat to Windows XP leaves Depth at 2. The caller has to
    // redraw, and the scheme looks get their back colours from mAppearance_ThemeColors instead.
    ButtonProperties& p = model_.props;
    ColorCache& c = model_.m_Colors;
    // For properties without a cache entry: store and notify. Depth and ShowFocus need their own
    // helpers below because a 16-bit or bool member cannot bind to this 32-bit reference.
    const auto number = [this](std::int32_t& member, std::int32_t value, const char* name) {
        member = value;
        PropertyChanged(name);
    };
    const auto depth = [this](std::int16_t value) {
        model_.props.m_Depth = value;
        PropertyChanged("Depth");
    };
    const auto showFocus = [this](bool value) {
        model_.props.m_ShowFocus = value;
        PropertyChanged("ShowFocus");
    };
    // Stores the container's back colour as already translated, so the property holds a fixed
    // value rather than a link to the ambient colour.
    const auto transparentFromAmbient = [&] { storeColor(p.m_TransparentColor, c.TransparentColor, static_cast<OLE_COLOR>(ambientBackRgb()), "TransparentColor"); };
    switch (p.m_Appearance) {
        case k3d:
            number(p.m_BorderDrawEvent, Always, "BorderDrawEvent");
            number(p.m_DepthEvent, OnClick, "DepthEvent");
            number(p.m_DepthMode, 0, "DepthMode");
            depth(2);
            storeColor(p.m_BackColor, c.BackColor, kBtnFace, "BackColor");
            storeColor(p.m_BackColorDown, c.BackColorDown, kBtnFace, "BackColorDown");
            storeColor(p.m_BackColorOver, c.BackColorOver, kBtnFace, "BackColorOver");
            storeColor(p.m_BackColorFocus, c.BackColorFocus, kBtnFace, "BackColorFocus");
            storeColor(p.m_BackColorDisabled, c.BackColorDisabled, kBtnFace, "BackColorDisabled");
            storeColor(p.m_BorderColor, c.BorderColor, k3dHighlight, "BorderColor");
            // storeColor touches only the border colour itself, so the shades need this separate
            // call. The highlight border above is the value for which setBorderColor picks the
            // system shades too.
            setSystemBorderShades();
            break;
        case kFlat:
            number(p.m_BorderDrawEvent, OnFocusOrMouseOverOrClick, "BorderDrawEvent");
            number(p.m_DepthEvent, OnClick, "DepthEvent");
            number(p.m_DepthMode, 0, "DepthMode");
            depth(2);
            storeColor(p.m_BackColor, c.BackColor, kBtnFace, "BackColor");
            storeColor(p.m_BackColorDown, c.BackColorDown, RGB(175, 168, 207), "BackColorDown");
            storeColor(p.m_BackColorOver, c.BackColorOver, RGB(175, 168, 207), "BackColorOver");
            storeColor(p.m_BackColorFocus, c.BackColorFocus, RGB(175, 168, 207), "BackColorFocus");
            storeColor(p.m_BackColorDisabled, c.BackColorDisabled, kBtnFace, "BackColorDisabled");
            storeColor(p.m_BorderColor, c.BorderColor, RGB(0, 0, 127), "BorderColor");
            // The flat look keeps system shades although its border is a plain RGB; going through
            // setBorderColor would compute them from the dark blue and also redraw.
            setSystemBorderShades();
            break;
        case kShaped:
            // Set as the designer sees them, without notification.
            p.m_CaptionPosition = 4;
            p.m_CaptionAlignment = 4;
            p.m_PictureAlignment = 4;
            storeColor(p.m_ForeColor, c.ForeColor, kBtnText, "ForeColor");
            storeColor(p.m_ForeColorDisabled, c.ForeColorDisabled, kInactiveCaptionText, "ForeColorDisabled");
            storeColor(p.m_ForeColorOver, c.ForeColorOver, RGB(56, 105, 198), "ForeColorOver");
            storeColor(p.m_ForeColorFocus, c.ForeColorFocus, RGB(56, 105, 198), "ForeColorFocus");
            storeColor(p.m_ForeColorDown, c.ForeColorDown, RGB(56, 105, 198), "ForeColorDown");
            // A fixed magenta here, where other looks take the ambient colour.
            storeColor(p.m_TransparentColor, c.TransparentColor, RGB(255, 0, 255), "TransparentColor");
            number(p.m_DepthEvent, OnClick, "DepthEvent");
            number(p.m_DepthMode, 1, "DepthMode");
            depth(2);
            break;
        case kWindowsXp:
            transparentFromAmbient();
            number(p.m_BorderDrawEvent, Always, "BorderDrawEvent");
            showFocus(true);
            number(p.m_DepthEvent, Never, "DepthEvent");
            storeColor(p.m_BorderColor, c.BorderColor, RGB(0, 60, 116), "BorderColor");
            break;
        case kExplorerXp:
            transparentFromAmbient();
            number(p.m_BorderDrawEvent, OnFocusOrMouseOverOrClick, "BorderDrawEvent");
            // The resting button takes the container's colour and so blends into it, while the
            // hover, pressed and focus colours are white.
            storeColor(p.m_BackColor, c.BackColor, static_cast<OLE_COLOR>(ambientBackRgb()), "BackColor");
            storeColor(p.m_BackColorDown, c.BackColorDown, RGB(255, 255, 255), "BackColorDown");
            storeColor(p.m_BackColorOver, c.BackColorOver, RGB(255, 255, 255), "BackColorOver");
            storeColor(p.m_BackColorFocus, c.BackColorFocus, RGB(255, 255, 255), "BackColorFocus");
            storeColor(p.m_BackColorDisabled, c.BackColorDisabled, RGB(255, 255, 255), "BackColorDisabled");
            storeColor(p.m_BorderColor, c.BorderColor, RGB(206, 206, 195), "BorderColor");
            number(p.m_DepthEvent, Never, "DepthEvent");
            showFocus(false);
            break;
        case kOffice2003:
            number(p.m_BorderDrawEvent, Always, "BorderDrawEvent");
            showFocus(false);
            number(p.m_DepthEvent, Never, "DepthEvent");
            storeColor(p.m_BorderColor, c.BorderColor, RGB(0, 60, 116), "BorderColor");
            break;
        case kOffice2007:
            transparentFromAmbient();
            number(p.m_BorderDrawEvent, Always, "BorderDrawEvent");
            number(p.m_DepthEvent, Never, "DepthEvent");
            showFocus(false);
            break;
        case kVistaSunrise:
            number(p.m_BorderDrawEvent, Always, "BorderDrawEvent");
            // The only preset with a depth of 1. DepthMode is not set here and stays as the
            // previous look left it.
            depth(1);
            showFocus(false);
            number(p.m_DepthEvent, OnClick, "DepthEvent");
            storeColor(p.m_BorderColor, c.BorderColor, RGB(112, 112, 112), "BorderColor");
            break;
        case kVistaSunset:
            number(p.m_BorderDrawEvent, Always, "BorderDrawEvent");
            showFocus(true);
            number(p.m_DepthEvent, Never, "DepthEvent");
            storeColor(p.m_BorderColor, c.BorderColor, RGB(101, 147, 207), "BorderColor");
            break;
        case kGradient:
            transparentFromAmbient();
            number(p.m_BorderDrawEvent, Always, "BorderDrawEvent");
            showFocus(false);
            number(p.m_DepthEvent, OnClick, "DepthEvent");
            storeColor(p.m_BorderColor, c.BorderColor, RGB(0, 60, 116), "BorderColor");
            break;
        default: break;
    }
}

// ---- Colour schemes -----------------------------------------------------------------------------

void Plexel::mAppearance_ThemeColors() {
    // Works in layers: colours fixed for the look, then the scheme's row, then the row's colours
    // and index. Later layers overwrite earlier ones, so the order matters. Nothing is redrawn
    // here.
    ButtonProperties& p = model_.props;
    ColorCache& c = model_.m_Colors;
    const std::int32_t look = p.m_Appearance;
    if (!isSchemeLook(look)) return;

    // The look's own colours, whatever the scheme.
    switch (look) {
        case kOffice2003:
            storeColor(p.m_BorderColor, c.BorderColor, RGB(0, 60, 116), "BorderColor");
            // A first value that the royal row replaces: under Royal the hover colour ends as
            // RGB(194, 207, 229), in the other rows it stays RGB(255, 244, 204).
            storeColor(p.m_BackColorOver, c.BackColorOver, RGB(255, 244, 204), "BackColorOver");
            break;
        case kOffice2007:
            storeColor(p.m_BackColorDown, c.BackColorDown, RGB(251, 140, 60), "BackColorDown");
            storeColor(p.m_BackColorOver, c.BackColorOver, RGB(255, 215, 103), "BackColorOver");
            break;
        case kVistaSunrise:
            storeColor(p.m_BackColorDown, c.BackColorDown, RGB(152, 209, 239), "BackColorDown");
            storeColor(p.m_BackColorOver, c.BackColorOver, RGB(190, 230, 253), "BackColorOver");
            break;
        case kVistaSunset:
            storeColor(p.m_BackColorDown, c.BackColorDown, RGB(251, 140, 60), "BackColorDown");
            storeColor(p.m_BackColorOver, c.BackColorOver, RGB(255, 215, 103), "BackColorOver");
            storeColor(p.m_BorderColor, c.BorderColor, RGB(101, 147, 207), "BorderColor");
            break;
        default: break;
    }

    // The scheme's row.
    SchemeRow row = SchemeRow::Blue;
    // A theme the user fixed names its row directly; only auto-detect asks the system.
    switch (p.m_AppearanceThemes) {
        case XpAutoDetectTheme:
            // Must run before the index is read, since it writes m_ThemeIndex. The row applied
            // later writes the index again, so a detected Royal ends as 0 for Office 2007 and
            // Vista.
            mTheme_Detect();
            row = rowOfThemeIndex(model_.m_ThemeIndex);
            break;
        case XpBlueTheme: row = SchemeRow::Blue; break;
        case XpOliveTheme: row = SchemeRow::Olive; break;
        case XpSilverTheme: row = SchemeRow::Silver; break;
        case RoyalTheme: row = SchemeRow::Royal; break;
        case BlackTheme: row = SchemeRow::Black; break;
        // For a theme value not listed, the look's own colours stored above remain, but no row is
        // applied and the index is unchanged.
        default: return;
    }
    // Reached only through auto-detect, when no visual style is active and the designer's default
    // scheme is standard 3D.
    if (row == SchemeRow::Standard3D) {
        if (look != kOffice2003) {
            // The classic look: the button becomes a 3d button; the index stays standard 3D.
            p.m_Appearance = k3d;
            // The preset reads m_Appearance, so the look has to be switched first. The return is
            // needed because the local look still holds the old one. As k3d is not a scheme look,
            // later calls of mColor_Update do not detect again.
            mAppearance_Preset();
            return;
        }
        // Office 2003 keeps its look even without a visual style and takes the blue row, so the
        // index becomes 0 instead of standard 3D.
        row = SchemeRow::Blue;
    }

    if (look == kWindowsXp) {
        // The cast stays within the five rows because Standard3D, the sixth value, was dealt with
        // above.
        const XpRow& r = kXpRows[static_cast<int>(row)];
        storeColor(p.m_BackColor, c.BackColor, r.back, "BackColor");
        storeColor(p.m_BackColorDown, c.BackColorDown, r.down, "BackColorDown");
        storeColor(p.m_BackColorOver, c.BackColorOver, r.over, "BackColorOver");
        storeColor(p.m_BackColorFocus, c.BackColorFocus, r.focus, "BackColorFocus");
        storeColor(p.m_BackColorDisabled, c.BackColorDisabled, r.disabled, "BackColorDisabled");
        storeColor(p.m_BorderColor, c.BorderColor, r.border, "BorderColor");
        model_.m_ThemeIndex = r.index;
        return;
    }
    if (look == kOffice2003) {
        const Office2003Row& r = kOffice2003Rows[static_cast<int>(row)];
        storeColor(p.m_BackColor, c.BackColor, r.back, "BackColor");
        storeColor(p.m_BackColorDown, c.BackColorDown, r.down, "BackColorDown");
        if (r.setsOver) storeColor(p.m_BackColorOver, c.BackColorOver, r.over, "BackColorOver");
        storeColor(p.m_BackColorFocus, c.BackColorFocus, r.focus, "BackColorFocus");
        storeColor(p.m_BackColorDisabled, c.BackColorDisabled, r.disabled, "BackColorDisabled");
        model_.m_ThemeIndex = r.index;
        return;
    }
    // Office 2007 and Vista: the Royal scheme is the blue row.
    const int index = row == SchemeRow::Olive ? 1 : row == SchemeRow::Silver ? 2 : row == SchemeRow::Black ? 3 : 0;
    // The chain above sends royal, like blue, to row 0, and black, whose SchemeRow value is 4, to
    // row 3.
    const VistaRow& r = kVistaRows[index];
    const COLORREF back = look == kOffice2007 ? r.office2007Back : look == kVistaSunrise ? r.sunriseBack : r.sunsetBack;
    // One colour serves for the normal, focused and disabled states; pressed and hover keep the
    // look's own colours stored at the start.
    storeColor(p.m_BackColor, c.BackColor, back, "BackColor");
    storeColor(p.m_BackColorFocus, c.BackColorFocus, back, "BackColorFocus");
    storeColor(p.m_BackColorDisabled, c.BackColorDisabled, back, "BackColorDisabled");
    if (look == kOffice2007) storeColor(p.m_BorderColor, c.BorderColor, r.office2007Border, "BorderColor");
    if (look == kVistaSunrise) storeColor(p.m_BorderColor, c.BorderColor, r.sunriseBorder, "BorderColor");
    model_.m_ThemeIndex = r.index;
}

// Leaves its result in m_ThemeIndex and changes no colours; mAppearance_ThemeColors turns the
// index into a row. Black and standard 3D can only come from the designer's default, as no theme
// name maps to them.
void Plexel::mTheme_Detect() {
    WCHAR themeFile[256] = {}, colorName[256] = {}, sizeName[256] = {};
    if (GetCurrentThemeName(themeFile, 256, colorName, 256, sizeName, 256) != S_OK) {
        // No visual style (the classic look): the designer's default scheme.
        model_.m_ThemeIndex = model_.props.m_DefaultThemes;
        return;
    }
    const std::string file = mString_TrimNull(themeFile, 256);
    const std::string color = mString_TrimNull(colorName, 256);
    // Blue is set first so that a visual style with an unknown colour name still ends with a
    // defined index.
    model_.m_ThemeIndex = kThemeBlue;
    const std::size_t royal = file.find("Royal");
    // The file name is tested before the colour name, so a Royal theme wins even if its colour is
    // NormalColor. The match is case-sensitive and may not be at position 0: in
    // "C:\Themes\Royale.msstyles" it is found at 10.
    if (royal != std::string::npos && royal >= 1) model_.m_ThemeIndex = kThemeRoyal;
    else if (color.starts_with("NormalColor")) model_.m_ThemeIndex = kThemeBlue;
    else if (color.starts_with("HomeStead")) model_.m_ThemeIndex = kThemeOlive;
    else if (color.starts_with("Metallic")) model_.m_ThemeIndex = kThemeSilver;
}

// ---- Shape mode ---------------------------------------------------------------------------------

void Plexel::mAppearance_SetShape() {
    // Switches between shaped and ordinary drawing according to the current look, so it has to run
    // after m_Appearance has changed.
    if (model_.props.m_Appearance == kShaped) {
        // Kept image, transparent outside it where it shows the mask colour.
        shaped_ = true;
        // The flag and the back style are both in place before the redraw, so the new image is
        // drawn in shaped mode.
        setBackStyle(platform::forms::vbTransparent);
        mDraw_Redraw();
        return;
    }
    // Leaving shape mode does not redraw here; that is left to the caller.
    shaped_ = false;
    setBackStyle(platform::forms::vbOpaque);
    // The control owns this GDI object. Clearing the handle after deletion makes a repeated call
    // harmless, and the object must not be selected into a device context at this point, or
    // DeleteObject fails.
    if (shapeImage_) {
        DeleteObject(shapeImage_);
        shapeImage_ = nullptr;
    }
}

}  // namespace plexor
