// The open-file dialog, driven by the test driver as an operator would: the folder's list under
// the chosen filter, going into a folder, choosing a file by a click or by its typed name,
// refusing a name that is no file, cancelling, and the structure's fields and errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/forms/MsgBox.h"
#include "platform/forms/OpenFileDialog.h"
#include "platform/forms/tests/FormsTestSupport.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/text/CodePage.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPosition.h"

namespace {

namespace fs = std::filesystem;
namespace driver = platform::display;
using platform::forms::OpenFileDialogView;
using platform::forms::shownOpenFileDialog;

// Pairs of a description and its patterns, each ended by a null, with patterns separated by
// semicolons. The literal's own terminator supplies the second null that ends the list. "*.ICO"
// also has to find "A.ico", so case must not matter.
constexpr char16_t kFilters[] = u"Pictures\0*.png;*.ICO\0All Files\0*.*\0";

class OpenFileDialog : public formstest::FormsTest {
protected:
    OpenFileDialog() {
        fs::create_directories(folder / "sub");
        // The names cover the cases of the listing: two files that match the picture filter, one
        // that does not, a dot file that stays out of both lists although "*.png" fits it, and a
        // file one folder down.
        for (const char* name : {"b.png", "A.ico", "notes.txt", ".hidden.png", "sub/inner.png"})
            std::ofstream(folder / name) << "x";
        // Kept in a member because the structure stores only a pointer to the text, which must
        // live as long as the calls made with it.
        folderText = platform::utf8ToUtf16(folder.string());
        ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
        ofn.lpstrFilter = kFilters;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 256;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = 256;
        ofn.lpstrInitialDir = folderText.c_str();
        ofn.lpstrTitle = u"Select Image";
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES | OFN_ENABLESIZING | OFN_DONTADDTORECENT;
    }
    // Runs `steps` on the shown dialog from its own loop, then the call; its answer.
    BOOL run(std::function<void(const OpenFileDialogView&)> steps) {
        // Queued before the call because GetOpenFileNameW does not return until the dialog closes.
        // Each set of steps must therefore end by closing it, or run() would wait on. The tests
        // can capture their locals by reference, since they outlive the call.
        later([steps] {
            const auto view = shownOpenFileDialog();
            ASSERT_TRUE(view.has_value());
            steps(*view);
        });
        return GetOpenFileNameW(&ofn);
    }

    static POINT middle(const RECT& r) { return formstest::middleOf(r); }
    // The index found also selects the row's rectangle in rowRects. The text must match exactly,
    // with the brackets of a folder such as "[sub]". A missing row records a failure and gives 0,
    // so the steps go on and can still close the dialog.
    static std::size_t row(const OpenFileDialogView& view, const std::string& text) {
        for (std::size_t i = 0; i < view.rows.size(); ++i)
            if (view.rows[i] == text) return i;
        ADD_FAILURE() << "no row " << text;
        return 0;
    }
    std::string chosen() const { return platform::utf16ToUtf8(file); }

    const platform::testing::TempFolder scratch{"open-dialog"};
    // Initialised from scratch, which therefore has to be declared first.
    const fs::path folder = scratch.path();
    std::u16string folderText;
    // Starts empty, so the dialog opens without a proposed name and a cancelled call can be seen
    // to have written nothing.
    WCHAR file[256] = {};
    WCHAR title[256] = {};
    OPENFILENAMEW ofn{};
    // Records the message boxes raised during a test, which is how a refused name is counted.
    platform::forms::MsgBoxHook messageBoxes;
};

TEST_F(OpenFileDialog, ListsFoldersThenTheFilesOfTheFilterAndAClickChoosesOne) {
    std::vector<std::string> rows, allRows;
    const BOOL answer = run([&](const OpenFileDialogView& view) {
        rows = view.rows;
        // "All Files" from the filter list, by the keyboard.
        SetFocus(view.filter);
        // One step down moves from "Pictures" to "All Files", and the list is filled anew at once,
        // without a further confirmation.
        driver::pressKey(VK_DOWN);
        allRows = shownOpenFileDialog()->rows;
        // A view is a snapshot, so the one passed in still describes the picture filter. Rows and
        // rectangles are taken again to match what is now shown.
        const OpenFileDialogView now = *shownOpenFileDialog();
        // A single click only selects the file; the click on Open below ends the dialog.
        driver::click(now.list, middle(now.rowRects[row(now, "b.png")]));
        driver::click(now.open, POINT{10, 10});
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"..", "[sub]", "A.ico", "b.png"}));
    EXPECT_EQ(allRows, (std::vector<std::string>{"..", "[sub]", "A.ico", "b.png", "notes.txt"}));
    ASSERT_TRUE(answer);
    const std::string expected = (folder / "b.png").string();
    EXPECT_EQ(chosen(), expected);
    EXPECT_EQ(platform::utf16ToUtf8(title), "b.png");
    // Both offsets count from 0 within the full path: the name "b.png" is its last 5 characters
    // and the extension "png" its last 3.
    EXPECT_EQ(ofn.nFileOffset, expected.size() - 5);
    EXPECT_EQ(ofn.nFileExtension, expected.size() - 3);
    // Filters are counted from 1, so the second pair is 2.
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(OpenFileDialog, WithSizingTheListAndBoxesFollowTheFrame) {
    // Places relative to the dialog's client area, before and after the frame grows by 200 x 150
    // pixels and after it shrinks below the design's size.
    struct Places {
        RECT list, fileName, filter, open, cancel;
    };
    auto placesOf = [](const OpenFileDialogView& view) {
        auto at = [&](HWND hwnd) {
            RECT r{};
            GetWindowRect(hwnd, &r);
            // Converts from screen to client coordinates. A RECT is passed as its two corner
            // points, hence the count of 2.
            MapWindowPoints(nullptr, view.window, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        return Places{at(view.list), at(view.fileName), at(view.filter), at(view.open), at(view.cancel)};
    };
    Places design{}, grown{}, shrunk{};
    LONG_PTR style = 0;
    run([&](const OpenFileDialogView& view) {
        style = GetWindowLongPtrW(view.window, GWL_STYLE);
        design = placesOf(view);
        RECT frame{};
        GetWindowRect(view.window, &frame);
        MoveWindow(view.window, frame.left, frame.top, frame.right - frame.left + 200, frame.bottom - frame.top + 150,
                   TRUE);
        grown = placesOf(*shownOpenFileDialog());
        // Smaller than the design, so that the lower limit of the layout is reached.
        MoveWindow(view.window, frame.left, frame.top, 200, 150, TRUE);
        shrunk = placesOf(*shownOpenFileDialog());
        MoveWindow(view.window, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        driver::click(view.cancel, POINT{10, 10});
    });
    EXPECT_NE(style & WS_THICKFRAME, 0);
    // Gives the change from a to b as "dx,dy" of the corner and "width x height" of the size, so
    // "0,150 200x0" means 150 pixels lower and 200 wider.
    auto moved = [](const RECT& a, const RECT& b) {
        return std::to_string(b.left - a.left) + "," + std::to_string(b.top - a.top) + " " +
               std::to_string((b.right - b.left) - (a.right - a.left)) + "x" +
               std::to_string((b.bottom - b.top) - (a.bottom - a.top));
    };
    // The list takes up the growth both ways, the two boxes move down and widen, and the buttons
    // move with the lower right corner at an unchanged size.
    EXPECT_EQ(moved(design.list, grown.list), "0,0 200x150");
    EXPECT_EQ(moved(design.fileName, grown.fileName), "0,150 200x0");
    EXPECT_EQ(moved(design.filter, grown.filter), "0,150 200x0");
    EXPECT_EQ(moved(design.open, grown.open), "200,150 0x0");
    EXPECT_EQ(moved(design.cancel, grown.cancel), "200,150 0x0");
    // Below the design's size the controls stay where the design put them and are not squeezed
    // together.
    EXPECT_EQ(moved(design.list, shrunk.list), "0,0 0x0");
    EXPECT_EQ(moved(design.open, shrunk.open), "0,0 0x0");

    // Without the flag the frame stays fixed.
    ofn.Flags &= ~OFN_ENABLESIZING;
    run([&](const OpenFileDialogView& view) {
        style = GetWindowLongPtrW(view.window, GWL_STYLE);
        driver::click(view.cancel, POINT{10, 10});
    });
    EXPECT_EQ(style & WS_THICKFRAME, 0);
}

TEST_F(OpenFileDialog, ADoubleClickGoesIntoAFolderAndATypedNameIsTaken) {
    std::vector<std::string> inner;
    std::string innerFolder;
    const BOOL answer = run([&](const OpenFileDialogView& view) {
        driver::doubleClick(view.list, middle(view.rowRects[row(view, "[sub]")]));
        inner = shownOpenFileDialog()->rows;
        innerFolder = shownOpenFileDialog()->folder;
        // The click puts the focus in the name box, which receives the keys that follow.
        driver::click(view.fileName, POINT{5, 5});
        driver::typeText("inner.png");
        // Enter acts as Open, and the bare name is looked up in the folder now shown, giving
        // sub/inner.png.
        driver::pressKey(VK_RETURN);
    });
    EXPECT_EQ(inner, (std::vector<std::string>{"..", "inner.png"}));
    EXPECT_EQ(innerFolder, (folder / "sub").string());
    ASSERT_TRUE(answer);
    EXPECT_EQ(chosen(), (folder / "sub" / "inner.png").string());
}

TEST_F(OpenFileDialog, ANameThatIsNoFileIsRefusedAndCancelAnswersFalse) {
    std::size_t refusals = 0;
    const BOOL answer = run([&](const OpenFileDialogView& view) {
        driver::click(view.fileName, POINT{5, 5});
        driver::typeText("missing.png");
        driver::click(view.open, POINT{10, 10});
        // Read before Escape, so the count belongs to the refused name and not to the cancelling.
        refusals = messageBoxes.calls().size();
        EXPECT_TRUE(shownOpenFileDialog().has_value());  // still shown
        driver::pressKey(VK_ESCAPE);
    });
    EXPECT_EQ(refusals, 1u);
    EXPECT_FALSE(answer);
    // Zero tells a cancelled dialog from a failed call, as both answer FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(file[0], 0);
}

TEST_F(OpenFileDialog, ANameLongerThanTheBufferIsRefusedWithTheSizeNeeded) {
    // Eight characters cannot hold the full path with its terminator.
    ofn.nMaxFile = 8;
    const BOOL answer = run([&](const OpenFileDialogView& view) {
        driver::doubleClick(view.list, middle(view.rowRects[row(view, "b.png")]));
    });
    EXPECT_FALSE(answer);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // On this error the first element of the buffer carries the required length in characters,
    // including the closing null.
    EXPECT_EQ(file[0], (folder / "b.png").string().size() + 1);
}

TEST_F(OpenFileDialog, MalformedStructuresAreRefusedWithoutADialog) {
    // Each case starts from a copy of the valid structure and spoils one field, so the error can
    // come only from that field.
    OPENFILENAMEW bad = ofn;
    bad.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameW(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    EXPECT_FALSE(GetOpenFileNameW(nullptr));
    bad = ofn;
    bad.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileNameW(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    // A filter list without its end.
    std::u16string endless(40000, u'a');
    bad = ofn;
    // The string has 40000 letters and a single closing null, not the pair that ends a filter
    // list, so the call has to give up its search and refuse.
    bad.lpstrFilter = endless.c_str();
    EXPECT_FALSE(GetOpenFileNameW(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    EXPECT_FALSE(shownOpenFileDialog().has_value());
}

}  // namespace
