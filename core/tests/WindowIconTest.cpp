// The program's icon set on a window and its top-level owner.
#include <gtest/gtest.h>

#include <vector>

#include "core/modAlphaIcon.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"

namespace lantrix {
namespace {

// Checks which windows receive WM_SETICON, in what order and with which icons, when
// DefinirIconesDaJanela runs. The fixture's windows share a procedure that appends each such
// message to a global list, and the tests then read that list by index. The list outlives a single
// test, so the fixture empties it once its windows exist.
struct SetIcon {
    HWND window;
    WPARAM kind;
    HICON icon;
};

std::vector<SetIcon> gSetIcons;

LRESULT recordingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETICON) gSetIcons.push_back({hwnd, wParam, reinterpret_cast<HICON>(lParam)});
    // Recorded messages go on to the default handling too, so the windows still behave as ordinary
    // ones.
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Gives 0 for a handle GetIconInfo rejects. GetIconInfo creates both bitmaps for the caller, so
// they are deleted here.
int iconWidth(HICON icon) {
    ICONINFO info;
    if (!GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap;
    GetObject(info.hbmColor, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

// A main window owned by a hidden top-level window (the program's task-bar owner) through a
// window in between.
class WindowIcons : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc;
        wc.lpfnWndProc = &recordingProcedure;
        wc.lpszClassName = u"IconRecorder";
        RegisterClassW(&wc);
        owner = create(nullptr);
        middle = create(owner);
        window = create(middle);
        gSetIcons.clear();
    }
    // Destroying an owner also destroys the windows it owns, so this one call takes down middle
    // and window.
    void TearDown() override { DestroyWindow(owner); }

    static HWND create(HWND ownerWindow) {
        return CreateWindowExW(0, u"IconRecorder", u"", WS_OVERLAPPED, 0, 0, 100, 100, ownerWindow, nullptr, nullptr,
                               nullptr);
    }

    HWND owner = nullptr;
    HWND middle = nullptr;
    HWND window = nullptr;
};

TEST_F(WindowIcons, BigThenSmallToTheTopOwnerAndTheWindow) {
    // The direct owner is middle, so finding owner in the list below proves the whole chain was
    // climbed.
    ASSERT_EQ(GetWindow(window, GW_OWNER), middle);
    DefinirIconesDaJanela(window, "MICO", true);
    // Fatal on a mismatch, because the indexing below needs four entries: two sizes times two
    // windows.
    ASSERT_EQ(gSetIcons.size(), 4u);
    EXPECT_EQ(gSetIcons[0].window, owner);
    EXPECT_EQ(gSetIcons[0].kind, ICON_BIG);
    EXPECT_EQ(gSetIcons[1].window, window);
    EXPECT_EQ(gSetIcons[1].kind, ICON_BIG);
    EXPECT_EQ(gSetIcons[2].window, owner);
    EXPECT_EQ(gSetIcons[2].kind, ICON_SMALL);
    EXPECT_EQ(gSetIcons[3].window, window);
    EXPECT_EQ(gSetIcons[3].kind, ICON_SMALL);
    EXPECT_EQ(gSetIcons[0].icon, gSetIcons[1].icon);
    EXPECT_EQ(iconWidth(gSetIcons[1].icon), 32);
    EXPECT_EQ(iconWidth(gSetIcons[3].icon), 16);
}

TEST_F(WindowIcons, WithoutTheOwnerFlagOnlyTheWindow) {
    DefinirIconesDaJanela(window, "MICO", false);
    ASSERT_EQ(gSetIcons.size(), 2u);
    EXPECT_EQ(gSetIcons[0].window, window);
    EXPECT_EQ(gSetIcons[1].window, window);
    EXPECT_NE(gSetIcons[0].icon, nullptr);
}

TEST_F(WindowIcons, MissingResourceLeavesTheWindowWithoutIcons) {
    DefinirIconesDaJanela(window, "NOICON", false);
    // Both messages are still sent, each with a null icon.
    ASSERT_EQ(gSetIcons.size(), 2u);
    EXPECT_EQ(gSetIcons[0].icon, nullptr);
    EXPECT_EQ(gSetIcons[1].icon, nullptr);
}

}  // namespace
}  // namespace lantrix
