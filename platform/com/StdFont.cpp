// The standard font object (StdFont.h).
#include "platform/com/StdFont.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"

namespace platform {

namespace {

// Sizes are kept as the runtime's currency type keeps them: four decimals.
double toCurrency(double value) { return std::nearbyint(value * 10000.0) / 10000.0; }

class StdFont final : public DispatchObject<StdFont, IFontDisp> {
public:
    // Rounded here as in setSize, so sizes given either way compare equal in IsEqual: 8.33333 is
    // kept as 8.3333.
    explicit StdFont(const FontDescription& d) : d_(d) { d_.size = toCurrency(d_.size); }
    ~StdFont() override { releaseHandle(); }

    static const DispatchTable<StdFont>& dispatchTable() {
        // Built once, at the first call, and shared by all StdFont objects. The setters pass these
        // same property names to the change handlers.
        static const auto table = DispatchTable<StdFont>("StdFont")
                                      .property("Name", 0, &StdFont::Name, &StdFont::setName)
                                      .property("Size", 2, &StdFont::Size, &StdFont::setSize)
                                      .property("Bold", 3, &StdFont::Bold, &StdFont::setBold)
                                      .property("Italic", 4, &StdFont::Italic, &StdFont::setItalic)
                                      .property("Underline", 5, &StdFont::Underline, &StdFont::setUnderline)
                                      .property("Strikethrough", 6, &StdFont::Strikethrough,
                                                &StdFont::setStrikethrough)
                                      .property("Weight", 7, &StdFont::Weight, &StdFont::setWeight)
                                      .property("Charset", 8, &StdFont::Charset, &StdFont::setCharset);
        return table;
    }

    std::string Name() const override { return d_.name; }
    void setName(std::string name) override { change("Name", [&] { d_.name = std::move(name); }); }
    double Size() const override { return d_.size; }
    void setSize(double points) override {
        // The negated comparison refuses a NaN as well as zero and negative sizes.
        if (!(points > 0) || points > 32767) raiseError(vberr::InvalidPropertyValue);
        change("Size", [&] { d_.size = toCurrency(points); });
    }
    // Bold has no field of its own but is read from the weight: 600 reads as True and 550 as
    // False. Setting it overwrites the weight, so setBold(true) turns 900 into 700.
    bool Bold() const override { return d_.weight > 550; }
    void setBold(bool bold) override { change("Bold", [&] { d_.weight = bold ? 700 : 400; }); }
    bool Italic() const override { return d_.italic; }
    void setItalic(bool italic) override { change("Italic", [&] { d_.italic = italic; }); }
    bool Underline() const override { return d_.underline; }
    void setUnderline(bool underline) override { change("Underline", [&] { d_.underline = underline; }); }
    bool Strikethrough() const override { return d_.strikethrough; }
    void setStrikethrough(bool strikethrough) override {
        change("Strikethrough", [&] { d_.strikethrough = strikethrough; });
    }
    std::int16_t Weight() const override { return d_.weight; }
    void setWeight(std::int16_t weight) override {
        // Checked before change runs, so a refused weight alters nothing and calls no handler.
        if (weight < 0 || weight > 1000) raiseError(vberr::InvalidPropertyValue);
        change("Weight", [&] { d_.weight = weight; });
    }
    std::int16_t Charset() const override { return d_.charset; }
    void setCharset(std::int16_t charset) override { change("Charset", [&] { d_.charset = charset; }); }

    // Copies the description only. The clone starts without handlers and creates its own handle.
    Ref<IFontDisp> Clone() const override { return newStdFont(d_); }

    bool IsEqual(const IFontDisp& other) const override {
        // Compares the weight rather than Bold, so weights of 600 and 700 differ although both
        // read as bold. The name must match in letter case too.
        return other.Name() == d_.name && other.Size() == d_.size && other.Weight() == d_.weight &&
               other.Italic() == d_.italic && other.Underline() == d_.underline &&
               other.Strikethrough() == d_.strikethrough && other.Charset() == d_.charset;
    }

    LOGFONTW logFont() const override {
        LOGFONTW font;
        font.lfHeight = fontHeightFromPoints(d_.size);
        font.lfWeight = d_.weight;
        font.lfItalic = d_.italic ? 1 : 0;
        font.lfUnderline = d_.underline ? 1 : 0;
        font.lfStrikeOut = d_.strikethrough ? 1 : 0;
        font.lfCharSet = static_cast<BYTE>(d_.charset);
        const std::u16string face = utf8ToUtf16(d_.name);
        // Stops one short of LF_FACESIZE to leave room for the terminating zero; a longer name is
        // cut.
        for (std::size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) font.lfFaceName[i] = face[i];
        return font;
    }

    // The handle is created at the first request and then reused. It stays the property of this
    // object: the next property change or the destructor deletes it, so callers must neither
    // delete it nor keep it past a change.
    HFONT hFont() override {
        if (handle_ == nullptr) {
            const LOGFONTW font = logFont();
            handle_ = CreateFontIndirectW(&font);
        }
        return handle_;
    }

    std::uint64_t connectFontChanged(ChangedHandler handler) override {
        // Ids start at 1, which leaves 0 free to mean "not connected" in FontChangedConnection.
        handlers_.emplace(++lastId_, std::move(handler));
        return lastId_;
    }
    void disconnectFontChanged(std::uint64_t id) override { handlers_.erase(id); }

private:
    // The path of every setter. The old handle goes before the handlers are called, so a handler
    // that asks for hFont gets one with the new value. Handlers run even if the value set equals
    // the old one.
    template <class Apply>
    void change(const char* property, Apply apply) {
        apply();
        releaseHandle();
        // A handler may connect or disconnect others (or itself) while it runs.
        std::vector<std::pair<std::uint64_t, ChangedHandler>> current(handlers_.begin(), handlers_.end());
        const std::string name = property;
        // The loop runs over the copy, so the map may change meanwhile. A handler disconnected by
        // an earlier one is skipped, and one connected during the round first hears of the next
        // change.
        for (auto& [id, handler] : current)
            if (handlers_.contains(id)) handler(name);
    }

    void releaseHandle() {
        if (handle_ != nullptr) DeleteObject(handle_);
        handle_ = nullptr;
    }

    FontDescription d_;
    HFONT handle_ = nullptr;
    std::map<std::uint64_t, ChangedHandler> handlers_;
    std::uint64_t lastId_ = 0;
};

}  // namespace

Ref<IFontDisp> newStdFont(const FontDescription& description) {
    return Ref<IFontDisp>(makeObject<StdFont>(description));
}

// A negative height asks GDI for the character height rather than the cell height. At 96 dots per
// inch 8.25 points give -11 and 12 points give -16.
LONG fontHeightFromPoints(double points) { return -static_cast<LONG>(std::lround(points * 96.0 / 72.0)); }

FontChangedConnection::FontChangedConnection(Ref<IFontDisp> font, IFontDisp::ChangedHandler handler)
    : font_(std::move(font)) {
    // A null font is allowed and simply makes no connection.
    if (font_) id_ = font_->connectFontChanged(std::move(handler));
}

// Taking the id and leaving 0 behind keeps the source from ending a connection that now belongs to
// this object.
FontChangedConnection::FontChangedConnection(FontChangedConnection&& other) noexcept
    : font_(std::move(other.font_)), id_(std::exchange(other.id_, 0)) {}

FontChangedConnection& FontChangedConnection::operator=(FontChangedConnection&& other) noexcept {
    // Without this test, moving an object onto itself would end its own connection.
    if (this != &other) {
        disconnect();
        font_ = std::move(other.font_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// May be called repeatedly: after the first call the font is released and the id is 0, so nothing
// is disconnected twice.
void FontChangedConnection::disconnect() {
    if (font_ && id_ != 0) font_->disconnectFontChanged(id_);
    font_.reset();
    id_ = 0;
}

}  // namespace platform
