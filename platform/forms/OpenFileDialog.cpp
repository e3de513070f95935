// The open-file dialog (OpenFileDialog.h).
#include "platform/forms/OpenFileDialog.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/controls/EditControl.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Drawing.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Label.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/PictureBox.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/DropFiles.h"
#include "platform/text/CaseMapping.h"
#include "platform/text/CodePage.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

namespace {

namespace fs = std::filesystem;

// Set to 0 as each GetOpenFileNameW call starts, so after a cancelled dialog it reads 0 and not
// the error of an earlier call. One value per thread.
thread_local DWORD gLastError = 0;

// The bound in UTF-16 units for the filter list, the initial folder and the title, so that a text
// without its zero ends the search instead of running on through memory.
constexpr std::size_t kLongestText = 32767;
constexpr int kRowHeight = 18;

// A zero-terminated text of at most `limit` units (nothing when no zero comes within it).
std::optional<std::u16string> boundedText(const WCHAR* text, std::size_t limit) {
    // A null text counts as an empty one, which lets callers leave out optional fields; a missing
    // zero gives nothing, so the two cases stay apart.
    if (text == nullptr) return std::u16string();
    for (std::size_t i = 0; i < limit; ++i)
        if (text[i] == 0) return std::u16string(text, i);
    return std::nullopt;
}

// One entry of the "Files of type" box: the text shown, and the patterns of which a file name has
// to match one.
struct Filter {
    std::string text;
    std::vector<std::string> patterns;
};

// The filter pairs of a list "text\0patterns\0...\0\0"; nothing when it has no end in bounds.
std::optional<std::vector<Filter>> parseFilters(const WCHAR* list) {
    // Splits the list at its zeros into parts, then pairs them up. "Pictures\0*.png;*.ico\0All
    // Files\0*.*\0\0" gives four parts and so two filters, the first with the patterns *.png and
    // *.ico, the second with *. A null list gives no filters, which is not an error.
    std::vector<Filter> filters;
    if (list == nullptr) return filters;
    std::size_t at = 0;
    std::vector<std::string> parts;
    while (at < kLongestText) {
        std::size_t end = at;
        while (end < kLongestText && list[end] != 0) ++end;
        // The bound was reached inside a part, so its zero is missing and the whole list is
        // refused.
        if (end >= kLongestText) return std::nullopt;
        if (end == at) break;  // the double zero
        parts.push_back(utf16ToUtf8(std::u16string_view(list + at, end - at)));
        at = end + 1;
    }
    // The parts ended properly but filled the bound before the closing empty part came.
    if (at >= kLongestText) return std::nullopt;
    // A text at the end without its patterns is dropped: with three parts, i = 2 fails the test.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        Filter filter{parts[i], {}};
        std::string_view patterns = parts[i + 1];
        while (!patterns.empty()) {
            const std::size_t semicolon = patterns.find(';');
            std::string pattern(patterns.substr(0, semicolon));
            // fnmatch wants a real dot for "*.*", while users of this filter expect every file, so
            // it becomes "*" and "README" matches too. Empty pieces, as in "*.png;;*.ico", are
            // skipped.
            if (!pattern.empty()) filter.patterns.push_back(pattern == "*.*" ? "*" : pattern);
            patterns = semicolon == std::string_view::npos ? std::string_view() : patterns.substr(semicolon + 1);
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

bool isFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder is listed and entered like a folder.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isPlainFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string joined(const std::string& folder, const std::string& name) {
    // An absolute name stands by itself, which is how a full path typed into the name box works.
    // The root gets no second slash: "/" and "a.png" give "/a.png", "/pics" and "a.png" give
    // "/pics/a.png".
    if (!name.empty() && name.front() == '/') return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string normalFolder(const std::string& path) {
    // Resolves "..", "." and links, so going up from "/home/pics" by joining ".." ends as "/home"
    // and the path doesn't grow with each step. When it can't be resolved the path is kept as it
    // is.
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::path(path), error);
    if (error) return path;
    std::string text = canonical.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

class OpenFileDialogForm;
// The dialog that runs on this thread, for shownOpenFileDialog; null when none does. run sets it
// and puts the earlier one back.
OpenFileDialogForm*& currentDialog() {
    thread_local OpenFileDialogForm* dialog = nullptr;
    return dialog;
}

// The dialog's design: 480 x 330 pixels (twips below), also its smallest size when it resizes.
constexpr float kDesignWidth = 7200, kDesignHeight = 4950;
constexpr const char* kDesign = R"({"Properties": {"Caption": "Open", "BorderStyle": 3, "KeyPreview": true,
  "StartUpPosition": 1, "ClientWidth": 7200, "ClientHeight": 4950},
 "Controls": [
  {"Name": "lblLookIn", "Type": "Label", "Properties": {"Left": 120, "Top": 165, "Width": 900, "Height": 240, "Caption": "Look in:"}},
  {"Name": "lblFolder", "Type": "Label", "Properties": {"Left": 1080, "Top": 165, "Width": 6000, "Height": 240, "Caption": ""}},
  {"Name": "picFiles", "Type": "PictureBox", "Properties": {"Left": 120, "Top": 480, "Width": 6960, "Height": 3000,
     "ScaleMode": 3, "BackColor": 16777215}},
  {"Name": "lblName", "Type": "Label", "Properties": {"Left": 120, "Top": 3660, "Width": 1260, "Height": 240, "Caption": "File name:"}},
  {"Name": "lblType", "Type": "Label", "Properties": {"Left": 120, "Top": 4110, "Width": 1260, "Height": 240, "Caption": "Files of type:"}},
  {"Name": "cboType", "Type": "ComboBox", "Properties": {"Left": 1440, "Top": 4080, "Width": 4200, "Height": 330, "Style": 2}},
  {"Name": "cmdOpen", "Type": "CommandButton", "Properties": {"Left": 5880, "Top": 3600, "Width": 1200, "Height": 345, "Caption": "&Open"}},
  {"Name": "cmdCancel", "Type": "CommandButton", "Properties": {"Left": 5880, "Top": 4080, "Width": 1200, "Height": 345, "Caption": "Cancel"}}
 ]})";

// The modal form behind GetOpenFileNameW. The list, the name box and the buttons lead to go (show
// another folder) or accept (check a name), and finish stores the answer and hides the form, upon
// which run returns it. rows_, selected_ and top_ describe the list and change together in
// listFolder and choose.
class OpenFileDialogForm final : public Form {
public:
    OpenFileDialogForm(std::vector<Filter> filters, std::size_t filterIndex, std::string folder, std::string name,
                       std::string title, bool mustExist, bool sizable)
        : Form("dlgOpenFile"),
          filters_(std::move(filters)),
          filterIndex_(filterIndex),
          folder_(std::move(folder)),
          initialName_(std::move(name)),
          title_(std::move(title)),
          mustExist_(mustExist),
          sizable_(sizable) {
        // The handlers are in place before run loads the form, because loading already selects a
        // filter and through cboType.onClick fills the list.
        picFiles.onPaint = [this] { paintList(); };
        picFiles.onMouseDown = [this](std::int16_t, std::int16_t, float, float y) { choose(rowAt(y)); };
        picFiles.onDblClick = [this] { openRow(selected_); };
        picFiles.onKeyDown = [this](std::int16_t& key, std::int16_t) {
            // With nothing chosen, selected_ is -1 and the down key chooses row 0. Both tests keep
            // the index within rows_.
            if (key == VK_DOWN && selected_ + 1 < static_cast<int>(rows_.size())) choose(selected_ + 1);
            if (key == VK_UP && selected_ > 0) choose(selected_ - 1);
        };
        cboType.onClick = [this] {
            // The index is stored before the folder is listed again, since matches reads it there.
            if (cboType.ListIndex() >= 0) filterIndex_ = static_cast<std::size_t>(cboType.ListIndex());
            listFolder();
        };
        cmdOpen.onClick = [this] { open(); };
        cmdCancel.onClick = [this] { finish(std::nullopt); };
    }
    ~OpenFileDialogForm() override {
        // Keeps currentDialog from pointing at a destroyed form, should run have been left before
        // it put the outer one back.
        if (currentDialog() == this) currentDialog() = nullptr;
    }

    // Shows the dialog modally; the chosen file's full name, or nothing when cancelled.
    std::optional<std::string> run(Form* owner) {
        registerDesign("dlgOpenFile", kDesign);
        // Remembers a dialog that is already running on this thread, so a nested one gives the
        // place back when it ends.
        OpenFileDialogForm* outer = std::exchange(currentDialog(), this);
        Load();
        if (hasWindow()) {
            // The caption and the border are set after the load, which applies the design's own
            // "Open" and fixed border, and before the form is shown.
            setCaption(title_.empty() ? "Open" : title_);
            if (sizable_) setBorderStyle(vbSizable);
            // Returns once the form is hidden or closed. If finish never ran, chosen_ is still
            // empty and the answer is that of Cancel.
            Show(vbModal, owner);
        }
        currentDialog() = outer;
        if (hasWindow()) Unload();
        return chosen_;
    }

    std::size_t filterIndex() const { return filterIndex_; }

    OpenFileDialogView view() const {
        OpenFileDialogView v;
        v.window = hWnd();
        v.folder = folder_;
        v.fileName = edit_;
        v.list = picFiles.hWnd();
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            // rows and rowRects run in parallel. Rows scrolled off the top get negative positions,
            // and those below the list lie past its client area.
            v.rows.push_back(rows_[i].shown);
            v.rowRects.push_back(rowRect(static_cast<int>(i)));
        }
        v.filter = cboType.hWnd();
        for (const Filter& f : filters_) v.filters.push_back(f.text);
        v.open = cmdOpen.hWnd();
        v.cancel = cmdCancel.hWnd();
        return v;
    }

    Label lblLookIn{*this, "lblLookIn"};
    Label lblFolder{*this, "lblFolder"};
    PictureBox picFiles{*this, "picFiles"};
    Label lblName{*this, "lblName"};
    Label lblType{*this, "lblType"};
    ComboBox cboType{*this, "cboType"};
    CommandButton cmdOpen{*this, "cmdOpen"};
    CommandButton cmdCancel{*this, "cmdCancel"};

protected:
    void Form_Load() override {
        // The name box is a plain Edit window, not a control of the design, so its class has to be
        // registered before it is created and its font set by hand. Its place is in pixels: 96 is
        // the 1440 twips of cboType's left edge at 15 twips a pixel, and 240 the 3600 of cmdOpen's
        // top.
        registerEditClass();
        const std::u16string text = utf8ToUtf16(initialName_);
        edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                96, 240, 280, 22, hWnd(), nullptr, nullptr, nullptr);
        if (edit_) SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(drawing::systemFont()), 0);
        for (const Filter& filter : filters_) cboType.AddItem(filter.text);
        if (!filters_.empty()) {
            // The caller's index may lie past the last filter; matches uses it without a check, so
            // it is put right here first.
            if (filterIndex_ >= filters_.size()) filterIndex_ = 0;
            cboType.setListIndex(static_cast<std::int16_t>(filterIndex_));  // lists the folder
        } else {
            // Without filters no combo box click comes to fill the list.
            listFolder();
        }
    }
    void Form_Activate() override {
        if (edit_) ::SetFocus(edit_);
    }
    void Form_Resize() override {
        if (sizable_) layOut();
    }
    // KeyPreview in the design lets the form see keys before the focused control. Setting KeyCode
    // to 0 uses the key up, so that the control doesn't act on it as well.
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t) override {
        if (KeyCode == VK_RETURN) {
            KeyCode = 0;
            // With the focus in the list, Enter opens the chosen row even if the name box holds
            // another text; elsewhere the name box comes first, as with the Open button.
            if (GetFocus() == picFiles.hWnd() && selected_ >= 0) openRow(selected_);
            else open();
        } else if (KeyCode == VK_ESCAPE) {
            KeyCode = 0;
            finish(std::nullopt);
        }
    }

private:
    // shown is what the list paints, name what paths are built from: "[docs]" and "docs" for a
    // folder.
    struct Row {
        std::string shown;
        std::string name;
        bool folder = false;
    };

    void listFolder() {
        rows_.clear();
        // The old index would point at some other row of the new list.
        selected_ = -1;
        // The root has no folder above it, so it gets no ".." row.
        if (folder_ != "/") rows_.push_back(Row{"..", "..", true});
        std::vector<Row> folders, files;
        std::error_code error;
        // Errors go to the error code instead of being thrown: a folder that can't be read shows
        // just its ".." row, and an error on the way ends the loop with the entries found so far.
        for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            // Hidden entries stay out, and so do names the program cannot pass on intact.
            if (name.empty() || name.front() == '.' || !acceptableFileName(joined(folder_, name))) continue;
            const std::string full = joined(folder_, name);
            if (isFolder(full)) {
                // Folders are listed whatever the filter says, so that the user can still move
                // through them.
                folders.push_back(Row{"[" + name + "]", name, true});
            } else if (matches(name)) {
                files.push_back(Row{name, name, false});
            }
        }
        // Compares lower-case forms, so "b.png" comes between "A.png" and "C.png".
        auto byName = [](const Row& a, const Row& b) { return lowerCaseText(a.name) < lowerCaseText(b.name); };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        rows_.insert(rows_.end(), folders.begin(), folders.end());
        rows_.insert(rows_.end(), files.begin(), files.end());
        top_ = 0;
        lblFolder.setCaption(folder_);
        picFiles.invalidateArea(nullptr);
    }

    // The list takes what the frame gains, the folder, name and type boxes the width, and the
    // buttons and boxes under the list keep to the bottom and right; below the design's size
    // everything keeps its place and the frame cuts it.
    void layOut() {
        // The gain over the design's size in twips, never negative. A form 750 twips wider than
        // the design makes dx 750, so cboType becomes 4950 twips wide and the name box, 50 pixels
        // wider, 330 pixels.
        const float dx = std::max(0.0f, ScaleWidth() - kDesignWidth);
        const float dy = std::max(0.0f, ScaleHeight() - kDesignHeight);
        lblFolder.Move(1080, 165, 6000 + dx, 240);
        picFiles.Move(120, 480, 6960 + dx, 3000 + dy);
        lblName.Move(120, 3660 + dy);
        lblType.Move(120, 4110 + dy);
        cboType.Move(1440, 4080 + dy, 4200 + dx);
        cmdOpen.Move(5880 + dx, 3600 + dy);
        cmdCancel.Move(5880 + dx, 4080 + dy);
        if (edit_) {
            // The name box is a bare window placed in pixels, hence the conversion from twips.
            const int px = static_cast<int>(dx / kTwipsPerPixel), py = static_cast<int>(dy / kTwipsPerPixel);
            MoveWindow(edit_, 96, 240 + py, 280 + px, 22, TRUE);
        }
        picFiles.invalidateArea(nullptr);
    }

    bool matches(const std::string& name) const {
        if (filters_.empty()) return true;
        // One matching pattern is enough, and case is ignored: *.png takes "A.PNG". A filter whose
        // patterns are all empty matches no file.
        for (const std::string& pattern : filters_[filterIndex_].patterns)
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        return false;
    }

    int visibleRows() const {
        RECT client{};
        if (picFiles.hWnd()) GetClientRect(picFiles.hWnd(), &client);
        // Whole rows that fit: a client height of 200 gives 11. It is at least 1, as choose would
        // otherwise scroll past the row it has just chosen.
        return std::max(1, static_cast<int>(client.bottom / kRowHeight));
    }
    RECT rowRect(int index) const {
        RECT client{};
        if (picFiles.hWnd()) GetClientRect(picFiles.hWnd(), &client);
        // Positions count from the first row shown. With top_ at 5, row 7 covers y 36 to 54, and
        // rowAt turns y 40 back into 5 + 2 = 7.
        const int y = (index - top_) * kRowHeight;
        return RECT{0, y, client.right, y + kRowHeight};
    }
    int rowAt(float y) const {
        const int index = top_ + static_cast<int>(y) / kRowHeight;
        // Space below the last row gives -1, which choose ignores.
        return index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1;
    }

    void paintList() {
        HDC dc = picFiles.hDC();
        RECT client{};
        GetClientRect(picFiles.hWnd(), &client);
        drawing::fillRect(dc, client, GetSysColor(COLOR_WINDOW));
        // One row more than fits whole, so that the row cut by the bottom edge is painted too.
        for (int i = top_; i < static_cast<int>(rows_.size()) && i < top_ + visibleRows() + 1; ++i) {
            const RECT r = rowRect(i);
            const bool chosen = i == selected_;
            if (chosen) drawing::fillRect(dc, r, GetSysColor(COLOR_HIGHLIGHT));
            RECT text{r.left + 4, r.top, r.right - 4, r.bottom};
            drawing::drawText(dc, rows_[static_cast<std::size_t>(i)].shown, text,
                              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, drawing::systemFont(),
                              GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        }
    }

    void choose(int index) {
        if (index < 0) return;
        selected_ = index;
        // Scrolls just far enough to show the row. With 11 rows visible from 0, choosing row 11
        // makes top_ 1, so that row 11 is the last one shown.
        if (selected_ < top_) top_ = selected_;
        if (selected_ >= top_ + visibleRows()) top_ = selected_ - visibleRows() + 1;
        const Row& row = rows_[static_cast<std::size_t>(index)];
        // A folder leaves the typed name alone; its name is used when the row is opened.
        if (!row.folder && edit_) SetWindowTextW(edit_, utf8ToUtf16(row.name).c_str());
        picFiles.invalidateArea(nullptr);
    }

    void openRow(int index) {
        if (index < 0 || index >= static_cast<int>(rows_.size())) return;
        // A copy, so the row stays valid while go clears and refills rows_.
        const Row row = rows_[static_cast<std::size_t>(index)];
        if (row.folder) {
            go(joined(folder_, row.name));
            return;
        }
        accept(joined(folder_, row.name));
    }

    void go(const std::string& folder) {
        // The name is cleared along with the change of folder, or Open would look for the old
        // file's name in the new one.
        folder_ = normalFolder(folder);
        if (edit_) SetWindowTextW(edit_, u"");
        listFolder();
    }

    std::string typedName() const {
        if (!edit_) return {};
        WCHAR buffer[1024] = {};
        // Takes at most 1023 units and the zero. The result is held at 0 or above before it
        // becomes an unsigned length.
        const int length = GetWindowTextW(edit_, buffer, static_cast<int>(std::size(buffer)));
        return utf16ToUtf8(std::u16string_view(buffer, static_cast<std::size_t>(std::max(0, length))));
    }

    void open() {
        const std::string typed = typedName();
        // A typed name goes before the chosen row. With an empty box the row is opened, which is
        // how Open enters a folder chosen by a click.
        if (typed.empty()) {
            if (selected_ >= 0) openRow(selected_);
            return;
        }
        const std::string full = joined(folder_, typed);
        // A typed folder is entered, not answered; this also covers ".." and absolute paths.
        if (isFolder(full)) {
            go(full);
            return;
        }
        accept(full);
    }

    void accept(const std::string& full) {
        // A name that can't be passed on intact is refused whatever the flags say. Without
        // mustExist_ a name that doesn't exist yet is accepted. After a refusal the dialog stays
        // open with the typed text.
        if (!acceptableFileName(full) || (mustExist_ && !isPlainFile(full))) {
            MsgBox(full + "\nFile not found.\nCheck the file name and try again.", vbExclamation,
                   title_.empty() ? std::string("Open") : title_);
            return;
        }
        finish(full);
    }

    void finish(std::optional<std::string> chosen) {
        // Stored before the form is hidden, because hiding ends the modal Show in run, which then
        // returns chosen_.
        chosen_ = std::move(chosen);
        Hide();
    }

    std::vector<Filter> filters_;
    std::size_t filterIndex_;
    std::string folder_;
    std::string initialName_;
    std::string title_;
    bool mustExist_;
    bool sizable_;
    HWND edit_ = nullptr;
    std::vector<Row> rows_;
    int selected_ = -1;
    int top_ = 0;
    std::optional<std::string> chosen_;
};

Form* ownerForm(HWND owner) {
    if (owner == nullptr) return nullptr;
    for (Form* form : Forms::loaded())
        if (form->hWnd() == owner || (form->hWnd() && IsChild(form->hWnd(), owner))) return form;
    return nullptr;
}

// Writes `text` (and its zero) into a buffer of `size` units; false when it does not fit.
bool copyOut(const std::u16string& text, WCHAR* buffer, DWORD size) {
    // The zero needs a unit of its own: a text of 5 units needs a buffer of 6. When it doesn't fit
    // nothing is written.
    if (buffer == nullptr || text.size() + 1 > size) return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return true;
}

}  // namespace

std::optional<OpenFileDialogView> shownOpenFileDialog() {
    OpenFileDialogForm* dialog = currentDialog();
    // The dialog is registered before it has a window, so both have to be there before its handles
    // are read.
    if (dialog == nullptr || !dialog->hasWindow()) return std::nullopt;
    return dialog->view();
}

}  // namespace platform::forms

DWORD CommDlgExtendedError() { return platform::forms::gLastError; }

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
    using namespace platform::forms;
    using platform::utf16ToUtf8;
    using platform::utf8ToUtf16;
    gLastError = 0;
    // Nothing else in the structure is read until its size is one of the two accepted.
    if (ofn == nullptr || (ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W && ofn->lStructSize != sizeof(OPENFILENAMEW))) {
        gLastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        gLastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    const std::optional<std::vector<Filter>> filters = parseFilters(ofn->lpstrFilter);
    const std::optional<std::u16string> initial = boundedText(ofn->lpstrFile, ofn->nMaxFile);
    const std::optional<std::u16string> initialDir = boundedText(ofn->lpstrInitialDir, kLongestText);
    const std::optional<std::u16string> title = boundedText(ofn->lpstrTitle, kLongestText);
    // The initial name isn't tested here, since one without a zero is still used, up to its bound.
    if (!filters || !initialDir || !title) {
        gLastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // The initial name may be cut at nMaxFile without its zero: what lies within the bound is it.
    const std::string initialName = initial ? utf16ToUtf8(*initial) : utf16ToUtf8(std::u16string_view(ofn->lpstrFile, ofn->nMaxFile));

    // The folder shown first: the initial folder, else the initial name's, else the current one.
    std::string folder = utf16ToUtf8(*initialDir);
    std::string name = initialName;
    // The name is split when no initial folder was given: "/pics/a.png" gives "/pics" and "a.png",
    // "/a.png" gives "/" and "a.png". Otherwise it stays whole in the name box.
    if (const std::size_t slash = initialName.rfind('/'); slash != std::string::npos && folder.empty()) {
        folder = slash == 0 ? "/" : initialName.substr(0, slash);
        name = initialName.substr(slash + 1);
    }
    // A folder that is gone falls back to the current one, and to the root if even that can't be
    // had.
    if (folder.empty() || !isFolder(folder)) {
        char cwd[4096];
        folder = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("/");
    }
    // The structure counts filters from 1 and the dialog from 0; a 0 from the caller starts with
    // the first filter.
    const std::size_t filterIndex = ofn->nFilterIndex > 0 ? ofn->nFilterIndex - 1 : 0;

    OpenFileDialogForm dialog(*filters, filterIndex, normalFolder(folder), name, utf16ToUtf8(*title),
                              (ofn->Flags & OFN_FILEMUSTEXIST) != 0, (ofn->Flags & OFN_ENABLESIZING) != 0);
    const std::optional<std::string> chosen = dialog.run(ownerForm(ofn->hwndOwner));
    // gLastError is still 0 here, which tells a cancelled dialog from a failed one.
    if (!chosen) return FALSE;

    const std::u16string full = utf8ToUtf16(*chosen);
    if (!copyOut(full, ofn->lpstrFile, ofn->nMaxFile)) {
        // The units the name needs, in the buffer's first unit.
        if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<std::size_t>(full.size() + 1, 0xFFFF));
        gLastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    const std::size_t slash = full.rfind(u'/');
    // For "/pics/a.png" the name starts at 6 and the extension at 8, after the dot at 7. A dot in
    // a folder's name or at the start of the file's name is no extension and gives 0, as in
    // "/v1.2/readme".
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = full.rfind(u'.');
    ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(nameStart, 0xFFFF));
    ofn->nFileExtension =
        dot != std::u16string::npos && dot > nameStart ? static_cast<WORD>(std::min<std::size_t>(dot + 1, 0xFFFF)) : 0;
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
        std::u16string title16 = full.substr(nameStart);
        // Unlike the full name, a title that is too long is cut and is no error: with room for 4
        // units "a.png" becomes "a.p" and its zero.
        if (title16.size() + 1 > ofn->nMaxFileTitle) title16.resize(ofn->nMaxFileTitle - 1);
        copyOut(title16, ofn->lpstrFileTitle, ofn->nMaxFileTitle);
    }
    // Counted from 1 again, so a caller that reuses the structure starts with the filter chosen
    // last. A cancelled dialog leaves the field as it was.
    if (!filters->empty()) ofn->nFilterIndex = static_cast<DWORD>(dialog.filterIndex() + 1);
    return TRUE;
}
