// Glyph coverage masks filled from outlines at quarter-pixel offsets (GlyphMasks.h).
#include "platform/gdi/GlyphMasks.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>

namespace platform::gdi {
namespace {

// What keeping a mask takes from the heap, counted as the allocator hands blocks out (glibc on
// 64 bits: the bytes asked for and a size word, rounded up to 16, at least 32): the block of its
// pixels, pixman's record of the image (a block of 272 bytes with pixman 0.42) and the map's node
// with its key and its share of the buckets. For the masks of small text the fixed part is more
// than the pixels.
constexpr std::size_t kImageRecordBytes = 272;
constexpr std::size_t kEntryBytes = 64;

std::size_t heapBlock(std::size_t bytes) {
    return std::max<std::size_t>(32, (bytes + sizeof(std::size_t) + 15) & ~std::size_t{15});
}

std::size_t heapCost(const GlyphMasks::Mask& mask) {
    if (!mask.image) return kEntryBytes;
    const std::size_t pixels =
        static_cast<std::size_t>(pixman_image_get_stride(mask.image)) * static_cast<std::size_t>(mask.height);
    return kEntryBytes + kImageRecordBytes + heapBlock(pixels);
}

}  // namespace

GlyphMasks::~GlyphMasks() {
    clear();
}

void GlyphMasks::clear() {
    for (auto& [key, kept] : fonts_) {
        for (auto& [glyph, mask] : kept.masks)
            if (mask.image) pixman_image_unref(mask.image);
        cairo_scaled_font_destroy(kept.font);
    }
    fonts_.clear();
    bytes_ = 0;
}

const GlyphMasks::Mask& GlyphMasks::find(cairo_scaled_font_t* font, unsigned long glyph, int phase) {
    const std::uint64_t key = static_cast<std::uint64_t>(glyph) * kPhases + static_cast<std::uint64_t>(phase);
    if (const auto kept = fonts_.find(font); kept != fonts_.end()) {
        if (const auto found = kept->second.masks.find(key); found != kept->second.masks.end()) return found->second;
    }
    Mask mask = draw(font, glyph, phase);
    const std::size_t cost = heapCost(mask);
    if (bytes_ + cost > kMaxBytes) clear();
    FontMasks& kept = fonts_[font];
    if (!kept.font) kept.font = cairo_scaled_font_reference(font);
    bytes_ += cost;
    return kept.masks.emplace(key, mask).first->second;
}

GlyphMasks::Mask GlyphMasks::draw(cairo_scaled_font_t* font, unsigned long glyph, int phase) {
    if (std::optional<Mask> mask = rasterise(font, glyph, phase)) return *mask;
    return fill(font, glyph, phase);
}

// The glyph's outline as cairo's own glyph drawing loads it (unhinted, with the font's
// synthetic bold or slant), moved right by the phase, and turned into coverage by FreeType as
// cairo does: at phase 0 the mask holds the very pixels cairo would draw. Nothing when the
// font is not FreeType's or the glyph has no outline.
std::optional<GlyphMasks::Mask> GlyphMasks::rasterise(cairo_scaled_font_t* font, unsigned long glyph, int phase) {
    if (cairo_scaled_font_get_type(font) != CAIRO_FONT_TYPE_FT) return std::nullopt;
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (!face) return std::nullopt;
    std::optional<Mask> result;
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        const unsigned synthesis = cairo_ft_font_face_get_synthesize(cairo_scaled_font_get_font_face(font));
        if (synthesis & CAIRO_FT_SYNTHESIZE_BOLD) FT_GlyphSlot_Embolden(face->glyph);
        if (synthesis & CAIRO_FT_SYNTHESIZE_OBLIQUE) FT_GlyphSlot_Oblique(face->glyph);
        result = coverage(face->glyph, phase);
    }
    cairo_ft_scaled_font_unlock_face(font);
    return result;
}

// Covers the slot's outline, moved `phase` quarters of a pixel right, on the pixels it touches.
std::optional<GlyphMasks::Mask> GlyphMasks::coverage(FT_GlyphSlot slot, int phase) {
    FT_Outline& outline = slot->outline;
    FT_Outline_Translate(&outline, phase * 64 / kPhases, 0);
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    box.xMin = box.xMin & -64;
    box.yMin = box.yMin & -64;
    box.xMax = (box.xMax + 63) & -64;
    box.yMax = (box.yMax + 63) & -64;
    if (box.xMax <= box.xMin || box.yMax <= box.yMin) return Mask{};  // no ink (a space)
    Mask mask;
    mask.left = static_cast<int>(box.xMin / 64);
    mask.top = -static_cast<int>(box.yMax / 64);
    mask.width = static_cast<int>((box.xMax - box.xMin) / 64);
    mask.height = static_cast<int>((box.yMax - box.yMin) / 64);
    mask.image = pixman_image_create_bits(PIXMAN_a8, mask.width, mask.height, nullptr, 0);
    if (!mask.image) return std::nullopt;
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.rows = static_cast<unsigned>(mask.height);
    bitmap.width = static_cast<unsigned>(mask.width);
    bitmap.pitch = pixman_image_get_stride(mask.image);
    bitmap.buffer = reinterpret_cast<unsigned char*>(pixman_image_get_data(mask.image));
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Translate(&outline, -box.xMin, -box.yMin);
    if (FT_Outline_Get_Bitmap(slot->library, &outline, &bitmap) != 0) {
        pixman_image_unref(mask.image);
        return std::nullopt;
    }
    return mask;
}

// Fills the glyph's path as cairo fills any path, antialiased in grey, for glyphs FreeType
// cannot cover here.
GlyphMasks::Mask GlyphMasks::fill(cairo_scaled_font_t* font, unsigned long glyph, int phase) {
    cairo_glyph_t place{glyph, 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, &place, 1, &extents);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS || extents.width <= 0 || extents.height <= 0) return {};
    const double shift = static_cast<double>(phase) / kPhases;
    // A pixel of room on each side: the extents may be rounded to whole pixels.
    Mask mask;
    mask.left = static_cast<int>(std::floor(extents.x_bearing + shift)) - 1;
    mask.top = static_cast<int>(std::floor(extents.y_bearing)) - 1;
    mask.width = static_cast<int>(std::ceil(extents.x_bearing + extents.width + shift)) + 1 - mask.left;
    mask.height = static_cast<int>(std::ceil(extents.y_bearing + extents.height)) + 1 - mask.top;
    mask.image = pixman_image_create_bits(PIXMAN_a8, mask.width, mask.height, nullptr, 0);
    if (!mask.image) return {};
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixman_image_get_data(mask.image)), CAIRO_FORMAT_A8, mask.width, mask.height,
        pixman_image_get_stride(mask.image));
    cairo_t* cr = cairo_create(surface);
    cairo_set_scaled_font(cr, font);
    place.x = shift - mask.left;
    place.y = -mask.top;
    cairo_glyph_path(cr, &place, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return mask;
}

}  // namespace platform::gdi
