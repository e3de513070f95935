// A form with one themed button, as the program's dialogs host it: made by its class name,
// driven through its dispatch interface and by injected pointer and keyboard input, with every
// event it raises recorded with its arguments.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "buttoncontrol/Plexel.h"
#include "platform/com/ClassRegistry.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/tests/FormsTestSupport.h"
#include "platform/gdi/Gdi.h"

namespace plexor::testing {

using platform::Variant;
using platform::forms::HostedControl;

class ButtonForm : public platform::forms::Form {
public:
    ButtonForm() : Form("frmButton") {}
    HostedControl cmdOk{*this, "cmdOk", std::string(kPlexelProgId)};
};

// A grey form of 200 x 100 pixels with the button at (10, 10), 80 x 24 pixels. The button reads
// `bag` (a JSON object's members) as its saved properties; without one it is a new instance.
inline std::string formDesign(const std::optional<std::string>& bag, int width = 80, int height = 24) {
    std::string json = R"({"Properties": {"BorderStyle": 0, "BackColor": 12632256, "Left": 0, "Top": 0,
       "ClientWidth": 3000, "ClientHeight": 1500},
     "Controls": [{"Name": "cmdOk", "Type": "Plexor.Plexel", "Properties": {"Left": 150, "Top": 150, "Width": )";
    json += std::to_string(width * 15) + ", \"Height\": " + std::to_string(height * 15) + "}";
    if (bag) json += ", \"Bag\": {" + *bag + "}";
    return json + "}]}";
}

struct RecordedEvent {
    DISPID event;
    std::vector<Variant> args;
};

class ButtonTest : public formstest::FormsTest {
protected:
    ButtonTest() {
        registration = platform::ClassRegistry::process().registerClass(
            {kPlexelClsid, std::string(kPlexelProgId), "Plexel Control", "Apartment",
             [] { return platform::unknownOf(platform::makeObject<Plexel>()); }});
        for (DISPID id = Click; id <= TextFadeEnd; ++id)
            form.cmdOk.on(id, [this, id](std::span<Variant> args) {
                events.push_back({id, std::vector<Variant>(args.begin(), args.end())});
                if (onEvent) onEvent(id, args);
            });
    }
    ~ButtonTest() override { form.Unload(); }

    // Loads the form with the button's saved properties (a new button without them).
    void load(const std::optional<std::string>& bag = std::string(), int width = 80, int height = 24) {
        design("frmButton", formDesign(bag, width, height));
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
        events.clear();
    }

    Plexel& button() { return static_cast<Plexel&>(form.cmdOk.control()); }
    HWND window() { return form.cmdOk.hWnd(); }
    const ButtonModel& model() { return button().model(); }

    std::vector<DISPID> eventIds() const {
        std::vector<DISPID> ids;
        for (const RecordedEvent& e : events) ids.push_back(e.event);
        return ids;
    }
    // The events without pointer moves and hover ticks.
    std::vector<DISPID> eventsWithoutMoves() const {
        std::vector<DISPID> ids;
        for (const RecordedEvent& e : events)
            if (e.event != MouseMove && e.event != MouseOver) ids.push_back(e.event);
        return ids;
    }
    int count(DISPID id) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [id](const RecordedEvent& e) { return e.event == id; }));
    }

    platform::ClassRegistry::Registration registration;
    ButtonForm form;
    std::vector<RecordedEvent> events;
    std::function<void(DISPID, std::span<Variant>)> onEvent;
    // Answers (and records) every message box; the button should never show one.
    platform::forms::MsgBoxHook messageBoxes;
};

}  // namespace plexor::testing
