// The loading sources that reach outside the image data itself: a resource the program carries,
// the clipboard's picture, and the file names of a drop or of the clipboard (see
// PictureLoader.h).
#include <cstring>
#include <new>
#include <optional>

#include "imaging/ByteReading.h"
#include "imaging/PictureLoader.h"
#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"
#include "platform/com/PictureFile.h"
#include "platform/com/Stream.h"
#include "platform/forms/DataObject.h"
#include "platform/runtime/App.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DropFiles.h"
#include "platform/win/IconFile.h"
#include "platform/win/Module.h"
#include "platform/win/Resources.h"

namespace lantrix {

namespace {

// A resource name from a Variant: a number is the numeric name, a text the text name ("#12"
// also names 12). Nothing for other kinds or a number outside 1..65535.
struct ResourceNameArg {
    std::string text;
    WORD id = 0;
    const char* pointer() const { return id != 0 ? MAKEINTRESOURCEA(id) : text.c_str(); }
};

std::optional<ResourceNameArg> resourceNameOf(const platform::Variant& value) {
    if (value.isString()) {
        ResourceNameArg name{value.toString(), 0};
        if (name.text.empty()) return std::nullopt;
        return name;
    }
    if (!value.isNumeric()) return std::nullopt;
    const double number = value.toDouble();
    if (!(number >= 1 && number <= 0xFFFF)) return std::nullopt;
    return ResourceNameArg{{}, static_cast<WORD>(value.toLong())};
}

// The module whose resources a load reads: the library that the resource owner names by its file
// name among those the program ships (App::LibraryPath: the icon library "Resources.dll", say,
// wherever the settings live), loaded for the call, or
// the program itself when no owner is given. An owner of another kind (no component offers its
// resources through a global object here) also stands for the program; a library that does not
// load gives no module, and the load is refused.
class ResourceModule {
public:
    explicit ResourceModule(const platform::Variant& owner) {
        if (!owner.isString()) {
            module_ = GetModuleHandleA(nullptr);
            return;
        }
        const std::string name = owner.toString();
        if (name.empty() || name.find('/') != std::string::npos) return;
        module_ = LoadLibraryExA((platform::App::LibraryPath() + "/" + name).c_str(), nullptr, 0);
        loaded_ = module_ != nullptr;
    }
    ~ResourceModule() {
        if (loaded_) FreeLibrary(module_);
    }
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    HMODULE handle() const { return module_; }

private:
    HMODULE module_ = nullptr;
    bool loaded_ = false;
};

// The bytes of resource (`name`, `type`) of `module`; nothing when it is not there.
std::optional<std::span<const std::uint8_t>> resourceBytes(HMODULE module, const char* name, const char* type) {
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr) return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = LockResource(loaded);
    const DWORD size = SizeofResource(module, found);
    if (data == nullptr || size == 0) return std::nullopt;
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size);
}

// The budget test of a packed DIB's header (of either kind), before any bitmap is made of it: the
// clipboard's picture may come from any program.
bool packedDibWithinBudget(std::span<const std::uint8_t> dib) {
    const std::optional<platform::picturefile::BitmapInfoSizes> info = platform::picturefile::readBitmapInfoSizes(dib);
    return info && info->width > 0 && info->height != 0 && WithinPixelBudget(info->width, info->rows());
}

// The names of a file-drop block held in global memory, read within the block; `count` limits
// how many are read (negative: all). `wide` tells how the block stores them.
std::vector<std::string> namesOfDropBlock(HGLOBAL block, bool& wide) {
    wide = false;
    const void* memory = GlobalLock(block);
    if (memory == nullptr) return {};
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(memory), GlobalSize(block));
    std::vector<std::string> names;
    if (bytes.size() >= platform::kDropFilesHeaderSize) {
        wide = platform::dropFilesWide(bytes);
        names = platform::dropFilesNames(bytes);
    }
    GlobalUnlock(block);
    return names;
}

// The clipboard's bytes in `format` (empty when it holds none or cannot be opened).
std::vector<std::uint8_t> clipboardBytes(UINT format) {
    std::vector<std::uint8_t> bytes;
    if (!OpenClipboard(nullptr)) return bytes;
    if (HGLOBAL block = static_cast<HGLOBAL>(GetClipboardData(format))) {
        if (const void* memory = GlobalLock(block)) {
            const auto* begin = static_cast<const std::uint8_t*>(memory);
            bytes.assign(begin, begin + GlobalSize(block));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return bytes;
}

}  // namespace

bool PictureLoader::LoadPicture_Resource(const platform::Variant& ResIndex, const platform::Variant& ResSection,
                                         const platform::Variant& resourceOwner, std::int32_t iconCx,
                                         std::int32_t iconCy, std::int64_t streamStart, std::int64_t streamLength,
                                         std::int32_t iconBitDepth) {
    // Any failure is an answer of False; nothing is raised.
    try {
        const ResourceModule owner(resourceOwner);
        HMODULE module = owner.handle();
        const std::optional<ResourceNameArg> name = resourceNameOf(ResIndex);
        if (module == nullptr || !name) return false;

        if (ResSection.isString()) {
            // A custom resource: the file bytes of a picture.
            const std::string type = ResSection.toString();
            if (type.empty()) return false;
            const auto bytes = resourceBytes(module, name->pointer(), type.c_str());
            if (!bytes) return false;
            // The resource's bytes are read only, but the stream loader copies what it keeps. A
            // window the stream loader refuses (too small, outside the data) is a refusal here
            // too, although the picture it leaves is the one from before.
            return LoadPicture_Stream(*bytes, iconCx, iconCy, streamStart, streamLength, false, iconBitDepth) &&
                   image_.Handle() != nullptr;
        }

        // A picture resource of the kind ResSection names: 0 bitmap, 1 icon, 2 cursor.
        if (!ResSection.isNumeric() && !ResSection.isMissing() && !ResSection.isEmpty()) return false;
        const std::int32_t kind = ResSection.isNumeric() ? ResSection.toLong() : 0;
        platform::Ref<platform::IPictureDisp> picture;
        if (kind == 0) {
            const auto bytes = resourceBytes(module, name->pointer(), RT_BITMAP);
            if (!bytes || !packedDibWithinBudget(bytes->size() > 14 && (*bytes)[0] == 'B' && (*bytes)[1] == 'M'
                                                     ? bytes->subspan(14)
                                                     : *bytes))
                return false;
            picture = platform::pictureFromBytes(*bytes);
        } else if (kind == 1 || kind == 2) {
            const auto bytes = resourceBytes(module, name->pointer(), kind == 1 ? RT_GROUP_ICON : RT_GROUP_CURSOR);
            if (!bytes) return false;
            std::vector<std::uint8_t> file(bytes->begin(), bytes->end());
            // A cursor file differs from an icon file only in its type word.
            if (file.size() >= 4 && file[2] == 2 && file[3] == 0) file[2] = 1;
            const std::optional<platform::IconImage> image = platform::readIconImage(file, iconCx, iconCy);
            if (!image || !WithinPixelBudget(image->width, image->height)) return false;
            picture = platform::pictureOwningIcon(platform::makeIcon(*image));
        } else {
            return false;
        }
        if (!picture) return false;
        LoadPicture_StdPicture(picture.get());
        return image_.Handle() != nullptr;
    } catch (const std::bad_alloc&) {
        error_ = PictureError::NoMemory;
        return false;
    } catch (...) {
        error_ = PictureError::BadData;
        return false;
    }
}

bool PictureLoader::LoadPicture_ClipBoard() {
    // Errors inside are passed over: the answer is False.
    try {
        // A PNG file on the clipboard (another program's "image/png") is read by our own PNG
        // reader, as a PNG file is: the platform's decoder would take it whole into memory and
        // passes over damage that our reader refuses. Its answer is final.
        const UINT png = platform::pngClipboardFormat();
        if (IsClipboardFormatAvailable(png)) {
            const std::vector<std::uint8_t> file = clipboardBytes(png);
            if (file.empty()) return false;  // the current image stays
            LoadPicture_Stream(file);
            return image_.Handle() != nullptr;
        }
        if (!IsClipboardFormatAvailable(CF_BITMAP) && !IsClipboardFormatAvailable(CF_DIB) &&
            !IsClipboardFormatAvailable(CF_ENHMETAFILE) && !IsClipboardFormatAvailable(CF_METAFILEPICT))
            return false;  // the current image stays
        // The clipboard's picture as a picture object of its own: the clipboard keeps its data.
        const std::vector<std::uint8_t> dib = clipboardBytes(CF_DIB);
        if (dib.empty()) return false;
        // A picture larger than the image budget is refused before a bitmap is made of it.
        if (!packedDibWithinBudget(dib)) {
            error_ = PictureError::OverPixelBudget;
            return false;
        }
        platform::Ref<platform::IPictureDisp> picture = platform::pictureOwningBitmap(platform::bitmapOfPackedDib(dib));
        if (!picture) {
            error_ = PictureError::BadData;
            return false;
        }
        return LoadPicture_StdPicture(picture.get());
    } catch (const std::bad_alloc&) {
        error_ = PictureError::NoMemory;
        return false;
    } catch (...) {
        error_ = PictureError::BadData;
        return false;
    }
}

bool PictureLoader::GetDroppedFileNames(platform::forms::DataObject* OLEDragDrop_DataObject) {
    if (OLEDragDrop_DataObject == nullptr || !OLEDragDrop_DataObject->hasFormat(CF_HDROP)) return false;
    HGLOBAL medium = OLEDragDrop_DataObject->fileDropMedium();
    if (medium == nullptr) return false;
    bool wide = false;
    std::vector<std::string> names = namesOfDropBlock(medium, wide);
    GlobalFree(medium);
    if (!wide) return true;  // the data object's list stays as it is
    // As many names as the list has entries (and the block really holds). Deliberately, names
    // from outside that are no acceptable local paths (absolute, valid UTF-8, no control
    // characters) are left out rather than handed on as they came.
    std::vector<std::string>& list = OLEDragDrop_DataObject->fileNames();
    if (names.size() > list.size()) names.resize(list.size());
    list.clear();
    for (std::string& name : names)
        if (platform::acceptableFileName(name)) list.push_back(std::move(name));
    return true;
}

std::int32_t PictureLoader::GetPastedFileNames(std::vector<std::string>& ListOfFiles) {
    if (!OpenClipboard(nullptr)) return 0;
    HGLOBAL block = static_cast<HGLOBAL>(GetClipboardData(CF_HDROP));
    if (block == nullptr) {
        CloseClipboard();
        return 0;  // the list is untouched
    }
    bool wide = false;
    std::vector<std::string> names = namesOfDropBlock(block, wide);
    CloseClipboard();
    // Names from outside that are no acceptable local paths are left out, deliberately, as for
    // drops.
    std::vector<std::string> accepted;
    for (std::string& name : names)
        if (platform::acceptableFileName(name)) accepted.push_back(std::move(name));
    ListOfFiles = std::move(accepted);
    return static_cast<std::int32_t>(ListOfFiles.size());
}

}  // namespace lantrix
