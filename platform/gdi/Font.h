// A font: a LOGFONT realised as a pango font description, with its metrics.
//
// The face name decides the family: "Arial", "Tahoma" and "MS Sans Serif" are drawn with
// Liberation Sans, which has Arial's metrics and is the nearest face to the other two; names of
// the Liberation and DejaVu families stand for themselves; every other
// name (and an empty one) falls back to DejaVu Sans. The height follows the platform: negative
// is the character (em) height in pixels, positive the cell height (ascent plus descent), 0 the
// default of 8 points. Weight, italic, underline and strike-out are honoured; the width,
// escapement, orientation, precisions and quality fields are kept but do not change the drawing.
#pragma once

#include <pango/pango.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/GdiObject.h"

namespace platform::gdi {

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent: the line height of the text calls
    int internalLeading = 0;
    int averageCharWidth = 0;
    int maxCharWidth = 0;
};

// What a font realises to: its pango description and metrics. Fonts with the same family,
// weight, slant and height share one, so that a font made and deleted around every paint loads
// and measures its face once.
struct RealisedFont {
    PangoFontDescription* description = nullptr;
    FontMetrics metrics;
    RealisedFont() = default;
    RealisedFont(const RealisedFont&) = delete;
    RealisedFont& operator=(const RealisedFont&) = delete;
    ~RealisedFont();
};

class Font : public GdiObject {
public:
    static bool accepts(ObjectType type) { return type == ObjectType::Font; }
    explicit Font(const LOGFONTW& logFont);
    ~Font() override;

    const LOGFONTW& logFont() const { return logFont_; }
    // The family the face name maps to.
    const std::string& family() const { return family_; }
    bool underline() const { return logFont_.lfUnderline != 0; }
    bool strikeOut() const { return logFont_.lfStrikeOut != 0; }

    // The description to lay text out with (absolute size in pixels).
    const PangoFontDescription* description() const;
    const FontMetrics& metrics() const;
    // Both, shared with the other fonts that draw alike; a text layout made for this font may be
    // kept and reused for any font with the same realisation.
    std::shared_ptr<const RealisedFont> realised() const;
    // The family of the font file pango actually loads for this font.
    std::string loadedFamily() const;

    int describe(void* buffer, int size, bool wide) const override;

private:
    LOGFONTW logFont_;
    std::string family_;
    mutable std::shared_ptr<const RealisedFont> realised_;
};

// The family a face name maps to (see the file comment).
std::string mappedFamily(std::u16string_view faceName);
// The face name of a LOGFONT field: up to the terminator or the end of the field.
std::u16string faceNameOf(const LOGFONTW& font);

HFONT stockFont(int index);
std::shared_ptr<Font> findFont(HFONT handle);

}  // namespace platform::gdi
