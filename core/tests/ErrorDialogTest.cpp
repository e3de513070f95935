// The error dialog as a report opens it: one at a time, its translated texts, the details
// folding, and the ways to close it.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/ErrorLog.h"
#include "core/ErrorReporter.h"
#include "core/FormEstaActivo.h"
#include "core/frmErro.h"
#include "core/modTraducoes.h"
#include "platform/base/Clock.h"
#include "platform/com/StdFont.h"
#include "buttoncontrol/PlexelInterface.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Forms.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/DesktopFrame.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace {

namespace driver = platform::display;
using platform::testing::readFile;
using platform::testing::writeFile;

// Drives the real dialog through a real report: fail() raises and reports an error,
// formularioErro() gives the one dialog, and the tests then read its captions, click its buttons
// or take its picture. The language and the loaded dialog are global and outlive a test, so the
// constructor sets the language and the destructor unloads the dialog and puts "PT" back. A dialog
// left open would keep its old text at the next report.
class ErrorDialog : public testing::ProgramFolderTest {
protected:
    ErrorDialog() { gstrLingua = "EN"; }
    ~ErrorDialog() override {
        if (FormEstaActivo("frmErro")) formularioErro().Unload();
        gstrLingua = "PT";
    }

    // Reports a failure with this number and description as a failing procedure does.
    void fail(std::int32_t number, const std::string& description, const std::string& operation) {
        // The report is given neither number nor description: it takes them from the failure being
        // handled, so it has to be made inside the catch block.
        try {
            platform::raiseError(number, "test", description);
        } catch (...) {
            ReportarErroComLogEDialogo(operation, "");
        }
        // Lets the messages that opening the dialog has queued run before a test looks at it.
        platform::pumpUntilIdle();
    }

    // The buttons are hosted controls, so their caption is read as a property of the hosted
    // object, by its dispatch id.
    static std::string caption(platform::forms::HostedControl& button) {
        return platform::getProperty(button.object(), plexor::dispid::Caption).toString();
    }
    static void click(platform::forms::HostedControl& button) {
        // Clicks the middle of the button as a user would, so the click passes through the
        // window's own input handling and not straight to the handler.
        const RECT r = button.pixelRect();
        driver::click(formularioErro().hWnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Counts by name among the loaded forms, which would show a second dialog that
    // formularioErro() alone could not.
    int dialogsLoaded() const {
        int count = 0;
        for (const auto* form : platform::forms::Forms::loaded()) count += form->Name() == "frmErro";
        return count;
    }

    // A member and not a local, so that the clock still stands while the destructor's body unloads
    // the dialog.
    platform::VirtualClock clock;
    std::string logFile() const { return folder.file("Errors.log"); }
};

TEST_F(ErrorDialog, TwoReportsGiveTwoEntriesAndOneDialogWithTheFirst) {
    fail(13, "Type mismatch", "frmMain.Form_Load");
    // The dialog of the first report is still open: this one is added to the log but does not
    // replace the text on show.
    fail(9, "Subscript out of range", "modMain.FormEstaActivo");

    const std::string log = readFile(logFile());
    EXPECT_NE(log.find("        Number: 13\r\n"), std::string::npos);
    EXPECT_NE(log.find("        Number: 9\r\n"), std::string::npos);
    EXPECT_EQ(dialogsLoaded(), 1);
    frmErro& dialog = formularioErro();
    EXPECT_TRUE(dialog.Visible());
    EXPECT_NE(dialog.lblDetalhe.Caption().find("Fonte.....: frmMain.Form_Load\r\nNúmero....: 13\r\n"), std::string::npos);
    EXPECT_EQ(dialog.lblDetalhe.Caption().find("Subscript"), std::string::npos);
}

TEST_F(ErrorDialog, TranslatedTextsAppearInTheDialogAndNotInTheLog) {
    // The labels of the detail text are under [modMain], the dialog's own texts under [frmErro].
    // The quotes keep the blank at the end of L3, which separates the label from the number. There
    // is no entry for cmdContinuar, to show the fallback.
    writeFile(folder.file("Lantrix-EN.ini"),
              "[modMain]\nL3=\"Number....: \"\n[frmErro]\nfrmErro.Caption=Error\n"
              "LabelErro.Caption=This program met an error:\ncmdEncerrar.Caption=Quit\n");
    fail(6, "Overflow", "frmMain.RedimensionarPaineis");

    frmErro& dialog = formularioErro();
    EXPECT_EQ(dialog.Caption(), "Error");
    EXPECT_EQ(dialog.LabelErro.Caption(), "This program met an error:");
    EXPECT_EQ(caption(dialog.cmdEncerrar), "Quit");
    EXPECT_EQ(caption(dialog.cmdContinuar), "Continuar") << "an untranslated text keeps its built-in one";
    EXPECT_NE(dialog.lblDetalhe.Caption().find("\r\nNumber....: 6\r\n"), std::string::npos);

    // The log uses its own fixed labels, so its entries read the same in every language.
    const std::string log = readFile(logFile());
    EXPECT_NE(log.find("        Number: 6\r\n        Description: Overflow\r\n"), std::string::npos);
    EXPECT_EQ(log.find("Number....:"), std::string::npos);
}

TEST_F(ErrorDialog, ShowsTheBuiltInTextsWithoutALanguageFile) {
    // The language is "EN" here too, but the folder has no Lantrix-EN.ini, so the texts built into
    // the program show.
    fail(5, "Invalid procedure call or argument", "frmMain.cmdDropDown_Click");
    frmErro& dialog = formularioErro();
    EXPECT_EQ(dialog.Caption(), "Erro");
    EXPECT_EQ(dialog.LabelErro.Caption(), "Este programa executou um erro:");
    EXPECT_EQ(caption(dialog.cmdContinuar), "Continuar");
    EXPECT_EQ(caption(dialog.cmdEncerrar), "Encerrar");
    EXPECT_EQ(caption(dialog.cmdDetalhe), "Detalhes >>>");
    EXPECT_FALSE(dialog.gblnDetalhesVisiveis);
    EXPECT_EQ(dialog.OuterHeight(), frmErro::kAlturaSemDetalhes);
}

// The three buttons share the look the dialog's design stores for them.
TEST_F(ErrorDialog, ButtonsTakeTheirStoredLook) {
    fail(5, "x", "m.p");
    frmErro& dialog = formularioErro();
    struct Colour {
        const char* name;
        DISPID id;
        std::int32_t value;
    };
    const Colour colours[] = {
        {"text", plexor::dispid::ForeColor, 6956042},
        {"pressed back", plexor::dispid::BackColorDown, 15133676},
        {"hovered text", plexor::dispid::ForeColorOver, 7617536},
        {"focused text", plexor::dispid::ForeColorFocus, 7617536},
        {"pressed text", plexor::dispid::ForeColorDown, 7617536},
        {"disabled text", plexor::dispid::ForeColorDisabled, 8421504},
    };
    // Each button is checked against the whole table, and the messages name the button and the
    // state that differ.
    for (platform::forms::HostedControl* button : {&dialog.cmdContinuar, &dialog.cmdEncerrar, &dialog.cmdDetalhe}) {
        for (const Colour& colour : colours)
            EXPECT_EQ(platform::getProperty(button->object(), colour.id).toLong(), colour.value)
                << button->Name() << ": " << colour.name;
        // The font comes back as a plain object reference and has to be asked for its font
        // interface; the ASSERT stops a null one from being used below.
        const auto font =
            platform::getProperty(button->object(), plexor::dispid::Font).toUnknown().query<platform::IFontDisp>();
        ASSERT_TRUE(font) << button->Name();
        EXPECT_EQ(font->Name(), "Arial") << button->Name();
        EXPECT_DOUBLE_EQ(font->Size(), 8.25) << button->Name();
    }
}

TEST_F(ErrorDialog, DetailsFoldAndUnfold) {
    fail(5, "x", "m.p");
    frmErro& dialog = formularioErro();
    // The second round starts from what the first left behind, so a state that is not fully
    // restored by folding shows here. The button's caption names what the next click will do.
    for (int round = 0; round < 2; ++round) {
        click(dialog.cmdDetalhe);
        EXPECT_TRUE(dialog.gblnDetalhesVisiveis);
        EXPECT_EQ(dialog.OuterHeight(), frmErro::kAlturaComDetalhes);
        EXPECT_EQ(caption(dialog.cmdDetalhe), "<<< Esconder");
        click(dialog.cmdDetalhe);
        EXPECT_FALSE(dialog.gblnDetalhesVisiveis);
        EXPECT_EQ(dialog.OuterHeight(), frmErro::kAlturaSemDetalhes);
        EXPECT_EQ(caption(dialog.cmdDetalhe), "Detalhes >>>");
    }
}

// The dialog's two heights are the whole window's, title bar and frame included (here the
// window system's own frame, as no window manager runs): folded, the window ends above the
// detail box and nothing of it shows; unfolded, the whole box shows, its border all round.
TEST_F(ErrorDialog, FoldedNothingOfTheDetailBoxShowsUnfoldedAllOfIt) {
    fail(5, "Invalid procedure call or argument", "frmMain.cmdDropDown_Click");
    frmErro& dialog = formularioErro();
    const platform::DesktopFrame frame = platform::desktopFrameOf(dialog.hWnd());
    // The sums below add the frame to the picture's height; with a frame that had no title bar
    // they would not test what they claim to.
    ASSERT_GT(frame.top, frame.bottom) << "the title bar counts";
    // Both rectangles are taken once, while folded, and used for both pictures: unfolding changes
    // the window's height and leaves the controls where they are.
    const RECT box = dialog.lblDetalhe.pixelRect();
    const RECT button = dialog.cmdDetalhe.pixelRect();
    constexpr COLORREF kBack = RGB(0xF3, 0xF5, 0xF8), kBorder = RGB(0, 0, 0);
    // Gives a count and not a yes or no: the pixels from row `from` down to the bottom that differ
    // from the back colour, so 0 is the good result.
    const auto rowsAreBack = [&](const driver::WindowPicture& shot, int from) {
        int other = 0;
        for (int y = from; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) other += shot.at(x, y) != kBack;
        return other;
    };

    // The picture is taken only after painting has finished, or it could show a window not yet
    // drawn.
    platform::pumpUntilPainted();
    driver::WindowPicture shot = driver::renderWindow(dialog.hWnd());
    EXPECT_EQ(dialog.OuterHeight(), frmErro::kAlturaSemDetalhes);
    // Heights are in twips, 15 to a pixel: 2310 / 15 = 154 pixels folded and 4305 / 15 = 287
    // unfolded. The picture holds the inside of the window only, so the frame's top and bottom are
    // added.
    EXPECT_EQ(shot.height + frame.top + frame.bottom, 2310 / 15) << "the whole window";
    EXPECT_LE(shot.height, box.top);
    EXPECT_GE(shot.height, button.bottom) << "the buttons show whole";
    EXPECT_EQ(rowsAreBack(shot, button.bottom), 0) << "pixels under the buttons are not the dialog's back colour";

    click(dialog.cmdDetalhe);
    platform::pumpUntilPainted();
    shot = driver::renderWindow(dialog.hWnd());
    EXPECT_EQ(dialog.OuterHeight(), frmErro::kAlturaComDetalhes);
    EXPECT_EQ(shot.height + frame.top + frame.bottom, 4305 / 15) << "the whole window";
    // An ASSERT because the loops below read pixels down to the box's last row, which has to be
    // inside the picture.
    ASSERT_GE(shot.height, box.bottom) << "the detail box is cut";
    // Counts the black pixels along the four sides. right and bottom lie just outside the box,
    // hence the -1. Corners are counted once in a row and once in a column, which is why the
    // expected total is the plain 2 * width + 2 * height: 30 for a box of 10 by 5.
    int border = 0;
    for (int x = box.left; x < box.right; ++x)
        border += (shot.at(x, box.top) == kBorder) + (shot.at(x, box.bottom - 1) == kBorder);
    for (int y = box.top; y < box.bottom; ++y)
        border += (shot.at(box.left, y) == kBorder) + (shot.at(box.right - 1, y) == kBorder);
    EXPECT_EQ(border, 2 * (box.right - box.left) + 2 * (box.bottom - box.top)) << "the box's border is not whole";
    EXPECT_EQ(rowsAreBack(shot, box.bottom), 0);

    click(dialog.cmdDetalhe);
    platform::pumpUntilPainted();
    EXPECT_EQ(driver::renderWindow(dialog.hWnd()).height, 2310 / 15 - frame.top - frame.bottom) << "folded again";
}

TEST_F(ErrorDialog, ContinuarAndEscCloseIt) {
    fail(5, "first", "m.first");
    // The button unloads the dialog and does not just hide it, since FormEstaActivo no longer
    // finds it.
    click(formularioErro().cmdContinuar);
    EXPECT_FALSE(FormEstaActivo("frmErro"));

    // Closed, the next report opens it again with its own text.
    fail(7, "second", "m.second");
    ASSERT_TRUE(FormEstaActivo("frmErro"));
    EXPECT_NE(formularioErro().lblDetalhe.Caption().find("m.second"), std::string::npos);

    driver::pressKey('A');
    EXPECT_TRUE(FormEstaActivo("frmErro")) << "other keys do nothing";
    driver::pressKey(VK_ESCAPE);
    EXPECT_FALSE(FormEstaActivo("frmErro"));
}

// "Continuar" is the dialog's default button: Return continues, wherever the focus is.
TEST_F(ErrorDialog, ReturnPressesContinuar) {
    fail(5, "first", "m.first");
    ASSERT_TRUE(FormEstaActivo("frmErro"));
    // Nothing has been clicked before, so the key reaches the dialog with the focus as it was on
    // opening.
    driver::pressKey(VK_RETURN);
    platform::pumpUntilIdle();
    EXPECT_FALSE(FormEstaActivo("frmErro"));
}

TEST_F(ErrorDialog, NameComparisonIsCaseSensitive) {
    fail(5, "x", "m.p");
    EXPECT_TRUE(FormEstaActivo("frmErro"));
    EXPECT_FALSE(FormEstaActivo("frmerro"));
    EXPECT_FALSE(FormEstaActivo("FRMERRO"));
}

TEST_F(ErrorDialog, IsOwnedByTheMainWindowAndCentredOverIt) {
    // A bare form is enough, as the dialog finds its owner by the name "frmMain". It has to be
    // shown before the failure, because the owner is settled when the dialog opens.
    platform::forms::Form main("frmMain");
    main.Show();
    fail(5, "x", "m.p");
    EXPECT_EQ(GetWindow(formularioErro().hWnd(), GW_OWNER), main.hWnd());
    RECT owner{}, dialog{};
    GetWindowRect(main.hWnd(), &owner);
    GetWindowRect(formularioErro().hWnd(), &dialog);
    // Half of the spare width goes on each side: an owner at 100 and 800 wide puts a dialog 300
    // wide at 100 + 500 / 2 = 350.
    EXPECT_EQ(dialog.left, owner.left + (owner.right - owner.left - (dialog.right - dialog.left)) / 2);
    EXPECT_EQ(dialog.top, owner.top + (owner.bottom - owner.top - (dialog.bottom - dialog.top)) / 2)
        << "centred with its folded height";
    // The dialog goes first because it is owned by main's window, and main is a local that is gone
    // before the fixture's destructor runs.
    formularioErro().Unload();
    main.Unload();
}

}  // namespace
}  // namespace lantrix
