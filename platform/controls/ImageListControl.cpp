// The image-list control (see ImageListControl.h).
#include "platform/controls/ImageListControl.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPosition.h"

namespace platform {
namespace {

// Bounds width and height alike: the setters raise beyond it, while loading clamps to it.
constexpr std::int32_t kLargestImage = 256;
constexpr std::int32_t kCannotLoadPicture = 481;

}  // namespace

const DispatchTable<ImageListControl>& ImageListControl::dispatchTable() {
    using T = DispatchTable<ImageListControl>;
    // One table for all image lists, built on first use. Only the two size properties can be
    // assigned.
    static const T table = T(std::string(kImageListProgId))
                               .get("hImageList", imlid::hImageList, &ImageListControl::hImageList)
                               .get("Count", imlid::Count, &ImageListControl::Count)
                               .get("Key", imlid::Key, &ImageListControl::Key)
                               .get("IndexOfKey", imlid::IndexOfKey, &ImageListControl::IndexOfKey)
                               .method("Add", imlid::Add, &ImageListControl::Add)
                               .method("Clear", imlid::Clear, &ImageListControl::Clear)
                               .property("ImageWidth", imlid::ImageWidth, &ImageListControl::ImageWidth,
                                         &ImageListControl::setImageWidth)
                               .property("ImageHeight", imlid::ImageHeight, &ImageListControl::ImageHeight,
                                         &ImageListControl::setImageHeight);
    return table;
}

ImageListControl::ImageListControl() : UserControlObject("ImageList") {}

ImageListControl::~ImageListControl() {
    // The control owns the native list; whoever got its number through hImageList merely borrows
    // it.
    if (list_ != nullptr) ImageList_Destroy(list_);
}

// The list does not exist before the first Add, and Clear destroys it, so the number has to be
// fetched again after the list is rebuilt.
std::int32_t ImageListControl::hImageList() const { return imageListNumber(list_); }

std::string ImageListControl::Key(std::int32_t index) const {
    if (index < 1 || index > Count()) raiseError(vberr::SubscriptOutOfRange);
    return keys_[static_cast<std::size_t>(index - 1)];
}

std::int32_t ImageListControl::IndexOfKey(const std::string& key) const {
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    // Keys need not be unique: the first match wins. Positions count from 1, which leaves 0 free
    // for not found.
    return it == keys_.end() ? 0 : static_cast<std::int32_t>(it - keys_.begin()) + 1;
}

void ImageListControl::ensureList() {
    // Created late so that width and height can still be set first; a native list has one image
    // size for its whole life.
    if (list_ == nullptr) list_ = ImageList_Create(width_, height_, ILC_COLOR32 | ILC_MASK, 4, 4);
}

// The native list takes the image first, and key and picture are stored only after that succeeded,
// so a refused picture leaves no entry in keys_ or pictures_. The result is the new image's
// number, counted from 1.
std::int32_t ImageListControl::Add(Ref<IPictureDisp> picture, std::optional<std::string> key) {
    if (!picture || picture->Handle() == nullptr)
        raiseError(kCannotLoadPicture, {}, "The image list takes only a picture that holds an image");
    ensureList();
    int added = -1;
    if (picture->Type() == PICTYPE_ICON) {
        // The native list copies the icon, so the picture keeps its own handle.
        added = ImageList_AddIcon(list_, static_cast<HICON>(picture->Handle()));
    } else {
        // The picture drawn at the list's size onto a bitmap of its own.
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP cell = CreateCompatibleBitmap(screen, width_, height_);
        const HBITMAP previous = SelectObject(dc, cell);
        const SIZE own = picture->pixelSize();
        // A picture's source coordinates run upwards from the bottom, so the drawing starts at the
        // full height and goes down by a negative one. Otherwise the image would stand on its
        // head.
        picture->Render(dc, 0, 0, width_, height_, 0, picture->Height(), picture->Width(), -picture->Height(), nullptr);
        (void)own;
        // A bitmap still selected into a device context cannot be put into an image list, so it is
        // taken out first.
        SelectObject(dc, previous);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        added = ImageList_Add(list_, cell, nullptr);
        // ImageList_Add copies the pixels. Deleting the bitmap before the result is checked frees
        // it on failure too.
        DeleteObject(cell);
    }
    if (added < 0) raiseError(kCannotLoadPicture, {}, "The picture cannot be put into the image list");
    keys_.push_back(key.value_or(std::string()));
    pictures_.push_back(std::move(picture));
    return Count();
}

void ImageListControl::Clear() {
    if (list_ != nullptr) ImageList_Destroy(list_);
    // Must be null again so that ensureList builds a new list at the size then set.
    list_ = nullptr;
    keys_.clear();
    pictures_.clear();
}

void ImageListControl::setImageWidth(std::int32_t width) {
    if (width < 1 || width > kLargestImage) raiseError(vberr::InvalidPropertyValue);
    // Setting the same width again is accepted; a different one has to wait until Clear has
    // removed the images.
    if (Count() > 0 && width != width_) raiseError(vberr::InvalidPropertyValue, {}, "The images have their size already");
    width_ = width;
}

void ImageListControl::setImageHeight(std::int32_t height) {
    if (height < 1 || height > kLargestImage) raiseError(vberr::InvalidPropertyValue);
    if (Count() > 0 && height != height_) raiseError(vberr::InvalidPropertyValue, {}, "The images have their size already");
    height_ = height;
}

void ImageListControl::UserControl_Initialize() {}

void ImageListControl::UserControl_InitProperties() { Clear(); }

void ImageListControl::UserControl_ReadProperties(PropertyBag& PropBag) {
    // Loading replaces what is there; without this, a second load would append to the first.
    Clear();
    // An out-of-range saved size is pulled to the nearest limit so that the form still loads.
    width_ = std::clamp<std::int32_t>(PropBag.ReadProperty("ImageWidth", Variant(std::int32_t{16})).toLong(), 1, kLargestImage);
    height_ = std::clamp<std::int32_t>(PropBag.ReadProperty("ImageHeight", Variant(std::int32_t{16})).toLong(), 1, kLargestImage);
    const std::int32_t count = PropBag.ReadProperty("Count", Variant(std::int32_t{0})).toLong();
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        const Variant stored = PropBag.ReadProperty("Picture" + n, Variant());
        // Anything stored that is not a picture becomes an empty reference, which Add refuses, and
        // so ends in the handler below.
        Ref<IPictureDisp> picture = stored.isObject() ? stored.toUnknown().query<IPictureDisp>() : Ref<IPictureDisp>();
        // A saved image that does not read leaves its place, so the images after it keep theirs.
        try {
            Add(picture, PropBag.ReadProperty("Key" + n, Variant(std::string())).toString());
        } catch (const VbError&) {
            // Add refuses an empty picture before it creates the list, so the list may not exist
            // yet.
            ensureList();
            keys_.push_back(PropBag.ReadProperty("Key" + n, Variant(std::string())).toString());
            pictures_.push_back({});
            HBITMAP blank = CreateCompatibleBitmap(nullptr, width_, height_);
            ImageList_Add(list_, blank, nullptr);
            DeleteObject(blank);
        }
    }
}

void ImageListControl::UserControl_WriteProperties(PropertyBag& PropBag) {
    PropBag.WriteProperty("ImageWidth", Variant(width_), Variant(std::int32_t{16}));
    PropBag.WriteProperty("ImageHeight", Variant(height_), Variant(std::int32_t{16}));
    // The loader runs from 1 to this number, so it has to match the numbered entries written
    // below.
    PropBag.WriteProperty("Count", Variant(Count()), Variant(std::int32_t{0}));
    for (std::int32_t i = 1; i <= Count(); ++i) {
        const std::string n = std::to_string(i);
        // An entry that failed to load has no picture. Its key is still written, so later images
        // keep their numbers.
        if (pictures_[static_cast<std::size_t>(i - 1)])
            PropBag.WriteProperty("Picture" + n, Variant(Ref<IDispatch>(pictures_[static_cast<std::size_t>(i - 1)])));
        PropBag.WriteProperty("Key" + n, Variant(keys_[static_cast<std::size_t>(i - 1)]), Variant(std::string()));
    }
}

// Nothing to see at run time: the control keeps its window hidden.
void ImageListControl::UserControl_Show() {
    // Hidden only while the form runs; in design mode the window stays so that the control can be
    // selected.
    if (Ambient().UserMode() && hWnd() != nullptr) ShowWindow(hWnd(), SW_HIDE);
}

}  // namespace platform
