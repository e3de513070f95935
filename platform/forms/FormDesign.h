// Designs of forms and user controls: the design-time values of the form (or user control) and
// of its controls, kept as JSON, by default in resources/forms/<Name>.json beside the program.
//
// A design is a JSON object:
//
//     {
//       "Properties": {"Caption": "Erro", "BackColor": 16315891, "ClientWidth": 6390, ...},
//       "Controls": [
//         {"Name": "LabelErro", "Type": "Label",
//          "Properties": {"Left": 150, "Top": 1500, "Width": 2415, "Height": 240, "Caption": "..."}},
//         {"Name": "imgSeta", "Index": 0, "Type": "Image", "Properties": {...}},
//         {"Name": "Frame1", "Type": "Frame", "Properties": {...}, "Controls": [ ...inside... ]},
//         {"Name": "cmdContinuar", "Type": "Plexor.Plexel", "Properties": {"Left": 2610, ...},
//          "Bag": {"Caption": "Continuar", "_ExtentX": 2090, ...}}
//       ]
//     }
//
// "Properties" are property bags (PropertyBag.h: pictures and fonts as tagged values) holding the
// runtime's own properties of the form or control, named as the properties are; "Bag" is the
// saved-properties bag a user control reads in ReadProperties. "Type" names one of the runtime's
// controls (Label, PictureBox, Image, Frame, Shape, Line, ComboBox, Timer, Menu) or a user
// control's ProgID; "Index" makes the control an element of the control array "Name". Controls
// listed later lie above earlier ones. A form class declares the controls it uses by name as
// members; a design entry sets the values of the member of that name, and makes controls the
// class does not declare (reachable through the form's findControl).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/PropertyBag.h"

namespace platform::forms {

class Control;
class ControlContainer;

struct ControlDesign {
    std::string name;
    std::int16_t index = -1;
    std::string type;
    PropertyBag properties;
    std::optional<PropertyBag> bag;
    std::vector<ControlDesign> controls;
};

struct FormDesign {
    PropertyBag properties;
    std::vector<ControlDesign> controls;

    // Raises 380 naming what is wrong with a malformed design.
    static FormDesign fromJson(std::string_view json);
};

// Designs the program registers in code (or tests), by form name; they come before files.
void registerDesign(std::string name, std::string json);
void unregisterDesign(std::string_view name);

// The design of a form or user control: a registered one, else resources/forms/<name>.json in
// the program's folder; none when there is neither.
std::optional<FormDesign> findDesign(std::string_view name);

// A control of a design's type, made for a container (runtime controls by their type name, user
// controls by ProgID through the class registry). Raises 380 for an unknown type.
std::unique_ptr<Control> createDesignControl(std::string_view type, ControlContainer& container, std::string name);

}  // namespace platform::forms
