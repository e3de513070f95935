// The command bar (class "CmdBarLib.CommandBar"), our own: a tool bar or status bar docked along
// an edge of its form, showing one bar of buttons with icons and captions, that holds other
// controls of the form as a container does.
//
// Every command bar of the process shares one button set and one bar set: buttons are added to
// the set (key, icon index, caption, style 0 button or 1 separator, description), bars are added
// to the bar set under a key, a bar's button list takes buttons in the order they are shown, and
// a control shows one bar of the set (ShownBar). A button may open a sub-bar. The sets live while
// any command bar lives; they start empty again after the last one has gone.
//
// The main window builds its two bars through these members, late-bound by the dispatch ids
// below on the control's object(), and takes the button-click event (onButtonClick, with the
// clicked button by reference, whose Key reads back exactly what was added).
//
// Look: a plain desktop bar. A bar docked at the top (Align 1) is a tool bar with a light
// gradient and a line under it; at the bottom (Align 2) a status bar with a line above it.
// Buttons lie left to right from the left edge in the order of the shown bar: an icon from the
// image list (Icons, by index; HotIcons under the pointer when set), then the caption; a
// separator is a thin etched line. The button under the pointer is drawn hot, the pressed one
// pressed; on a bar that is not Flat every button is drawn raised. A click is a left press and
// release on the same enabled button; separators and disabled buttons take no clicks. The bar
// never takes the keyboard focus. While Redraw is False changes of the bar do not repaint it;
// setting it True repaints once.
//
// Docking: Align 1 keeps the bar at the top of its container at the container's full width,
// Align 2 at the bottom; both follow the container's size. Align 0 leaves it where the design
// put it. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/DispatchTable.h"
#include "platform/forms/ContainerControl.h"

namespace platform {

inline constexpr std::string_view kCommandBarProgId = "CmdBarLib.CommandBar";

namespace cmdbar {
// Members of the control.
inline constexpr DISPID Redraw = 0x6803001E;        // Boolean
inline constexpr DISPID Icons = 0x68030020;         // 32-bit image list handle: the buttons' icons
inline constexpr DISPID HotIcons = 0x6803001F;      // 32-bit image list handle: icons under the pointer
inline constexpr DISPID ShowToolTips = 0x6803001A;  // 32-bit: non-zero shows a button's description as a tool tip
inline constexpr DISPID Flat = 0x68030025;          // 32-bit: non-zero draws buttons flat until the pointer is over them
inline constexpr DISPID Buttons = 0x68030016;       // the button set (read)
inline constexpr DISPID Bars = 0x68030017;          // the bar set (read)
inline constexpr DISPID ShownBar = 0x68030018;      // the bar the control shows (set, read)
// Members of the sets, bars, button lists and buttons.
inline constexpr DISPID Item = 0;         // sets and lists: by position from 1; the bar set also by key
inline constexpr DISPID Count = 1;
inline constexpr DISPID Add = 2;          // button set: (key, icon, caption, style, description, id, priority)
                                          // bar set: (key, title); a bar's list: (button)
inline constexpr DISPID Key = 3;          // buttons and bars (read)
inline constexpr DISPID Caption = 4;      // buttons
inline constexpr DISPID IconIndex = 5;    // buttons: -1 none
inline constexpr DISPID Style = 6;        // buttons: 0 button, 1 separator
inline constexpr DISPID Description = 7;  // buttons: the tool tip
inline constexpr DISPID Visible = 8;      // buttons: shown (True when added)
inline constexpr DISPID Enabled = 9;      // buttons: takes clicks (True when added)
inline constexpr DISPID SubBar = 10;      // buttons: the bar the button opens (set, read)
inline constexpr DISPID Title = 11;       // bars
inline constexpr DISPID BarButtons = 12;  // bars: the bar's button list (read)
inline constexpr DISPID Id = 13;          // buttons: the two numbers after the description
inline constexpr DISPID Priority = 14;
}  // namespace cmdbar

inline constexpr std::int32_t kCommandBarButton = 0;
inline constexpr std::int32_t kCommandBarSeparator = 1;

class CommandBarShared;
class CommandBarBar;

class _CommandBarButton : public IDispatch {
public:
    static constexpr IID iid = "{8C1D2E44-5A3B-4F61-9D27-1E6B3C4A5F01}"_guid;
    using Base = IDispatch;
};

// One button of the shared set.
class CommandBarButton final : public DispatchObject<CommandBarButton, _CommandBarButton> {
public:
    static const DispatchTable<CommandBarButton>& dispatchTable();

    CommandBarButton(CommandBarShared& shared, std::string key, std::int32_t icon, std::string caption,
                     std::int32_t style, std::string description, std::int32_t id, std::int32_t priority);

    const std::string& Key() const { return key_; }
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string caption);
    std::int32_t IconIndex() const { return icon_; }
    void setIconIndex(std::int32_t icon);
    std::int32_t Style() const { return style_; }
    const std::string& Description() const { return description_; }
    void setDescription(std::string description) { description_ = std::move(description); }
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    Ref<IDispatch> SubBar() const;
    void setSubBar(Ref<IDispatch> bar);
    std::int32_t Id() const { return id_; }
    std::int32_t Priority() const { return priority_; }

    bool isSeparator() const { return style_ == kCommandBarSeparator; }
    CommandBarBar* subBar() const { return subBar_.get(); }
    // The sets went with the last bar: the button lets go of them.
    void forget() {
        subBar_ = {};
        shared_ = nullptr;
    }

private:
    void changed();

    CommandBarShared* shared_;
    std::string key_;
    std::int32_t icon_;
    std::string caption_;
    std::int32_t style_;
    std::string description_;
    std::int32_t id_;
    std::int32_t priority_;
    bool visible_ = true;
    bool enabled_ = true;
    Ref<CommandBarBar> subBar_;
};

class _CommandBarButtons : public IDispatch {
public:
    static constexpr IID iid = "{8C1D2E44-5A3B-4F61-9D27-1E6B3C4A5F02}"_guid;
    using Base = IDispatch;
};

// A list of buttons: the shared button set (whose Add makes buttons) or a bar's button list
// (whose Add takes a button of the set).
class CommandBarButtons final : public DispatchObject<CommandBarButtons, _CommandBarButtons> {
public:
    static const DispatchTable<CommandBarButtons>& dispatchTable();

    CommandBarButtons(CommandBarShared& shared, bool isSet) : shared_(&shared), isSet_(isSet) {}

    std::int32_t Count() const { return static_cast<std::int32_t>(buttons_.size()); }
    // Raises 9 for a position outside 1..Count.
    Ref<IDispatch> Item(std::int32_t position) const;
    Variant AddFrom(std::span<Variant> args);

    const std::vector<Ref<CommandBarButton>>& buttons() const { return buttons_; }
    void forget() {
        buttons_.clear();
        shared_ = nullptr;
    }

private:
    CommandBarShared* shared_;
    bool isSet_;
    std::vector<Ref<CommandBarButton>> buttons_;
};

class _CommandBarBar : public IDispatch {
public:
    static constexpr IID iid = "{8C1D2E44-5A3B-4F61-9D27-1E6B3C4A5F03}"_guid;
    using Base = IDispatch;
};

// One bar of the shared set: a key, a title and the buttons it shows.
class CommandBarBar final : public DispatchObject<CommandBarBar, _CommandBarBar> {
public:
    static const DispatchTable<CommandBarBar>& dispatchTable();

    CommandBarBar(CommandBarShared& shared, std::string key, std::string title);

    const std::string& Key() const { return key_; }
    const std::string& Title() const { return title_; }
    Ref<IDispatch> BarButtons() const { return Ref<IDispatch>(buttons_); }
    CommandBarButtons& buttons() const { return *buttons_; }

private:
    std::string key_;
    std::string title_;
    Ref<CommandBarButtons> buttons_;
};

class _CommandBarBars : public IDispatch {
public:
    static constexpr IID iid = "{8C1D2E44-5A3B-4F61-9D27-1E6B3C4A5F04}"_guid;
    using Base = IDispatch;
};

// The shared bar set.
class CommandBarBars final : public DispatchObject<CommandBarBars, _CommandBarBars> {
public:
    static const DispatchTable<CommandBarBars>& dispatchTable();

    explicit CommandBarBars(CommandBarShared& shared) : shared_(&shared) {}

    std::int32_t Count() const { return static_cast<std::int32_t>(bars_.size()); }
    // A key (text, compared exactly: the first bar added under it) or a position from 1; raises 9
    // when there is none.
    Ref<IDispatch> Item(const Variant& keyOrPosition) const;
    Ref<IDispatch> Add(const std::string& key, const std::string& title);

    void forget();

private:
    CommandBarShared* shared_;
    std::vector<Ref<CommandBarBar>> bars_;
};

class _CommandBar : public IDispatch {
public:
    static constexpr IID iid = "{8C1D2E44-5A3B-4F61-9D27-1E6B3C4A5F05}"_guid;
    using Base = IDispatch;
};

class CommandBar;

// The control's own members, reached late-bound through CommandBar::object().
class CommandBarObject final : public DispatchObject<CommandBarObject, _CommandBar> {
public:
    static const DispatchTable<CommandBarObject>& dispatchTable();

    explicit CommandBarObject(CommandBar& bar) : bar_(&bar) {}
    CommandBar& bar() const;
    void detach() { bar_ = nullptr; }

    // The members, forwarded to the control (a call after it went raises 424).
    bool Redraw() const;
    void setRedraw(bool redraw);
    std::int32_t Icons() const;
    void setIcons(std::int32_t handle);
    std::int32_t HotIcons() const;
    void setHotIcons(std::int32_t handle);
    std::int32_t ShowToolTips() const;
    void setShowToolTips(std::int32_t value);
    std::int32_t Flat() const;
    void setFlat(std::int32_t value);
    Ref<IDispatch> Buttons() const;
    Ref<IDispatch> Bars() const;
    Ref<IDispatch> ShownBar() const;
    void setShownBar(Ref<IDispatch> bar);

private:
    CommandBar* bar_;
};

class CommandBar final : public forms::ContainerControl, public forms::MouseEvents {
public:
    CommandBar(forms::ControlContainer& container, std::string name);
    ~CommandBar() override;

    // The control's members (the dispatch ids of namespace cmdbar).
    IDispatch& object() const { return *object_; }

    // A button of the shown bar (or of no bar) was clicked: the button, by reference.
    std::function<void(Ref<IDispatch>& Control)> onButtonClick;

    // ---- Members ----
    bool Redraw() const { return redraw_; }
    void setRedraw(bool redraw);
    std::int32_t Icons() const;
    void setIcons(std::int32_t handle);
    std::int32_t HotIcons() const;
    void setHotIcons(std::int32_t handle);
    std::int32_t ShowToolTips() const { return showToolTips_; }
    void setShowToolTips(std::int32_t value) { showToolTips_ = value; }
    std::int32_t Flat() const { return flat_; }
    void setFlat(std::int32_t value);
    Ref<IDispatch> Buttons() const;
    Ref<IDispatch> Bars() const;
    Ref<IDispatch> ShownBar() const;
    void setShownBar(Ref<IDispatch> bar);
    std::int16_t Align() const { return align_; }
    void setAlign(std::int16_t align);

    // ---- For tests and the drawing ----
    // The shown bar's visible buttons with their places (client pixels).
    struct Slot {
        CommandBarButton* button = nullptr;
        RECT rect{};
    };
    std::vector<Slot> layout() const;
    // Repaints unless Redraw is False (the shared sets changed, or this bar).
    void barChanged();

    // ---- For the runtime ----
    MouseEvents* mouseEvents() override { return this; }
    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const forms::Control& other) override;
    void containerLoaded() override;
    void containerUnloading() override;

protected:
    MouseEvents* containerMouseEvents() override { return this; }
    void paintFace(HDC dc) override;
    std::string ownToolTipText() const override;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CommandBarButton* buttonAt(POINT point) const;
    void setHot(CommandBarButton* button);
    void dock();
    void pointerMoved(POINT point);
    void pointerPressed(POINT point);
    // False when the control went away while its click event ran.
    bool pointerReleased(POINT point);

    std::shared_ptr<CommandBarShared> shared_;
    Ref<CommandBarObject> object_;
    Ref<CommandBarBar> shownBar_;
    HIMAGELIST icons_ = nullptr;
    HIMAGELIST hotIcons_ = nullptr;
    bool redraw_ = true;
    std::int32_t showToolTips_ = 0;
    std::int32_t flat_ = 0;
    std::int16_t align_ = 0;
    std::int16_t style_ = 0;
    Ref<CommandBarButton> hot_;
    Ref<CommandBarButton> pressed_;
    UINT_PTR containerSubclass_ = 0;
    HWND subclassedContainer_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
