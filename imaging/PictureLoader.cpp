// Format detection and the loading sources of an image object (see PictureLoader.h).
#include "imaging/PictureLoader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <new>

#include "imaging/BmpParser.h"
#include "imaging/GifParser.h"
#include "imaging/IcoParser.h"
#include "imaging/PixelBudget.h"
#include "imaging/PngParser.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/modAlphaImages.h"
#include "platform/com/PictureFile.h"
#include "platform/gdi/Gdi.h"

namespace lantrix {

namespace {

// What the start of a file must show for a reader after the PNG reader to take it: the GIF
// signature, an icon or cursor directory, or a format the platform's picture loader (behind the
// BMP reader) reads. Anything else is refused without reading the rest of the file.
constexpr std::size_t kSignatureBytes = 16;

bool mayBePicture(std::span<const std::uint8_t> start) {
    auto startsWith = [&](std::initializer_list<std::uint8_t> prefix) {
        return start.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), start.begin());
    };
    if (start.size() >= 6) {
        std::string gif(start.begin(), start.begin() + 6);
        for (char& c : gif) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (gif == "gif87a" || gif == "gif89a") return true;
    }
    if (startsWith({0, 0, 1, 0}) || startsWith({0, 0, 2, 0})) return true;
    return platform::picturefile::detect(start) != platform::picturefile::Format::Unknown;
}

// The whole file from its start; `size` is what its length was found to be.
std::vector<std::uint8_t> readWhole(std::istream& file, std::streamoff size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.clear();
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

}  // namespace

bool PictureLoader::LoadByFormat(std::istream* file, const std::string& fileName, std::int64_t fileSize,
                                 std::span<const std::uint8_t> bytes, std::int64_t streamStart,
                                 std::int64_t streamLength, Request request) {
    image_.DestroyDIB();
    error_ = PictureError::None;
    if (request.iconCx < 0) request.iconCx = 0;
    if (request.iconCy < 0) request.iconCy = 0;
    if (request.iconBitDepth < 0 || request.iconBitDepth > 32) request.iconBitDepth = 32;

    // PNG first: a file is read chunk by chunk, and its signature ends the search.
    PngParser png;
    const bool isPng = file ? png.LoadFile(*file, image_, fileName, image_.gdiToken())
                            : png.LoadStream(bytes, image_, streamStart, streamLength, image_.gdiToken());
    std::vector<std::uint8_t> fileBytes;
    if (isPng) {
        error_ = png.error();
    } else {
        if (file) {
            // The other readers take the whole file as one array; a file that none of them can
            // take is refused by its first bytes, before the rest is read.
            std::uint8_t start[kSignatureBytes] = {};
            file->clear();
            file->seekg(0);
            file->read(reinterpret_cast<char*>(start), kSignatureBytes);
            if (!mayBePicture(std::span<const std::uint8_t>(start, static_cast<std::size_t>(file->gcount())))) {
                error_ = PictureError::BadData;
                return false;
            }
            fileBytes = readWhole(*file, fileSize);
            bytes = fileBytes;
            streamStart = 0;
            streamLength = static_cast<std::int64_t>(fileBytes.size());
        }
        GifParser gif;
        if (gif.LoadStream(bytes, image_, streamStart, streamLength)) {
            error_ = gif.error();
        } else {
            IcoParser icon;
            if (icon.LoadStream(bytes, request.iconCx, request.iconCy, &image_, streamStart, streamLength,
                                request.iconBitDepth, image_.gdiToken())) {
                error_ = icon.error();
            } else {
                BmpParser bmp;
                bmp.LoadStream(bytes, image_, streamStart, streamLength);
                error_ = bmp.error();
            }
        }
    }
    if (image_.Handle() == nullptr) {
        if (error_ == PictureError::None) error_ = PictureError::BadData;
        return false;
    }
    error_ = PictureError::None;
    if (!request.SaveFormat) return true;
    if (file && fileBytes.empty()) {
        // The PNG reader read the file itself: read it again, whole.
        fileBytes = readWhole(*file, fileSize);
        bytes = fileBytes;
    }
    image_.SetOriginalFormat(bytes);
    return true;
}

bool PictureLoader::LoadPicture_File(const std::string& Filename, std::int32_t iconCx, std::int32_t iconCy,
                                     bool SaveFormat, std::int32_t iconBitDepth) {
    // Errors inside are passed over: the answer is False.
    try {
        // Only a plain file is a picture file: a folder opens on this system (and reads as
        // nothing), and a named pipe or a device would block or never end. Neither may cost
        // the current picture, any more than a missing file does.
        struct stat info {};
        if (stat(Filename.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
        std::ifstream file(Filename, std::ios::binary);
        if (!file) return false;
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        if (size < kSmallestSource) return false;  // the current image stays
        // A file larger than the image budget is refused unread, whatever it holds: no picture
        // the readers may make costs less than its file.
        if (!WithinImageByteBudget(static_cast<std::uint64_t>(size))) {
            error_ = PictureError::OverPixelBudget;
            return false;
        }
        file.seekg(0);
        return LoadByFormat(&file, Filename, size, {}, 0, 0, {iconCx, iconCy, iconBitDepth, SaveFormat});
    } catch (const std::bad_alloc&) {
        error_ = PictureError::NoMemory;
        return false;
    } catch (...) {
        error_ = PictureError::BadData;
        return false;
    }
}

bool PictureLoader::LoadPicture_Stream(std::span<const std::uint8_t> inStream, std::int32_t iconCx,
                                       std::int32_t iconCy, std::int64_t streamStart, std::int64_t streamLength,
                                       bool SaveFormat, std::int32_t iconBitDepth) {
    if (inStream.empty()) return false;
    const auto size = static_cast<std::int64_t>(inStream.size());
    if (streamStart < 0) streamStart = 0;
    if (streamLength == 0) streamLength = size - streamStart;
    // A window must lie inside the array; the current image stays otherwise.
    if (streamStart >= size || streamLength < kSmallestSource || streamLength > size - streamStart) return false;
    return LoadByFormat(nullptr, {}, 0, inStream, streamStart, streamLength, {iconCx, iconCy, iconBitDepth, SaveFormat});
}

bool PictureLoader::LoadPicture_StdPicture(platform::IPictureDisp* Picture) {
    image_.DestroyDIB();
    error_ = PictureError::None;
    if (Picture == nullptr) return false;
    if (Picture->Type() == PICTYPE_ICON) {
        IcoParser().ConvertstdPicTo32bpp(Picture, image_);
    } else if (Picture->Type() != PICTYPE_NONE) {
        BmpParser().ConvertstdPicTo32bpp(Picture, image_, 0);
    }
    if (image_.Handle() == nullptr) error_ = PictureError::BadData;
    return image_.Handle() != nullptr;
}

bool PictureLoader::LoadPicture_ByHandle(HANDLE Handle) {
    if (Handle == nullptr) return false;
    platform::Ref<platform::IPictureDisp> picture;
    const DWORD kind = GetObjectType(static_cast<HGDIOBJ>(Handle));
    constexpr DWORD kMetafile = 9, kEnhancedMetafile = 13;
    if (kind == OBJ_BITMAP || kind == kMetafile || kind == kEnhancedMetafile) {
        picture = modAlphaImages::PictureFromHandle(Handle, PICTYPE_BITMAP);
    } else {
        ICONINFO info{};
        if (GetIconInfo(static_cast<HICON>(Handle), &info)) {
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
            picture = modAlphaImages::PictureFromHandle(Handle, PICTYPE_ICON);
        }
    }
    if (!picture) return false;  // the current image stays
    // The picture owns the handle: releasing it at the end of this call destroys the handle.
    return LoadPicture_StdPicture(picture.get());
}

bool PictureLoader::LoadPicture_FromOrignalFormat(std::int32_t iconCx, std::int32_t iconCy,
                                                  std::int32_t iconBitDepth) {
    // A copy: loading destroys the kept bytes before the readers run.
    const std::vector<std::uint8_t> kept = image_.OriginalBytes();
    if (kept.empty()) return false;
    return LoadPicture_Stream(kept, iconCx, iconCy, 0, 0, true, iconBitDepth);
}

bool PictureLoader::GetOrginalFormat(std::vector<std::uint8_t>& outStream) const {
    outStream = image_.OriginalBytes();
    return !outStream.empty();
}

}  // namespace lantrix
