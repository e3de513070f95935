// The label on a form: drawing opaque and through a transparent background (also a partial
// repaint over a picture), flags, access keys, sizing to the text, the font, pointer events,
// the design-time caption and saved properties.
#include <gtest/gtest.h>

#include "platform/com/ClassRegistry.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/tests/FormsTestSupport.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPosition.h"
#include "unicodecontrols/BVlabel.h"

namespace tessary {
namespace {

namespace driver = platform::display;
using platform::Variant;
using platform::forms::HostedControl;

// The fixture registers the label's class in its constructor body, after this form member has been
// built. The two controls therefore just carry the class name at first, and their names must match
// the entries in kLabelForm.
class LabelForm : public platform::forms::Form {
public:
    LabelForm() : Form("frmLabels") {}
    HostedControl lblCaption{*this, "lblCaption", std::string(kBVlabelProgId)};
    HostedControl lblCopy{*this, "lblCopy", std::string(kBVlabelProgId)};
};

// A light-green form 300 x 200 with a label 120 x 20 pixels at (20, 20) and another at (20, 100).
constexpr const char* kLabelForm = R"({
  "Properties": {"BorderStyle": 0, "BackColor": 13434828, "Left": 0, "Top": 0, "ClientWidth": 4500, "ClientHeight": 3000},
  "Controls": [
    {"Name": "lblCaption", "Type": "Tessary.BVlabel", "Properties": {"Left": 300, "Top": 300, "Width": 1800, "Height": 300}},
    {"Name": "lblCopy", "Type": "Tessary.BVlabel", "Properties": {"Left": 300, "Top": 1500, "Width": 1800, "Height": 300}}]})";
// Must stay equal to the BackColor in kLabelForm. 13434828 is 0xCCFFCC, and a COLORREF keeps red
// in the low byte. The pixel tests use it to tell the bare form from the label.
constexpr COLORREF kFormColour = 13434828;  // RGB(204, 255, 204)

struct RecordedEvent {
    DISPID id;
    std::vector<Variant> args;
};

// Gives each test a designed but not yet loaded form, with the events of the first label recorded
// in order. Tests call load() themselves, because user mode and saved properties have to be set
// before the controls are created.
class LabelTest : public formstest::FormsTest {
protected:
    LabelTest() {
        registration = platform::ClassRegistry::process().registerClass(
            {kBVlabelClsid, std::string(kBVlabelProgId), "BVlabel Control", "Apartment",
             [] { return platform::unknownOf(platform::makeObject<BVlabel>()); }});
        design("frmLabels", kLabelForm);
        // Subscribes by counting through the ids, so the label's event ids must stay consecutive
        // from BVlabelChange to BVlabelMouseUp. An event numbered outside that range would not be
        // recorded.
        for (int id = BVlabelChange; id <= BVlabelMouseUp; ++id)
            form.lblCaption.on(id, [this, id](std::span<Variant> args) {
                // The span is just a view of the arguments of the running event, so the values are
                // copied to be readable after the handler returns.
                events.push_back({id, std::vector<Variant>(args.begin(), args.end())});
            });
    }
    // Unloads in the destructor body, while the members still live. Handlers capture this fixture
    // and write to events, which is destroyed before form because it is declared after it.
    ~LabelTest() override { form.Unload(); }

    void load() {
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
    }
    // The cast is unchecked: it holds because the fixture registers a factory that makes BVlabel
    // objects. Fetch the label again after an Unload and load, since the form then has a new
    // control object.
    BVlabel& label() { return static_cast<BVlabel&>(form.lblCaption.control()); }
    // Returns the recorded ids in the order they were raised. Pointer tests skip move and enter
    // events, whose number depends on how the pointer gets to the label.
    std::vector<DISPID> ids(std::initializer_list<DISPID> skipped = {}) const {
        std::vector<DISPID> list;
        for (const RecordedEvent& e : events)
            if (std::find(skipped.begin(), skipped.end(), e.id) == skipped.end()) list.push_back(e.id);
        return list;
    }
    // Whether any pixel of the rectangle has the colour.
    static bool anyPixel(const driver::WindowPicture& p, RECT r, COLORREF colour) {
        // Right and bottom are exclusive, as is usual for a RECT: {20, 20, 140, 40} covers x 20 to
        // 139 and y 20 to 39, exactly the first label. An empty rectangle answers false here and
        // true in allPixels.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (p.at(x, y) == colour) return true;
        return false;
    }
    static bool allPixels(const driver::WindowPicture& p, RECT r, COLORREF colour) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (p.at(x, y) != colour) return false;
        return true;
    }

    // Declared before form so that it is destroyed after it: the class stays registered for as
    // long as the form and its controls exist.
    platform::ClassRegistry::Registration registration;
    LabelForm form;
    std::vector<RecordedEvent> events;
};

TEST_F(LabelTest, ANewLabelShowsItsNameOpaque) {
    load();
    EXPECT_EQ(label().Caption(), u"lblCaption");
    EXPECT_EQ(label().BackStyle(), OpaqueBackground);
    EXPECT_EQ(label().AccessKeys(), "");
    label().SetColor(RGB(255, 255, 255), RGB(0, 0, 160));
    label().setCaption(u"\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439 \u4E16\u754C");
    const driver::WindowPicture picture = driver::renderWindow(form.hWnd());
    const platform::testing::TempFolder folder;
    ASSERT_TRUE(driver::writePng(picture, folder.file("bvlabel_opaque.png")));
    EXPECT_TRUE(anyPixel(picture, RECT{20, 20, 140, 40}, RGB(0, 0, 160)));
    // (138, 38) lies in the label's bottom right corner, clear of the left-aligned caption, so it
    // shows the label's own background. (10, 10) on the next line is outside the label and must
    // keep the form's colour.
    EXPECT_EQ(picture.at(138, 38), RGB(255, 255, 255));
    EXPECT_EQ(picture.at(10, 10), kFormColour);
}

// Draws the label in full, invalidates a part that cuts through the caption, and draws again. If
// the text were laid out from the clip rectangle instead of the whole label, letters would shift
// and the pictures differ. Left and centred text are both tried, as their starting points are
// computed differently.
TEST_F(LabelTest, APartialRepaintDrawsTheSamePixels) {
    load();
    label().SetColor(RGB(255, 255, 240), RGB(0, 0, 160));
    for (const std::int32_t alignment : {0, 2}) {
        label().setAlignment(alignment);
        label().setCaption(u"Partial W\u00E9\u0416");
        const driver::WindowPicture whole = driver::renderWindow(form.lblCaption.hWnd());
        // In the label's own pixels, and smaller than its 120 x 20 on all four sides, so an
        // untouched margin remains around the repainted part.
        const RECT part{15, 3, 70, 17};
        InvalidateRect(form.lblCaption.hWnd(), &part, TRUE);
        const driver::WindowPicture partial = driver::renderWindow(form.lblCaption.hWnd());
        EXPECT_EQ(partial.pixels, whole.pixels) << "alignment " << alignment;
    }
}

// The flags are compared as a whole, so an extra bit fails as well as a missing one. Note the
// pairs: alignment 1 is right and 2 is centre, word wrap replaces DT_SINGLELINE, and with wrapping
// on, auto size does not add DT_NOCLIP.
TEST_F(LabelTest, DrawTextFlags) {
    load();
    const struct Case {
        const char* name;
        std::int32_t alignment;
        bool wordWrap, autoSize, mnemonic;
        UINT flags;
    } cases[] = {
        {"left", 0, false, false, true, DT_LEFT | DT_SINGLELINE},
        {"centre", 2, false, false, true, DT_CENTER | DT_SINGLELINE},
        {"right", 1, false, false, true, DT_RIGHT | DT_SINGLELINE},
        {"3 acts as right", 3, false, false, true, DT_RIGHT | DT_SINGLELINE},
        {"no mnemonic", 0, false, false, false, DT_NOPREFIX | DT_SINGLELINE},
        {"word wrap", 0, true, true, true, DT_WORDBREAK},
        {"auto size", 0, false, true, true, DT_SINGLELINE | DT_NOCLIP},
    };
    for (const Case& c : cases) {
        // All four properties are set for each case, so nothing carries over from the case before.
        label().setAlignment(c.alignment);
        label().setWordWrap(c.wordWrap);
        label().setAutoSize(c.autoSize);
        label().setUseMnemonic(c.mnemonic);
        EXPECT_EQ(label().drawTextFlags(), c.flags) << c.name;
    }
}

// A doubled ampersand is a literal one and is passed over as a pair: in a&&b&c the key comes from
// the third ampersand. A trailing ampersand marks nothing. The key is given in upper case, also
// beyond ASCII, where small e acute becomes capital E acute.
TEST_F(LabelTest, AccessKeys) {
    load();
    const struct Case {
        const char16_t* caption;
        bool mnemonic;
        const char* key;
    } cases[] = {
        {u"&Save", true, "S"}, {u"&&Save", true, ""}, {u"Save&", true, ""}, {u"&", true, ""},
        {u"a&&b&c", true, "C"}, {u"&Save", false, ""}, {u"\u00FCber &\u00E9t\u00E9", true, "\u00C9"},
    };
    for (const Case& c : cases) {
        label().setUseMnemonic(c.mnemonic);
        label().setCaption(c.caption);
        EXPECT_EQ(label().AccessKeys(), c.key);
    }
}

TEST_F(LabelTest, AutoSizeFollowsTheText) {
    load();
    label().setCaption(u"A caption");
    label().setAutoSize(true);
    RECT r{};
    GetClientRect(form.lblCaption.hWnd(), &r);
    // The width of the bare text, taken before any padding is set. The later widths are measured
    // against it, so the test does not depend on the exact metrics of the font.
    const LONG textWidth = r.right;
    EXPECT_GT(textWidth, 20);
    EXPECT_LT(textWidth, 120);
    label().SetPadding(3, 4, 5, 6);
    GetClientRect(form.lblCaption.hWnd(), &r);
    // SetPadding takes left, top, right, bottom, so the width grows by 3 + 5 = 8. With an empty
    // caption nothing but padding is left: 8 wide and 4 + 6 = 10 high, with no line height kept.
    EXPECT_EQ(r.right, textWidth + 8);
    label().setCaption(u"");
    GetClientRect(form.lblCaption.hWnd(), &r);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.bottom, 10);

    // Word wrap: the width stays, the height follows the lines.
    label().SetPadding(0, 0, 0, 0);
    // Auto size goes off before the width is set, as it would otherwise fit the label to its text.
    // It comes back on last, when width, wrapping and caption are in place and just the height is
    // left to follow.
    label().setAutoSize(false);
    form.lblCaption.setWidth(600);  // 40 pixels
    label().setWordWrap(true);
    label().setCaption(u"one two three four");
    label().setAutoSize(true);
    GetClientRect(form.lblCaption.hWnd(), &r);
    EXPECT_EQ(r.right, 40);
    EXPECT_GT(r.bottom, 30) << "several lines";
}

TEST_F(LabelTest, FontSizesRoundHalfToEvenAndFaceNamesAreCut) {
    load();
    const struct Case {
        double points;
        LONG height;
    } cases[] = {{8.25, -11}, {8.5, -11}, {9.5, -13}, {12, -16}};
    for (const Case& c : cases) {
        label().setFontSize(static_cast<float>(c.points));
        LOGFONTW lf;
        ASSERT_NE(GetObjectW(label().labelFont(), sizeof lf, &lf), 0);
        EXPECT_EQ(lf.lfHeight, c.height) << c.points;
    }
    label().setFontName(std::string(40, 'X'));
    LOGFONTW lf;
    GetObjectW(label().labelFont(), sizeof lf, &lf);
    // lfFaceName has room for 32 units including the closing zero, so 31 of the 40 letters remain.
    EXPECT_EQ(std::u16string(lf.lfFaceName).size(), 31u);
}

TEST_F(LabelTest, ClickAndAccessKey) {
    load();
    driver::click(form.lblCaption.hWnd(), POINT{10, 10});
    EXPECT_EQ(ids({BVlabelMouseMove, BVlabelMouseEnter}),
              (std::vector<DISPID>{BVlabelMouseDown, BVlabelMouseUp, BVlabelClick}));
    std::vector<std::int32_t> buttons;
    for (const RecordedEvent& e : events)
        if (e.id != BVlabelMouseMove && e.id != BVlabelMouseEnter) buttons.push_back(e.args[0].toLong());
    // In the order down, up, click: the button argument is 1, 0, 1. A handler of the up event thus
    // gets 0 and not the button that was released.
    EXPECT_EQ(buttons, (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_TRUE(label().MouseOver());

    events.clear();
    // With events off, setting the caption raises no Change, yet the access key still raises
    // Click. That is why the list below can be compared without skipping ids. The button argument
    // kAccessKeyButton tells such a click from one by the pointer.
    label().setUseEvents(false);
    label().setCaption(u"&Open");
    driver::pressKey('O', driver::Alt);
    ASSERT_EQ(ids(), std::vector<DISPID>{BVlabelClick});
    EXPECT_EQ(events[0].args[0].toLong(), kAccessKeyButton);

    events.clear();
    driver::moveMouseAway();
    EXPECT_FALSE(label().MouseOver()) << "the pointer is followed without events";
    EXPECT_TRUE(events.empty());
}

// The setter does not compare with the old caption: setting the same text twice raises Change
// twice, and handlers may count on that.
TEST_F(LabelTest, CaptionRaisesChangeOncePerSet) {
    load();
    label().setCaption(u"same");
    label().setCaption(u"same");
    EXPECT_EQ(ids(), (std::vector<DISPID>{BVlabelChange, BVlabelChange}));
}

TEST_F(LabelTest, TheDesignTimeCaptionIsUtf8OneCharacterPerByte) {
    // Has to come before load(), because the label is to be created in design mode. The message
    // box hook is also in place by then, so the later prompt is recorded.
    form.setUserMode(false);
    platform::forms::MsgBoxHook boxes;
    load();
    label().setCaption(u"\u00D0\u00B4");  // the two UTF-8 bytes of Cyrillic small de
    EXPECT_EQ(ids(), std::vector<DISPID>{}) << "no Change in design mode";
    EXPECT_EQ(label().Caption(), u"\u00D0\u00B4");
    form.setUserMode(true);
    const platform::PropertyBag saved = form.lblCaption.saveProperties();
    // Saving joins the two characters as UTF-8 bytes: D0 B4 gives (0x10 << 6) | 0x34 = 0x434.
    // While designing, Caption still returns them unjoined, as checked above.
    EXPECT_EQ(saved.ReadProperty("Caption").toBStr().units(), u"\u0434");

    label().setDesignTimeSafe(true);  // in design mode: stored, and the designer is asked to reopen
    EXPECT_TRUE(label().DesignTimeSafe());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].prompt, "Please close the window frmLabels");
}

// Sets values that are unlikely to be defaults, saves the first label and loads the second from
// the same bag, so a property that is written but not read back, or the reverse, shows up.
TEST_F(LabelTest, SavedPropertiesComeBack) {
    load();
    label().setCaption(u"\U0001F600 \u0416 &Copy");
    label().setAlignment(2);
    label().setBackStyle(TransparentBackground);
    label().SetPadding(1, 2, 3, 4);
    label().setWordWrap(true);
    label().setUseMnemonic(false);
    label().SetColor(0x112233, 0x445566);
    label().setFontBold(true);
    const platform::PropertyBag saved = form.lblCaption.saveProperties();
    std::vector<std::string> keys;
    for (const std::string& name : saved.names())
        if (name[0] != '_') keys.push_back(name);
    // Compares names and order, so a new saved property has to be added here in its place. Names
    // that start with an underscore were left out above, as they are not the label's own.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alignment", "AutoSize", "BackColor", "BackStyle", "Caption",
                                              "DesignTimeSafe", "Font", "ForeColor", "MouseIcon", "MousePointer",
                                              "PaddingBottom", "PaddingLeft", "PaddingRight", "PaddingTop",
                                              "RightToLeft", "UseEvents", "UseMnemonic", "WordWrap"}));
    // The bag is handed over before the form is loaded again, because a control reads its saved
    // properties while it is being created. The reference to the copy is taken after that load.
    form.lblCopy.setSavedProperties(saved);
    form.Unload();
    load();
    BVlabel& copy = static_cast<BVlabel&>(form.lblCopy.control());
    EXPECT_EQ(copy.Caption(), u"\U0001F600 \u0416 &Copy");
    EXPECT_EQ(copy.Alignment(), 2);
    EXPECT_EQ(copy.BackStyle(), TransparentBackground);
    EXPECT_EQ(copy.PaddingBottom(), 4);
    EXPECT_EQ(copy.PaddingLeft(), 1);
    EXPECT_TRUE(copy.WordWrap());
    EXPECT_FALSE(copy.UseMnemonic());
    EXPECT_EQ(copy.BackColor(), 0x112233u);
    EXPECT_EQ(copy.ForeColor(), 0x445566u);
    EXPECT_TRUE(copy.FontBold());
    EXPECT_TRUE(copy.DesignTimeSafe()) << "set at run time";
    copy.setDesignTimeSafe(false);
    EXPECT_TRUE(copy.DesignTimeSafe()) << "ignored at run time";
}

// A bag without an Alignment entry does not give 0, left, but 3, which draws as right. Padding is
// held in a byte, so 300 does not fit, and the error comes out of the form's Load.
TEST_F(LabelTest, AMissingAlignmentReadsAsThreeAndABadPaddingIsAnError) {
    platform::PropertyBag bag;
    bag.WriteProperty("Caption", "x");
    form.lblCopy.setSavedProperties(bag);
    load();
    EXPECT_EQ(static_cast<BVlabel&>(form.lblCopy.control()).Alignment(), 3);
    form.Unload();
    bag.WriteProperty("PaddingTop", std::int32_t{300});
    form.lblCopy.setSavedProperties(bag);
    EXPECT_THROW(form.Load(), platform::VbError);
}

TEST_F(LabelTest, ATransparentLabelDrawsOntoItsContainer) {
    load();
    label().SetColor(RGB(255, 255, 255), RGB(160, 0, 0));
    label().setCaption(u"WWW");
    label().setBackStyle(TransparentBackground);
    // The whole form is invalidated, not the label: a transparent label is drawn as part of its
    // container's painting.
    InvalidateRect(form.hWnd(), nullptr, TRUE);
    driver::WindowPicture picture = driver::renderWindow(form.hWnd());
    const platform::testing::TempFolder folder;
    ASSERT_TRUE(driver::writePng(picture, folder.file("bvlabel_transparent.png")));
    EXPECT_TRUE(anyPixel(picture, RECT{20, 20, 60, 40}, RGB(160, 0, 0))) << "the caption is drawn";
    EXPECT_FALSE(anyPixel(picture, RECT{20, 20, 140, 40}, RGB(255, 255, 255))) << "no background of its own";
    // A point inside the label but right of the short caption, where the form must show through.
    EXPECT_EQ(picture.at(130, 30), kFormColour);

    // A repaint of part of the form draws the caption again only there.
    const RECT part{20, 20, 35, 40};
    InvalidateRect(form.hWnd(), &part, TRUE);
    picture = driver::renderWindow(form.hWnd());
    EXPECT_TRUE(anyPixel(picture, RECT{20, 20, 60, 40}, RGB(160, 0, 0)));

    // Hidden at run time, it lets go of its container.
    EXPECT_NE(label().containerWindow(), nullptr);
    form.lblCaption.setVisible(false);
    // A hidden label has to detach from its container, or its caption would still be drawn with
    // the form. Showing it again must attach it again, as the last check makes sure.
    EXPECT_EQ(label().containerWindow(), nullptr);
    InvalidateRect(form.hWnd(), nullptr, TRUE);
    picture = driver::renderWindow(form.hWnd());
    EXPECT_TRUE(allPixels(picture, RECT{20, 20, 140, 40}, kFormColour));
    form.lblCaption.setVisible(true);
    EXPECT_NE(label().containerWindow(), nullptr);
}

TEST_F(LabelTest, TheHostBindsByDispatchId) {
    load();
    platform::IDispatch& object = form.lblCaption.object();
    platform::letProperty(object, labelid::Caption, Variant("Hello"));
    EXPECT_EQ(platform::getProperty(object, labelid::Caption).toString(), "Hello");
    platform::callMethod(object, labelid::SetPadding,
                         {Variant(std::uint8_t{1}), Variant(std::uint8_t{2}), Variant(std::uint8_t{3}), Variant(std::uint8_t{4})});
    // The four bytes arrive in the order left, top, right, bottom, so the third one is the right
    // padding.
    EXPECT_EQ(label().PaddingRight(), 3);
    EXPECT_EQ(platform::dispIdOfName(object, "WordWrap"), labelid::WordWrap);
}

}  // namespace
}  // namespace tessary
