// The common open-file dialog, GetOpenFileNameW: the runtime's own modal dialog (a form) that
// lists a folder's sub-folders and the files matching the chosen filter, and answers the chosen
// file's full name.
//
//     OPENFILENAMEW ofn{};
//     ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
//     ofn.lpstrFilter = u"Pictures\0*.png;*.ico\0All Files\0*.*\0";
//     ofn.lpstrFile = buffer; ofn.nMaxFile = 256;
//     if (GetOpenFileNameW(&ofn)) ... buffer holds the name
//
// The dialog: the folder shown ("Look in"), the list (".." to go up, "[name]" for a folder, then
// the files; a click chooses, a double click opens), the file name (typed: a name in the folder,
// an absolute path, or a folder to go to), the filter ("Files of type") and Open and Cancel.
// Enter is Open, Esc Cancel. With OFN_ENABLESIZING the frame resizes: the list takes what it
// gains, the boxes widen and the buttons keep to the bottom right. With OFN_FILEMUSTEXIST a name that is no existing plain file is
// refused with a message box and the dialog stays. Names are UTF-8 inside the program and UTF-16
// in the structure; only names that are valid UTF-8 are listed.
//
// The structure is read with its bounds: lStructSize must be the 76-byte form or the whole
// structure, the initial name is read only within nMaxFile units, the filter list only up to its
// double zero (within 32767 units). Errors (CommDlgExtendedError): CDERR_STRUCTSIZE,
// CDERR_INITIALIZATION (no file buffer, a filter without its end), FNERR_BUFFERTOOSMALL (the
// chosen name does not fit nMaxFile: the buffer's first unit then holds the units needed).
// Cancelling answers FALSE with error 0. User-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const WCHAR* lpstrFilter;
    WCHAR* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    WCHAR* lpstrFile;
    DWORD nMaxFile;
    WCHAR* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const WCHAR* lpstrInitialDir;
    const WCHAR* lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    const WCHAR* lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    const WCHAR* lpTemplateName;
};

// The size callers of the older form pass (the structure as it was without its later fields).
constexpr DWORD OPENFILENAME_SIZE_VERSION_400W = 76;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
// The error of the last dialog call of this thread (0: none, or cancelled).
DWORD CommDlgExtendedError();

namespace platform::forms {

// What a test drives of the open-file dialog that is shown (from code posted into its modal
// loop): its window, the file name's edit window, the list's window with its rows and the
// place of each (list client pixels), the filter's combo box and the two buttons.
struct OpenFileDialogView {
    HWND window = nullptr;
    std::string folder;
    HWND fileName = nullptr;
    HWND list = nullptr;
    std::vector<std::string> rows;  // "..", "[folder]", "file.png" as shown
    std::vector<RECT> rowRects;
    HWND filter = nullptr;
    std::vector<std::string> filters;
    HWND open = nullptr;
    HWND cancel = nullptr;
};
std::optional<OpenFileDialogView> shownOpenFileDialog();

}  // namespace platform::forms
