// A form that hosts text boxes as the device search dialog does, with the events the boxes
// raise recorded, for the text box's tests.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "platform/com/ClassRegistry.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/tests/FormsTestSupport.h"
#include "unicodecontrols/BVtext.h"

namespace tessary::testing {

using platform::Variant;
using platform::forms::HostedControl;

// The base class is built before the members, so the controls can be given the form in their
// initialisers. Their names are the ones used in kTextBoxForm, which places them.
class TextBoxForm : public platform::forms::Form {
public:
    TextBoxForm() : Form("frmBoxes") {}
    HostedControl txtFirst{*this, "txtFirst", std::string(kBVtextProgId)};
    HostedControl txtSecond{*this, "txtSecond", std::string(kBVtextProgId)};
};

// Two boxes 150 x 24 pixels at (10, 10) and (10, 50) on a 300 x 200 form.
inline constexpr const char* kTextBoxForm = R"({
  "Properties": {"BorderStyle": 0, "BackColor": 16777215, "Left": 0, "Top": 0, "ClientWidth": 4500, "ClientHeight": 3000},
  "Controls": [
    {"Name": "txtFirst", "Type": "Tessary.BVtext", "Properties": {"Left": 150, "Top": 150, "Width": 2250, "Height": 360, "TabIndex": 0}},
    {"Name": "txtSecond", "Type": "Tessary.BVtext", "Properties": {"Left": 150, "Top": 750, "Width": 2250, "Height": 360, "TabIndex": 1}}]})";

// The argument list is copied on arrival, since the span passed to a handler is only a view of it.
struct RecordedEvent {
    DISPID id;
    std::vector<Variant> args;
};

class TextBoxTest : public formstest::FormsTest {
protected:
    TextBoxTest() {
        // The class is registered and the form designed before any test calls load(). Loading is
        // left to the tests, so they can still set up the form first.
        registration = platform::ClassRegistry::process().registerClass(
            {kBVtextClsid, std::string(kBVtextProgId), "BVtext Control", "Apartment",
             [] { return platform::unknownOf(platform::makeObject<BVtext>()); }});
        // The design gives positions in fifteenths of a pixel: Width 2250 is 150 pixels, Height
        // 360 is 24.
        design("frmBoxes", kTextBoxForm);
        // Counts from the first event id to the last, so the ids must have no gaps. Only the first
        // box is recorded.
        for (int id = BVtextChange; id <= BVtextUpdate; ++id)
            form.txtFirst.on(id, [this, id](std::span<Variant> args) {
                // Recorded before onEvent runs, so a hook finds the current event last in the
                // list. The hook gets the original arguments, not the copy.
                events.push_back({id, std::vector<Variant>(args.begin(), args.end())});
                if (onEvent) onEvent(id, args);
            });
    }
    // Unloads while events and onEvent still exist. Both are declared after form and destroyed
    // before it, and the handlers use them.
    ~TextBoxTest() override { form.Unload(); }

    void load() {
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
    }

    BVtext& box() { return static_cast<BVtext&>(form.txtFirst.control()); }
    BVtext& second() { return static_cast<BVtext&>(form.txtSecond.control()); }
    HWND edit() { return box().hWnd(); }

    // Gives the first box the focus as a click would, and forgets the events so far.
    void focusFirst() {
        form.txtFirst.SetFocus();
        // Pumped before clearing, so events still queued by the focus change are forgotten too.
        platform::pumpUntilIdle();
        events.clear();
    }

    std::vector<DISPID> ids() const {
        std::vector<DISPID> list;
        for (const RecordedEvent& e : events) list.push_back(e.id);
        return list;
    }
    std::vector<DISPID> idsWithout(std::initializer_list<DISPID> skipped) const {
        std::vector<DISPID> list;
        for (const RecordedEvent& e : events)
            if (std::find(skipped.begin(), skipped.end(), e.id) == skipped.end()) list.push_back(e.id);
        return list;
    }
    // Null if the event was not raised. The pointer goes stale once events grows or is cleared.
    const RecordedEvent* first(DISPID id) const {
        for (const RecordedEvent& e : events)
            if (e.id == id) return &e;
        return nullptr;
    }

    // Declared first so that it is destroyed last and outlives the form.
    platform::ClassRegistry::Registration registration;
    TextBoxForm form;
    std::vector<RecordedEvent> events;
    std::function<void(DISPID, std::span<Variant>)> onEvent;
};

}  // namespace tessary::testing
