// Fonts: CreateFontIndirect, the face name mapping, metrics and the measuring calls.
#include "platform/gdi/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TextEngine.h"
#include "platform/text/CodePage.h"

namespace platform::gdi {
namespace {

constexpr int kDefaultEmHeight = 11;  // 8 points at 96 pixels per inch
constexpr int kMaxEmHeight = 16384;
constexpr int kReferenceSize = 1000;  // size at which the cell-to-em ratio is measured
// Leaves the last unit of the field for the terminating zero, so a name has at most 31 units.
constexpr std::size_t kMaxFaceUnits = LF_FACESIZE - 1;

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only the ASCII letters; other characters must match exactly.
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

int weightOf(const LOGFONTW& lf) {
    return lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 1000);
}

// The caller owns the result and frees it with pango_font_description_free. The size is absolute,
// in pixels, so no resolution enters into it.
PangoFontDescription* newDescription(const std::string& family, const LOGFONTW& lf, int emHeight) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family.c_str());
    pango_font_description_set_weight(d, static_cast<PangoWeight>(weightOf(lf)));
    pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d, static_cast<double>(emHeight) * PANGO_SCALE);
    return d;
}

// Stays all zero when no font could be loaded, which emForCell checks for.
struct LoadedMetrics {
    int ascent = 0;
    int descent = 0;
    int approximateCharWidth = 0;
};

LoadedMetrics loadMetrics(const PangoFontDescription* description) {
    // Font::realised already holds this lock when it gets here through realiseFont, so the lock
    // has to allow the same thread to take it again.
    std::lock_guard lock(textLibraryLock());
    TextEngine& engine = TextEngine::shared();
    LoadedMetrics result;
    PangoFont* font = pango_font_map_load_font(engine.fontMap(), engine.context(), description);
    if (!font) return result;
    PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
    result.ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics));
    result.descent = PANGO_PIXELS(pango_font_metrics_get_descent(metrics));
    result.approximateCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(metrics));
    pango_font_metrics_unref(metrics);
    g_object_unref(font);
    return result;
}

// The em height that gives a cell (ascent plus descent) of `cellHeight` pixels.
int emForCell(const std::string& family, const LOGFONTW& lf, int cellHeight) {
    // Measures the font once at a large size, where rounding to whole pixels hardly matters, and
    // scales down from there. If the cell is 1250 pixels at size 1000, a cell of 20 needs an em of
    // 20 * 1000 / 1250 = 16.
    PangoFontDescription* reference = newDescription(family, lf, kReferenceSize);
    const LoadedMetrics m = loadMetrics(reference);
    pango_font_description_free(reference);
    const int cell = m.ascent + m.descent;
    // Without a usable font there is no ratio, and dividing by zero must be avoided, so the cell
    // height itself serves as the em.
    if (cell <= 0) return cellHeight;
    return static_cast<int>(std::lround(static_cast<double>(cellHeight) * kReferenceSize / cell));
}

}  // namespace

std::u16string faceNameOf(const LOGFONTW& font) {
    std::size_t n = 0;
    while (n < kMaxFaceUnits && font.lfFaceName[n] != 0) ++n;
    return std::u16string(font.lfFaceName, n);
}

std::string mappedFamily(std::u16string_view face) {
    // Tahoma and the dialog face MS Sans Serif are narrow sans faces; of the faces installed,
    // Liberation Sans (Arial's metrics) is the nearest. DejaVu Sans is wider and would push
    // captions sized for them onto a second line.
    for (const std::u16string_view sans : {u"Arial", u"Tahoma", u"MS Sans Serif"})
        if (equalsIgnoringCase(face, sans)) return "Liberation Sans";
    // These families are passed on as spelled. The prefixes end in a space, so a bare "Liberation"
    // does not match.
    if (startsWithIgnoringCase(face, u"Liberation ") || startsWithIgnoringCase(face, u"DejaVu ")) {
        return utf16ToUtf8(face);
    }
    // Any other face ends here, including an empty name and the "MS Shell Dlg" of the stock fonts.
    return "DejaVu Sans";
}

Font::Font(const LOGFONTW& logFont) : GdiObject(ObjectType::Font), logFont_(logFont) {
    // The face name field always ends within its 32 units.
    const std::u16string face = faceNameOf(logFont);
    // Clears the whole field first, so that the shorter copy is terminated and nothing the caller
    // left behind the name is handed out again by describe.
    std::fill(std::begin(logFont_.lfFaceName), std::end(logFont_.lfFaceName), u'\0');
    std::copy(face.begin(), face.end(), logFont_.lfFaceName);
    family_ = mappedFamily(face);
}

RealisedFont::~RealisedFont() {
    std::lock_guard lock(textLibraryLock());
    if (description) pango_font_description_free(description);
}

namespace {

std::shared_ptr<const RealisedFont> realiseFont(const std::string& family, const LOGFONTW& lf) {
    // Widened before the sign is changed, because the most negative 32-bit height has no positive
    // counterpart. A negative height is the em itself (-16 gives 16), a positive one is the cell
    // and is converted, and 0 takes the default.
    const std::int64_t height = lf.lfHeight;
    int em = kDefaultEmHeight;
    if (height < 0) {
        em = static_cast<int>(std::min<std::int64_t>(-height, kMaxEmHeight));
    } else if (height > 0) {
        const int cell = static_cast<int>(std::min<std::int64_t>(height, kMaxEmHeight));
        // A very small cell can round to an em of 0, hence the lower bound of 1.
        em = std::clamp(emForCell(family, lf, cell), 1, kMaxEmHeight);
    }
    auto realised = std::make_shared<RealisedFont>();
    realised->description = newDescription(family, lf, em);
    const LoadedMetrics m = loadMetrics(realised->description);
    FontMetrics& metrics = realised->metrics;
    metrics.ascent = m.ascent;
    metrics.descent = m.descent;
    metrics.height = m.ascent + m.descent;
    // The part of the cell beyond the em: ascent 15 and descent 4 with an em of 16 leave 3. A cell
    // smaller than the em gives 0 rather than a negative value.
    metrics.internalLeading = std::max(0, metrics.height - em);
    metrics.averageCharWidth = m.approximateCharWidth;
    // Measured through the bare description, since no Font has this realisation yet; going through
    // Font::metrics would lead back into realised().
    metrics.maxCharWidth = TextEngine::shared().width(realised->description, "W");
    return realised;
}

// The fields of a LOGFONT that decide its realisation.
struct RealisationKey {
    std::string family;
    // Keeps its sign, because 16 (cell) and -16 (em) lead to different sizes.
    std::int64_t height;
    // Holds the result of weightOf, so that weights 0 and FW_NORMAL share one entry.
    int weight;
    bool italic;
    // Supplies the map's ordering. A further LOGFONT field that newDescription comes to use must
    // be added to this key, or fonts differing only in it would share a realisation.
    auto operator<=>(const RealisationKey&) const = default;
};

// Realised fonts by what decides them; used under the text lock. Fonts in use hold their own
// reference, so the cache may be emptied whenever it has grown large.
std::map<RealisationKey, std::shared_ptr<const RealisedFont>>& realisedFonts() {
    // Allocated and never deleted, so that no destructor takes the cache away at program exit
    // while fonts may still be in use.
    static auto* fonts = new std::map<RealisationKey, std::shared_ptr<const RealisedFont>>;
    return *fonts;
}
constexpr std::size_t kMaxRealisedFonts = 128;

}  // namespace

Font::~Font() {
    // The last reference to a realisation frees pango objects, which takes the text lock.
    std::lock_guard lock(textLibraryLock());
    // Done explicitly because the member's own destruction would come after the guard has let go
    // of the lock.
    realised_.reset();
}

std::shared_ptr<const RealisedFont> Font::realised() const {
    // Done once, under the text lock that every user of the description holds too.
    std::lock_guard lock(textLibraryLock());
    // Later calls return the realisation kept in this object and do not depend on the cache, which
    // may have been emptied since.
    if (realised_) return realised_;
    const RealisationKey key{family_, static_cast<std::int64_t>(logFont_.lfHeight), weightOf(logFont_),
                             logFont_.lfItalic != 0};
    auto& cache = realisedFonts();
    if (const auto found = cache.find(key); found != cache.end()) {
        realised_ = found->second;
    } else {
        // Emptied before the new entry goes in, so the font just realised stays cached.
        if (cache.size() >= kMaxRealisedFonts) cache.clear();
        realised_ = realiseFont(family_, logFont_);
        cache.emplace(key, realised_);
    }
    return realised_;
}

const PangoFontDescription* Font::description() const {
    // The returned shared_ptr is a temporary, but realised_ keeps the same object alive, so the
    // pointer is valid as long as this Font is. The same holds for the reference from metrics().
    return realised()->description;
}

const FontMetrics& Font::metrics() const {
    return realised()->metrics;
}

std::string Font::loadedFamily() const {
    // Held across both the call to description() and the pango calls that use its result.
    std::lock_guard lock(textLibraryLock());
    TextEngine& engine = TextEngine::shared();
    PangoFont* font = pango_font_map_load_font(engine.fontMap(), engine.context(), description());
    if (!font) return {};
    PangoFontDescription* loaded = pango_font_describe(font);
    const char* family = pango_font_description_get_family(loaded);
    // Copied before the description is freed, since the family name belongs to it.
    std::string result = family ? family : "";
    pango_font_description_free(loaded);
    g_object_unref(font);
    return result;
}

// With no buffer the result is the size needed; with one that is too small it is 0 and nothing is
// written.
int Font::describe(void* buffer, int size, bool wide) const {
    if (wide) {
        if (!buffer) return sizeof(LOGFONTW);
        if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
        std::memcpy(buffer, &logFont_, sizeof logFont_);
        return sizeof(LOGFONTW);
    }
    if (!buffer) return sizeof(LOGFONTA);
    if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
    LOGFONTA a;
    // The fields in front of the face name are laid out alike in both structures, so they are
    // copied as one block; only the name needs converting.
    std::memcpy(static_cast<void*>(&a), &logFont_, offsetof(LOGFONTA, lfFaceName));
    const std::string ansi = utf8ToAnsi(utf16ToUtf8(faceNameOf(logFont_)));
    std::memcpy(a.lfFaceName, ansi.data(), std::min(ansi.size(), kMaxFaceUnits));
    std::memcpy(buffer, &a, sizeof a);
    return sizeof(LOGFONTA);
}

HFONT stockFont(int index) {
    auto make = [] {
        LOGFONTW lf;
        // Negative, so it is taken as the em height and needs no cell measurement.
        lf.lfHeight = -kDefaultEmHeight;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        const std::u16string face = u"MS Shell Dlg";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        return registerAs<HFONT>(std::make_shared<Font>(lf), true);
    };
    // Both handles are made on the first call, whichever index is asked for, and every later call
    // returns the same ones. They are separate objects with equal settings, so they can share a
    // cached realisation.
    static const HFONT systemFont = make();
    static const HFONT guiFont = make();
    if (index == SYSTEM_FONT) return systemFont;
    if (index == DEFAULT_GUI_FONT) return guiFont;
    return nullptr;
}

std::shared_ptr<Font> findFont(HFONT handle) {
    return find<Font>(handle);
}

}  // namespace platform::gdi

using namespace platform::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) return nullptr;
    // The Font keeps its own copy of the structure. Nothing is loaded or measured until its
    // description or metrics are first asked for.
    return registerAs<HFONT>(std::make_shared<Font>(*font));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) return nullptr;
    LOGFONTW wide;
    std::memcpy(static_cast<void*>(&wide), font, offsetof(LOGFONTA, lfFaceName));
    // The face name is read within its field and cut to 31 bytes.
    std::size_t n = 0;
    while (n < kMaxFaceUnits && font->lfFaceName[n] != '\0') ++n;
    const std::u16string face =
        platform::utf8ToUtf16(platform::ansiToUtf8(std::string_view(font->lfFaceName, n)));
    std::copy_n(face.begin(), std::min(face.size(), kMaxFaceUnits), wide.lfFaceName);
    return registerAs<HFONT>(std::make_shared<Font>(wide));
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc || !tm) return FALSE;
    const Font& font = dc->font();
    const FontMetrics& m = font.metrics();
    const LOGFONTW& lf = font.logFont();
    *tm = TEXTMETRICW{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmAveCharWidth = m.averageCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmPitchAndFamily = 0x27;  // variable pitch, vector, TrueType, sans-serif family
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, const WCHAR* text, int count, SIZE* size) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    // A negative count is refused here, not taken as "up to the terminator" as in DrawTextW. Null
    // text is accepted with a count of 0 and measured as empty.
    if (!dc || !size || count < 0 || (count > 0 && !text)) return FALSE;
    const std::string utf8 =
        platform::utf16ToUtf8(std::u16string_view(text ? text : u"", static_cast<std::size_t>(count)));
    size->cx = TextEngine::shared().width(dc->font(), utf8);
    // The height is that of the font's cell and does not depend on the text, so an empty text has
    // width 0 but full height.
    size->cy = dc->font().metrics().height;
    return TRUE;
}

int MulDiv(int a, int b, int c) {
    // The same -1 reports a zero divisor and a result out of range, so callers cannot tell either
    // from a true result of -1.
    if (c == 0) return -1;
    // The product of two 32-bit values fits in 64 bits, so only the final quotient can be out of
    // range.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Rounded to the nearest integer, halves away from zero.
    std::int64_t q = product / c;
    // The remainder takes the sign of the product, so magnitudes are compared below. For 5 * 1 / 2
    // the quotient is 2 and the remainder 1; twice 1 reaches 2, giving 3. For -1 * 1 / 2 the
    // quotient is 0 and has lost its sign, which is why the direction comes from the operands,
    // giving -1.
    const std::int64_t r = product % c;
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<std::int64_t>(c) : c))
        q += ((product < 0) != (c < 0)) ? -1 : 1;
    // Checked after rounding, which can itself carry the quotient past the limit.
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int>(q);
}
