// Designs of forms and user controls (FormDesign.h).
#include "platform/forms/FormDesign.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/com/FoldCase.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Frame.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Line.h"
#include "platform/forms/Menu.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Shape.h"
#include "platform/forms/Timer.h"
#include "platform/runtime/App.h"

namespace platform::forms {

namespace {

using Json = nlohmann::ordered_json;

// Designs are small; a file larger than this is refused unread.
constexpr std::uintmax_t kMaxDesignBytes = 16u * 1024 * 1024;

// Being [[noreturn]], it lets the checks below end in a bare call: the code after a refusal can
// count on the checked condition.
[[noreturn]] void refuse(const std::string& what) {
    raiseError(vberr::InvalidPropertyValue, {}, "Invalid form design (" + what + ")");
}

// The object goes back to text because PropertyBag::fromJson takes its JSON that way; the object
// check comes first so that the error names the place in the design.
PropertyBag bagOf(const Json& j, const std::string& where) {
    if (!j.is_object()) refuse(where + " is no JSON object");
    return PropertyBag::fromJson(j.dump());
}

// Containers inside containers deeper than this are refused.
constexpr int kMaxNesting = 16;

// Declared ahead because the two functions call each other: controlsOf calls controlOf for each
// entry, and controlOf calls controlsOf for a container's own list.
std::vector<ControlDesign> controlsOf(const Json& list, const std::string& where, int depth);

// `where` grows with the nesting, so an error points at its entry, as in "the
// design.Controls[2].Controls[0] has no name".
ControlDesign controlOf(const Json& j, const std::string& where, int depth) {
    if (!j.is_object()) refuse(where + " is no JSON object");
    ControlDesign design;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "Name") {
            if (!value.is_string() || value.get<std::string>().empty()) refuse(where + " has no name");
            design.name = value.get<std::string>();
        } else if (key == "Index") {
            // The range is checked at 64 bits before the cast: 40000 would otherwise become -25536
            // as an int16. A negative index is refused too, so -1 stays the mark of an entry
            // without an Index.
            if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 32767)
                refuse(where + " has an index outside 0 to 32767");
            design.index = static_cast<std::int16_t>(value.get<std::int64_t>());
        } else if (key == "Type") {
            if (!value.is_string()) refuse(where + " has a type that is no text");
            design.type = value.get<std::string>();
        } else if (key == "Properties") {
            design.properties = bagOf(value, where + ".Properties");
        } else if (key == "Bag") {
            design.bag = bagOf(value, where + ".Bag");
        } else if (key == "Controls") {
            // Only this step raises the depth. The form's own list is depth 0, so lists down to
            // depth 16 are read and one at depth 17 is refused.
            design.controls = controlsOf(value, where, depth + 1);
        } else {
            // A misspelt key raises an error here instead of silently losing its values.
            refuse(where + " has the unknown key " + key);
        }
    }
    // Name and Type can be checked for absence only after the loop, since the keys may come in any
    // order.
    if (design.name.empty()) refuse(where + " has no name");
    if (design.type.empty()) refuse(where + " (" + design.name + ") has no type");
    return design;
}

std::vector<ControlDesign> controlsOf(const Json& list, const std::string& where, int depth) {
    if (!list.is_array()) refuse(where + ".Controls is no JSON array");
    if (depth > kMaxNesting) refuse(where + " nests containers too deep");
    std::vector<ControlDesign> controls;
    for (std::size_t i = 0; i < list.size(); ++i)
        controls.push_back(controlOf(list[i], where + ".Controls[" + std::to_string(i) + "]", depth));
    return controls;
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::string> designs;  // folded name -> JSON
};

// Made on first call, so a design can be registered even while other static objects are still
// being initialised.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

FormDesign FormDesign::fromJson(std::string_view json) {
    // With exceptions turned off, a syntax error yields a discarded value, which is turned into
    // the form runtime's own error.
    const Json document = Json::parse(json, nullptr, false);
    if (document.is_discarded()) refuse("the text is not JSON");
    if (!document.is_object()) refuse("the design is no JSON object");
    FormDesign design;
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it.key() == "Properties") design.properties = bagOf(it.value(), "Properties");
        else if (it.key() == "Controls") design.controls = controlsOf(it.value(), "the design", 0);
        else refuse("the design has the unknown key " + it.key());
    }
    // Both keys may be absent: `{}` gives a design with no controls and an untouched property bag.
    return design;
}

// The text is stored unparsed, so a malformed design raises only when findDesign reads it.
// Registering a name again, in whatever case, replaces the earlier text.
void registerDesign(std::string name, std::string json) {
    std::lock_guard lock(registry().mutex);
    registry().designs[foldCase(name)] = std::move(json);
}

void unregisterDesign(std::string_view name) {
    std::lock_guard lock(registry().mutex);
    registry().designs.erase(foldCase(name));
}

std::optional<FormDesign> findDesign(std::string_view name) {
    {
        std::lock_guard lock(registry().mutex);
        const auto it = registry().designs.find(foldCase(name));
        // Parsed under the lock because `it` refers into the map. A malformed registered design
        // raises; it does not fall back to the file.
        if (it != registry().designs.end()) return FormDesign::fromJson(it->second);
    }
    // Only plain names: a design is never looked for outside the forms folder.
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name.starts_with('.')) return std::nullopt;
    // The name keeps its spelling here, unlike the folded registry key, so on a case-sensitive
    // file system it must match the file's.
    const std::filesystem::path file =
        std::filesystem::path(App::Path()) / "resources" / "forms" / (std::string(name) + ".json");
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    // If the size cannot be read, file_size returns the largest uintmax_t, so the file is refused
    // here as well.
    if (std::filesystem::file_size(file, error) > kMaxDesignBytes) refuse(file.string() + " is too large");
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as empty text, which fromJson refuses as not JSON.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return FormDesign::fromJson(text);
}

std::unique_ptr<Control> createDesignControl(std::string_view type, ControlContainer& container, std::string name) {
    const std::string kind = foldCase(type);
    if (kind == "label") return std::make_unique<Label>(container, std::move(name));
    if (kind == "picturebox") return std::make_unique<PictureBox>(container, std::move(name));
    if (kind == "image") return std::make_unique<Image>(container, std::move(name));
    if (kind == "frame") return std::make_unique<Frame>(container, std::move(name));
    if (kind == "shape") return std::make_unique<Shape>(container, std::move(name));
    if (kind == "line") return std::make_unique<Line>(container, std::move(name));
    if (kind == "combobox") return std::make_unique<ComboBox>(container, std::move(name));
    if (kind == "timer") return std::make_unique<Timer>(container, std::move(name));
    if (kind == "menu") return std::make_unique<Menu>(container, std::move(name));
    // Anything else is a user control's ProgID ("Library.Class").
    if (type.find('.') == std::string_view::npos) refuse("the unknown control type " + std::string(type));
    // The ProgID is passed on as the design spells it, not folded.
    return std::make_unique<HostedControl>(container, std::move(name), std::string(type));
}

}  // namespace platform::forms
