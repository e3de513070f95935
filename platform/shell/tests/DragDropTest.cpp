// Drags inside the program, driven by injected pointer and key input as a real pointer drives
// them: the target hears the pointer enter, move over and leave and finally the drop, the source
// the target's answers and the end; Ctrl asks for a copy, Esc cancels, a transparent part of a
// window lets the drop through to the target below, and a target that goes away mid-drag is not
// called again. Drops from other programs take the same way (detail::desktopDrag*).
#include <gtest/gtest.h>

#include "platform/display/tests/DisplayTestSupport.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DragDrop.h"

namespace {

using namespace displaytest;
namespace driver = platform::display;
using platform::DragState;

class Files : public platform::DragData {
public:
    bool hasFormat(UINT format) override { return format == CF_HDROP; }
    std::vector<std::string> files() override { return {"/tmp/a.png"}; }
};

struct Recorder : platform::DropTarget {
    std::vector<std::string> heard;
    DWORD answer = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    DWORD dragOver(platform::DragData&, POINT, DWORD, DWORD, DWORD effect, DragState state) override {
        heard.push_back(state == DragState::Enter ? "enter" : state == DragState::Leave ? "leave" : "over");
        return effect & answer;
    }
    DWORD drop(platform::DragData& data, POINT, DWORD, DWORD, DWORD effect) override {
        heard.push_back("drop " + data.files().at(0) + " effect " + std::to_string(effect));
        return effect & answer;
    }
};

struct Source : platform::DragSource {
    std::vector<DWORD> feedback;
    std::vector<DWORD> completions;
    void giveFeedback(DWORD effect) override { feedback.push_back(effect); }
    void completed(DWORD effect) override { completions.push_back(effect); }
};

class DragDropTest : public DisplayTest {
protected:
    void SetUp() override {
        top = panels.create(RGB(255, 255, 255), RECT{0, 0, 300, 100}, nullptr, WS_POPUP | WS_VISIBLE);
        left = panels.create(RGB(0, 0, 255), RECT{10, 10, 90, 90}, top);
        right = panels.create(RGB(255, 0, 0), RECT{200, 10, 280, 90}, top);
        source = std::make_shared<Source>();
        // A press on the left panel starts a drag.
        panels.react = [this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (hwnd == left && message == WM_LBUTTONDOWN && startDrags)
                started = platform::beginDrag(left, std::make_shared<Files>(), source, allowed);
            return std::nullopt;
        };
        ASSERT_EQ(RegisterDragDrop(right, &target), S_OK);
    }
    void TearDown() override {
        RevokeDragDrop(right);
        platform::cancelDrag();
    }

    HWND top = nullptr, left = nullptr, right = nullptr;
    Recorder target;
    std::shared_ptr<Source> source;
    DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    bool startDrags = true;
    bool started = false;
};

TEST_F(DragDropTest, AMoveOntoATargetAndTheDrop) {
    driver::drag(top, POINT{50, 50}, POINT{240, 50}, driver::MouseButton::Left, 4);
    EXPECT_TRUE(started);
    EXPECT_FALSE(platform::dragInProgress());
    ASSERT_GE(target.heard.size(), 2u);
    EXPECT_EQ(target.heard.front(), "enter");
    EXPECT_EQ(target.heard.back(), "drop /tmp/a.png effect 2");
    EXPECT_EQ(source->completions, (std::vector<DWORD>{DROPEFFECT_MOVE}));
    // Outside the target the source heard "none", over it the move.
    EXPECT_EQ(source->feedback.front(), DROPEFFECT_NONE);
    EXPECT_EQ(source->feedback.back(), DROPEFFECT_MOVE);
    // The pointer's messages during the drag went to the drag, not to the source window.
    EXPECT_TRUE(panels.of(WM_LBUTTONUP).empty());
}

TEST_F(DragDropTest, CtrlAsksForACopy) {
    driver::keyDown(VK_CONTROL);
    driver::drag(top, POINT{50, 50}, POINT{240, 50});
    driver::keyUp(VK_CONTROL);
    EXPECT_EQ(target.heard.back(), "drop /tmp/a.png effect 1");
    EXPECT_EQ(source->completions, (std::vector<DWORD>{DROPEFFECT_COPY}));
}

TEST_F(DragDropTest, EscCancelsAndTheTargetHearsTheLeave) {
    driver::moveMouse(top, POINT{50, 50});
    driver::pressButton();
    driver::moveMouse(top, POINT{240, 50});
    driver::pressKey(VK_ESCAPE);
    driver::releaseButton();
    EXPECT_EQ(target.heard.front(), "enter");
    EXPECT_EQ(target.heard.back(), "leave");
    EXPECT_EQ(source->completions, (std::vector<DWORD>{DROPEFFECT_NONE}));
}

TEST_F(DragDropTest, NothingTakesADropOutsideTargetsOrOneTheTargetRefuses) {
    driver::drag(top, POINT{50, 50}, POINT{150, 50});
    EXPECT_TRUE(target.heard.empty());
    target.answer = DROPEFFECT_NONE;
    clock.advance(std::chrono::seconds(1));  // not a double click
    driver::drag(top, POINT{50, 50}, POINT{240, 50});
    EXPECT_EQ(source->completions, (std::vector<DWORD>{DROPEFFECT_NONE, DROPEFFECT_NONE}));
}

TEST_F(DragDropTest, ADragNeedsAButtonAndAnEffectAndRunsOneAtATime) {
    EXPECT_FALSE(platform::beginDrag(left, std::make_shared<Files>(), source, DROPEFFECT_COPY)) << "no button held";
    allowed = DROPEFFECT_NONE;
    driver::drag(top, POINT{50, 50}, POINT{240, 50});
    EXPECT_FALSE(started);
    allowed = DROPEFFECT_COPY;
    clock.advance(std::chrono::seconds(1));
    driver::moveMouse(top, POINT{50, 50});
    driver::pressButton();
    EXPECT_TRUE(started);
    EXPECT_FALSE(platform::beginDrag(left, std::make_shared<Files>(), source, DROPEFFECT_COPY)) << "one runs already";
    driver::releaseButton();
}

TEST_F(DragDropTest, ATargetThatGoesAwayMidDragIsNotCalledAgain) {
    driver::moveMouse(top, POINT{50, 50});
    driver::pressButton();
    driver::moveMouse(top, POINT{240, 50});
    ASSERT_EQ(target.heard, (std::vector<std::string>{"enter"}));
    RevokeDragDrop(right);
    driver::moveMouse(top, POINT{245, 50});
    driver::releaseButton();
    EXPECT_EQ(target.heard, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(source->completions, (std::vector<DWORD>{DROPEFFECT_NONE}));
}

TEST_F(DragDropTest, ADesktopDropReachesTheTargetUnderThePoint) {
    Files files;
    POINT over{240, 50};
    ClientToScreen(top, &over);
    EXPECT_EQ(platform::detail::desktopDragOver(files, over, DROPEFFECT_COPY), DROPEFFECT_COPY);
    EXPECT_EQ(platform::detail::desktopDrop(files, over, DROPEFFECT_COPY), DROPEFFECT_COPY);
    EXPECT_EQ(target.heard, (std::vector<std::string>{"enter", "drop /tmp/a.png effect 1"}));
    POINT outside{150, 50};
    ClientToScreen(top, &outside);
    EXPECT_EQ(platform::detail::desktopDrop(files, outside, DROPEFFECT_COPY), DROPEFFECT_NONE);
    platform::detail::desktopDragOver(files, over, DROPEFFECT_COPY);
    platform::detail::desktopDragLeave(files);
    EXPECT_EQ(target.heard.back(), "leave");
}

}  // namespace
