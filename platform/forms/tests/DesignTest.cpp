// Form designs: the JSON loader, where designs are found, and what a malformed one gives.
#include "platform/forms/FormDesign.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FormsTestSupport.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Menu.h"
#include "platform/runtime/tests/TempFolder.h"

using namespace platform::forms;
using formstest::FormsTest;

namespace lantrix::designs {
// Tests form designs from JSON text to loaded forms. The first tests call the parser alone; the
// others register a design or write one to a folder, load a form of that name, and check its
// controls, their containers and what unloading leaves. Expected failures go through
// errorNumberOf, which turns a thrown runtime error into a number to compare.
extern const char frmShipped[];
}

namespace {

// Gives 0 when nothing is thrown, so a design that is wrongly accepted fails the comparison.
// Exceptions of other types pass through and fail the test.
std::int32_t errorNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::VbError& error) {
        return error.number();
    }
    return 0;
}

TEST(FormDesign, ReadsPropertiesControlsAndNesting) {
    const FormDesign design = FormDesign::fromJson(R"({
      "Properties": {"Caption": "Scan"},
      "Controls": [
        {"Name": "fra", "Type": "Frame", "Properties": {"Left": 15}, "Controls": [{"Name": "lbl", "Type": "Label"}]},
        {"Name": "arr", "Index": 3, "Type": "Image"},
        {"Name": "btn", "Type": "Plexor.Plexel", "Bag": {"Caption": "Ok"}}
      ]})");
    EXPECT_EQ(design.properties.ReadProperty("Caption").toString(), "Scan");
    // Asserted rather than expected, because the indexing below would run past a shorter list.
    ASSERT_EQ(design.controls.size(), 3u);
    EXPECT_EQ(design.controls[0].controls.at(0).name, "lbl");
    EXPECT_EQ(design.controls[1].index, 3);
    EXPECT_EQ(design.controls[1].type, "Image");
    ASSERT_TRUE(design.controls[2].bag);
    EXPECT_EQ(design.controls[2].bag->ReadProperty("Caption").toString(), "Ok");
}

TEST(FormDesign, MalformedDesignsAreRefusedWithTheirReason) {
    // Each case has one defect, and its description is printed on failure, since the error number
    // is the same for all. The index 40000 lies above 32767, the top of a signed 16-bit integer.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"not JSON", "{"},
        {"an unknown key at the top", R"({"Widgets": []})"},
        {"controls that are no list", R"({"Controls": {}})"},
        {"a control without a name", R"({"Controls": [{"Type": "Label"}]})"},
        {"a control without a type", R"({"Controls": [{"Name": "x"}]})"},
        {"an index out of range", R"({"Controls": [{"Name": "x", "Type": "Label", "Index": 40000}]})"},
        {"a negative index", R"({"Controls": [{"Name": "x", "Type": "Label", "Index": -1}]})"},
        {"properties that are no object", R"({"Controls": [{"Name": "x", "Type": "Label", "Properties": 3}]})"},
        {"an unknown key of a control", R"({"Controls": [{"Name": "x", "Type": "Label", "Colour": 3}]})"},
    };
    for (const auto& [name, json] : cases)
        EXPECT_EQ(errorNumberOf([json = json] { FormDesign::fromJson(json); }), platform::vberr::InvalidPropertyValue)
            << name;

    // Frames in frames: a few levels are a design, twenty are refused.
    std::function<std::string(int)> frames = [&](int depth) -> std::string {
        return std::string(R"({"Name": "f", "Type": "Frame")") +
               (depth > 0 ? R"(, "Controls": [)" + frames(depth - 1) + "]" : std::string()) + "}";
    };
    EXPECT_NO_THROW(FormDesign::fromJson(R"({"Controls": [)" + frames(8) + "]}"));
    EXPECT_EQ(errorNumberOf([&] { FormDesign::fromJson(R"({"Controls": [)" + frames(20) + "]}"); }),
              platform::vberr::InvalidPropertyValue);
}

TEST_F(FormsTest, DesignsAreFoundBesideTheProgram) {
    const platform::testing::TempFolder program("forms-design");
    const std::filesystem::path& folder = program.path();
    std::filesystem::create_directories(folder / "resources" / "forms");
    {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before anything looks for it.
        std::ofstream(folder / "resources" / "forms" / "frmFile.json")
            << R"({"Properties": {"Caption": "From a file"}, "Controls": [{"Name": "lblExtra", "Type": "Label", "Properties": {"Caption": "made"}}]})";
    }
    setenv("LANTRIX_APP_PATH", folder.c_str(), 1);
    EXPECT_TRUE(findDesign("frmFile"));
    EXPECT_FALSE(findDesign("frmNone"));
    // Taken as a path from resources/forms, this would lead to the file that was just found, so
    // the refusal is due to the name and not to a missing file.
    EXPECT_FALSE(findDesign("../forms/frmFile"));  // only plain names

    class FileForm : public Form {
    public:
        FileForm() : Form("frmFile") {}
    } form;
    form.Load();
    EXPECT_EQ(form.Caption(), "From a file");
    // A control the class does not declare is made from the design.
    auto* extra = dynamic_cast<Label*>(form.findControl("lblExtra"));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->Caption(), "made");
    form.Unload();
    // Looked up again by name, because unloading removes controls made from the design and `extra`
    // must not be used any more.
    EXPECT_EQ(form.findControl("lblExtra"), nullptr);

    // A registered design comes before the file.
    design("frmFile", R"({"Properties": {"Caption": "Registered"}})");
    form.Load();
    EXPECT_EQ(form.Caption(), "Registered");
    form.Unload();
    // The variable belongs to the whole process and would otherwise point later tests at this
    // folder.
    unsetenv("LANTRIX_APP_PATH");
}

TEST_F(FormsTest, ADesignTheProgramCarriesIsRegisteredByItsForm) {
    // data/frmShipped.json, carried by this test program (lantrix_add_form_designs).
    class ShippedForm : public Form {
    public:
        ShippedForm() : Form("frmShipped") {}
    } form;
    design("frmShipped", lantrix::designs::frmShipped);
    // Load is not called first: the caption below shows that Show loads the design itself.
    form.Show();
    EXPECT_EQ(form.Caption(), "Shipped");
    // Reads a pixel of the rendered window, so the design must have been drawn and not merely
    // parsed.
    EXPECT_EQ(platform::display::renderWindow(form.hWnd()).at(15, 15), RGB(255, 0, 0));
    form.Unload();
}

TEST_F(FormsTest, ADesignThatDoesNotFitTheFormLeavesItUnloaded) {
    class TypedForm : public Form {
    public:
        TypedForm() : Form("frmTyped") {}
        Label lblCaption{*this, "lblCaption"};
        Menu mnuTop{*this, "mnuTop"};
    } form;
    // The name matches a declared member but the type does not: the class has a Label where the
    // design says Image.
    design("frmTyped", R"({"Controls": [{"Name": "lblCaption", "Type": "Image"}]})");
    EXPECT_EQ(errorNumberOf([&] { form.Load(); }), platform::vberr::InvalidPropertyValue);
    EXPECT_FALSE(form.isLoaded());
    // Registering under the same name replaces the previous design. This one fails on a type that
    // does not exist.
    design("frmTyped", R"({"Controls": [{"Name": "x", "Type": "Gadget"}]})");
    EXPECT_EQ(errorNumberOf([&] { form.Load(); }), platform::vberr::InvalidPropertyValue);
    // Menu items of the design hang under their menu.
    design("frmTyped", R"({"Controls": [{"Name": "mnuTop", "Type": "Menu", "Controls": [
        {"Name": "mnuA", "Type": "Menu", "Properties": {"Caption": "A"}},
        {"Name": "mnuB", "Type": "Menu", "Properties": {"Caption": "B", "Checked": true}}]}]})");
    // The same form object loads after two refused attempts, so a failed load must not leave it
    // unusable. The two items are not members of the class and are reached through mnuTop.
    form.Load();
    ASSERT_EQ(form.mnuTop.items().size(), 2u);
    EXPECT_EQ(form.mnuTop.items()[1]->Caption(), "B");
    EXPECT_TRUE(form.mnuTop.items()[1]->Checked());
    form.Unload();
}

// The design says which container a control sits in, whatever container the form's code named
// when it declared the control: a label, an element of an array of the form and a frame's
// elements all land where the design nests them, and come back out when their container goes.
TEST_F(FormsTest, ControlsSitWhereTheDesignNestsThem) {
    class NestedForm : public Form {
    public:
        NestedForm() : Form("frmNested") {}
        Label lblCount{*this, "lblCount"};
        ControlArray<Image> imgArrow{*this, "imgArrow"};
        ControlArray<Frame> fraBar{*this, "fraBar"};
    } form;
    // The members above all name the form as their container, while the design puts imgArrow(0) in
    // fraBar(0) and lblCount in fraBar(1).
    design("frmNested", R"({"Controls": [
        {"Name": "fraBar", "Index": 0, "Type": "Frame", "Properties": {"Left": 0, "Top": 0, "Width": 3000, "Height": 450},
         "Controls": [{"Name": "imgArrow", "Index": 0, "Type": "Image", "Properties": {"Left": 150, "Top": 30}}]},
        {"Name": "fraBar", "Index": 1, "Type": "Frame", "Properties": {"Left": 0, "Top": 1500, "Width": 3000, "Height": 450},
         "Controls": [{"Name": "lblCount", "Type": "Label", "Properties": {"Left": 900, "Top": 75, "Caption": "5 s"}}]}]})");
    form.Load();
    // Addresses are compared, so it must be this very frame and not just one with equal
    // properties.
    EXPECT_EQ(&form.lblCount.Container(), &form.fraBar(1));
    EXPECT_EQ(&form.imgArrow(0).Container(), &form.fraBar(0));
    // The frame itself starts at 1500; measured from the form, the label would be at 1575.
    EXPECT_EQ(form.lblCount.Top(), 75) << "places count in the design's container";
    // A new element sits where its template sits.
    EXPECT_EQ(&form.imgArrow.Load(1).Container(), &form.fraBar(0));

    form.Unload();
    // The label is a member and outlives the load, so it needs a container that is still there
    // once the frame has gone.
    EXPECT_EQ(&form.lblCount.Container(), &form) << "the frame went with the load";
    form.Load();
    EXPECT_EQ(&form.lblCount.Container(), &form.fraBar(1)) << "and the next load nests it again";
    form.Unload();
}

}  // namespace
