// Saving an image object's picture: as BMP (written here) and as PNG (the own writer,
// cPNGwriter.h, or GDI+), to a file or into bytes, and the PNG properties the own writer puts
// into the file. The alpha image control encodes its picture through SaveToStream_PNG and falls
// back to SaveToStream when no PNG can be made.
//
// Files are replaced whole (platform/runtime/AtomicFile.h): a failed save leaves an existing
// file exactly as it was, and a read-only file is refused rather than made writable.
#include <string_view>

#include <unistd.h>

#include "imaging/cAlphaDIB.h"
#include "imaging/cGDIPlus.h"
#include "imaging/cPNGwriter.h"
#include "imaging/modAlphaImages.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/AtomicFile.h"

namespace lantrix {

namespace {

constexpr std::uint32_t kBmpHeadersSize = 54;  // file header 14 + information header 40

void PutLittleEndian(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Asks before an existing file is replaced; true when the save may go on.
bool MayReplace(const std::string& path, bool promptOverwrite) {
    using namespace platform::forms;
    if (!FileExists(path)) return true;
    if (modAlphaImages::IsReadOnlyFile(path)) return false;  // left alone, never made writable
    return !promptOverwrite ||
           MsgBox("Overwrite existing file?", vbYesNo | vbQuestion | vbDefaultButton2, "Overwrite Confirmation") ==
               vbYes;
}

bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return platform::replaceFileContent(path,
                                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

// The BMP layout: file header, a 40-byte information header, the rows bottom-up; 32 bits are
// the pixel memory as held, 24 bits the colours with rows padded to 4 bytes.
static bool BuildBmp(const cAlphaDIB& image, std::vector<std::uint8_t>& out) {
    if (image.Handle() == nullptr) return false;
    const std::uint32_t bitsPerPixel = image.Alpha() ? 32 : 24;
    ByteArray2D rows;
    if (bitsPerPixel == 24 && !image.GetDIBbits(rows, true, true, false, true, true)) return false;
    const std::uint64_t rowBytes = (bitsPerPixel * static_cast<std::uint64_t>(image.Width()) + 31) / 32 * 4;
    const std::uint64_t imageSize = rowBytes * static_cast<std::uint64_t>(image.Height());
    if (imageSize + kBmpHeadersSize > UINT32_MAX) return false;

    out.assign(kBmpHeadersSize + imageSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLittleEndian(out, 2, static_cast<std::uint32_t>(kBmpHeadersSize + imageSize), 4);
    PutLittleEndian(out, 10, kBmpHeadersSize, 4);
    PutLittleEndian(out, 14, 40, 4);
    PutLittleEndian(out, 18, static_cast<std::uint32_t>(image.Width()), 4);
    PutLittleEndian(out, 22, static_cast<std::uint32_t>(image.Height()), 4);
    PutLittleEndian(out, 26, 1, 2);
    PutLittleEndian(out, 28, bitsPerPixel, 2);
    PutLittleEndian(out, 34, static_cast<std::uint32_t>(imageSize), 4);
    const std::uint8_t* source = bitsPerPixel == 32 ? image.BitsPointer() : rows.bytes.data();
    const std::size_t sourceSize = bitsPerPixel == 32 ? image.Pixels().sizeBytes() : rows.bytes.size();
    if (sourceSize != imageSize) return false;
    std::copy(source, source + sourceSize, out.begin() + kBmpHeadersSize);
    return true;
}

bool cAlphaDIB::SaveToFile(const std::string& Filename, bool PromptOverwrite) {
    if (Filename.empty() || handle_ == nullptr) return false;
    if (!MayReplace(Filename, PromptOverwrite)) return false;
    std::vector<std::uint8_t> bytes;
    try {
        return BuildBmp(*this, bytes) && ReplaceFile(Filename, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool cAlphaDIB::SaveToStream(std::vector<std::uint8_t>& outStream) {
    if (handle_ == nullptr) return false;
    std::vector<std::uint8_t> bytes;
    try {
        if (!BuildBmp(*this, bytes)) {
            outStream.clear();
            return false;
        }
    } catch (const std::bad_alloc&) {
        outStream.clear();
        return false;
    }
    outStream = std::move(bytes);
    return true;
}

// The writer choice shared by the file and the byte form: an empty name writes `outStream`.
static bool SavePng(cAlphaDIB& image, const std::string& fileName, std::vector<std::uint8_t>& outStream,
                    cGDIPlus::Token& token) {
    if (cPNGwriter* properties = image.PngProperties()) {
        return properties->WritePNG(image, fileName, outStream) ||
               cGDIPlus().SaveToPNG(fileName, outStream, image, token);
    }
    if (cGDIPlus().SaveToPNG(fileName, outStream, image, token)) return true;
    return cPNGwriter().WritePNG(image, fileName, outStream);
}

bool cAlphaDIB::SaveToFile_PNG(const std::string& Filename, bool PromptOverwrite) {
    if (Filename.empty() || handle_ == nullptr) return false;
    if (!MayReplace(Filename, PromptOverwrite)) return false;
    std::vector<std::uint8_t> unused;
    return SavePng(*this, Filename, unused, gdiToken_);
}

bool cAlphaDIB::SaveToStream_PNG(std::vector<std::uint8_t>& outStream) {
    if (handle_ == nullptr) return false;
    return SavePng(*this, std::string(), outStream, gdiToken_);
}

bool cAlphaDIB::PngPropertySet(std::int32_t PropertyID, const platform::Variant& PropertyValue,
                               const std::string& LargeBlockCaption) {
    if (PropertyID == -1) {
        pngProperties_.reset();
        return true;
    }
    if (PropertyValue.isMissing())
        return pngProperties_ != nullptr && pngProperties_->RemoveProperty(PropertyID, LargeBlockCaption);
    if (pngProperties_ == nullptr) pngProperties_ = std::make_shared<cPNGwriter>();
    return pngProperties_->SetProperty(PropertyID, PropertyValue, LargeBlockCaption);
}

platform::Variant cAlphaDIB::PngPropertyGet(std::int32_t PropertyID, const std::string& LargeBlockCaption) const {
    if (pngProperties_ != nullptr) return pngProperties_->GetProperty(PropertyID, LargeBlockCaption);
    if (PropertyID == PngProperty::BackgroundColor) return std::int32_t{-1};
    if (PropertyID == PngProperty::ModificationTime) return platform::Variant::date(0);
    return std::string();
}

}  // namespace lantrix
