// A form with two alpha image controls, as the program's forms host them: made by their type
// name from the form's design with their saved properties, driven through their dispatch
// interface and by injected pointer and keyboard input, with every event they raise recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "imaging/cAlphaDIB.h"
#include "imaging/control/P_BVAlphaImage.h"
#include "imaging/tests/ImageTestSupport.h"
#include "platform/com/PropertyBag.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/tests/FormsTestSupport.h"

namespace lantrix::testing {

using platform::Variant;
using platform::forms::HostedControl;

class AlphaImageForm : public platform::forms::Form {
public:
    AlphaImageForm() : Form("frmAlphaImage") {}
    HostedControl imgA{*this, "imgA", std::string(kAlphaImageProgId)};
    HostedControl imgB{*this, "imgB", std::string(kAlphaImageProgId)};
};

// Where a control lies on the test form, in pixels, and the saved properties it reads (the
// members of a JSON object; none: a new control, InitProperties).
struct Placement {
    int left = 10, top = 10, width = 32, height = 32;
    std::optional<std::string> bag = std::string();
};

// The form's design: a white form of 300 x 200 pixels without a border, scale in twips.
inline std::string formDesign(const Placement& a, const Placement& b) {
    auto control = [](const char* name, const Placement& p) {
        std::string json = std::string(R"({"Name": ")") + name + R"(", "Type": "Proj_Lantrix.P_BVAlphaImage", "Properties": {"Left": )" +
                           std::to_string(p.left * 15) + ", \"Top\": " + std::to_string(p.top * 15) +
                           ", \"Width\": " + std::to_string(p.width * 15) + ", \"Height\": " + std::to_string(p.height * 15) + "}";
        if (p.bag) json += ", \"Bag\": {" + *p.bag + "}";
        return json + "}";
    };
    return R"({"Properties": {"BorderStyle": 0, "BackColor": 16777215, "Left": 0, "Top": 0,
       "ClientWidth": 4500, "ClientHeight": 3000}, "Controls": [)" +
           control("imgA", a) + ", " + control("imgB", b) + "]}";
}

// ---- Pictures ---------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// A picture encoded as PNG by the library's own writer (straight alpha as the picture gives it).
inline Bytes pngOf(const Picture& rows) {
    cAlphaDIB image;
    Fill(image, rows);
    Bytes bytes;
    image.SaveToStream_PNG(bytes);
    return bytes;
}

// An opaque picture as a 24-bit BMP file.
inline Bytes bmpOf(const Picture& rows) {
    cAlphaDIB image;
    Fill(image, rows);
    image.Alpha(false);
    image.ImageType(ImageTypes::Bitmap);
    Bytes bytes;
    image.SaveToStream(bytes);
    return bytes;
}

// w x h pixels of one colour (alpha 255).
inline Picture solid(int w, int h, Bgra colour) {
    return Picture(static_cast<std::size_t>(h), std::vector<Bgra>(static_cast<std::size_t>(w), colour));
}

// A w x h picture: an opaque red disc on transparent corners (the hit-test picture).
inline Picture disc(int w, int h) {
    Picture rows = solid(w, h, Bgra{0, 0, 0, 0});
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 2.0 - 0.5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = Bgra{0, 0, 255, 255};
    return rows;
}

// Four quadrants (red, green, blue, yellow from the top-left, clockwise), so mirroring shows.
inline Picture quadrants(int w, int h) {
    Picture rows = solid(w, h, Bgra{});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            Bgra c = !right && !bottom ? Bgra{0, 0, 255, 255}
                     : right && !bottom ? Bgra{0, 255, 0, 255}
                     : right && bottom  ? Bgra{255, 0, 0, 255}
                                        : Bgra{0, 255, 255, 255};
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
        }
    return rows;
}

// Whether two pictures differ by at most `tolerance` in any byte (premultiplying again after a
// file's straight alpha rounds a little).
inline bool nearlyEqual(const Picture& a, const Picture& b, int tolerance = 1) {
    if (a.size() != b.size()) return false;
    for (std::size_t y = 0; y < a.size(); ++y) {
        if (a[y].size() != b[y].size()) return false;
        for (std::size_t x = 0; x < a[y].size(); ++x) {
            const Bgra p = a[y][x], q = b[y][x];
            if (std::abs(p.b - q.b) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.r - q.r) > tolerance ||
                std::abs(p.a - q.a) > tolerance)
                return false;
        }
    }
    return true;
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An antenna frame the program ships (1 to 4).
inline Bytes antennaFrame(int n) {
    return readFile(std::filesystem::path(LANTRIX_SOURCE_DIR) / "resources" / "antenna" /
                    ("antenna" + std::to_string(n) + ".ico"));
}

// A bag member holding bytes: "key": {"$bytes": "..."}.
inline std::string bytesMember(const std::string& key, const Bytes& bytes) {
    platform::PropertyBag bag;
    platform::ByteArray array;
    array.bytes = bytes;
    bag.WriteProperty(key, Variant(array));
    std::string json = bag.toJson();
    // The object's one member, without its braces.
    return json.substr(1, json.size() - 2);
}

struct RecordedEvent {
    DISPID event;
    std::string control;
    std::vector<Variant> args;
};

class AlphaImageTest : public formstest::FormsTest {
protected:
    AlphaImageTest() {
        registerAlphaImageControl();
        for (DISPID id = alphaimage::Click; id <= alphaimage::FadeTerminated; ++id) {
            form.imgA.on(id, [this, id](std::span<Variant> args) { record(id, "imgA", args); });
            form.imgB.on(id, [this, id](std::span<Variant> args) { record(id, "imgB", args); });
        }
        form.imgA.onPropertyChanged = [this](const std::string& name) { changes.push_back(name); };
        form.imgB.onPropertyChanged = [this](const std::string& name) { changes.push_back(name); };
    }
    ~AlphaImageTest() override { form.Unload(); }

    void load(const Placement& a = {}, const Placement& b = {200, 10, 32, 32}, bool userMode = true) {
        design("frmAlphaImage", formDesign(a, b));
        form.setUserMode(userMode);
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
        events.clear();
        changes.clear();
    }

    P_BVAlphaImage& controlA() { return static_cast<P_BVAlphaImage&>(form.imgA.control()); }
    P_BVAlphaImage& controlB() { return static_cast<P_BVAlphaImage&>(form.imgB.control()); }

    std::vector<DISPID> eventIds(bool withMoves = false) const {
        std::vector<DISPID> ids;
        for (const RecordedEvent& e : events)
            if (withMoves || e.event != alphaimage::MouseMove) ids.push_back(e.event);
        return ids;
    }
    // "imgA:enter" ... for the enter and exit events, in order.
    std::vector<std::string> crossings() const {
        std::vector<std::string> out;
        for (const RecordedEvent& e : events) {
            if (e.event == alphaimage::MouseEnter) out.push_back(e.control + ":enter");
            if (e.event == alphaimage::MouseExit) out.push_back(e.control + ":exit");
        }
        return out;
    }

    AlphaImageForm form;
    std::vector<RecordedEvent> events;
    std::vector<std::string> changes;
    std::function<void(const RecordedEvent&)> onEvent;
    // Answers (and records) every message box; the control should never show one.
    platform::forms::MsgBoxHook messageBoxes;

private:
    void record(DISPID id, const char* control, std::span<Variant> args) {
        events.push_back({id, control, std::vector<Variant>(args.begin(), args.end())});
        if (onEvent) onEvent(events.back());
    }
};

}  // namespace lantrix::testing
