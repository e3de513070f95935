// Every one-line caption of the program's form designs fits the control it was laid out in, as it
// did where the designs were made, and its letters are set as evenly as pango sets them: each
// label and themed button is loaded alone from its design entry, as a form loads it, and its
// caption measured in its own font against the width the control draws it in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "buttoncontrol/ButtonModel.h"
#include "buttoncontrol/CaptionText.h"
#include "buttoncontrol/Plexel.h"
#include "platform/base/Clock.h"
#include "platform/com/StdFont.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/Label.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/testing/LetterSpacing.h"
#include "platform/text/CodePage.h"
#include "platform/win/AdvanceAndPump.h"

namespace lantrix {
namespace {

using nlohmann::json;

// The width of one line of `text` in `font` (the "&" prefix rule applied).
int textWidth(const std::string& text, HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT previous = SelectObject(dc, font);
    const std::u16string wide = platform::utf8ToUtf16(text);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return r.right - r.left;
}

struct Caption {
    std::string text;
    int width = 0;  // the caption's, in pixels
    int room = 0;   // the control's for it
    std::shared_ptr<platform::gdi::Font> font;
};

// Loads a form holding only `control` (its design entry) and measures its caption.
class ProbeForm : public platform::forms::Form {
public:
    ProbeForm() : Form("frmCaptionProbe") {}
};

std::optional<Caption> measure(const json& control) {
    json entry = control;
    entry.erase("Index");
    entry.erase("Controls");
    const json design = {{"Properties", {{"BorderStyle", 0}, {"ClientWidth", 15000}, {"ClientHeight", 6000}}},
                         {"Controls", json::array({entry})}};
    platform::forms::registerDesign("frmCaptionProbe", design.dump());
    ProbeForm form;
    form.Load();
    form.Show();
    platform::pumpUntilIdle();
    std::optional<Caption> result;
    platform::forms::Control* loaded = form.findControl(entry["Name"].get<std::string>());
    if (auto* label = dynamic_cast<platform::forms::Label*>(loaded)) {
        const RECT r = label->pixelRect();
        const int border = label->BorderStyle() == 1 ? 2 : 0;
        result = Caption{label->Caption(), textWidth(label->Caption(), label->Font()->hFont()),
                         r.right - r.left - border, platform::gdi::findFont(label->Font()->hFont())};
    } else if (auto* hosted = dynamic_cast<platform::forms::HostedControl*>(loaded)) {
        // The button's caption rectangle as its last paint laid it out, in its caption font.
        const plexor::ButtonModel& model = static_cast<plexor::Plexel&>(hosted->control()).model();
        const LOGFONTA description = plexor::mFont_GetLogFont(*model.props.m_Font, 96);
        HFONT font = CreateFontIndirectA(&description);
        const RECT& r = model.rects.m_CaptionRect;
        result = Caption{model.props.m_Caption, textWidth(model.props.m_Caption, font), r.right - r.left,
                         platform::gdi::findFont(font)};
        DeleteObject(font);
    }
    form.Unload();
    platform::forms::unregisterDesign("frmCaptionProbe");
    return result;
}

// The captioned labels and themed buttons of a design, inside frames too.
void collect(const json& controls, const std::string& file, std::vector<json>& found) {
    for (const json& control : controls) {
        const std::string type = control.value("Type", "");
        const json properties = control.value("Properties", json::object());
        const json bag = control.value("Bag", json::object());
        const std::string caption = type == "Label" ? properties.value("Caption", "") : bag.value("Caption", "");
        if ((type == "Label" || type == std::string(plexor::kPlexelProgId)) && !caption.empty() &&
            caption.find_first_of("\r\n") == std::string::npos) {
            json entry = control;
            entry["$file"] = file;
            found.push_back(entry);
        }
        if (control.contains("Controls")) collect(control["Controls"], file, found);
    }
}

// Each captioned control of the designs the program's targets carry, with where it is.
std::vector<std::pair<std::string, json>> designCaptions() {
    std::vector<json> controls;
    for (const auto& file : std::filesystem::directory_iterator(std::string(LANTRIX_SOURCE_DIR) + "/resources/forms")) {
        if (file.path().extension() != ".json") continue;
        std::ifstream in(file.path());
        const json design = json::parse(in);
        collect(design.value("Controls", json::array()), file.path().filename().string(), controls);
    }
    std::vector<std::pair<std::string, json>> result;
    for (json& control : controls) {
        const std::string where = control["$file"].get<std::string>() + " " + control["Name"].get<std::string>() +
                                  (control.contains("Index") ? "(" + control["Index"].dump() + ")" : "");
        control.erase("$file");
        result.emplace_back(where, control);
    }
    return result;
}

// The caption as it shows: "&&" gives "&", and "&" before a character underlines it.
std::string shown(const std::string& caption) {
    std::string text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        text += caption[i];
    }
    return text;
}

TEST(DesignCaptions, EveryOneLineCaptionFitsItsControl) {
    const auto captions = designCaptions();
    ASSERT_TRUE(std::any_of(captions.begin(), captions.end(), [](const auto& c) { return c.second["Name"] == "LabelErro"; }));
    platform::VirtualClock clock;
    for (const auto& [where, control] : captions) {
        const std::optional<Caption> caption = measure(control);
        ASSERT_TRUE(caption) << where;
        EXPECT_LE(caption->width, caption->room) << where << ": \"" << caption->text << "\"";
    }
}

TEST(DesignCaptions, EveryOneLineCaptionIsSetAsEvenlyAsPangoSetsIt) {
    platform::VirtualClock clock;
    for (const auto& [where, control] : designCaptions()) {
        const std::optional<Caption> caption = measure(control);
        ASSERT_TRUE(caption && caption->font) << where;
        const std::string text = shown(caption->text);
        EXPECT_THAT(platform::gdi::testing::lessEvenThanPango(*caption->font, text), ::testing::IsEmpty())
            << where << ": \"" << text << "\"";
    }
}

}  // namespace
}  // namespace lantrix
