// The button's property interface and saved properties: dispatch ids, what each set does
// beyond storing, the presets and colour schemes of the looks with the detection behind them,
// the colour cache's border shades, and the property bag the host saves and loads.
#include <gtest/gtest.h>

#include "ButtonFixture.h"
#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/ColorArithmetic.h"
#include "platform/com/ObjectSafety.h"
#include "platform/com/StdPicture.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"
#include "platform/win/VisualStyle.h"

namespace plexor {
namespace {

using platform::Variant;

// Packs a colour with red in the lowest byte, as COLORREF does, but signed, so that it compares
// directly with what getLong returns.
constexpr std::int32_t rgb(int r, int g, int b) { return r + g * 256 + b * 65536; }

class ButtonProperties : public testing::ButtonTest {
protected:
    std::int32_t getLong(const char* name) { return form.cmdOk.get(name).toLong(); }
    // Gives 0 when nothing is thrown, so a set that is wrongly accepted fails the comparison with
    // the expected error number.
    std::int32_t vbErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const platform::VbError& error) {
            return error.number();
        }
        return 0;
    }
};

TEST_F(ButtonProperties, TheMembersTheProgramUsesAnswerTheirDispatchIds) {
    load();
    const struct {
        const char* name;
        DISPID id;
    } members[] = {{"Caption", 0x6803001E}, {"Picture", 0x6803002A}, {"Enabled", 0x68030031},
                   {"Font", -512},          {"Refresh", 0x60030034}, {"Value", 0x6803003F},
                   {"Appearance", 0x68030030}, {"TextFade_Stop", 0x6003008A}, {"OLEDropMode", 0x68030041}};
    // Programs bound early call these members by number and not by name, so a changed id would
    // break them even though the name still resolves.
    for (const auto& m : members) EXPECT_EQ(platform::dispIdOfName(form.cmdOk.object(), m.name), m.id) << m.name;
}

TEST_F(ButtonProperties, SetsCutClampAndRefuseAsTheInterfaceSays) {
    load();
    // The length of 10 is given because the constructor would otherwise stop at the null character
    // itself and the cut would not be tested.
    form.cmdOk.let("Caption", Variant(std::string("Ok\0ignored", 10)));
    EXPECT_EQ(form.cmdOk.get("Caption").toString(), "Ok");
    form.cmdOk.let("Caption", Variant(std::string("&Save")));
    EXPECT_EQ(button().AccessKeys(), "S");
    // A doubled ampersand is a literal one and marks no access key.
    form.cmdOk.let("Caption", Variant(std::string("A&&B")));
    EXPECT_EQ(button().AccessKeys(), "");

    form.cmdOk.let("DropDownWidth", Variant(std::int32_t{0}));
    EXPECT_EQ(getLong("DropDownWidth"), 1);
    // The upper limit is the button's own width in pixels, 1200 twips or 80. Widening the button
    // afterwards does not bring back the 500 that was asked for.
    form.cmdOk.let("DropDownWidth", Variant(std::int32_t{500}));
    EXPECT_EQ(getLong("DropDownWidth"), 80);
    form.cmdOk.setWidth(3000);
    EXPECT_EQ(getLong("DropDownWidth"), 80);

    form.cmdOk.let("TextFadeSpeed", Variant(std::int16_t{0}));
    EXPECT_EQ(getLong("TextFadeSpeed"), 1);
    form.cmdOk.let("TextFadeSpeed", Variant(std::int16_t{250}));
    EXPECT_EQ(getLong("TextFadeSpeed"), 100);
    form.cmdOk.let("TextFadeCycle", Variant(std::int16_t{-5}));
    EXPECT_EQ(getLong("TextFadeCycle"), 0);

    // Version can be read but not set. At run time the refusal is error 382, in design mode 387,
    // as the next test shows.
    EXPECT_EQ(vbErrorOf([&] { form.cmdOk.let("Version", Variant(std::string("9.9.9"))); }), 382);
    EXPECT_EQ(form.cmdOk.get("Version").toString(), "5.1.2");
}

TEST_F(ButtonProperties, DesignModeRefusesValueAndVersion) {
    form.setUserMode(false);
    load();
    EXPECT_EQ(vbErrorOf([&] { form.cmdOk.let("Value", Variant(true)); }), 387);
    EXPECT_EQ(vbErrorOf([&] { form.cmdOk.let("Version", Variant(std::string("1"))); }), 387);
    EXPECT_EQ(count(Click), 0);
}

TEST_F(ButtonProperties, SetsWithSideEffectsOnOtherProperties) {
    load(R"("AppearanceMode": 0, "ToggleValue": true)");
    // ToggleValue survives the change to mode 2 and is reset on the change to mode 1.
    form.cmdOk.let("AppearanceMode", Variant(std::int32_t{2}));
    EXPECT_TRUE(form.cmdOk.get("ToggleValue").toBool());
    form.cmdOk.let("AppearanceMode", Variant(std::int32_t{1}));
    EXPECT_FALSE(form.cmdOk.get("ToggleValue").toBool());

    form.cmdOk.let("CaptionPosition", Variant(std::int32_t{0}));
    // Stretching the picture forces CaptionPosition from 0 to 4. Turning it off again does not
    // restore the 0.
    form.cmdOk.let("PictureStretch", Variant(true));
    EXPECT_EQ(getLong("CaptionPosition"), 4);
    form.cmdOk.let("PictureStretch", Variant(false));
    EXPECT_EQ(getLong("CaptionPosition"), 4);

    form.cmdOk.let("PictureDownEffect", Variant(std::int32_t{2}));
    // Even an empty picture object assigned to PictureDown resets the effect that was set for it.
    form.cmdOk.set("PictureDown", Variant(platform::Ref<platform::IDispatch>(platform::emptyPicture())));
    EXPECT_EQ(getLong("PictureDownEffect"), 0);

    // An effect set on an enabled button does not repaint; on a disabled one it does.
    const int before = button().redrawCount();
    form.cmdOk.let("PictureDisabledEffect", Variant(std::int32_t{1}));
    EXPECT_EQ(button().redrawCount(), before);
    form.cmdOk.let("Enabled", Variant(false));
    // Disabling the button may repaint it by itself, so the count is taken anew before the effect
    // is changed.
    const int disabled = button().redrawCount();
    form.cmdOk.let("PictureDisabledEffect", Variant(std::int32_t{2}));
    EXPECT_EQ(button().redrawCount(), disabled + 1);
}

TEST_F(ButtonProperties, BorderColourDerivesTheShadesUnlessItIsTheSystemHighlight) {
    load();
    form.cmdOk.let("BorderColor", Variant(rgb(192, 192, 192)));
    // Both colours fit fixed steps for red, green and blue, held at 0 from below. The shadow lies
    // 83, 87 and 102 lower: 192 gives 109, 105 and 90, while (0, 60, 116) gives 0, 0 and 14. The
    // light shade lies 14, 16 and 29 higher.
    EXPECT_EQ(model().m_Colors.BorderDarkShadow, rgb(50, 48, 37));
    EXPECT_EQ(model().m_Colors.BorderShadow, rgb(109, 105, 90));
    EXPECT_EQ(model().m_Colors.BorderLight, rgb(206, 208, 221));
    form.cmdOk.let("BorderColor", Variant(rgb(0, 60, 116)));
    EXPECT_EQ(model().m_Colors.BorderDarkShadow, rgb(0, 0, 0));
    EXPECT_EQ(model().m_Colors.BorderShadow, rgb(0, 0, 14));
    EXPECT_EQ(model().m_Colors.BorderLight, rgb(14, 76, 145));
    // The high bit marks a system colour index. For the system highlight the shades come from the
    // matching system colours and not from arithmetic on the highlight.
    form.cmdOk.let("BorderColor", Variant(static_cast<std::int32_t>(0x80000014)));
    EXPECT_EQ(model().m_Colors.BorderShadow, mColor_Translate(0x80000010));
    EXPECT_EQ(model().m_Colors.BorderLight, mColor_Translate(0x80000016));
}

TEST_F(ButtonProperties, AnAmbientChangeTakesTheContainersColourExceptWhenShaped) {
    load(R"("TransparentColor": 255)");
    // The container's new colour replaces even a TransparentColor that came from the bag.
    form.setBackColor(static_cast<OLE_COLOR>(rgb(10, 20, 30)));
    EXPECT_EQ(getLong("TransparentColor"), rgb(10, 20, 30));
    EXPECT_EQ(model().m_Colors.TransparentColor, rgb(10, 20, 30));
    form.cmdOk.let("Appearance", Variant(std::int32_t{2}));
    // Look 2 has put its own mask colour into TransparentColor, and the container's change must
    // not overwrite it.
    form.setBackColor(static_cast<OLE_COLOR>(rgb(40, 50, 60)));
    EXPECT_EQ(getLong("TransparentColor"), rgb(255, 0, 255));
}

TEST_F(ButtonProperties, SafeForScriptingOnlyForItsOwnInterfaces) {
    load();
    const auto safety = form.cmdOk.objectRef().query<platform::IObjectSafety>();
    ASSERT_TRUE(safety);
    DWORD supported = 0, enabled = 0;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(_Plexel::iid, &supported, &enabled), S_OK);
    // 3 is both option bits of IObjectSafety together, 1 for callers and 2 for data. An interface
    // id the button does not know is refused with E_NOINTERFACE.
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 3u);
    const platform::IID other = "{00000000-1111-2222-3333-444444444444}"_guid;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(other, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(_Plexel::iid, 3, 3), S_OK);
}

// ---- Presets and colour schemes ----

TEST_F(ButtonProperties, WithoutAVisualStyleTheStandard3DDefaultTurnsXpLooksInto3d) {
    load(R"("DefaultThemes": 4)");
    // These four looks fall back to look 0 with the system's button face as BackColor. Look 5, set
    // afterwards, is not among them and keeps its own number and colours.
    for (std::int32_t look : {3, 6, 7, 8}) {
        form.cmdOk.let("Appearance", Variant(look));
        EXPECT_EQ(getLong("Appearance"), 0) << look;
        EXPECT_EQ(model().m_ThemeIndex, 4) << look;
        EXPECT_EQ(getLong("BackColor"), static_cast<std::int32_t>(0x8000000F)) << look;
    }
    form.cmdOk.let("Appearance", Variant(std::int32_t{5}));
    EXPECT_EQ(getLong("Appearance"), 5);
    EXPECT_EQ(getLong("BackColor"), rgb(182, 209, 245));
    EXPECT_EQ(model().m_ThemeIndex, 0);
}

TEST_F(ButtonProperties, TheDefaultSchemeOrTheDetectedOnePicksTheRow) {
    load(R"("DefaultThemes": 1)");
    form.cmdOk.let("Appearance", Variant(std::int32_t{3}));
    EXPECT_EQ(getLong("BackColor"), rgb(255, 255, 246));
    EXPECT_EQ(getLong("BackColorDown"), rgb(243, 238, 219));
    EXPECT_EQ(getLong("BorderColor"), rgb(55, 98, 6));
    EXPECT_EQ(model().m_ThemeIndex, 1);

    // The scheme name picks the index, and the file matters just for NormalColor, which gives 3
    // with the first file and 0 with luna. A path before the file name makes no difference, and an
    // unknown scheme gives 0.
    const struct {
        const char* file;
        const char* scheme;
        std::int32_t index;
    } styles[] = {{"C:\\Themes\\Royale\\Royale.msstyles", "NormalColor", 3},
                  {"Royale.msstyles", "HomeStead", 1},
                  {"luna.msstyles", "Metallic", 2},
                  {"luna.msstyles", "NormalColor", 0},
                  {"luna.msstyles", "Something", 0}};
    for (const auto& style : styles) {
        platform::ScopedVisualStyle visual(platform::VisualStyle{style.file, style.scheme, "NormalSize"});
        // Setting DefaultThemes runs the detection again even when the value is already 5, as it
        // is from the second row on; otherwise the index would stay at 3.
        form.cmdOk.let("DefaultThemes", Variant(std::int32_t{5}));
        EXPECT_EQ(model().m_ThemeIndex, style.index) << style.file << " " << style.scheme;
    }
}

TEST_F(ButtonProperties, ExplicitSchemesApplyTheirRows) {
    load();
    form.cmdOk.let("Appearance", Variant(std::int32_t{3}));
    form.cmdOk.let("AppearanceThemes", Variant(std::int32_t{5}));
    EXPECT_EQ(getLong("BackColorDisabled"), rgb(239, 239, 239));
    EXPECT_EQ(model().m_ThemeIndex, 2);
    // AppearanceThemes stays at 5 while the look changes, and the same scheme then stands for
    // another row: index 2 with look 3, but 5 with look 6.
    form.cmdOk.let("Appearance", Variant(std::int32_t{6}));
    EXPECT_EQ(getLong("BackColor"), rgb(206, 213, 215));
    EXPECT_EQ(getLong("BorderColor"), rgb(188, 196, 199));
    EXPECT_EQ(model().m_ThemeIndex, 5);
    form.cmdOk.let("Appearance", Variant(std::int32_t{8}));
    form.cmdOk.let("AppearanceThemes", Variant(std::int32_t{4}));
    EXPECT_EQ(getLong("BackColor"), rgb(173, 209, 255));
    EXPECT_EQ(model().m_ThemeIndex, 0);
    // DefaultThemes changes nothing else while a scheme is chosen.
    form.cmdOk.let("DefaultThemes", Variant(std::int32_t{1}));
    EXPECT_EQ(getLong("BackColor"), rgb(173, 209, 255));
}

TEST_F(ButtonProperties, ExplorerAndShapedPresetsTakeTheContainersAndTheMaskColour) {
    load();
    // Look 4 takes both colours from the form, whose background here is (192, 192, 192). Look 2
    // uses the mask colour instead and moves the caption to position 4.
    form.cmdOk.let("Appearance", Variant(std::int32_t{4}));
    EXPECT_EQ(getLong("BackColor"), rgb(192, 192, 192));
    EXPECT_EQ(getLong("TransparentColor"), rgb(192, 192, 192));
    form.cmdOk.let("Appearance", Variant(std::int32_t{2}));
    EXPECT_EQ(getLong("TransparentColor"), rgb(255, 0, 255));
    EXPECT_EQ(getLong("CaptionPosition"), 4);
    EXPECT_EQ(model().m_Colors.TransparentColor, rgb(255, 0, 255));
}

TEST_F(ButtonProperties, TheBlackSchemeIndexDependsOnTheLookWhenLoaded) {
    load(R"("Appearance": 3, "AppearanceThemes": 5)");
    EXPECT_EQ(model().m_ThemeIndex, 2);
    // The form is unloaded so that the next load reads its bag into a new start and the index is
    // worked out during loading, not by a set.
    form.Unload();
    load(R"("Appearance": 7, "AppearanceThemes": 5)");
    EXPECT_EQ(model().m_ThemeIndex, 5);
}

// ---- Saved properties ----

TEST_F(ButtonProperties, AnEmptyBagLoadsTheDefaultsAndANewButtonTakesTheContainersColour) {
    // An empty bag still counts as saved properties, so TransparentColor gets its default of 0 and
    // Picture stays empty. Without a bag, further down, the button is new: it takes the form's
    // colour and gets a picture object.
    load();
    EXPECT_EQ(form.cmdOk.get("Caption").toString(), "cmdOk");
    EXPECT_EQ(getLong("TransparentColor"), 0);
    EXPECT_EQ(getLong("Appearance"), 3);
    EXPECT_EQ(getLong("ForeColor"), static_cast<std::int32_t>(0x80000012));
    EXPECT_EQ(getLong("TextFadeSpeed"), 10);
    EXPECT_TRUE(form.cmdOk.get("Enabled").toBool());
    EXPECT_TRUE(form.cmdOk.get("Font").toUnknown());
    EXPECT_FALSE(form.cmdOk.get("Picture").toUnknown());
    // The shades are the system's after a load, whatever BorderColor holds.
    EXPECT_EQ(model().m_Colors.BorderShadow, mColor_Translate(0x80000010));
    form.Unload();

    load(std::nullopt);  // a new instance
    EXPECT_EQ(getLong("TransparentColor"), rgb(192, 192, 192));
    EXPECT_TRUE(form.cmdOk.get("Picture").toUnknown());
    EXPECT_EQ(form.cmdOk.get("Caption").toString(), "cmdOk");
}

TEST_F(ButtonProperties, SavedPropertiesComeBackAndDefaultsAreLeftOut) {
    load(std::nullopt);
    form.cmdOk.let("Caption", Variant(std::string("Continuar")));
    form.cmdOk.let("Appearance", Variant(std::int32_t{7}));  // its preset sets ShowFocus False
    // This has to follow the Appearance set, whose preset would turn ShowFocus off again.
    form.cmdOk.let("ShowFocus", Variant(true));
    form.cmdOk.let("ForeColorOver", Variant(rgb(1, 2, 3)));
    form.cmdOk.let("TextFadeSpeed", Variant(std::int16_t{20}));
    form.cmdOk.let("Enabled", Variant(false));
    const platform::PropertyBag saved = form.cmdOk.saveProperties();
    EXPECT_TRUE(saved.contains("ShowFocus"));
    EXPECT_TRUE(saved.ReadProperty("ShowFocus").toBool());
    EXPECT_FALSE(saved.contains("Value"));
    EXPECT_FALSE(saved.contains("ToolTipBackColor"));
    EXPECT_FALSE(saved.contains("BorderWidth"));

    form.Unload();
    form.cmdOk.setSavedProperties(saved);
    // The design has no Bag this time, so what is read back can come only from setSavedProperties.
    design("frmButton", R"({"Properties": {"BorderStyle": 0, "ClientWidth": 3000, "ClientHeight": 1500},
        "Controls": [{"Name": "cmdOk", "Type": "Plexor.Plexel", "Properties": {"Left": 150, "Top": 150,
        "Width": 1200, "Height": 360}}]})");
    form.Load();
    EXPECT_EQ(form.cmdOk.get("Caption").toString(), "Continuar");
    // ShowFocus is still True beside look 7, so loading does not run the look's preset over the
    // saved values.
    EXPECT_TRUE(form.cmdOk.get("ShowFocus").toBool());
    EXPECT_EQ(getLong("ForeColorOver"), rgb(1, 2, 3));
    EXPECT_EQ(getLong("TextFadeSpeed"), 20);
    EXPECT_EQ(getLong("Appearance"), 7);
    EXPECT_FALSE(form.cmdOk.get("Enabled").toBool());
}

TEST_F(ButtonProperties, ACaptionThatIsTheNameIsNotSavedAndFollowsTheName) {
    load();
    // If the name were written out as the caption, a later rename of the control would no longer
    // reach it.
    EXPECT_FALSE(form.cmdOk.saveProperties().contains("Caption"));
}

TEST_F(ButtonProperties, UnreadableValuesLeaveThePropertyAndRangesAreNotApplied) {
    // Text that is no number, and 70000, which is beyond the 16-bit maximum of 32767, leave the 0
    // in place. Loading does not clamp as the sets do: a TextFadeSpeed of 0 stays 0, where a set
    // makes it 1, and a TextFadeCycle of -3 stays, where a set gives 0.
    load(R"("Depth": "deep", "BorderWidth": 70000, "TextFadeSpeed": 0, "TextFadeCycle": -3, "Caption": "Ok")");
    EXPECT_EQ(getLong("Depth"), 0);
    EXPECT_EQ(getLong("BorderWidth"), 0);
    EXPECT_EQ(getLong("TextFadeSpeed"), 0);
    EXPECT_EQ(getLong("TextFadeCycle"), -3);
    EXPECT_EQ(form.cmdOk.get("Caption").toString(), "Ok");  // later keys still read
}

TEST_F(ButtonProperties, ShowGivesTheOwnTooltipTheHostsTextAndSavingGivesItBack) {
    design("frmButton", R"({"Properties": {"BorderStyle": 0, "ClientWidth": 3000, "ClientHeight": 1500},
        "Controls": [{"Name": "cmdOk", "Type": "Plexor.Plexel", "Properties": {"Left": 150, "Top": 150,
        "Width": 1200, "Height": 360, "ToolTipText": "Help"}, "Bag": {"ToolTipStyle": 1}}]})");
    form.Load();
    form.Show();
    // By now the text has moved into the button's state, and the host's copy is empty.
    EXPECT_EQ(form.cmdOk.ToolTipText(), "");
    EXPECT_EQ(model().state.m_ToolTipText, "Help");
    // Called for its side effect: saving hands the text back to the host, so that the host can
    // store it as its own property.
    form.cmdOk.saveProperties();
    EXPECT_EQ(form.cmdOk.ToolTipText(), "Help");
}

}  // namespace
}  // namespace plexor
