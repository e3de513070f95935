// A GDI+ stand-in for tests: it records every flat call the binding makes (name and the
// arguments that matter, as one line of text), hands out fake objects, and answers each call
// with a status the test may set. Installed for one scope with ScopedGdiplusProvider.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imaging/GdiplusFlat.h"

namespace lantrix::testing {

// Plays the part of GDI+ without drawing or decoding anything. An override that makes a flat call
// first appends one text line to `calls`, then usually asks answer() for the status, which is Ok
// unless the test has listed the call in `failing`. Calls that create an object go through hand(),
// which gives out a fixed fake pointer on success and null on failure. Tests set the public fields
// before the code under test runs and read `calls` and `matrices` afterwards. Nothing is cleared
// between calls, so a test that wants only the later part clears `calls` itself.
class RecordingGdiplus final : public gdiplus::Provider {
public:
    using Status = gdiplus::GpStatus;

    bool present = true;                 // "gdiplus.dll" exports GdiplusStartup
    // Keep this nonzero: a failed startup hands out 0, and the two must stay distinguishable.
    gdiplus::GdiplusToken nextToken = 77;
    // Keys are bare call names without arguments and must match exactly. Entries for
    // GdipDisposeImageAttributes, GdipDeleteGraphics or GdipDisposeImage have no effect, because
    // those three answer Ok without looking here.
    std::map<std::string, Status> failing;  // call name -> status to answer instead of Ok
    std::vector<std::string> calls;

    // What loading hands back: bounds and pixel format of the decoded picture.
    gdiplus::RectF loadedBounds{0, 0, 3, 2};
    gdiplus::PixelFormat loadedFormat = gdiplus::PixelFormat32bppARGB;
    // Called by GdipDrawImageRectRectI (the test may paint into the target to show the draw).
    std::function<void(HDC)> onDraw;
    // The encoders GDI+ offers.
    std::vector<std::pair<std::u16string, platform::CLSID>> encoders = {
        {u"image/bmp", platform::Guid{}}, {u"image/jpeg", platform::Guid{}}, {u"image/png", platform::Guid{}}};
    // Bytes a save to a stream writes.
    std::vector<std::uint8_t> savedBytes = {0x89, 'P', 'N', 'G'};

    // Matrices handed to GdipSetImageAttributesColorMatrix, in order.
    std::vector<gdiplus::ColorMatrix> matrices;

    // Matches from the start of a line, so arguments can be included as far as they matter. A bare
    // name also matches longer names: "GdipDisposeImage" is found in "GdipDisposeImageAttributes"
    // too.
    bool called(const std::string& prefix) const {
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    // This question leaves no line in `calls`, unlike the startup itself.
    bool HasGdiplusStartup() override { return present; }
    Status GdiplusStartup(gdiplus::GdiplusToken* token, const gdiplus::GdiplusStartupInput* input, void*) override {
        // A null input is recorded as version=0 instead of being dereferenced.
        calls.push_back("GdiplusStartup version=" + std::to_string(input ? input->GdiplusVersion : 0));
        Status s = answer("GdiplusStartup");
        *token = s == gdiplus::Ok ? nextToken : 0;
        return s;
    }
    void GdiplusShutdown(gdiplus::GdiplusToken token) override {
        calls.push_back("GdiplusShutdown " + std::to_string(token));
    }
    Status GdipCreateBitmapFromScan0(int width, int height, int stride, gdiplus::PixelFormat format, BYTE* scan0,
                                     gdiplus::GpBitmap** bitmap) override {
        // Only the presence of scan0 is recorded; the pixels behind it are not read.
        calls.push_back("GdipCreateBitmapFromScan0 " + std::to_string(width) + "x" + std::to_string(height) + " stride=" +
                        std::to_string(stride) + " format=" + hex(format) + (scan0 ? " scan0" : " null"));
        return hand(bitmap, "GdipCreateBitmapFromScan0", kBitmap);
    }
    Status GdipImageRotateFlip(gdiplus::GpImage*, gdiplus::RotateFlipType type) override {
        calls.push_back("GdipImageRotateFlip " + std::to_string(type));
        return answer("GdipImageRotateFlip");
    }
    Status GdipCreateFromHDC(HDC hdc, gdiplus::GpGraphics** graphics) override {
        calls.push_back(std::string("GdipCreateFromHDC") + (hdc ? "" : " null"));
        // The fake graphics object can't carry its DC, so the latest one is kept here for onDraw,
        // even when this call is set to fail.
        lastDC = hdc;
        return hand(graphics, "GdipCreateFromHDC", kGraphics);
    }
    Status GdipSetInterpolationMode(gdiplus::GpGraphics*, gdiplus::InterpolationMode mode) override {
        calls.push_back("GdipSetInterpolationMode " + std::to_string(mode));
        return answer("GdipSetInterpolationMode");
    }
    Status GdipCreateImageAttributes(gdiplus::GpImageAttributes** attributes) override {
        calls.push_back("GdipCreateImageAttributes");
        return hand(attributes, "GdipCreateImageAttributes", kAttributes);
    }
    Status GdipSetImageAttributesColorMatrix(gdiplus::GpImageAttributes*, gdiplus::ColorAdjustType type, BOOL enable,
                                             const gdiplus::ColorMatrix* matrix, const gdiplus::ColorMatrix*,
                                             gdiplus::ColorMatrixFlags flags) override {
        calls.push_back("GdipSetImageAttributesColorMatrix type=" + std::to_string(type) +
                        " enable=" + std::to_string(enable) + " flags=" + std::to_string(flags));
        // Copied by value, so the test can inspect it after the caller's matrix is gone. It is
        // stored even when the call answers a failure; a null matrix adds no entry.
        if (matrix) matrices.push_back(*matrix);
        return answer("GdipSetImageAttributesColorMatrix");
    }
    Status GdipDisposeImageAttributes(gdiplus::GpImageAttributes*) override {
        calls.push_back("GdipDisposeImageAttributes");
        return gdiplus::Ok;
    }
    Status GdipRotateWorldTransform(gdiplus::GpGraphics*, gdiplus::REAL angle, gdiplus::MatrixOrder order) override {
        calls.push_back("GdipRotateWorldTransform " + num(angle) + " order=" + std::to_string(order));
        return answer("GdipRotateWorldTransform");
    }
    Status GdipTranslateWorldTransform(gdiplus::GpGraphics*, gdiplus::REAL dx, gdiplus::REAL dy,
                                       gdiplus::MatrixOrder order) override {
        calls.push_back("GdipTranslateWorldTransform " + num(dx) + "," + num(dy) + " order=" + std::to_string(order));
        return answer("GdipTranslateWorldTransform");
    }
    Status GdipDrawImageRectRectI(gdiplus::GpGraphics*, gdiplus::GpImage* image, int dstx, int dsty, int dstwidth,
                                  int dstheight, int srcx, int srcy, int srcwidth, int srcheight, gdiplus::Unit unit,
                                  const gdiplus::GpImageAttributes* attributes, void*, void*) override {
        // The word "picture" marks an image that came from loading and stands before the
        // coordinates. A prefix such as "GdipDrawImageRectRectI 0,0,8,8" therefore matches only
        // draws of other images.
        calls.push_back("GdipDrawImageRectRectI " + std::string(image == kLoaded ? "picture " : "") +
                        std::to_string(dstx) + "," + std::to_string(dsty) + "," + std::to_string(dstwidth) + "," +
                        std::to_string(dstheight) + " from " + std::to_string(srcx) + "," + std::to_string(srcy) +
                        "," + std::to_string(srcwidth) + "," + std::to_string(srcheight) + " unit=" +
                        std::to_string(unit) + (attributes ? " attributes" : ""));
        // Runs before the status is chosen, so it paints even when the draw is set to fail. The
        // test for emptiness is needed because calling an empty std::function throws.
        if (onDraw) onDraw(lastDC);
        return answer("GdipDrawImageRectRectI");
    }
    Status GdipDeleteGraphics(gdiplus::GpGraphics*) override {
        calls.push_back("GdipDeleteGraphics");
        return gdiplus::Ok;
    }
    Status GdipDisposeImage(gdiplus::GpImage* image) override {
        calls.push_back(image == kLoaded ? "GdipDisposeImage picture" : "GdipDisposeImage");
        return gdiplus::Ok;
    }
    Status GdipGetImageEncodersSize(UINT* numEncoders, UINT* size) override {
        calls.push_back("GdipGetImageEncodersSize");
        *numEncoders = static_cast<UINT>(encoders.size());
        *size = static_cast<UINT>(encoders.size() * sizeof(gdiplus::ImageCodecInfo));
        return answer("GdipGetImageEncodersSize");
    }
    Status GdipGetImageEncoders(UINT numEncoders, UINT size, gdiplus::ImageCodecInfo* out) override {
        calls.push_back("GdipGetImageEncoders " + std::to_string(numEncoders));
        // This refusal doesn't depend on `failing`: the caller must pass room for as many entries
        // as it asks for.
        if (size < numEncoders * sizeof(gdiplus::ImageCodecInfo)) return gdiplus::InvalidParameter;
        // Bounded by both counts, so asking for more encoders than the list holds leaves the
        // remaining entries unwritten.
        for (UINT i = 0; i < numEncoders && i < encoders.size(); ++i) {
            out[i] = gdiplus::ImageCodecInfo{};
            out[i].Clsid = encoders[i].second;
            // Numbers the encoders so that a recorded save shows which one was picked, even though
            // the default CLSIDs are all alike. With the default list, image/jpeg is entry 1 and
            // shows up as encoder=557CF401. This overwrites Data1 of a CLSID the test supplied.
            out[i].Clsid.Data1 = 0x557CF400u + i;
            // Points into the strings held by `encoders`, so the list must not change while the
            // caller still uses the result.
            out[i].MimeType = reinterpret_cast<const WCHAR*>(encoders[i].first.c_str());
        }
        return answer("GdipGetImageEncoders");
    }
    Status GdipSaveImageToFile(gdiplus::GpImage*, const WCHAR* filename, const platform::CLSID* encoder,
                               const gdiplus::EncoderParameters* parameters) override {
        calls.push_back("GdipSaveImageToFile " + narrow(filename) + " encoder=" + hex(encoder->Data1) +
                        describe(parameters));
        return answer("GdipSaveImageToFile");
    }
    Status GdipSaveImageToStream(gdiplus::GpImage*, platform::IStream* stream, const platform::CLSID* encoder,
                                 const gdiplus::EncoderParameters* parameters) override {
        calls.push_back("GdipSaveImageToStream encoder=" + hex(encoder->Data1) + describe(parameters));
        Status s = answer("GdipSaveImageToStream");
        // A save that is set to fail leaves the stream untouched.
        if (s == gdiplus::Ok && stream) stream->Write(savedBytes.data(), static_cast<ULONG>(savedBytes.size()), nullptr);
        return s;
    }
    Status GdipLoadImageFromFile(const WCHAR* filename, gdiplus::GpImage** image) override {
        calls.push_back("GdipLoadImageFromFile " + narrow(filename));
        return hand(image, "GdipLoadImageFromFile", kLoaded);
    }
    Status GdipLoadImageFromStream(platform::IStream* stream, gdiplus::GpImage** image) override {
        // Stays 0 for a null stream. Only the size is taken; the picture handed out doesn't depend
        // on the stream's content.
        std::uint64_t size = 0;
        if (stream) stream->Size(&size);
        calls.push_back("GdipLoadImageFromStream " + std::to_string(size));
        return hand(image, "GdipLoadImageFromStream", kLoaded);
    }
    Status GdipGetImageBounds(gdiplus::GpImage*, gdiplus::RectF* bounds, gdiplus::Unit* unit) override {
        calls.push_back("GdipGetImageBounds");
        *bounds = loadedBounds;
        *unit = gdiplus::UnitPixel;
        return answer("GdipGetImageBounds");
    }
    Status GdipGetImagePixelFormat(gdiplus::GpImage*, gdiplus::PixelFormat* format) override {
        calls.push_back("GdipGetImagePixelFormat");
        *format = loadedFormat;
        return answer("GdipGetImagePixelFormat");
    }

private:
    // The fake objects are compared by address and never dereferenced here. kBitmap and kLoaded
    // share a type but need different values, since that difference is what puts "picture" into
    // the recorded lines.
    static inline gdiplus::GpImage* const kBitmap = reinterpret_cast<gdiplus::GpImage*>(0x1000);
    static inline gdiplus::GpImage* const kLoaded = reinterpret_cast<gdiplus::GpImage*>(0x2000);
    static inline gdiplus::GpGraphics* const kGraphics = reinterpret_cast<gdiplus::GpGraphics*>(0x3000);
    static inline gdiplus::GpImageAttributes* const kAttributes = reinterpret_cast<gdiplus::GpImageAttributes*>(0x4000);

    Status answer(const std::string& name) const {
        auto it = failing.find(name);
        return it == failing.end() ? gdiplus::Ok : it->second;
    }
    // Nulls the output on failure, so a caller that ignores the status holds no object from an
    // earlier call.
    template <class T>
    Status hand(T** out, const std::string& name, T* object) {
        Status s = answer(name);
        *out = s == gdiplus::Ok ? object : nullptr;
        return s;
    }
    static std::string hex(std::uint64_t v) {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(v));
        return buffer;
    }
    // %g drops trailing zeros: 45.0f is recorded as "45" and 0.5f as "0.5", which is how expected
    // lines must spell them.
    static std::string num(float v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
        return buffer;
    }
    // Keeps the low byte of each character, so only ASCII names come out readable. Null gives an
    // empty string.
    static std::string narrow(const WCHAR* text) {
        std::string out;
        for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
        return out;
    }
    // Describes the first parameter only and reads its value as a LONG whatever its type says. One
    // LONG of 90 gives " parameters=1 type=4 values=1 value=90"; null parameters add nothing to
    // the line.
    static std::string describe(const gdiplus::EncoderParameters* parameters) {
        if (!parameters) return "";
        std::string out = " parameters=" + std::to_string(parameters->Count);
        if (parameters->Count >= 1) {
            const auto& p = parameters->Parameter[0];
            out += " type=" + std::to_string(p.Type) + " values=" + std::to_string(p.NumberOfValues);
            if (p.Value) out += " value=" + std::to_string(*static_cast<const LONG*>(p.Value));
        }
        return out;
    }

    // Stays null until the first GdipCreateFromHDC and isn't reset when the graphics object is
    // deleted.
    HDC lastDC = nullptr;
};

}  // namespace lantrix::testing
