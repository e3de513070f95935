// The saved properties of an alpha image control, as a form file carries them: whatever a bag
// holds (values of any kind, any picture bytes), a form hosting the control loads, paints, answers
// hit tests and saves it again without a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/ImageChecks.h"
#include "imaging/control/P_BVAlphaImage.h"
#include "platform/com/PropertyBag.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/HostedControl.h"
#include "platform/runtime/VbError.h"
#include "platform/win/AdvanceAndPump.h"

namespace {

class Host : public platform::forms::Form {
public:
    Host() : Form("frmFuzzAlphaImage") {}
    platform::forms::HostedControl img{*this, "img", std::string(lantrix::kAlphaImageProgId)};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setenv("LANTRIX_HEADLESS", "1", 1);
        lantrix::registerAlphaImageControl();
        return true;
    }();
    (void)ready;
    // Pictures in the bag are held to the small budgets of the readers' targets, so that no input
    // makes the control allocate and paint a large image.
    lantrix::fuzz::LimitPlatformPictures();
    const lantrix::ScopedImageByteBudget budget(lantrix::fuzz::kFuzzImageBytes);
    std::string bag;
    try {
        bag = platform::PropertyBag::fromJson(std::string_view(reinterpret_cast<const char*>(data), size)).toJson();
    } catch (const platform::VbError&) {
        return 0;
    }
    platform::forms::registerDesign("frmFuzzAlphaImage",
                                    R"({"Properties": {"BorderStyle": 0, "ClientWidth": 1500, "ClientHeight": 1200},
                                        "Controls": [{"Name": "img", "Type": "Proj_Lantrix.P_BVAlphaImage",
                                        "Properties": {"Left": 150, "Top": 150, "Width": 900, "Height": 750}, "Bag": )" +
                                        bag + "}]}");
    try {
        Host form;
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
        platform::display::renderWindow(form.hWnd());
        platform::display::moveMouse(form.hWnd(), POINT{40, 30});
        (void)form.img.saveProperties();
        form.Unload();
    } catch (const platform::VbError&) {
    }
    platform::forms::unregisterDesign("frmFuzzAlphaImage");
    return 0;
}
