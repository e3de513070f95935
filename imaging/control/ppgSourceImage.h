// ppgSourceImage, the "Image Source" property page of the alpha image control: the developer
// picks the control's picture from a file (the open-file dialog), a file dropped on the page, the
// clipboard (a picture, or the first copied file) or clears it, and for an icon file of several
// images chooses the entry in the list. The page previews the picture in an alpha image control
// of its own and shows its size and format; applying hands the previewed picture's file bytes,
// with the chosen entry's size, to the edited control (the first selected one). The page is
// shown in a PropertyPageFrame (platform/forms/PropertyPage.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/control/P_BVAlphaImage.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/Label.h"
#include "platform/forms/PropertyPage.h"
#include "platform/forms/Shape.h"

namespace lantrix {

class ppgSourceImage final : public platform::forms::PropertyPage {
public:
    ppgSourceImage();

    platform::forms::Shape Shape1{*this, "Shape1"};
    platform::forms::HostedControl P_BVAlphaImage1{*this, "P_BVAlphaImage1", std::string(kAlphaImageProgId)};
    platform::forms::CommandButton cmdBrowse{*this, "cmdBrowse"};
    platform::forms::CommandButton cmdClipBoard{*this, "cmdClipBoard"};
    platform::forms::CommandButton Command1{*this, "Command1"};
    platform::forms::Label lblFormat{*this, "lblFormat"};
    platform::forms::ComboBox cboIcon{*this, "cboIcon"};

    // The text of an icon entry in cboIcon ("032x032 {32 bit, True Color Alpha}") and its item
    // value (width x height + bit depth), which orders the list.
    static std::string iconEntryText(const cAlphaDIB::IconSize& entry);
    static std::int32_t iconEntryValue(const cAlphaDIB::IconSize& entry);

    // The control the page edits (none before a selection or after an empty one).
    P_BVAlphaImage* editedControl() const { return edited_; }
    P_BVAlphaImage& preview() const;

protected:
    void PropertyPage_Initialize() override;
    void PropertyPage_SelectionChanged() override;
    void PropertyPage_ApplyChanges() override;
    void PropertyPage_OLEDragDrop(platform::Ref<platform::forms::DataObject>& Data, std::int32_t& Effect,
                                  std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;

private:
    void cboIcon_Click();
    void cmdBrowse_Click();
    void cmdClipBoard_Click();
    void Command1_Click();

    std::string ShowOpenDialog();
    void ShowPreview();
    void HidePreview();
    void ChosenIconSize(std::int32_t& width, std::int32_t& height, std::int32_t& bitDepth) const;
    bool ShowImageInfo();
    static std::int32_t ClipboardFileNames(std::vector<std::string>& names);
    static void UnicodeDropNames(platform::forms::DataObject* data);
    // The preview's extender size in pixels, the desired size of loads from files.
    void measurePreview(std::int32_t& width, std::int32_t& height) const;
    // Loads the file into the preview and shows it, or the icon list.
    void loadFileIntoPreview(const std::string& path);

    P_BVAlphaImage* edited_ = nullptr;
    platform::Ref<platform::IDispatch> editedObject_;
};

}  // namespace lantrix
