// cImageList: one image list of the platform (platform/gdi/ImageList.h) with a text key per
// image, loaders for bitmaps, icons and cursors, drawing, picture conversions and a file form of
// its own (cImageListFile.cpp).
//
// The main window keeps one for the icons of its command bars: 24 x 24 at the display's colour
// depth, the icon resource 1001 of "Resources.dll" under the key "CONFIG", found again by key
// through ItemIndex. Positions are counted from 1 here and from 0 towards the platform. An
// index-or-key argument that is numeric (a number, or a text of digits) is a position; anything
// else is a key, compared exactly. Unknown positions and keys raise error 9 and a key that
// another image carries raises 457, both with the source "<program>.cImageList".
// User-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/StdPicture.h"
#include "platform/com/Variant.h"
#include "platform/gdi/ImageList.h"

namespace platform::forms {
class PictureBox;
}

namespace lantrix {

class cImageList {
public:
    using Variant = platform::Variant;
    static constexpr std::int32_t kBitmap = 0;
    static constexpr std::int32_t kIcon = 1;
    static constexpr std::int32_t kCursor = 2;

    cImageList() = default;
    ~cImageList();
    cImageList(const cImageList&) = delete;
    cImageList& operator=(const cImageList&) = delete;

    void setOwnerHDC(HDC hdc) { ownerDC_ = hdc; }
    // Bits per pixel of the display.
    std::int32_t SystemColourDepth() const;

    // (Re)makes the platform list at IconSizeX x IconSizeY with ColourDepth and a mask.
    bool Create();
    // Removes the list and its keys.
    void Destroy();
    // Makes the list again, empty.
    void Clear();

    std::int32_t IconSizeX() const { return iconSizeX_; }
    void setIconSizeX(std::int32_t pixels) { iconSizeX_ = pixels; }
    std::int32_t IconSizeY() const { return iconSizeY_; }
    void setIconSizeY(std::int32_t pixels) { iconSizeY_ = pixels; }
    std::int32_t ColourDepth() const { return colourDepth_; }
    void setColourDepth(std::int32_t flags) { colourDepth_ = flags; }
    HIMAGELIST hIml() const { return list_; }

    std::int16_t ImageCount() const;
    std::int32_t ItemIndex(const Variant& indexOrKey) const;
    std::string ItemKey(std::int32_t position);
    void setItemKey(std::int32_t position, const std::string& key);
    bool KeyExists(const std::string& key);

    void RemoveImage(const Variant& indexOrKey);
    // Copies image b onto a, or swaps them (ILCF_SWAP); the two keys change places either way.
    void SwapOrCopyImage(const Variant& a, const Variant& b, UINT copyFlags);

    // Loaders: type 0 bitmap, 1 icon, 2 cursor; a mask colour of -1 takes the bitmap's top-left
    // pixel; an insert-after position puts the new image right after it. False when nothing was
    // added.
    bool AddFromHandle(HANDLE image, std::int32_t type, const Variant& key = {}, OLE_COLOR maskColour = kNoColour,
                       const Variant& insertAfter = {});
    bool AddFromResourceID(std::int32_t resourceId, HINSTANCE module, std::int32_t type, const Variant& key = {},
                           bool map3DColours = false, OLE_COLOR maskColour = kNoColour,
                           const Variant& insertAfter = {});
    bool AddFromFile(const std::string& fileName, std::int32_t type, const Variant& key = {},
                     bool map3DColours = false, OLE_COLOR maskColour = kNoColour, const Variant& insertAfter = {});
    // Adds the 16 x 16 cell at (left, top) of what `sourceDC` shows (0: the reference context).
    // Gives the result of the copy: 1 done, 0 failed, -1 nothing to copy.
    std::int32_t AddFromPictureBox(HDC sourceDC, platform::forms::PictureBox& box, const Variant& key,
                                   std::int32_t left, std::int32_t top, OLE_COLOR maskColour = kNoColour);

    void DrawImage(const Variant& indexOrKey, HDC hdc, std::int32_t x, std::int32_t y, bool selected = false,
                   bool cut = false, bool disabled = false, OLE_COLOR cutColour = kNoColour,
                   HIMAGELIST otherList = nullptr);
    // The image as an icon picture (null when it cannot be made).
    platform::Ref<platform::IPictureDisp> ItemPicture(const Variant& indexOrKey);
    // A new icon of the image, which the caller destroys.
    HICON ItemCopyOfIcon(const Variant& indexOrKey);
    // Images first..last side by side on `background`, as a bitmap picture; null without a list
    // or when first is not below last.
    platform::Ref<platform::IPictureDisp> ImagePictureStrip(const Variant& first = {}, const Variant& last = {},
                                                            OLE_COLOR background = 0);

    // The file form: a header, one icon record per image, then the keys.
    bool SaveToFile(const std::string& fileName);
    bool LoadFromFile(const std::string& fileName);

    static constexpr OLE_COLOR kNoColour = static_cast<OLE_COLOR>(-1);

private:
    HDC referenceDC();
    std::int32_t positionOf(const Variant& indexOrKey) const;
    [[noreturn]] void fault(std::int32_t number) const;
    void storeKey(std::size_t index, const Variant& key);
    void fitKeys();
    void moveDown(std::size_t from, std::size_t to);
    HANDLE loadImage(const char* name, HINSTANCE module, std::int32_t type, bool fromFile, bool map3DColours);
    static void freeImage(HANDLE image, std::int32_t type);

    HIMAGELIST list_ = nullptr;
    std::int32_t iconSizeX_ = 16;
    std::int32_t iconSizeY_ = 16;
    std::int32_t colourDepth_ = 0;
    std::vector<std::string> keys_ = {std::string()};
    HDC ownerDC_ = nullptr;
    HDC referenceDC_ = nullptr;

};

}  // namespace lantrix
