// The standard font object: what a form's or control's Font property holds, what a host hands a
// user control as its ambient font, and what a property bag saves under a font key.
//
// Hosts and controls pass it as Ref<IFontDisp> (across libraries too) and share it: setting a
// Font property stores the reference, not a copy. Every property set tells the object's
// FontChanged handlers which property changed ("Bold", "Size" ...), as a control that keeps its
// font WithEvents learns of it. Name, Size (points, kept to four decimals), Bold, Italic,
// Underline, Strikethrough, Weight and Charset are the members; Bold and Weight move together
// (Bold is a weight above 550; setting Bold gives 700 or 400). The drawing layer gets the font as
// a LOGFONTW at 96 pixels per inch, or as a handle that the object keeps until the font changes.
// Late-bound callers reach the members by the font interface's dispatch ids (Name 0, Size 2,
// Bold 3, Italic 4, Underline 5, Strikethrough 6, Weight 7, Charset 8). User-interface thread.
#pragma once

#include <string_view>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/DispatchTable.h"
#include "platform/gdi/GdiTypes.h"

namespace platform {

class IFontDisp : public IDispatch {
public:
    static constexpr IID iid = "{BEF6E003-A874-101A-8BBA-00AA00300CAB}"_guid;
    using Base = IDispatch;
    static constexpr std::string_view typeName = "Font";  // as type information names it

    using ChangedHandler = std::function<void(const std::string& propertyName)>;

    virtual std::string Name() const = 0;
    virtual void setName(std::string name) = 0;
    virtual double Size() const = 0;  // points
    virtual void setSize(double points) = 0;
    virtual bool Bold() const = 0;
    virtual void setBold(bool bold) = 0;
    virtual bool Italic() const = 0;
    virtual void setItalic(bool italic) = 0;
    virtual bool Underline() const = 0;
    virtual void setUnderline(bool underline) = 0;
    virtual bool Strikethrough() const = 0;
    virtual void setStrikethrough(bool strikethrough) = 0;
    virtual std::int16_t Weight() const = 0;
    virtual void setWeight(std::int16_t weight) = 0;
    virtual std::int16_t Charset() const = 0;
    virtual void setCharset(std::int16_t charset) = 0;

    // A new font object with the same values (and no handlers).
    virtual Ref<IFontDisp> Clone() const = 0;
    // Same values in every member.
    virtual bool IsEqual(const IFontDisp& other) const = 0;

    // The font as CreateFontIndirectW takes it, at 96 pixels per inch.
    virtual LOGFONTW logFont() const = 0;
    // A font handle of the current values, owned by the object; valid until the next change.
    virtual HFONT hFont() = 0;

    // FontChanged: `handler` runs after each property set. The id undoes it.
    virtual std::uint64_t connectFontChanged(ChangedHandler handler) = 0;
    virtual void disconnectFontChanged(std::uint64_t id) = 0;

protected:
    ~IFontDisp() = default;
};

// Keeps a FontChanged handler connected while it lives (a control's WithEvents font member).
class FontChangedConnection {
public:
    FontChangedConnection() = default;
    FontChangedConnection(Ref<IFontDisp> font, IFontDisp::ChangedHandler handler);
    FontChangedConnection(FontChangedConnection&& other) noexcept;
    FontChangedConnection& operator=(FontChangedConnection&& other) noexcept;
    ~FontChangedConnection() { disconnect(); }
    void disconnect();
    const Ref<IFontDisp>& font() const { return font_; }

private:
    Ref<IFontDisp> font_;
    std::uint64_t id_ = 0;
};

// The values of a new font object (the runtime's default font).
struct FontDescription {
    std::string name = "MS Sans Serif";
    double size = 8.25;
    std::int16_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    std::int16_t charset = 0;
};

// A new standard font object.
Ref<IFontDisp> newStdFont(const FontDescription& description = {});

// The font's character height in pixels at 96 pixels per inch (negative, as a LOGFONT holds it).
LONG fontHeightFromPoints(double points);

}  // namespace platform
