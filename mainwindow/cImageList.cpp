// The keyed image list (see cImageList.h).
#include "mainwindow/cImageList.h"

#include <algorithm>
#include <utility>

#include "platform/forms/PictureBox.h"
#include "platform/gdi/DrawState.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Painting.h"
#include "platform/win/Resources.h"

namespace lantrix {
namespace {

// Keeps a platform image list and a parallel array of text keys, so that images can be added,
// found, drawn and reordered by position or by key. Callers count positions from 1, the platform
// list and keys_ from 0, and ItemIndex is the checked step from an argument to a position. Images
// from resources, files and picture boxes all end in AddFromHandle, which adds the image, moves it
// into place and stores its key. Create must succeed before anything can be added, and whatever
// moves or removes an image must do the same to its key.
constexpr std::int32_t kKeyAlreadyUsed = 457;
constexpr int kCellSide = 16;  // the most AddFromPictureBox copies
constexpr COLORREF kUntranslatableMask = RGB(192, 192, 192);

// A numeric argument (a number, or a text the runtime reads as one) is a position.
bool isPosition(const platform::Variant& value) {
    return value.isNumeric() || (value.isString() && platform::IsNumeric(value.toString()));
}

bool given(const platform::Variant& value) { return !value.isEmpty() && !value.isMissing(); }

// An argument that is left out, empty or Null means an image without a key.
std::string keyText(const platform::Variant& key) { return given(key) && !key.isNull() ? key.toString() : ""; }

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The platform colour of an OLE colour; nothing when it cannot be translated.
std::optional<COLORREF> translated(OLE_COLOR colour) {
    COLORREF result = 0;
    if (OleTranslateColor(colour, nullptr, &result) != S_OK) return std::nullopt;
    return result;
}

COLORREF topLeftPixel(HBITMAP bitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    // A bitmap has to be selected into a memory DC before its pixels can be read, and is released
    // again below so that the image list can use it.
    HBITMAP previous = SelectObject(dc, bitmap);
    const COLORREF colour = GetPixel(dc, 0, 0);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return colour;
}

}  // namespace

cImageList::~cImageList() { Destroy(); }

// Callers use the position right after their range check, so this must not return to them.
void cImageList::fault(std::int32_t number) const {
    platform::raiseError(number, platform::App::EXEName() + ".cImageList");
}

std::int32_t cImageList::SystemColourDepth() const {
    HDC display = GetDC(nullptr);
    const std::int32_t depth = GetDeviceCaps(display, BITSPIXEL) * GetDeviceCaps(display, PLANES);
    ReleaseDC(nullptr, display);
    return depth;
}

// The owner's DC is used when there is one and is not released here. Otherwise the display's DC is
// fetched once and kept until Destroy, so callers must not release the result or hold it across
// Create, Clear or Destroy.
HDC cImageList::referenceDC() {
    if (ownerDC_ != nullptr) return ownerDC_;
    if (referenceDC_ == nullptr) referenceDC_ = GetDC(nullptr);  // the display's
    return referenceDC_;
}

bool cImageList::Create() {
    Destroy();
    // The colour depth doubles as the creation flag, as ILC_COLOR8 is 8 and ILC_COLOR32 is 32.
    // ILC_MASK gives each image the mask that transparent drawing needs. The list starts with room
    // for 4 images and grows by 4.
    list_ = ImageList_Create(iconSizeX_, iconSizeY_, static_cast<UINT>(colourDepth_) | ILC_MASK, 4, 4);
    return list_ != nullptr;
}

void cImageList::Destroy() {
    if (list_ != nullptr) ImageList_Destroy(list_);
    list_ = nullptr;
    // One empty key is what fitKeys keeps for an empty list.
    keys_.assign(1, std::string());
    if (referenceDC_ != nullptr) ReleaseDC(nullptr, referenceDC_);
    referenceDC_ = nullptr;
}

void cImageList::Clear() {
    Create();
    keys_.assign(1, std::string());
}

std::int16_t cImageList::ImageCount() const {
    return list_ != nullptr ? static_cast<std::int16_t>(ImageList_GetImageCount(list_)) : 0;
}

std::int32_t cImageList::positionOf(const Variant& indexOrKey) const {
    // Positions win over keys: the text "3" means the third image even when some image has the key
    // "3". A fraction is cut off, so 2.7 means 2. The result is not range-checked here; ItemIndex
    // does that.
    if (isPosition(indexOrKey)) return static_cast<std::int32_t>(indexOrKey.toDouble());
    const std::string key = indexOrKey.toString();
    // keys_ may be shorter or longer than the list until fitKeys runs, so the search stops at the
    // smaller of the two.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(ImageCount()), keys_.size());
    for (std::size_t i = 0; i < count; ++i)
        if (keys_[i] == key) return static_cast<std::int32_t>(i + 1);
    return 0;
}

std::int32_t cImageList::ItemIndex(const Variant& indexOrKey) const {
    const std::int32_t position = positionOf(indexOrKey);
    // An unknown key arrives as 0 and fails here like a position out of range. Without a list the
    // count is 0, so every argument fails.
    if (position < 1 || position > ImageCount()) fault(platform::vberr::SubscriptOutOfRange);
    return position;
}

std::string cImageList::ItemKey(std::int32_t position) {
    if (position < 1 || position > ImageCount()) fault(platform::vberr::SubscriptOutOfRange);
    fitKeys();
    return keys_[static_cast<std::size_t>(position - 1)];
}

void cImageList::setItemKey(std::int32_t position, const std::string& key) {
    if (position < 1 || position > ImageCount()) fault(platform::vberr::SubscriptOutOfRange);
    storeKey(static_cast<std::size_t>(position - 1), Variant(key));
}

bool cImageList::KeyExists(const std::string& key) {
    if (ImageCount() == 0) return false;
    fitKeys();
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

void cImageList::storeKey(std::size_t index, const Variant& key) {
    const std::string text = keyText(key);
    if (list_ == nullptr) return;
    // The new image's key slot may not exist yet, because the image is added to the platform list
    // before its key is stored.
    if (keys_.size() <= index) keys_.resize(index + 1);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        // The image's own slot is skipped, so giving an image the key it already has is no
        // duplicate.
        if (i == index) continue;
        const std::string other = trimmed(keys_[i]);
        // Empty and all-blank keys do not count as taken, so many images can go without a key.
        if (!other.empty() && other == text) fault(kKeyAlreadyUsed);
    }
    keys_[index] = text;
}

// The key array holds one key per image (and one empty key for an empty list).
void cImageList::fitKeys() {
    const std::size_t count = std::max<std::size_t>(1, static_cast<std::size_t>(ImageCount()));
    if (keys_.size() != count) keys_.resize(count);
}

void cImageList::RemoveImage(const Variant& indexOrKey) {
    const std::size_t index = static_cast<std::size_t>(ItemIndex(indexOrKey) - 1);
    ImageList_Remove(list_, static_cast<int>(index));
    // The platform list closes the gap by moving later images down one place. Erasing the key does
    // the same to keys_, which keeps each remaining key with its image.
    if (index < keys_.size()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
    fitKeys();
}

void cImageList::SwapOrCopyImage(const Variant& a, const Variant& b, UINT copyFlags) {
    if (list_ == nullptr) return;
    const std::size_t first = static_cast<std::size_t>(ItemIndex(a) - 1);
    const std::size_t second = static_cast<std::size_t>(ItemIndex(b) - 1);
    ImageList_Copy(list_, static_cast<int>(first), list_, static_cast<int>(second), copyFlags);
    fitKeys();
    std::swap(keys_[first], keys_[second]);
}

// Moves the image at `from` (and its key) down to `to` by swapping neighbours.
void cImageList::moveDown(std::size_t from, std::size_t to) {
    fitKeys();
    // Neighbour swaps keep the order of the images passed over: moving 5 to 2 swaps 5 with 4, 4
    // with 3 and 3 with 2, so the old 2, 3 and 4 become 3, 4 and 5.
    for (std::size_t i = from; i > to; --i) {
        ImageList_Copy(list_, static_cast<int>(i), list_, static_cast<int>(i - 1), ILCF_SWAP);
        std::swap(keys_[i], keys_[i - 1]);
    }
}

// The caller keeps ownership of the image and frees it afterwards. Only bitmaps use maskColour; an
// icon brings its own mask.
bool cImageList::AddFromHandle(HANDLE image, std::int32_t type, const Variant& key, OLE_COLOR maskColour,
                               const Variant& insertAfter) {
    if (list_ == nullptr || image == nullptr) return false;
    const std::size_t oldCount = static_cast<std::size_t>(ImageCount());
    std::optional<std::size_t> after;  // the 1-based position the new image follows
    // An insertAfter of 0, or one given for an empty list, leaves the new image at the end. Any
    // other value is resolved before the image is added, so a wrong one raises its error while the
    // list is still unchanged.
    if (given(insertAfter) && oldCount > 0 && !(isPosition(insertAfter) && insertAfter.toDouble() == 0))
        after = static_cast<std::size_t>(ItemIndex(insertAfter));

    int index = -1;
    if (type == kBitmap) {
        auto* bitmap = static_cast<HBITMAP>(image);
        const COLORREF mask = maskColour == kNoColour ? topLeftPixel(bitmap) : translated(maskColour).value_or(0);
        index = ImageList_AddMasked(list_, bitmap, mask);
    } else {
        index = ImageList_AddIcon(list_, static_cast<HICON>(image));
    }
    const bool added = index >= 0;
    if (added) {
        std::size_t at = static_cast<std::size_t>(index);
        // The platform list appends, so the new image is moved only when it should not be last.
        // With 5 images and insertAfter 2 it arrives at index 5 and moves to index 2, the third
        // place; with insertAfter 5 it stays.
        if (after && *after < oldCount) {
            moveDown(at, *after);
            at = *after;
        }
        // The key is stored after the move, at the final index; until then the new image travels
        // with an empty key.
        storeKey(at, key);
    }
    fitKeys();
    return added;
}

HANDLE cImageList::loadImage(const char* name, HINSTANCE module, std::int32_t type, bool fromFile,
                             bool map3DColours) {
    const UINT colours = map3DColours ? LR_LOADMAP3DCOLORS : LR_DEFAULTCOLOR;
    // Files are scaled to the list's icon size, while the zero sizes for resources below keep the
    // resource's own size.
    if (fromFile) return LoadImageA(nullptr, name, static_cast<UINT>(type), iconSizeX_, iconSizeY_, LR_LOADFROMFILE | colours);
    return LoadImageA(module, name, static_cast<UINT>(type), 0, 0, colours);
}

void cImageList::freeImage(HANDLE image, std::int32_t type) {
    if (image == nullptr) return;
    if (type == kBitmap)
        DeleteObject(static_cast<HBITMAP>(image));
    else
        DestroyIcon(static_cast<HICON>(image));  // cursors are loaded as icons
}

bool cImageList::AddFromResourceID(std::int32_t resourceId, HINSTANCE module, std::int32_t type, const Variant& key,
                                   bool map3DColours, OLE_COLOR maskColour, const Variant& insertAfter) {
    if (list_ == nullptr) return false;
    HANDLE image = loadImage(MAKEINTRESOURCEA(static_cast<WORD>(resourceId)), module, type, false, map3DColours);
    const bool added = AddFromHandle(image, type, key, maskColour, insertAfter);
    // The list holds its own copy by now, so the loaded image is freed whether or not it was
    // added. A failed load passes through as null and gives false.
    freeImage(image, type);
    return added;
}

bool cImageList::AddFromFile(const std::string& fileName, std::int32_t type, const Variant& key, bool map3DColours,
                             OLE_COLOR maskColour, const Variant& insertAfter) {
    if (list_ == nullptr) return false;
    if (type == kBitmap) {
        // Bitmap files come through the picture loader; the list copies the pixels it shows.
        platform::Ref<platform::IPictureDisp> picture;
        try {
            picture = platform::LoadPicture(fileName);
        } catch (const platform::VbError&) {
            return false;
        }
        if (!picture || picture->Type() != PICTYPE_BITMAP) return false;
        // The handle belongs to the picture object, which frees it when the reference ends, so
        // freeImage must not be called here.
        return AddFromHandle(picture->Handle(), type, key, maskColour, insertAfter);
    }
    HANDLE image = loadImage(fileName.c_str(), nullptr, type, true, map3DColours);
    const bool added = AddFromHandle(image, type, key, maskColour, insertAfter);
    freeImage(image, type);
    return added;
}

// Returns 1 when pixels were copied, 0 when the copy failed or there is no list, and -1 when left
// or top lies at or beyond the picture's edge. The cell is added even when nothing was copied, so
// the result does not tell whether an image was added.
std::int32_t cImageList::AddFromPictureBox(HDC sourceDC, platform::forms::PictureBox& box, const Variant& key,
                                           std::int32_t left, std::int32_t top, OLE_COLOR maskColour) {
    if (list_ == nullptr) return 0;
    HDC source = sourceDC != nullptr ? sourceDC : referenceDC();
    HBITMAP cell = CreateCompatibleBitmap(source, iconSizeX_, iconSizeY_);
    HDC canvas = CreateCompatibleDC(source);
    HBITMAP previous = SelectObject(canvas, cell);

    const COLORREF fill = maskColour == kNoColour ? GetPixel(box.hDC(), 0, 0)
                                                  : translated(maskColour).value_or(kUntranslatableMask);
    HBRUSH brush = CreateSolidBrush(fill);
    const RECT all{0, 0, iconSizeX_, iconSizeY_};
    // The whole cell is filled first, so the part the picture does not cover has a defined colour.
    FillRect(canvas, &all, brush);
    DeleteObject(brush);

    SIZE picture{0, 0};
    if (box.Picture()) picture = box.Picture()->pixelSize();
    // The copy stops at the picture's edge: from a picture 20 pixels wide with left 8, min(16, 12)
    // copies 12 columns and the rest of the cell keeps the fill.
    const int width = std::min<int>(kCellSide, picture.cx - left);
    const int height = std::min<int>(kCellSide, picture.cy - top);
    std::int32_t copied = -1;
    if (width > 0 && height > 0) copied = BitBlt(canvas, 0, 0, width, height, source, left, top, SRCCOPY) ? 1 : 0;
    // The cell must leave this DC before AddFromHandle, since a bitmap can be selected into only
    // one DC at a time.
    SelectObject(canvas, previous);
    DeleteDC(canvas);

    // The fill colour is passed on in place of kNoColour, which would make AddFromHandle take the
    // cell's own top-left pixel, by now possibly part of the picture.
    AddFromHandle(cell, kBitmap, key, maskColour == kNoColour ? fill : maskColour);
    DeleteObject(cell);
    fitKeys();
    return copied;
}

void cImageList::DrawImage(const Variant& indexOrKey, HDC hdc, std::int32_t x, std::int32_t y, bool selected, bool cut,
                           bool disabled, OLE_COLOR cutColour, HIMAGELIST otherList) {
    const int index = ItemIndex(indexOrKey) - 1;
    if (index < 0) return;
    HIMAGELIST from = otherList != nullptr ? otherList : list_;
    const UINT style = ILD_TRANSPARENT | (cut || selected ? ILD_BLEND50 : 0);
    // Cut takes precedence over disabled, and disabled over selected. A cut image is blended half
    // and half with cutColour, or with the window colour when that cannot be translated.
    if (cut) {
        const COLORREF blend = translated(cutColour).value_or(GetSysColor(COLOR_WINDOW));
        ImageList_DrawEx(from, index, hdc, x, y, 0, 0, CLR_NONE, blend, style);
    } else if (disabled) {
        // The disabled look is drawn by DrawState, which needs an icon, so a temporary one is made
        // from the list and destroyed after drawing.
        HICON icon = ImageList_GetIcon(list_, index, ILD_TRANSPARENT);
        DrawStateA(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, iconSizeX_, iconSizeY_,
                   DST_ICON | DSS_DISABLED);
        DestroyIcon(icon);
    } else {
        ImageList_Draw(from, index, hdc, x, y, style);
    }
}

// Each call makes a new icon, which the caller must destroy or hand on, as ItemPicture does.
HICON cImageList::ItemCopyOfIcon(const Variant& indexOrKey) {
    return ImageList_GetIcon(list_, ItemIndex(indexOrKey) - 1, ILD_TRANSPARENT);
}

platform::Ref<platform::IPictureDisp> cImageList::ItemPicture(const Variant& indexOrKey) {
    HICON icon = ItemCopyOfIcon(indexOrKey);
    if (icon == nullptr) return {};
    return platform::pictureOwningIcon(icon);
}

platform::Ref<platform::IPictureDisp> cImageList::ImagePictureStrip(const Variant& first, const Variant& last,
                                                                    OLE_COLOR background) {
    if (list_ == nullptr) return {};
    const int from = (given(first) ? ItemIndex(first) : 1) - 1;
    const int to = (given(last) ? ItemIndex(last) : ImageCount()) - 1;
    if (from >= to || to < 0) return {};

    HDC reference = referenceDC();
    // The strip is as wide as the whole list, and each image stands at its own index. With 6
    // images of 16 pixels, asking for 2 to 4 gives 96 pixels with images at 16, 32 and 48 and
    // background elsewhere.
    HBITMAP strip = CreateCompatibleBitmap(reference, ImageCount() * iconSizeX_, iconSizeY_);
    HDC canvas = CreateCompatibleDC(reference);
    HBITMAP previous = SelectObject(canvas, strip);
    if (previous == nullptr) {
        DeleteDC(canvas);
        DeleteObject(strip);
        return {};
    }
    HBRUSH brush = CreateSolidBrush(translated(background).value_or(0));
    const RECT all{0, 0, ImageCount() * iconSizeX_, iconSizeY_};
    FillRect(canvas, &all, brush);
    DeleteObject(brush);
    for (int i = from; i <= to; ++i) ImageList_Draw(list_, i, canvas, i * iconSizeX_, 0, ILD_TRANSPARENT);
    // The strip is deselected before the picture object takes it over, which from then on owns the
    // bitmap; it must not be deleted here.
    SelectObject(canvas, previous);
    DeleteDC(canvas);
    return platform::pictureOwningBitmap(strip);
}

}  // namespace lantrix
