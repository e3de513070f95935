// The image-list control (class "ImlLib.ImageList"), our own: a control a form carries for its
// pictures, with a key per image, whose list handle other controls draw from (the search
// dialog's grid takes its selection icons from one).
//
// Its images come from its saved settings: ImageWidth and ImageHeight (16 x 16 unless set),
// Count, then Picture1..PictureN and Key1..KeyN. Each picture is drawn into the list at the list's
// size; pictures with an alpha channel keep it. The control shows nothing at run time (its window
// stays hidden); a form places it anywhere. Members are called late-bound by the dispatch ids
// below. User-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/DispatchTable.h"
#include "platform/com/StdPicture.h"
#include "platform/forms/UserControl.h"

namespace platform {

inline constexpr std::string_view kImageListProgId = "ImlLib.ImageList";

namespace imlid {
inline constexpr DISPID hImageList = 1;   // 32-bit handle (imageListNumber); 0 before the first image
inline constexpr DISPID Count = 2;
inline constexpr DISPID Key = 3;          // (index from 1)
inline constexpr DISPID IndexOfKey = 4;   // (key) -> index from 1; 0 for a key no image has
inline constexpr DISPID Add = 5;          // (picture, key) -> index from 1
inline constexpr DISPID Clear = 6;
inline constexpr DISPID ImageWidth = 7;   // pixels (1 to 256)
inline constexpr DISPID ImageHeight = 8;
}  // namespace imlid

class _ImageList : public IDispatch {
public:
    static constexpr IID iid = "{0C4E2B57-8A19-4D33-B6E0-5F7A1C2D3E51}"_guid;
    using Base = IDispatch;
};

class ImageListControl final : public forms::UserControlObject<ImageListControl, _ImageList> {
public:
    static const DispatchTable<ImageListControl>& dispatchTable();

    ImageListControl();
    ~ImageListControl() override;

    std::int32_t hImageList() const;
    std::int32_t Count() const { return static_cast<std::int32_t>(keys_.size()); }
    // Raises 9 for an index outside 1..Count.
    std::string Key(std::int32_t index) const;
    std::int32_t IndexOfKey(const std::string& key) const;
    // Raises 481 for a picture that cannot be drawn into the list.
    std::int32_t Add(Ref<IPictureDisp> picture, std::optional<std::string> key);
    void Clear();
    std::int32_t ImageWidth() const { return width_; }
    void setImageWidth(std::int32_t width);
    std::int32_t ImageHeight() const { return height_; }
    void setImageHeight(std::int32_t height);

    HIMAGELIST list() const { return list_; }

protected:
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(PropertyBag& PropBag) override;
    void UserControl_WriteProperties(PropertyBag& PropBag) override;
    void UserControl_Show() override;

private:
    void ensureList();

    HIMAGELIST list_ = nullptr;
    std::int32_t width_ = 16;
    std::int32_t height_ = 16;
    std::vector<std::string> keys_;
    std::vector<Ref<IPictureDisp>> pictures_;  // kept for WriteProperties
};

}  // namespace platform
