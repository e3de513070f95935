// The label's interface (BVlabel.h): what each property change does, the design-time caption in
// its UTF-8 form, the values of a new label, the saved properties (every key, always, in one
// order), and the dispatch table hosts bind to.
#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/MsgBox.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"
#include "platform/text/CodePage.h"
#include "platform/text/MultiByte.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/Window.h"
#include "unicodecontrols/BVlabel.h"
#include "unicodecontrols/ControlSupport.h"
#include "unicodecontrols/TessaryTypeLibrary.h"

namespace tessary {

using platform::Variant;

namespace {

// The caption's UTF-8 bytes, and a caption from such bytes (WideCharToMultiByte and
// MultiByteToWideChar with code page 65001; an empty input gives an empty result).
std::string CaptionToUtf8(std::u16string_view text) {
    // WideCharToMultiByte treats a source length of 0 as an error, so empty text is answered here
    // without a call.
    if (text.empty()) return {};
    // One UTF-16 unit becomes at most three UTF-8 bytes, and a surrogate pair (two units) becomes
    // four, so four bytes per unit can't run short. A two-unit text such as "é€" gets a buffer of
    // 9 and uses 2 + 3 = 5.
    std::vector<char> buffer(4 * text.size() + 1);
    // The length is passed explicitly, so no terminating zero is converted or counted and count is
    // exactly the number of text bytes. A failed call returns 0, which becomes an empty string
    // below.
    const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), buffer.data(),
                                          static_cast<int>(buffer.size()), nullptr, nullptr);
    return count > 0 ? std::string(buffer.data(), static_cast<std::size_t>(count)) : std::string();
}

std::u16string CaptionFromUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    // UTF-8 never decodes to more UTF-16 units than it has bytes: one byte gives one unit, and a
    // four-byte sequence gives a surrogate pair. The byte count is therefore a sufficient buffer
    // size.
    std::vector<WCHAR> buffer(bytes.size() + 1);
    const int count = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), buffer.data(),
                                          static_cast<int>(buffer.size()));
    return count > 0 ? std::u16string(buffer.data(), static_cast<std::size_t>(count)) : std::u16string();
}

// Lays the text out as UTF-16 with the low byte first, two bytes per unit and no terminator: "A"
// gives 41 00 and "€" (U+20AC) gives AC 20. UserControl_WriteProperties saves the caption in this
// form.
platform::ByteArray bytesOfText(std::u16string_view text) {
    platform::ByteArray array;
    for (char16_t unit : text) {
        array.bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        array.bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return array;
}

// The one gate to the font object for all the FontXxx members: it raises the "object variable not
// set" error when there is no font, otherwise it runs the given function on the font. The setters
// use it too, with R as int, and their lambdas end in ", 0" only because a result has to be
// returned.
template <class R, class F>
R readFont(const platform::Ref<platform::IFontDisp>& font, F read) {
    if (!font) platform::raiseError(platform::vberr::ObjectVariableNotSet);
    return read(*font);
}

}  // namespace

// ---- Properties -----------------------------------------------------------------------------------

void BVlabel::setAlignment(std::int32_t value) {
    // The field has to change first, since UpdateDrawTextFlags takes no argument and can learn of
    // the new value only from the label's state. The repaint comes last so that it draws with the
    // new flags.
    alignment_ = value;
    UpdateDrawTextFlags();
    InvalidateLabel(true);
}

// Switching on fits the label to its text at once. Switching off asks only for a repaint, so the
// label keeps the size it has rather than returning to an earlier one.
void BVlabel::setAutoSize(bool value) {
    autoSize_ = value;
    UpdateDrawTextFlags();
    if (autoSize_) AutoSizeLabel();
    else InvalidateLabel(true);
}

void BVlabel::setBackColor(OLE_COLOR value) {
    backColor_ = value;
    // An OLE_COLOR may stand for a system colour instead of an RGB value, as the default
    // 0x8000000F does with its high bit set, so the drawing colours are worked out anew after each
    // change.
    resolveColors();
    // A transparent label shows its container instead of this colour, so there is nothing to
    // repaint. The value is still kept and resolved for a later switch to opaque.
    if (backStyle_ == OpaqueBackground) InvalidateLabel(false);
}

void BVlabel::setBackStyle(std::int32_t value) {
    backStyle_ = value;
    // Painting through to the container needs the container's client area, so it is fetched before
    // the base control turns transparent. Without a host there is no container window to ask,
    // hence the isHosted test.
    if (value == TransparentBackground && isHosted()) GetClientRect(Extender().Container().hwnd(), &ContainerClientRect);
    // The base control has its own constants for the style. Only TransparentBackground maps to
    // transparent; any other value is passed on as opaque.
    UserControl::setBackStyle(value == TransparentBackground ? platform::forms::vbTransparent : platform::forms::vbOpaque);
}

// At run time this is the plain text. In design mode each UTF-8 byte is returned as a character of
// its own: "é" (U+00E9) is C3 A9 in UTF-8 and comes back as the two characters U+00C3 and U+00A9.
// setCaption reverses this, so a value read and written back in the same mode is unchanged.
std::u16string BVlabel::Caption() {
    if (!IsDesignTime) return caption_;
    const std::string bytes = CaptionToUtf8(caption_);
    std::u16string oneCharPerByte;
    // The loop variable must be unsigned char. With a signed char, the byte C3 would be negative
    // and widen to FFC3 instead of 00C3.
    for (unsigned char b : bytes) oneCharPerByte += static_cast<char16_t>(b);
    return oneCharPerByte;
}

void BVlabel::setCaption(std::u16string_view value) {
    if (IsDesignTime) {
        std::string bytes;
        // Only the low byte of each unit is kept, so design-time callers must pass one character
        // per UTF-8 byte, none above 0xFF. U+00C3 U+00A9 gives the bytes C3 A9, which decode to
        // "é".
        for (char16_t unit : value) bytes += static_cast<char>(unit & 0xFF);
        caption_ = CaptionFromUtf8(bytes);
    } else {
        caption_ = value;
    }
    UpdateAccessKey();
    repaintOrSize();
    // Raised last, so a handler already finds the new caption and access key in place. The old and
    // new text are not compared, so assigning the same caption raises the event again.
    if (useEvents_ && !IsDesignTime) RaiseEvent(BVlabelChange);
}

void BVlabel::setDesignTimeSafe(bool value) {
    // Outside design mode the assignment is dropped without an error. The run-time value is the
    // one set in UserControl_ReadProperties, which is true.
    if (!IsDesignTime) return;
    designTimeSafe_ = value;
    PropertyChanged("DesignTimeSafe");
    // Stays empty when the label has no host or its outermost container is not a Form (the pointer
    // cast then gives null). The message below then simply ends without a name.
    std::string formName;
    if (isHosted())
        if (auto* form = dynamic_cast<platform::forms::Form*>(&Extender().Container().rootContainer()))
            formName = form->Name();
    platform::forms::MsgBox("Please close the window " + formName, platform::forms::vbOKOnly, "");
}

void BVlabel::setFont(const platform::Ref<platform::IFontDisp>& value) {
    // The check comes before any change, so a refused empty font leaves the label with its
    // previous font, watch and handle.
    if (!value) platform::raiseError(platform::vberr::InvalidPropertyValue);
    font_ = value;
    // The watch must move to the new font object. The FontXxx setters below change only that
    // object and rely on its notice to have the label's font handle rebuilt, which is why
    // watchFont follows every assignment to font_ in these methods.
    watchFont();
    CreateLabelFont();
    repaintOrSize();
}

// The font members are read from the font object on each call and no copy is kept in the label, so
// they also reflect changes made directly on the object that Font returns.
bool BVlabel::FontBold() const { return readFont<bool>(font_, [](auto& f) { return f.Bold(); }); }
bool BVlabel::FontItalic() const { return readFont<bool>(font_, [](auto& f) { return f.Italic(); }); }
std::string BVlabel::FontName() const { return readFont<std::string>(font_, [](auto& f) { return f.Name(); }); }
float BVlabel::FontSize() const { return readFont<float>(font_, [](auto& f) { return static_cast<float>(f.Size()); }); }
bool BVlabel::FontStrikethru() const { return readFont<bool>(font_, [](auto& f) { return f.Strikethrough(); }); }
bool BVlabel::FontUnderline() const { return readFont<bool>(font_, [](auto& f) { return f.Underline(); }); }

// A font member set on the font object; its change notice rebuilds the font and repaints.
void BVlabel::setFontBold(bool value) { readFont<int>(font_, [&](auto& f) { return f.setBold(value), 0; }); }
void BVlabel::setFontItalic(bool value) { readFont<int>(font_, [&](auto& f) { return f.setItalic(value), 0; }); }
void BVlabel::setFontName(std::string value) { readFont<int>(font_, [&](auto& f) { return f.setName(value), 0; }); }
void BVlabel::setFontSize(float value) { readFont<int>(font_, [&](auto& f) { return f.setSize(value), 0; }); }
void BVlabel::setFontStrikethru(bool value) {
    readFont<int>(font_, [&](auto& f) { return f.setStrikethrough(value), 0; });
}
void BVlabel::setFontUnderline(bool value) { readFont<int>(font_, [&](auto& f) { return f.setUnderline(value), 0; }); }

void BVlabel::setForeColor(OLE_COLOR value) {
    foreColor_ = value;
    resolveColors();
    // Unlike the background colour, the text colour shows in both back styles, so the repaint is
    // unconditional.
    InvalidateLabel(true);
}

// Each padding setter ends in repaintOrSize, not just a repaint, because the padding counts
// towards the room the label needs. The byte type limits a padding to 0 to 255.
void BVlabel::setPaddingBottom(std::uint8_t value) {
    paddingBottom_ = value;
    repaintOrSize();
}
void BVlabel::setPaddingLeft(std::uint8_t value) {
    paddingLeft_ = value;
    repaintOrSize();
}
void BVlabel::setPaddingRight(std::uint8_t value) {
    paddingRight_ = value;
    repaintOrSize();
}
void BVlabel::setPaddingTop(std::uint8_t value) {
    paddingTop_ = value;
    repaintOrSize();
}

// Stores all four values before the single repaintOrSize, so the label is never sized with a mix
// of old and new paddings, as it could be with four separate setters. The order is left, top,
// right, bottom.
void BVlabel::SetPadding(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {
    paddingLeft_ = left;
    paddingTop_ = top;
    paddingRight_ = right;
    paddingBottom_ = bottom;
    repaintOrSize();
}

// Changes both colours with one repaint. It also repaints a transparent label, since the text
// colour may have changed.
void BVlabel::SetColor(OLE_COLOR back, OLE_COLOR fore) {
    backColor_ = back;
    foreColor_ = fore;
    resolveColors();
    InvalidateLabel(true);
}

void BVlabel::setRightToLeft(bool value) {
    rightToLeft_ = value;
    HDC dc = hDC();
    if (dc) {
        const UINT align = GetTextAlign(dc);
        // Only the reading-order bit (256) is touched, and the context's other alignment bits
        // survive: TA_CENTER, 6, becomes 262 when switched on and 6 again when switched off.
        SetTextAlign(dc, value ? (align | TA_RTLREADING) : (align & ~TA_RTLREADING));
    }
    InvalidateLabel(true);
}

// Whether "&" marks an access key affects three things: the key itself, the drawing flags, and the
// width of the text, since DrawText does not show a prefix "&" but does show a literal one. The
// flags are updated before the label is measured or drawn.
void BVlabel::setUseMnemonic(bool value) {
    useMnemonic_ = value;
    UpdateAccessKey();
    UpdateDrawTextFlags();
    repaintOrSize();
}

void BVlabel::setWordWrap(bool value) {
    wordWrap_ = value;
    UpdateDrawTextFlags();
    repaintOrSize();
}

// ---- New and saved labels ---------------------------------------------------------------------------

void BVlabel::UserControl_InitProperties() {
    // Set before anything else, because Caption, setCaption and setDesignTimeSafe behave
    // differently in design mode.
    IsDesignTime = !Ambient().UserMode();
    ContainerScaleMode = scaleModeFromUnits(*this);
    backColor_ = Ambient().BackColor();
    foreColor_ = Ambient().ForeColor();
    resolveColors();
    alignment_ = 0;
    autoSize_ = false;
    backStyle_ = OpaqueBackground;
    // A new label shows the name its host gave it. The field is written directly instead of
    // through setCaption, so no Change event is raised and the name is not taken for design-time
    // bytes.
    caption_ = platform::utf8ToUtf16(Ambient().DisplayName());
    designTimeSafe_ = false;
    // A new label starts with this fixed font, whereas UserControl_ReadProperties falls back to
    // the host's ambient font if none was saved.
    platform::FontDescription arial;
    arial.name = "Arial";
    arial.size = 8.25;
    font_ = platform::newStdFont(arial);
    watchFont();
    useEvents_ = true;
    useMnemonic_ = true;
    wordWrap_ = false;
    // From here the state derived from the properties is built. Sizing comes last because
    // measuring text depends on the font and the drawing flags.
    SubclassLabelWindow();
    CreateLabelFont();
    UpdateDrawTextFlags();
    AutoSizeLabel();
}

void BVlabel::UserControl_ReadProperties(platform::PropertyBag& PropBag) {
    IsDesignTime = !Ambient().UserMode();
    ContainerScaleMode = scaleModeFromUnits(*this);
    // The second argument of each ReadProperty call is the value used when the key is missing.
    // Values go straight into the fields, not through the setters, so nothing is repainted or
    // sized until all of them are loaded.
    alignment_ = PropBag.ReadProperty("Alignment", std::int32_t{3}).toLong();
    autoSize_ = PropBag.ReadProperty("AutoSize", false).toBool();
    // Colours are saved as signed 32-bit numbers and cast back without losing bits: 0x8000000F is
    // stored as -2147483633.
    backColor_ = static_cast<OLE_COLOR>(PropBag.ReadProperty("BackColor", static_cast<std::int32_t>(Ambient().BackColor())).toLong());
    backStyle_ = PropBag.ReadProperty("BackStyle", std::int32_t{OpaqueBackground}).toLong();
    // Because the setter is bypassed, the base control has to be told its style here.
    UserControl::setBackStyle(backStyle_ == TransparentBackground ? platform::forms::vbTransparent : platform::forms::vbOpaque);
    caption_ = PropBag.ReadProperty("Caption", Ambient().DisplayName()).toBStr().units();
    // The saved setting counts only in design mode. A running label reports true whatever was
    // saved.
    if (IsDesignTime) designTimeSafe_ = PropBag.ReadProperty("DesignTimeSafe", false).toBool();
    else designTimeSafe_ = true;
    font_ = platform::detail::fromVariant<platform::Ref<platform::IFontDisp>>(
        PropBag.ReadProperty("Font", platform::detail::toVariant(Ambient().Font())));
    watchFont();
    foreColor_ = static_cast<OLE_COLOR>(PropBag.ReadProperty("ForeColor", static_cast<std::int32_t>(Ambient().ForeColor())).toLong());
    // The fallback is an empty object reference, which stands for no custom icon.
    const Variant icon = PropBag.ReadProperty("MouseIcon", Variant(platform::Ref<platform::IUnknown>()));
    UserControl::setMouseIcon(platform::detail::fromVariant<platform::Ref<platform::IPictureDisp>>(icon));
    UserControl::setMousePointer(PropBag.ReadProperty("MousePointer", UserControl::MousePointer()).toInteger());
    paddingBottom_ = PropBag.ReadProperty("PaddingBottom", std::uint8_t{0}).toByte();
    paddingLeft_ = PropBag.ReadProperty("PaddingLeft", std::uint8_t{0}).toByte();
    paddingRight_ = PropBag.ReadProperty("PaddingRight", std::uint8_t{0}).toByte();
    paddingTop_ = PropBag.ReadProperty("PaddingTop", std::uint8_t{0}).toByte();
    rightToLeft_ = PropBag.ReadProperty("RightToLeft", false).toBool();
    useEvents_ = PropBag.ReadProperty("UseEvents", true).toBool();
    useMnemonic_ = PropBag.ReadProperty("UseMnemonic", true).toBool();
    wordWrap_ = PropBag.ReadProperty("WordWrap", false).toBool();

    // All properties are loaded now, so the derived state can follow: colours, reading order,
    // access key, window subclass, font handle and drawing flags. AutoSizeLabel closes the
    // sequence since it builds on the values set before it.
    resolveColors();
    // Applies the same bit as setRightToLeft, which was bypassed above. The device context may be
    // null, and then there is nothing to adjust.
    if (HDC dc = hDC()) {
        const UINT align = GetTextAlign(dc);
        SetTextAlign(dc, rightToLeft_ ? (align | TA_RTLREADING) : (align & ~TA_RTLREADING));
    }
    UpdateAccessKey();
    SubclassLabelWindow();
    CreateLabelFont();
    UpdateDrawTextFlags();
    AutoSizeLabel();
}

// The key names must match those in UserControl_ReadProperties. Values equal to a default are
// written as well: the fallbacks for colours, caption and font come from the host, so a key left
// out could load differently in another container.
void BVlabel::UserControl_WriteProperties(platform::PropertyBag& PropBag) {
    PropBag.WriteProperty("Alignment", alignment_);
    PropBag.WriteProperty("AutoSize", autoSize_);
    PropBag.WriteProperty("BackColor", static_cast<std::int32_t>(backColor_));
    PropBag.WriteProperty("BackStyle", backStyle_);
    // Takes the field, not Caption(), which in design mode would return the one-character-per-byte
    // form. The saved bytes are thus the real UTF-16 text in either mode.
    PropBag.WriteProperty("Caption", bytesOfText(caption_));
    PropBag.WriteProperty("DesignTimeSafe", designTimeSafe_);
    PropBag.WriteProperty("Font", platform::detail::toVariant(font_));
    PropBag.WriteProperty("ForeColor", static_cast<std::int32_t>(foreColor_));
    PropBag.WriteProperty("MouseIcon", platform::detail::toVariant(UserControl::MouseIcon()));
    PropBag.WriteProperty("MousePointer", UserControl::MousePointer());
    PropBag.WriteProperty("PaddingBottom", paddingBottom_);
    PropBag.WriteProperty("PaddingLeft", paddingLeft_);
    PropBag.WriteProperty("PaddingRight", paddingRight_);
    PropBag.WriteProperty("PaddingTop", paddingTop_);
    PropBag.WriteProperty("RightToLeft", rightToLeft_);
    PropBag.WriteProperty("UseEvents", useEvents_);
    PropBag.WriteProperty("UseMnemonic", useMnemonic_);
    PropBag.WriteProperty("WordWrap", wordWrap_);
}

// ---- Dispatch table -------------------------------------------------------------------------------

namespace {

// Hands a colour to the host as a signed 32-bit number with the same bits. The table entries
// declare the type as OLE_COLOR separately.
Variant colourResult(OLE_COLOR value) { return Variant(static_cast<std::int32_t>(value)); }
// Refuses the call if the argument is absent or was explicitly left out. The range test also
// covers callers that pass args.size() - 1 for an empty list: 0 - 1 wraps to the largest size_t,
// which is not below the size.
OLE_COLOR colourArgument(std::span<Variant> args, std::size_t index) {
    if (index >= args.size() || args[index].isMissing()) throw platform::detail::DispatchRefusal{DISP_E_PARAMNOTOPTIONAL};
    return static_cast<OLE_COLOR>(args[index].toLong());
}

}  // namespace

const platform::DispatchTable<BVlabel>& BVlabel::dispatchTable() {
    using T = platform::DispatchTable<BVlabel>;
    // Built on the first call and shared by all labels afterwards. The names and ids are what
    // hosts bind to, so changing either breaks existing clients.
    static const T table =
        T(std::string(kBVlabelProgId), &typeLibrary)
            .property("Alignment", labelid::Alignment, &BVlabel::Alignment, &BVlabel::setAlignment)
            .help("Returns/sets the alignment of a control's text.")
            .property("AutoSize", labelid::AutoSize, &BVlabel::AutoSize, &BVlabel::setAutoSize)
            .help("Determines if a control is automatically resized to display its entire contents.")
            .get("BackColor", labelid::BackColor, [](BVlabel& l, std::span<Variant>) { return colourResult(l.BackColor()); })
            .let("BackColor", labelid::BackColor,
                 [](BVlabel& l, std::span<Variant> a) {
                     // In a property assignment the new value is the last argument.
                     l.setBackColor(colourArgument(a, a.size() - 1));
                     return Variant();
                 })
            .as("OLE_COLOR")
            .help("Returns/sets the background color used to display text and graphics in an object.")
            .property("BackStyle", labelid::BackStyle, &BVlabel::BackStyle, &BVlabel::setBackStyle)
            .as("UniLabelBackStyle")
            .help("Indicates whether a Label is transparent or opaque.")
            .get("Caption", labelid::Caption,
                 [](BVlabel& l, std::span<Variant>) { return Variant(platform::BStr(l.Caption())); })
            .let("Caption", labelid::Caption,
                 [](BVlabel& l, std::span<Variant> a) {
                     // back() on an empty span is undefined, so the missing value is refused
                     // first.
                     if (a.empty()) throw platform::detail::DispatchRefusal{DISP_E_PARAMNOTOPTIONAL};
                     l.setCaption(a.back().toBStr().units());
                     return Variant();
                 })
            .as("String")
            .help("Returns/sets the text displayed. Must be UTF-8 during design time!")
            .property("DesignTimeSafe", labelid::DesignTimeSafe, &BVlabel::DesignTimeSafe, &BVlabel::setDesignTimeSafe)
            .help("Returns/sets whether the object is perfectly safe in design time. If True, the object may not be perfectly responsive.")
            .get("Font", labelid::Font, &BVlabel::Font)
            .set("Font", labelid::Font, &BVlabel::setFont)
            .help("Returns/sets a Font object.")
            .property("FontBold", labelid::FontBold, &BVlabel::FontBold, &BVlabel::setFontBold)
            .help("Returns/sets bold font styles.")
            .property("FontItalic", labelid::FontItalic, &BVlabel::FontItalic, &BVlabel::setFontItalic)
            .help("Returns/sets italic font styles.")
            .property("FontName", labelid::FontName, &BVlabel::FontName, &BVlabel::setFontName)
            .help("Specifies the name of the font that appears in each row for the given level.")
            .property("FontSize", labelid::FontSize, &BVlabel::FontSize, &BVlabel::setFontSize)
            .help("Specifies the size (in points) of the font that appears in each row for the given level.")
            .property("FontStrikethru", labelid::FontStrikethru, &BVlabel::FontStrikethru, &BVlabel::setFontStrikethru)
            .help("Returns/sets strikethrough font styles.")
            .property("FontUnderline", labelid::FontUnderline, &BVlabel::FontUnderline, &BVlabel::setFontUnderline)
            .help("Returns/sets underline font styles.")
            .get("ForeColor", labelid::ForeColor, [](BVlabel& l, std::span<Variant>) { return colourResult(l.ForeColor()); })
            .let("ForeColor", labelid::ForeColor,
                 [](BVlabel& l, std::span<Variant> a) {
                     l.setForeColor(colourArgument(a, a.size() - 1));
                     return Variant();
                 })
            .as("OLE_COLOR")
            .help("Returns/sets the text color used to display text and graphics in an object.")
            .get("MouseIcon", labelid::MouseIcon, &BVlabel::MouseIcon)
            .set("MouseIcon", labelid::MouseIcon, &BVlabel::setMouseIcon)
            .help("Sets a custom mouse icon.")
            .method("MouseOver", labelid::MouseOver, &BVlabel::MouseOver)
            .help("Returns whether the mouse pointer is in the visible object area.")
            .property("MousePointer", labelid::MousePointer, &BVlabel::MousePointer, &BVlabel::setMousePointer)
            .help("Returns/sets the type of mouse pointer displayed when over part of an object.")
            .property("PaddingBottom", labelid::PaddingBottom, &BVlabel::PaddingBottom, &BVlabel::setPaddingBottom)
            .help("Returns/sets the padding below the text.")
            .property("PaddingLeft", labelid::PaddingLeft, &BVlabel::PaddingLeft, &BVlabel::setPaddingLeft)
            .help("Returns/sets the padding left to the text.")
            .property("PaddingRight", labelid::PaddingRight, &BVlabel::PaddingRight, &BVlabel::setPaddingRight)
            .help("Returns/sets the padding right to the text.")
            .property("PaddingTop", labelid::PaddingTop, &BVlabel::PaddingTop, &BVlabel::setPaddingTop)
            .help("Returns/sets the padding above the text.")
            .property("RightToLeft", labelid::RightToLeft, &BVlabel::RightToLeft, &BVlabel::setRightToLeft)
            .help("Determines text display direction and control visual appearance on a bidirectional system.")
            .method("SetColor", labelid::SetColor,
                    [](BVlabel& l, std::span<Variant> a) {
                        // Both arguments are converted before SetColor runs, so a missing second
                        // colour refuses the call with neither colour changed.
                        l.SetColor(colourArgument(a, 0), colourArgument(a, 1));
                        return Variant();
                    })
            .as("")
            .params({{"BackColor", "OLE_COLOR"}, {"ForeColor", "OLE_COLOR"}})
            .help("Sets colors of the object.")
            .method("SetPadding", labelid::SetPadding, &BVlabel::SetPadding)
            .params({{"Left"}, {"Top"}, {"Right"}, {"Bottom"}})
            .help("Sets padding of the object.")
            .property("UseEvents", labelid::UseEvents, &BVlabel::UseEvents, &BVlabel::setUseEvents)
            .help("Returns/sets whether the object triggers events.")
            .property("UseMnemonic", labelid::UseMnemonic, &BVlabel::UseMnemonic, &BVlabel::setUseMnemonic)
            .help("Returns/sets a value that specifies whether an & in a Label's Caption property defines an access key.")
            .property("WordWrap", labelid::WordWrap, &BVlabel::WordWrap, &BVlabel::setWordWrap)
            .help("Returns/sets a value that determines whether a control expands to fit the text in its Caption.");
    return table;
}

}  // namespace tessary
