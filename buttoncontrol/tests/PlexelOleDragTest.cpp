// Plexel's OLE drag and drop: a button dragged onto another button that takes drops raises the
// source's and the target's OLE events in order, by their ids and with their arguments, and what
// the host writes back (AllowedEffects, Effect, DataFormat) steers the drag.
#include <gtest/gtest.h>

#include "buttoncontrol/Plexel.h"
#include "platform/com/ClassRegistry.h"
#include "platform/forms/DataObject.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/tests/FormsTestSupport.h"

namespace plexor::testing {
namespace {

using platform::Variant;
using platform::forms::HostedControl;
namespace driver = platform::display;
namespace forms = platform::forms;

// The form name and the two control names must match those in the design text that SetUp passes,
// since the designed properties are given by name.
class TwoButtons : public forms::Form {
public:
    TwoButtons() : Form("frmTwoButtons") {}
    HostedControl cmdFrom{*this, "cmdFrom", std::string(kPlexelProgId)};
    HostedControl cmdTo{*this, "cmdTo", std::string(kPlexelProgId)};
};

class PlexelOleDrag : public formstest::FormsTest {
protected:
    void SetUp() override {
        // The class has to be registered before form.Load, because the form's controls are named
        // there by their ProgID.
        registration = platform::ClassRegistry::process().registerClass(
            {kPlexelClsid, std::string(kPlexelProgId), "Plexel Control", "Apartment",
             [] { return platform::unknownOf(platform::makeObject<Plexel>()); }});
        // At 15 twips a pixel cmdFrom covers x from 10 to 89 and cmdTo from 150 to 229, so the
        // drags below, from (30, 20) to (190, 20), start on one button and end on the other. Only
        // cmdTo takes drops.
        design("frmTwoButtons", R"({"Properties": {"BorderStyle": 0, "ClientWidth": 4500, "ClientHeight": 1500},
            "Controls": [{"Name": "cmdFrom", "Type": "Plexor.Plexel", "Properties": {"Left": 150, "Top": 150, "Width": 1200, "Height": 450},
                          "Bag": {"Caption": "From"}},
                         {"Name": "cmdTo", "Type": "Plexor.Plexel", "Properties": {"Left": 2250, "Top": 150, "Width": 1200, "Height": 450},
                          "Bag": {"Caption": "To", "OLEDropMode": 1}}]})");
        // The loop relies on the six OLE event ids being consecutive. The handlers copy id,
        // because they run long after the loop variable is gone.
        for (DISPID id = OLEDragOver; id <= OLECompleteDrag; ++id) {
            form.cmdFrom.on(id, [this, id](std::span<Variant> args) { heard("from", id, args); });
            form.cmdTo.on(id, [this, id](std::span<Variant> args) { heard("to", id, args); });
        }
        // The host starts the drag when the button is pressed.
        form.cmdFrom.on(MouseDown, [this](std::span<Variant>) { form.cmdFrom.call("OLEDrag"); });
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
    }
    void TearDown() override { form.Unload(); }

    // Plays the host for both buttons: it writes the answers into the arguments and records the
    // event as one line of text. The line is stored last, after any events that the answers
    // themselves set off.
    void heard(const char* who, DISPID id, std::span<Variant> args) {
        // Indexed by id - OLEDragOver, so the names must stay in the order of the ids.
        static const char* names[] = {"OLEDragOver", "OLEDragDrop", "OLEGiveFeedback", "OLEStartDrag", "OLESetData", "OLECompleteDrag"};
        std::string line = std::string(who) + " " + names[id - OLEDragOver];
        if (id == OLEStartDrag) {
            auto data = args[0].toUnknown().query<platform::IDispatch>();
            auto* object = dynamic_cast<forms::DataObject*>(data.get());
            object->SetData(Variant("from button"));
            // A format set without a value is only promised. Its data is asked for through
            // OLESetData when somebody reads it.
            object->SetData(Variant::missing(), Variant(forms::vbCFRTF));
            args[1] = Variant(allowed);
        }
        if (id == OLESetData) {
            auto* object = dynamic_cast<forms::DataObject*>(args[0].toUnknown().query<platform::IDispatch>().get());
            line += " " + std::to_string(args[1].toInteger());
            object->SetData(Variant("{\\rtf late}"), args[1]);
        }
        if (id == OLEDragOver) line += " state " + std::to_string(args[6].toInteger()) + " effect " + std::to_string(args[1].toLong());
        if (id == OLEDragDrop) {
            // Reading the promised RTF here makes the source raise OLESetData while this call is
            // still running. That nested call stores its line first, which is why OLESetData
            // stands before OLEDragDrop in the expected list.
            auto* object = dynamic_cast<forms::DataObject*>(args[0].toUnknown().query<platform::IDispatch>().get());
            line += " " + object->GetData(forms::vbCFText).toString() + " / " + object->GetData(forms::vbCFRTF).toString() +
                    " button " + std::to_string(args[2].toInteger());
            if (dropEffect >= 0) args[1] = Variant(dropEffect);
        }
        if (id == OLEGiveFeedback) line += " " + std::to_string(args[0].toLong());
        if (id == OLECompleteDrag) line += " " + std::to_string(args[0].toLong());
        // A drag repeats OLEDragOver and OLEGiveFeedback as the mouse moves. Dropping equal
        // neighbours keeps the list independent of how often.
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    }

    // Declared before form, so it is destroyed after it and the class stays registered while the
    // controls go away.
    platform::ClassRegistry::Registration registration;
    TwoButtons form;
    std::vector<std::string> lines;
    std::int32_t allowed = forms::vbDropEffectCopy | forms::vbDropEffectMove;
    // A negative value means that the target leaves Effect as it was offered.
    std::int32_t dropEffect = -1;
    platform::forms::MsgBoxHook messageBoxes;
};

TEST_F(PlexelOleDrag, ADragOntoAnotherButtonRaisesTheEventsInOrder) {
    driver::drag(form.hWnd(), POINT{30, 20}, POINT{190, 20}, driver::MouseButton::Left, 2);
    // Over the source, which takes no drops, the effect is 0. Over cmdTo it is 2, a move, although
    // the source allows copy and move alike, and with nothing written back the 2 also reaches
    // OLECompleteDrag.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "from OLEStartDrag",
                         "from OLEGiveFeedback 0",
                         "to OLEDragOver state 0 effect 2",
                         "from OLEGiveFeedback 2",
                         "from OLESetData -16639",
                         "to OLEDragDrop from button / {\\rtf late} button 1",
                         "from OLECompleteDrag 2",
                     }));
    EXPECT_EQ(form.cmdTo.get("OLEDropMode").toInteger(), 1);
    EXPECT_EQ(form.cmdFrom.get("OLEDropMode").toInteger(), 0);
}

TEST_F(PlexelOleDrag, WhatTheHostWritesBackSteersTheDrag) {
    dropEffect = forms::vbDropEffectCopy;
    driver::drag(form.hWnd(), POINT{30, 20}, POINT{190, 20}, driver::MouseButton::Left, 2);
    EXPECT_EQ(lines.back(), "from OLECompleteDrag 1");
    lines.clear();
    // The second drag presses at the same point. The pause keeps that press from being taken as a
    // double click, which would raise no MouseDown and so start no drag.
    clock.advance(std::chrono::seconds(1));
    allowed = forms::vbDropEffectNone;
    // With no effect allowed the drag ends right after OLEStartDrag, without feedback and without
    // OLECompleteDrag.
    driver::drag(form.hWnd(), POINT{30, 20}, POINT{190, 20}, driver::MouseButton::Left, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"from OLEStartDrag"}));
}

TEST_F(PlexelOleDrag, TheDropModeIsSavedAndAnUnknownOneRefused) {
    EXPECT_EQ(form.cmdTo.saveProperties().ReadProperty("OLEDropMode").toInteger(), 1);
    EXPECT_THROW(form.cmdFrom.let("OLEDropMode", Variant(std::int16_t{2})), platform::VbError);
    EXPECT_EQ(form.cmdFrom.get("OLEDropMode").toInteger(), 0);
}

}  // namespace
}  // namespace plexor::testing
