// The main window's command bars: keys cut into parts, the bars built from the key tree, the
// toolbar's icon from the icon library, the translated captions, what the buttons do, the
// drop-down's closed arrow, the countdown on the status bar, and a window without its icon
// library.
#include <gtest/gtest.h>

#include <filesystem>

#include "buttoncontrol/PlexelInterface.h"
#include "core/ErrorReporter.h"
#include "core/frmErro.h"
#include "mainwindow/tests/MainWindowTestSupport.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/Forms.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace {

namespace cmdbar = platform::cmdbar;
namespace driver = platform::display;
using platform::Ref;
using platform::Variant;
using testing::MainWindowTest;

// Property reads come back as a Variant, and this takes the object out of it so that the next
// property can be read from it. The result can be tested like a pointer, as the sub-bar test does
// before using it.
Ref<platform::IDispatch> objectOf(const Variant& value) { return value.toDispatch(); }

// Works for a bar as well as for a button, since both answer the same Key property.
std::string keyOf(platform::IDispatch& item) { return platform::getProperty(item, cmdbar::Key).toString(); }

// The keys of the buttons a bar of the bar set shows, fetched by key through `bar`.
std::vector<std::string> keysOnBar(platform::CommandBar& bar, const std::string& key) {
    // Goes from the control to its set of bars, to the bar with this key, to that bar's buttons,
    // through the dispatch interface at each step. Item takes a string here and a number in the
    // loop below: a string picks by key, a number by position.
    Ref<platform::IDispatch> bars = objectOf(platform::getProperty(bar.object(), cmdbar::Bars));
    Ref<platform::IDispatch> shown = objectOf(platform::getProperty(*bars, cmdbar::Item, {key}));
    Ref<platform::IDispatch> list = objectOf(platform::getProperty(*shown, cmdbar::BarButtons));
    std::vector<std::string> keys;
    const std::int32_t count = platform::getProperty(*list, cmdbar::Count).toLong();
    // Positions run from 1 to Count inclusive. An empty bar gives an empty vector.
    for (std::int32_t i = 1; i <= count; ++i) keys.push_back(keyOf(*objectOf(platform::getProperty(*list, cmdbar::Item, {i}))));
    return keys;
}

// Reads the keys from the laid-out slots of the control itself, where keysOnBar reads the bar set.
// A button that is in the set but not laid out therefore shows as a difference between the two.
std::vector<std::string> shownKeys(platform::CommandBar& bar) {
    std::vector<std::string> keys;
    for (const platform::CommandBar::Slot& slot : bar.layout()) keys.push_back(slot.button->Key());
    return keys;
}

// The rectangle of the first slot with this key, used to aim clicks.
RECT slotOf(platform::CommandBar& bar, const std::string& key) {
    for (const platform::CommandBar::Slot& slot : bar.layout())
        if (slot.button->Key() == key) return slot.rect;
    // ADD_FAILURE records the failure and lets the function go on, because the fatal assertions
    // cannot be used in a function that returns a value. The caller then gets an all-zero
    // rectangle, whose middle is (0, 0).
    ADD_FAILURE() << "no button " << key;
    return {};
}

POINT middleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A key with n colons gives n + 1 parts, and empty parts are kept: "TOOLBAR::" has two colons and
// gives "TOOLBAR" and two empty parts. An empty key gives one empty part, not an empty list.
TEST(ParseKey, CutsAKeyAtEveryColon) {
    const struct {
        const char* name;
        std::string key;
        std::vector<std::string> parts;
    } cases[] = {
        {"one part", "TOOLBAR", {"TOOLBAR"}},
        {"two parts", "TOOLBAR:Conf", {"TOOLBAR", "Conf"}},
        {"three names", "TOOLBAR:Conf:More", {"TOOLBAR", "Conf", "More"}},
        {"a name and two colons", "TOOLBAR::", {"TOOLBAR", "", ""}},
        {"an empty part between", "A::B", {"A", "", "B"}},
        {"a leading colon", ":A", {"", "A"}},
        {"empty", "", {""}},
    };
    for (const auto& c : cases) {
        const auto parts = frmMain::parseKey(c.key);
        // Has to be the fatal form, since the next line dereferences the result.
        ASSERT_TRUE(parts) << c.name;
        EXPECT_EQ(*parts, c.parts) << c.name;
    }
}

TEST_F(MainWindowTest, BuildsTheToolbarAndTheStatusBarFromTheKeys) {
    start();
    platform::CommandBar& toolbar = form.cmdBar(0);
    platform::CommandBar& statusBar = form.cmdBar(1);
    const std::vector<std::string> toolbarKeys{"TOOLBAR:SEP0", "TOOLBAR:Conf", "TOOLBAR:SEP1"};
    const std::vector<std::string> statusKeys{"STATUS:Sair", "STATUS:SEP1"};
    // Both bars are found through either control: the sets are shared.
    for (platform::CommandBar* through : {&toolbar, &statusBar}) {
        EXPECT_EQ(keysOnBar(*through, "TOOLBAR"), toolbarKeys);
        EXPECT_EQ(keysOnBar(*through, "STATUS"), statusKeys);
    }
    // The separators count as buttons of their own and keep their place in the order, which is why
    // later tests find the configuration button at layout index 1.
    EXPECT_EQ(shownKeys(toolbar), toolbarKeys);
    EXPECT_EQ(shownKeys(statusBar), statusKeys);
    // Two top-level names, TOOLBAR and STATUS, make two bars. The keys here have no third part, so
    // no button gets a bar of its own.
    EXPECT_EQ(platform::getProperty(*objectOf(platform::getProperty(toolbar.object(), cmdbar::Bars)), cmdbar::Count)
                  .toLong(),
              2)
        << "no sub-bars with these keys";

    // The name has to match whole and in the same case: "config" and "CONFIG2" both give -1, the
    // index for no icon.
    EXPECT_EQ(frmMain::IconFromIndex("CONFIG"), 0);
    for (const char* other : {"", "config", "CONFIG2", "UNCHECK"}) EXPECT_EQ(frmMain::IconFromIndex(other), -1) << other;
    for (const platform::CommandBar::Slot& slot : toolbar.layout()) {
        if (slot.button->Key() == "TOOLBAR:Conf") {
            EXPECT_EQ(slot.button->IconIndex(), 0);
            // The toolbar button shows its icon without a caption; its text goes into the
            // description, which the caption test reads.
            EXPECT_EQ(slot.button->Caption(), "");
        }
    }
    // The control is given its image list as a number, so the handle of gImageList is converted
    // the same way before comparing.
    EXPECT_EQ(toolbar.Icons(), platform::imageListNumber(gImageList->hIml()));
    EXPECT_EQ(toolbar.Flat(), 1);
    EXPECT_EQ(statusBar.Flat(), 0);
}

TEST_F(MainWindowTest, AKeyWithThreePartsMakesASubBarOfItsParentButton) {
    start();
    platform::CommandBar& toolbar = form.cmdBar(0);
    Ref<platform::IDispatch> buttons = objectOf(platform::getProperty(toolbar.object(), cmdbar::Buttons));
    // start() has already built the bars from the keys it knew, so this later button needs the
    // explicit createCommandBarsFromKeys call below, which takes the parent's key and the parent
    // button.
    platform::callMethod(*buttons, cmdbar::Add,
                         {std::string("TOOLBAR:Conf:Ports"), std::int32_t{-1}, std::string("Ports"), std::int32_t{0}});
    // Positions count from 1 and the separator TOOLBAR:SEP0 comes first, so the configuration
    // button is number 2. The key check that follows stops the test if that order changes.
    Ref<platform::IDispatch> conf = objectOf(platform::getProperty(*buttons, cmdbar::Item, {2}));
    ASSERT_EQ(keyOf(*conf), "TOOLBAR:Conf");
    form.createCommandBarsFromKeys(toolbar, "TOOLBAR:Conf", conf);
    Ref<platform::IDispatch> sub = objectOf(platform::getProperty(*conf, cmdbar::SubBar));
    ASSERT_TRUE(sub);
    // The sub-bar carries the key of its parent button, which is how keysOnBar can fetch it from
    // the same set as the top-level bars.
    EXPECT_EQ(keyOf(*sub), "TOOLBAR:Conf");
    EXPECT_EQ(keysOnBar(toolbar, "TOOLBAR:Conf"), std::vector<std::string>{"TOOLBAR:Conf:Ports"});
}

TEST_F(MainWindowTest, CaptionsComeFromTheLanguageFileOrTheirBuiltInTexts) {
    // No language file: "Exit", and an empty description for the configuration button.
    start();
    ASSERT_EQ(form.cmdBar(1).layout().size(), 2u);
    EXPECT_EQ(form.cmdBar(1).layout()[0].button->Caption(), "Exit");
    EXPECT_EQ(form.cmdBar(0).layout()[1].button->Description(), "");
    // The texts are read while the window starts, so it has to be closed, with Yes to the closing
    // question, before the new files can take effect.
    closeWith(platform::forms::vbYes);

    // L1 gives the language code, and the same EN stands in the name of the language file written
    // next.
    writeSettingsFile("[Lingua]\nACT=1\nL1=EN\n");
    platform::testing::writeFile(folder.file("Lantrix-EN.ini"),
                                 "[MASK_frmMain]\nBarClose=Quit\nBarConf=Devices and settings\n");
    start();
    EXPECT_EQ(form.cmdBar(1).layout()[0].button->Caption(), "Quit");
    EXPECT_EQ(form.cmdBar(0).layout()[1].button->Description(), "Devices and settings");
}

// The device search dialog stands in as a form of that name until its own work exists.
class SearchDialogStandIn : public platform::forms::Form {
public:
    // The window is never handed this object, so the form name is what links the button to it.
    SearchDialogStandIn() : Form("frmPesquisaDispositivos") {}
};

TEST_F(MainWindowTest, TheConfigurationButtonShowsTheSearchDialogOwnedByTheWindow) {
    start();
    platform::CommandBar& toolbar = form.cmdBar(0);
    SearchDialogStandIn dialog;
    // Load creates the window without showing it. The check that follows makes sure that its later
    // visibility comes from the click.
    dialog.Load();
    ASSERT_FALSE(IsWindowVisible(dialog.hWnd()));

    driver::click(toolbar.hWnd(), middleOf(slotOf(toolbar, "TOOLBAR:SEP1")));
    EXPECT_FALSE(IsWindowVisible(dialog.hWnd())) << "a separator does nothing";
    driver::click(toolbar.hWnd(), middleOf(slotOf(toolbar, "TOOLBAR:Conf")));
    EXPECT_TRUE(IsWindowVisible(dialog.hWnd()));
    // For a top-level window GWLP_HWNDPARENT gives the owner, not a parent, so this shows that the
    // dialog was opened as owned by the main window.
    EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(dialog.hWnd(), GWLP_HWNDPARENT)), form.hWnd());
    // Unloaded before the last click, so that the button then finds no form of that name.
    dialog.Unload();

    // Without the dialog the button does nothing.
    driver::click(toolbar.hWnd(), middleOf(slotOf(toolbar, "TOOLBAR:Conf")));
    EXPECT_TRUE(form.isLoaded());
}

TEST_F(MainWindowTest, ExitAsksTheClosingQuestion) {
    start();
    platform::CommandBar& statusBar = form.cmdBar(1);
    {
        // The hook answers the message box with No and records the call. The block ends its life
        // before the hook that answers Yes is set up.
        platform::forms::MsgBoxHook no({platform::forms::vbNo});
        driver::click(statusBar.hWnd(), middleOf(slotOf(statusBar, "STATUS:Sair")));
        // Fatal, because the next line reads the first recorded call.
        ASSERT_EQ(no.calls().size(), 1u);
        EXPECT_EQ(no.calls()[0].prompt, "Do you want to exit Borvane SNMP?");
        EXPECT_TRUE(form.isLoaded());
    }
    platform::forms::MsgBoxHook yes({platform::forms::vbYes});
    driver::click(statusBar.hWnd(), middleOf(slotOf(statusBar, "STATUS:Sair")));
    // Lets any messages left by the click run before the window is checked.
    platform::pumpUntilIdle();
    EXPECT_FALSE(form.isLoaded());
}

TEST_F(MainWindowTest, TheBarsCarryTheDropDownAndTheCountdown) {
    start();
    EXPECT_EQ(&form.cmdDropDown.Container(), &form.cmdBar(0));
    EXPECT_EQ(&form.imgSeta(0).Container(), &form.cmdBar(0));
    EXPECT_EQ(&form.lblNextReading.Container(), &form.cmdBar(1));
    EXPECT_EQ(form.lblNextReading.Left(), 900);
    EXPECT_EQ(form.lblNextReading.Top(), 75);
    // The icon is looked up by name as a general control. The cast gives null both when it is
    // missing and when it is not an image, so one check covers both.
    auto* clock = dynamic_cast<platform::forms::Image*>(form.cmdBar(1).findControl("Image1"));
    ASSERT_NE(clock, nullptr);
    ASSERT_TRUE(clock->Picture());
    EXPECT_TRUE(clock->isShown());
    EXPECT_EQ(clock->pixelRect().left, 40);
    EXPECT_EQ(&clock->Container(), &form.cmdBar(1));
    // Docked: the toolbar at the top, the status bar along the bottom, both the window's width.
    EXPECT_EQ(form.cmdBar(0).Top(), 0);
    // 345 is the height of the status bar in the form's units, 23 pixels at 15 units each, so its
    // lower edge meets the bottom of the form.
    EXPECT_EQ(form.cmdBar(1).Top(), form.ScaleHeight() - 345);
    EXPECT_EQ(form.cmdBar(1).Width(), form.ScaleWidth());

    // The drop-down starts with the closed arrow.
    const Ref<platform::IPictureDisp> arrow =
        platform::getProperty(form.cmdDropDown.object(), plexor::dispid::Picture).toUnknown().query<platform::IPictureDisp>();
    ASSERT_TRUE(arrow);
    // Compares the picture's bytes, not the object, so it holds even if the button keeps a picture
    // object of its own.
    EXPECT_EQ(arrow->fileBytes(), form.imgSeta(0).Picture()->fileBytes());
}

// The icon library comes from beside the program, not from the folder LANTRIX_APP_PATH names for
// the settings (the test's folder, which holds none).
TEST_F(MainWindowTest, TheIconLibraryComesFromBesideTheProgramWhereverTheSettingsAre) {
    // Without this precondition, a library lying in the settings folder could make the test pass
    // for the wrong reason.
    ASSERT_FALSE(std::filesystem::exists(folder.file("Resources.dll")));
    start();
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_EQ(frmMain::IconFromIndex("CONFIG"), 0);
    ASSERT_EQ(form.cmdBar(0).layout().size(), 3u);
}

TEST_F(MainWindowTest, WithoutTheIconLibraryTheBarsStayEmptyAndTheLogSaysWhy) {
    // Has to stand before start(), which loads the library. The test folder holds no
    // Resources.dll, so the load fails.
    const testing::ScopedLibraryPath noLibraries(folder.path());
    // Puts the real reporter in place, since the test reads the Errors.log it writes.
    installErrorReporter();
    start();
    EXPECT_TRUE(form.isLoaded());
    EXPECT_TRUE(form.cmdBar(0).layout().empty());
    EXPECT_TRUE(form.cmdBar(1).layout().empty());
    EXPECT_FALSE(gImageList);
    // Looks for the exact line, with its indent and CRLF ending, so a change to the log's layout
    // has to be made here too.
    EXPECT_NE(platform::testing::readFile(folder.file("Errors.log")).find("        Font: frmMain.createImages\r\n"),
              std::string::npos);
    // The error form may have come up with the report. It is unloaded so that it does not stay
    // open after this test, and looked up first so that the call does not create it.
    if (platform::forms::Forms::find("frmErro")) formularioErro().Unload();
}

TEST_F(MainWindowTest, AnIconLibraryWithoutTheIconGivesAButtonWithoutIcon) {
    // Any loadable shared object of the folder stands for a library that holds no icon 1001.
    const testing::ScopedLibraryPath libraries(folder.path());
    std::error_code error;
    // The link leads to the running test program, whose folder holds the library to copy. If
    // reading it fails, the path is empty and copy_file throws, which fails the test.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::copy_file(program.parent_path() / "libnerith.so", folder.file("Resources.dll"));
    start();
    // Unlike a missing library, a library without the icon is not reported as an error: the lookup
    // gives -1 and all three toolbar buttons are still made.
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_EQ(frmMain::IconFromIndex("CONFIG"), -1);
    ASSERT_EQ(form.cmdBar(0).layout().size(), 3u);
    EXPECT_EQ(form.cmdBar(0).layout()[1].button->IconIndex(), -1);
}

}  // namespace
}  // namespace lantrix
