// The image source property page (see ppgSourceImage.h).
#include "imaging/control/ppgSourceImage.h"

#include <cmath>
#include <cstdio>

#include "imaging/PictureLoader.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/OpenFileDialog.h"
#include "platform/forms/Units.h"
#include "platform/shell/Clipboard.h"
#include "platform/text/CodePage.h"

namespace lantrix {

namespace {

// Positions and sizes are in twips, 15 to the pixel, so Shape1's 2880 are 192 pixels. lblFormat
// and cboIcon share the strip at Top 3120, and ShowImageInfo makes one of them visible and hides
// the other.
constexpr const char* kDesign = R"({"Properties": {"Caption": "Image Source", "Width": 4800, "Height": 3600, "OLEDropMode": 1},
 "Controls": [
  {"Name": "Shape1", "Type": "Shape", "Properties": {"Left": 150, "Top": 210, "Width": 2880, "Height": 2880}},
  {"Name": "P_BVAlphaImage1", "Type": "Proj_Lantrix.P_BVAlphaImage",
   "Properties": {"Left": 960, "Top": 1050, "Width": 1260, "Height": 1260}, "Bag": {}},
  {"Name": "cmdBrowse", "Type": "CommandButton", "Properties": {"Left": 3090, "Top": 915, "Width": 1605, "Height": 480, "Caption": "Browse"}},
  {"Name": "cmdClipBoard", "Type": "CommandButton", "Properties": {"Left": 3090, "Top": 1500, "Width": 1605, "Height": 480, "Caption": "From Clipboard"}},
  {"Name": "Command1", "Type": "CommandButton", "Properties": {"Left": 3090, "Top": 2100, "Width": 1605, "Height": 480, "Caption": "Clear Image"}},
  {"Name": "lblFormat", "Type": "Label", "Properties": {"Left": 165, "Top": 3120, "Width": 4605, "Height": 345, "Caption": ""}},
  {"Name": "cboIcon", "Type": "ComboBox", "Properties": {"Left": 120, "Top": 3120, "Width": 2955, "Height": 330, "Style": 2,
     "Visible": false, "Font": {"$font": {"Name": "Arial", "Size": 8.25}}}}
 ]})";

// The leading decimal digits of `text` as a number (0 without any), as the runtime's Val reads
// a number that ends at the first character that is not a digit.
std::int32_t leadingNumber(std::string_view text) {
    // The limit is tested before the multiplication, so the largest result is 100000000 * 10 + 9,
    // which still fits in 32 bits. "032x" gives 32, as the x ends the loop.
    std::int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > 100000000) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Whole pixels of a length in twips.
std::int32_t pixelsOf(double twips) { return static_cast<std::int32_t>(std::nearbyint(twips / 15.0)); }

}  // namespace

ppgSourceImage::ppgSourceImage() : PropertyPage("ppgSourceImage") {
    // The design names P_BVAlphaImage as a control type, so that control is registered ahead of
    // it.
    registerAlphaImageControl();
    platform::forms::registerDesign("ppgSourceImage", kDesign);
    cboIcon.onClick = [this] { cboIcon_Click(); };
    cmdBrowse.onClick = [this] { cmdBrowse_Click(); };
    cmdClipBoard.onClick = [this] { cmdClipBoard_Click(); };
    Command1.onClick = [this] { Command1_Click(); };
}

// The cast is unchecked: it relies on kDesign giving P_BVAlphaImage1 the type P_BVAlphaImage, so
// the two must change together.
P_BVAlphaImage& ppgSourceImage::preview() const { return static_cast<P_BVAlphaImage&>(P_BVAlphaImage1.control()); }

// ChosenIconSize reads this text back by position: width in characters 0 to 2, height in 4 to 6,
// bit depth right after the brace. A 32 x 32 entry of 32 bits with colours -1 becomes "032x032 {32
// bit, True Color Alpha}". A change of format here needs the same change there.
std::string ppgSourceImage::iconEntryText(const cAlphaDIB::IconSize& entry) {
    std::string colours;
    switch (entry.colours) {
        case static_cast<std::int32_t>(0xFF000000u): colours = "True Color}"; break;
        case -1: colours = "True Color Alpha}"; break;
        case 0xFFFF00: colours = "High Color}"; break;
        default: colours = std::to_string(entry.colours) + " colors}"; break;
    }
    char size[32];
    std::snprintf(size, sizeof size, "%03dx%03d {", entry.width, entry.height);
    return size + std::to_string(entry.bitDepth) + " bit, " + colours;
}

// Sort key of the icon list: the area counts first and the bit depth orders entries of one size.
// 16 x 16 at 8 bits gives 264, at 32 bits 288, and 32 x 32 at 32 bits 1056.
std::int32_t ppgSourceImage::iconEntryValue(const cAlphaDIB::IconSize& entry) {
    return entry.width * entry.height + entry.bitDepth;
}

// ---- Events -----------------------------------------------------------------------------------------

void ppgSourceImage::PropertyPage_Initialize() {
    // The preview keeps the loaded file's bytes, which Apply hands on.
    preview().setKeepOriginalFormat(true);
}

// Only the first selected control is edited. edited_ is a plain pointer to the object
// editedObject_ refers to, so both are set and cleared together. It is null when that object is of
// another class, and then found stays false, the preview is cleared and ApplyChanges does nothing.
void ppgSourceImage::PropertyPage_SelectionChanged() {
    if (!SelectedControls().empty()) {
        HidePreview();
        editedObject_ = SelectedControls().front();
        edited_ = dynamic_cast<P_BVAlphaImage*>(editedObject_.get());
        std::vector<std::uint8_t> bytes;
        bool found = false;
        if (edited_) edited_->GetOriginalBytesForPage(bytes, found);
        if (found) {
            std::int32_t width = 0, height = 0, depth = 0;
            measurePreview(width, height);
            preview().LoadImage_FromArray(bytes, width, height, depth);
            // When ShowImageInfo returns true, its choice in the icon list has already run
            // cboIcon_Click, which loads and shows the preview; only other images are shown from
            // here.
            if (!ShowImageInfo()) ShowPreview();
        } else {
            preview().ClearImage();
        }
    } else {
        edited_ = nullptr;
        editedObject_ = {};
    }
    // A new selection holds no changes, even when the icon list's handler ran meanwhile.
    setChanged(false);
}

// Hands over the original bytes held by the preview, not the scaled picture on the page. A preview
// without bytes means the image was cleared, and the edited control is cleared too.
void ppgSourceImage::PropertyPage_ApplyChanges() {
    if (edited_ == nullptr) return;
    std::vector<std::uint8_t> bytes;
    bool found = false;
    preview().GetOriginalBytesForPage(bytes, found);
    if (!found) {
        edited_->ClearImage();
        return;
    }
    // The zeros stay for an image without an icon list, because ChosenIconSize then leaves its
    // arguments alone.
    std::int32_t width = 0, height = 0, depth = 0;
    ChosenIconSize(width, height, depth);
    edited_->SetImageFromPage(bytes, width, height, depth);
}

void ppgSourceImage::PropertyPage_OLEDragDrop(platform::Ref<platform::forms::DataObject>& Data, std::int32_t&,
                                              std::int16_t&, std::int16_t&, float&, float&) {
    if (!Data || Data->fileNames().empty()) return;
    UnicodeDropNames(Data.get());
    // Names that are no acceptable local paths were left out: nothing may remain.
    if (Data->fileNames().empty()) return;
    loadFileIntoPreview(Data->fileNames().front());
    // Set whatever the load gave, since loadFileIntoPreview has cleared the earlier picture in
    // either case.
    setChanged(true);
}

void ppgSourceImage::cboIcon_Click() {
    std::vector<std::uint8_t> bytes;
    bool found = false;
    // The bytes are fetched before HidePreview clears the image they belong to; the reload below
    // needs them.
    preview().GetOriginalBytesForPage(bytes, found);
    HidePreview();
    std::int32_t width = 0, height = 0, depth = 0;
    ChosenIconSize(width, height, depth);
    // ShowImageInfo is not called after this load: it would refill the list and select its last
    // entry again, undoing the user's choice.
    preview().LoadImage_FromArray(bytes, width, height, depth);
    ShowPreview();
    setChanged(true);
}

void ppgSourceImage::cmdBrowse_Click() {
    const std::string path = ShowOpenDialog();
    // An empty path means the dialog gave no file, so preview and changed state stay as they were.
    if (path.empty()) return;
    loadFileIntoPreview(path);
    setChanged(true);
}

void ppgSourceImage::cmdClipBoard_Click() {
    // Every step goes on past a failure of its own.
    bool picture = false;
    // Picture formats are asked for first; file names count only when none of the four is there.
    try {
        picture = IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(CF_DIB) ||
                  IsClipboardFormatAvailable(CF_ENHMETAFILE) || IsClipboardFormatAvailable(CF_METAFILEPICT);
    } catch (...) {
    }
    if (picture) {
        try {
            HidePreview();
        } catch (...) {
        }
        bool loaded = false;
        try {
            loaded = preview().LoadImage_FromClipboard();
        } catch (...) {
        }
        if (loaded) {
            try {
                ShowPreview();
            } catch (...) {
            }
            setChanged(true);
        }
        // A picture that failed to load also ends here, without trying file names and without
        // marking a change.
        return;
    }
    std::vector<std::string> names;
    try {
        ClipboardFileNames(names);
    } catch (...) {
    }
    if (names.empty()) return;
    try {
        loadFileIntoPreview(names.front());
    } catch (...) {
    }
    setChanged(true);
}

// Only the preview is emptied; the edited control keeps its image until ApplyChanges runs.
void ppgSourceImage::Command1_Click() {
    HidePreview();
    setChanged(true);
}

// ---- Page procedures ----------------------------------------------------------------------------------

void ppgSourceImage::loadFileIntoPreview(const std::string& path) {
    HidePreview();
    std::int32_t width = 0, height = 0, depth = 0;
    measurePreview(width, height);
    // After a failed load the preview stays hidden, and the label and icon list are not touched.
    if (preview().LoadImage_FromFile(path, width, height, depth) && !ShowImageInfo()) ShowPreview();
}

// Gives the control's present size, which the last ShowPreview may have changed. The 1260 twips of
// the design are 84 pixels.
void ppgSourceImage::measurePreview(std::int32_t& width, std::int32_t& height) const {
    width = pixelsOf(P_BVAlphaImage1.Width());
    height = pixelsOf(P_BVAlphaImage1.Height());
}

std::string ppgSourceImage::ShowOpenDialog() {
    // Pairs of description and pattern, each ended by a null. The list ends with two nulls in a
    // row: the written one and the literal's own terminator.
    static const char16_t kFilter[] =
        u"All Images\0*gif;*.bmp;*.jpg;*.jpeg;*.ico;*.cur;*.wmf;*.emf;*.png\0Bitmaps\0*.bmp\0GIFs\0*.gif\0"
        u"Icons and Cursors\0*.ico;*.cur\0JPGs\0*.jpg;*.jpeg\0Meta Files\0*.wmf;*.emf\0PNGs\0*.png\0"
        u"All Files\0*.*\0";
    WCHAR file[256] = {};
    WCHAR title[256] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = hWnd();
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    // Counted in characters including the final null; a longer path makes the dialog call fail,
    // which returns an empty string just as cancelling does.
    ofn.nMaxFile = 256;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = 256;
    ofn.lpstrTitle = u"Select Image";
    ofn.Flags = 0x2A81000;  // file must exist, explorer style, long names, resizable, not in recent documents
    if (!GetOpenFileNameW(&ofn)) return {};
    std::size_t length = 0;
    while (length < 256 && file[length] != 0) ++length;
    return platform::utf16ToUtf8(std::u16string_view(file, length));
}

void ppgSourceImage::ShowPreview() {
    // Two pixels less than the frame, one for each side, so that the picture does not cover the
    // outline: 192 - 2 = 190.
    std::int32_t availableWidth = pixelsOf(Shape1.Width()) - 2;
    std::int32_t availableHeight = pixelsOf(Shape1.Height()) - 2;
    std::int32_t width = 0, height = 0;
    preview().GetImageScales(width, height, 2, availableWidth, availableHeight);
    const double previewWidth = std::nearbyint(width * 15.0), previewHeight = std::nearbyint(height * 15.0);
    // Centres the preview in the frame. A picture 100 pixels wide takes 1500 twips, so left is 150
    // + (2880 - 1500) / 2 = 840.
    const double left = Shape1.Left() + static_cast<std::int32_t>(std::nearbyint(Shape1.Width() - previewWidth)) / 2;
    const double top = Shape1.Top() + static_cast<std::int32_t>(std::nearbyint(Shape1.Height() - previewHeight)) / 2;
    P_BVAlphaImage1.Move(static_cast<float>(left), static_cast<float>(top), static_cast<float>(previewWidth),
                         static_cast<float>(previewHeight));
    // Made visible only after the move, so it does not appear at its old place and size first.
    P_BVAlphaImage1.setVisible(true);
}

// Clears the image as well as hiding it, so a caller that still needs the bytes must take them
// beforehand. The size of the control stays, and measurePreview can still read it.
void ppgSourceImage::HidePreview() {
    P_BVAlphaImage1.setVisible(false);
    preview().ClearImage();
}

// The arguments are left unchanged when the list is hidden or has no choice, so callers set them
// first. "048x048 {8 bit, 256 colors}" yields 48, 48 and 8.
void ppgSourceImage::ChosenIconSize(std::int32_t& width, std::int32_t& height, std::int32_t& bitDepth) const {
    if (!cboIcon.Visible() || cboIcon.ListIndex() < 0) return;
    const std::string text = cboIcon.Text();
    width = leadingNumber(std::string_view(text).substr(0, 3));
    // The length test matters because substr throws when its start lies past the end of the text.
    height = text.size() > 4 ? leadingNumber(std::string_view(text).substr(4, 3)) : 0;
    const std::size_t brace = text.find('{');
    bitDepth = brace == std::string::npos ? 0 : leadingNumber(std::string_view(text).substr(brace + 1, 3));
}

// Fills the icon list or the format label, and returns true if the list has entries. Callers then
// leave showing the preview to cboIcon_Click.
bool ppgSourceImage::ShowImageInfo() {
    cAlphaDIB& image = preview().HostDIB();
    std::vector<cAlphaDIB::IconSize> entries;
    const std::int32_t count = image.SourceIconSizes(entries);
    if (count >= 1) {
        lblFormat.setVisible(false);
        cboIcon.Clear();
        for (const cAlphaDIB::IconSize& entry : entries) {
            const std::int32_t value = iconEntryValue(entry);
            // Insertion sort: the entry goes before the first larger key, or to the end. Keys
            // 1056, 264, 2308 end up as 264, 1056, 2308, and equal keys keep their order of
            // arrival.
            std::int16_t at = cboIcon.ListCount();
            for (std::int16_t i = 0; i < cboIcon.ListCount(); ++i)
                if (cboIcon.ItemData(i) > value) {
                    at = i;
                    break;
                }
            cboIcon.AddItem(iconEntryText(entry), at);
            cboIcon.setItemData(cboIcon.NewIndex(), value);
        }
        // This must come before the selection below, whose handler calls ChosenIconSize, and that
        // ignores a hidden list.
        cboIcon.setVisible(true);
    } else {
        std::string format;
        switch (image.ImageType()) {
            case ImageTypes::Bitmap: format = "Bitmap or JPG file"; break;
            case ImageTypes::Metafile:
            case ImageTypes::EnhancedMetafile: format = "Windows Meta File"; break;
            case ImageTypes::StraightAlphaBmp:
            case ImageTypes::PremultipliedAlphaBmp: format = "Alpha Bitmap"; break;
            case ImageTypes::Gif: format = image.Alpha() ? "Transparent GIF" : "GIF file"; break;
            case ImageTypes::Png: format = "PNG file"; break;
            default: break;
        }
        lblFormat.setCaption(std::to_string(image.Width()) + " x " + std::to_string(image.Height()) + " - " + format);
        cboIcon.setVisible(false);
        // Emptying the list also makes the count tests below fail, so the function returns false
        // for an image without icon entries.
        cboIcon.Clear();
        lblFormat.setVisible(true);
    }
    if (cboIcon.ListCount() > 0) {
        // The last entry has the largest key, so the biggest icon is chosen at first. With a
        // single entry the list is disabled, as there is nothing to choose.
        cboIcon.setListIndex(static_cast<std::int16_t>(cboIcon.ListCount() - 1));
        cboIcon.setEnabled(cboIcon.ListCount() > 1);
    }
    return cboIcon.ListCount() > 0;
}

std::int32_t ppgSourceImage::ClipboardFileNames(std::vector<std::string>& names) {
    return PictureLoader::GetPastedFileNames(names);
}

// Works on the list inside data itself, which is why the drop handler looks at fileNames again
// afterwards.
void ppgSourceImage::UnicodeDropNames(platform::forms::DataObject* data) { PictureLoader::GetDroppedFileNames(data); }

}  // namespace lantrix
