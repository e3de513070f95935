// What our artwork programs (dravik_artwork, lantrix_artwork) share: drawing helpers on cairo and
// writing the drawn pictures as files the program carries.
//
// Pictures are cairo ARGB32 surfaces. They are written as PNG files, or as icon files with one
// 32-bit entry that holds the PNG stream (the icon reader of the platform and ImageMagick both
// read that form). A drawing can be turned grey (luma lifted towards white, the look of an
// inactive picture) or faded (grey and half transparent, the look of a disabled one).
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace artwork {

struct Rgb {
    double r, g, b;
};

// A colour from its 0xRRGGBB value.
constexpr Rgb rgb(unsigned value) {
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

void set(cairo_t* cr, Rgb c, double alpha = 1);
Rgb mix(Rgb a, Rgb b, double t);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Fills the current path and outlines it.
void fillStroke(cairo_t* cr, Rgb fill, double width, Rgb line);

enum class Tone { Colour, Grey, Faded };
// Recolours the surface's pixels in place.
void retone(cairo_surface_t* surface, Tone tone);

std::vector<unsigned char> pngBytes(cairo_surface_t* surface);
bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
bool writePng(cairo_surface_t* surface, const std::string& path);
// An icon file of the surface's size (at most 256 x 256) with one 32-bit PNG entry.
bool writeIcon(cairo_surface_t* surface, const std::string& path);

}  // namespace artwork
