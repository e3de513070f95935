// OLE drag and drop between user controls of one form, driven by injected pointer input: the
// source's and the target's events in order with their arguments, data a target asks for late
// (OLESetData), a control without drop mode that lets nothing in, and the DataObject's members.
#include "platform/forms/UserControl.h"

#include "FormsTestSupport.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DropFiles.h"

using namespace platform::forms;
using platform::operator""_guid;
using formstest::FormsTest;
using platform::Variant;
namespace driver = platform::display;

namespace {

class ITile : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{0A7E5C31-8D2B-4F60-B1C9-3E5D7A9F1B01}"_guid;
    using Base = platform::IDispatch;
};

// A control that drags its caption (and a late picture format) and records what it hears.
class Tile final : public UserControlObject<Tile, ITile> {
public:
    Tile() : UserControlObject("Tile") {}
    // The table is built on the first call and then shared by every tile. Its name is the same
    // string that the design and the HostedControl members give as the control's type.
    static const platform::DispatchTable<Tile>& dispatchTable() {
        static const platform::DispatchTable<Tile> table("FormsTest.Tile");
        return table;
    }

    // Null until SetUp hands over the shared log, and say() drops what it hears before then, so
    // events raised while the form loads leave no lines.
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::int32_t allowed = vbDropEffectCopy | vbDropEffectMove;
    // Zero cannot mark "leave it", because vbDropEffectNone is 0 and is a real answer.
    std::int32_t answer = -1;  // the effect a target sets (-1: leaves it)
    std::string askedFor;      // what GetData(vbCFDIB) gave the target

protected:
    // Any button press starts a drag, so the press injected by driver::drag leads to OLEStartDrag.
    void UserControl_MouseDown(std::int16_t, std::int16_t, float, float) override { OLEDrag(); }
    void UserControl_OLEStartDrag(platform::Ref<DataObject>& Data, std::int32_t& AllowedEffects) override {
        say("StartDrag");
        Data->SetData(Variant(name));
        // A format without a value only announces it. The source is asked for the data through
        // OLESetData when a target calls GetData(vbCFDIB), which here happens during the drop.
        Data->SetData(Variant::missing(), Variant(vbCFDIB));
        AllowedEffects = allowed;
    }
    void UserControl_OLESetData(platform::Ref<DataObject>& Data, std::int16_t& DataFormat) override {
        say("SetData " + std::to_string(DataFormat));
        // Filling the object under the format asked for lets the target's waiting GetData return
        // this text, which ends up in askedFor.
        Data->SetData(Variant("late picture"), Variant(DataFormat));
    }
    void UserControl_OLEGiveFeedback(std::int32_t& Effect, bool&) override { say("GiveFeedback " + std::to_string(Effect)); }
    void UserControl_OLECompleteDrag(std::int32_t& Effect) override { say("CompleteDrag " + std::to_string(Effect)); }
    void UserControl_OLEDragOver(platform::Ref<DataObject>& Data, std::int32_t& Effect, std::int16_t&, std::int16_t&,
                                 float&, float&, std::int16_t& State) override {
        say("DragOver " + Data->GetData(vbCFText).toString() + " state " + std::to_string(State));
        // With -1 the effect stays as it was passed in. In the first test copy and move are both
        // allowed and the drag then reports 2, a move.
        if (answer >= 0) Effect = answer;
    }
    void UserControl_OLEDragDrop(platform::Ref<DataObject>& Data, std::int32_t& Effect, std::int16_t& Button,
                                 std::int16_t& Shift, float& X, float& Y) override {
        // Asking before say() puts the source's "SetData 8" line ahead of the target's "DragDrop"
        // line, the order the first test expects.
        askedFor = Data->GetData(vbCFDIB).toString();
        say("DragDrop " + Data->GetData(vbCFText).toString() + " effect " + std::to_string(Effect) + " button " +
            std::to_string(Button) + " shift " + std::to_string(Shift) + " at " + std::to_string(static_cast<int>(X)) +
            "," + std::to_string(static_cast<int>(Y)));
        if (answer >= 0) Effect = answer;
    }

private:
    void say(const std::string& what) {
        // Only a GiveFeedback line equal to the last line in the log is dropped, since the number
        // of repeats is of no interest. With "DragOver" logged in between, the same feedback is
        // written again, and other repeated events are all kept.
        if (log && (log->empty() || log->back() != name + " " + what || what.rfind("GiveFeedback", 0) != 0))
            log->push_back(name + " " + what);
    }
};

class TileForm : public Form {
public:
    TileForm() : Form("frmTiles") {}
    HostedControl source{*this, "source", "FormsTest.Tile", [] { return platform::unknownOf(platform::makeObject<Tile>()); }};
    HostedControl target{*this, "target", "FormsTest.Tile", [] { return platform::unknownOf(platform::makeObject<Tile>()); }};
};

class OleDragDrop : public FormsTest {
protected:
    void SetUp() override {
        // Pixels as the form's scale; the source at (10, 10), the target at (150, 10), 100 x 60.
        design("frmTiles", R"({"Properties": {"BorderStyle": 0, "ScaleMode": 3, "ClientWidth": 4500, "ClientHeight": 1500},
            "Controls": [{"Name": "source", "Type": "FormsTest.Tile", "Properties": {"Left": 10, "Top": 10, "Width": 100, "Height": 60}},
                         {"Name": "target", "Type": "FormsTest.Tile", "Properties": {"Left": 150, "Top": 10, "Width": 100, "Height": 60}}]})");
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
        // Both tiles write to one log, so the order of events across the two controls can be
        // compared.
        source().log = target().log = &log;
        source().name = "source";
        target().name = "target";
        // Only the target is switched to take drops. The source keeps its default mode, which is
        // why feedback over it reports effect 0.
        target().setOLEDropMode(vbOLEDropManual);
    }
    // The form is unloaded while the log still exists, because both tiles hold a plain pointer to
    // it.
    void TearDown() override { form.Unload(); }
    // The cast relies on the factories in TileForm, which make nothing but Tile objects.
    Tile& source() { return static_cast<Tile&>(form.source.control()); }
    Tile& target() { return static_cast<Tile&>(form.target.control()); }

    TileForm form;
    std::vector<std::string> log;
};

TEST_F(OleDragDrop, TheEventsOfADragOntoAnotherControlInOrder) {
    // The points are pixels on the form: (50, 40) lies inside the source and (200, 40) inside the
    // target. The drop is thus at (50, 30) within the target, and at 15 twips per pixel that gives
    // 750,450.
    driver::drag(form.hWnd(), POINT{50, 40}, POINT{200, 40}, driver::MouseButton::Left, 3);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "source StartDrag",
                       "source GiveFeedback 0",  // still over the source, which takes no drops
                       "target DragOver source state 0",
                       "source GiveFeedback 2",
                       "target DragOver source state 2",
                       "source GiveFeedback 2",
                       "source SetData 8",  // the target asked for the announced format
                       "target DragDrop source effect 2 button 1 shift 0 at 750,450",  // twips, the control's scale
                       "source CompleteDrag 2",
                   }));
    EXPECT_EQ(target().askedFor, "late picture");
}

TEST_F(OleDragDrop, TheTargetsEffectAndTheSourcesAllowedEffectsDecide) {
    target().answer = vbDropEffectCopy;
    driver::drag(form.hWnd(), POINT{50, 40}, POINT{200, 40});
    EXPECT_EQ(log.back(), "source CompleteDrag 1");
    // Cleared so that the list compared below holds the second drag alone.
    log.clear();
    clock.advance(std::chrono::seconds(1));
    source().allowed = vbDropEffectNone;  // the source refuses to start
    driver::drag(form.hWnd(), POINT{50, 40}, POINT{200, 40});
    // With no effect allowed the drag ends right after OLEStartDrag, without feedback and without
    // OLECompleteDrag.
    EXPECT_EQ(log, (std::vector<std::string>{"source StartDrag"}));
}

TEST_F(OleDragDrop, AControlWithoutDropModeTakesNothing) {
    target().setOLEDropMode(vbOLEDropNone);
    driver::drag(form.hWnd(), POINT{50, 40}, POINT{200, 40});
    // The source still hears the end of a drag that nobody took, with effect 0.
    EXPECT_EQ(log.back(), "source CompleteDrag 0");
    // Searching backwards from position 0 can match only at the start of the line, so this tests
    // for the prefix "target".
    for (const std::string& line : log) EXPECT_EQ(line.rfind("target", 0), std::string::npos) << line;
    EXPECT_THROW(target().setOLEDropMode(2), platform::VbError);
}

TEST(DataObject, MembersAsTheRuntimeHasThem) {
    platform::Ref<DataObject> data = platform::makeObject<DataObject>();
    EXPECT_FALSE(data->GetFormat(vbCFText));
    // Without a format a string is stored as text, as the next two checks show.
    data->SetData(Variant("words"));
    EXPECT_TRUE(data->GetFormat(vbCFText));
    EXPECT_EQ(data->GetData(vbCFText).toString(), "words");
    // Written as try and catch because the error's number is checked too. The failure line is
    // reached only if GetData returns.
    try {
        data->GetData(vbCFBitmap);
        ADD_FAILURE() << "no picture was set";
    } catch (const platform::VbError& error) {
        EXPECT_EQ(error.number(), kDataFormatMismatch);
    }
    // The collection stays tied to the data object: names added here show up in its formats and in
    // fileNames(), and Clear() on the object empties it.
    platform::Ref<DataObjectFiles> files = data->Files();
    files->Add("/tmp/b.png");
    // The second argument is a position counted from 1, so a.png goes in front of b.png and
    // becomes Item(1).
    files->Add("/tmp/a.png", 1);
    EXPECT_EQ(files->Count(), 2);
    EXPECT_EQ(files->Item(1), "/tmp/a.png");
    EXPECT_THROW(files->Item(3), platform::VbError);
    EXPECT_TRUE(data->GetFormat(vbCFFiles));
    EXPECT_TRUE(data->hasFormat(CF_HDROP));
    HGLOBAL medium = data->fileDropMedium();
    // The index 0xFFFFFFFF makes DragQueryFileW return the number of files instead of a name.
    EXPECT_EQ(DragQueryFileW(medium, 0xFFFFFFFF, nullptr, 0), 2u);
    // The medium belongs to the caller, who has to free it.
    GlobalFree(medium);
    files->Remove(1);
    EXPECT_EQ(data->fileNames(), (std::vector<std::string>{"/tmp/b.png"}));
    data->Clear();
    EXPECT_FALSE(data->GetFormat(vbCFText));
    EXPECT_EQ(files->Count(), 0);
}

}  // namespace
