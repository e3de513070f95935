// Loading an image object's picture: from a file, a byte array (whole or a window of it), a
// resource the program carries, a picture object, a GDI handle or the clipboard. File and byte sources go through one format detection
// (LoadByFormat) that offers the data to the readers in a fixed order - PNG, GIF, icon or
// cursor, BMP (and through it whatever the platform's picture loader reads) - and on request
// keeps the original bytes in the image, so the picture can be reloaded (another icon size) or
// saved unchanged. The alpha image control loads every picture through here.
//
//     PictureLoader loader(image);
//     if (!loader.LoadPicture_Stream(bytes)) log(PictureErrorName(loader.error()));
//
// Sources of fewer than 57 bytes, files that cannot be opened or are no plain files (folders,
// pipes, devices), files larger than the image budget and windows that do not lie inside their
// array are refused before anything changes; once detection starts the previous picture (and
// its kept bytes) is gone, and a failure leaves the image empty with ImageType -1. A file that
// is no PNG is read whole only when its first bytes show a format another reader takes.
// The readers check every size against the pixel budget before they allocate.
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <vector>

#include "imaging/PictureError.h"
#include "platform/com/StdPicture.h"
#include "platform/com/Variant.h"

namespace platform::forms {
class DataObject;
}

namespace lantrix {

class cAlphaDIB;

class PictureLoader {
public:
    // The smallest source the readers are shown.
    static constexpr std::int64_t kSmallestSource = 57;

    explicit PictureLoader(cAlphaDIB& image) : image_(image) {}

    // `iconCx`, `iconCy`: the icon size wanted from a file of several (0: the reader chooses;
    // negative counts as 0); `iconBitDepth` the depth wanted (outside 0 to 32: 32).
    bool LoadPicture_File(const std::string& Filename, std::int32_t iconCx = 0, std::int32_t iconCy = 0,
                          bool SaveFormat = false, std::int32_t iconBitDepth = 32);
    // `streamStart` below 0 counts as 0; `streamLength` 0 runs to the end of `inStream`. With
    // `SaveFormat` the whole of `inStream` is kept, whatever the window.
    bool LoadPicture_Stream(std::span<const std::uint8_t> inStream, std::int32_t iconCx = 0, std::int32_t iconCy = 0,
                            std::int64_t streamStart = 0, std::int64_t streamLength = 0, bool SaveFormat = false,
                            std::int32_t iconBitDepth = 32);
    // A resource of the program, or of the library `resourceOwner` names by its file name beside
    // the program (App::LibraryPath: "Resources.dll"; loaded for the call): with a text `ResSection` the
    // custom resource (`ResIndex`, type `ResSection`) holding a picture file's bytes, loaded as a
    // stream (never kept); otherwise the picture resource `ResIndex` of the kind `ResSection` (0
    // bitmap, 1 icon, 2 cursor). A name is a number or a text. An owner that is no text stands
    // for the program. False for a library that does not load, a resource that is not there and
    // a window of the resource's bytes the stream loader refuses. Never raises.
    bool LoadPicture_Resource(const platform::Variant& ResIndex, const platform::Variant& ResSection,
                              const platform::Variant& resourceOwner = platform::Variant::missing(),
                              std::int32_t iconCx = 0, std::int32_t iconCy = 0, std::int64_t streamStart = 0,
                              std::int64_t streamLength = 0, std::int32_t iconBitDepth = 0);
    // The clipboard's picture: a PNG file ("PNG", another program's "image/png") through the PNG
    // reader as a stream, else a bitmap or DIB (no metafiles are exchanged here) as a picture
    // object; False, the current image kept, when it holds none or one above the image budget.
    // Never raises.
    bool LoadPicture_ClipBoard();
    // A picture object (icon, bitmap or metafile); no picture clears the image and gives False.
    bool LoadPicture_StdPicture(platform::IPictureDisp* Picture);
    // A bitmap or icon handle, which the load consumes (it is destroyed afterwards).
    bool LoadPicture_ByHandle(HANDLE Handle);
    // Reloads the kept original bytes (another icon size, say) and keeps them again.
    bool LoadPicture_FromOrignalFormat(std::int32_t iconCx = 0, std::int32_t iconCy = 0,
                                       std::int32_t iconBitDepth = 0);
    // A copy of the kept original bytes; False (and `outStream` empty) when none are kept.
    bool GetOrginalFormat(std::vector<std::uint8_t>& outStream) const;

    // A drop's file list read again from the drop's file data when that stores wide names, so
    // names that the "ANSI" code page cannot hold arrive intact; names that are no acceptable
    // local paths (platform/shell/DropFiles.h) are left out. False without a data object or a
    // file list.
    static bool GetDroppedFileNames(platform::forms::DataObject* OLEDragDrop_DataObject);
    // The names of the files copied to the clipboard (the first is ListOfFiles[0]) and their
    // count; 0, the list untouched, when the clipboard cannot be opened or holds no file list.
    // Names that are no acceptable local paths are left out.
    static std::int32_t GetPastedFileNames(std::vector<std::string>& ListOfFiles);

    // Why the last load gave no image (None after a successful one).
    PictureError error() const { return error_; }

private:
    struct Request {
        std::int32_t iconCx = 0;
        std::int32_t iconCy = 0;
        std::int32_t iconBitDepth = 32;
        bool SaveFormat = false;
    };
    // Format detection over a file (`file` set, named `fileName`, of `fileSize` bytes, `bytes`
    // empty) or a window of `bytes`.
    bool LoadByFormat(std::istream* file, const std::string& fileName, std::int64_t fileSize,
                      std::span<const std::uint8_t> bytes, std::int64_t streamStart, std::int64_t streamLength,
                      Request request);

    cAlphaDIB& image_;
    PictureError error_ = PictureError::None;
};

}  // namespace lantrix
