// Whether a form is loaded (see FormEstaActivo.h).
#include "core/FormEstaActivo.h"

#include "core/ErrorReport.h"
#include "platform/forms/Form.h"
#include "platform/forms/Forms.h"

namespace lantrix {

// Compares the name with each loaded form's and stops at the first match. The flag lives outside
// the try, so a failure during the walk is reported and still yields an answer.
bool FormEstaActivo(std::string_view name) {
    bool loaded = false;
    try {
        for (const platform::forms::Form* form : platform::forms::Forms::loaded()) {
            if (form->Name() == name) {
                loaded = true;
                break;
            }
        }
    } catch (...) {
        ReportarErro("modMain.FormEstaActivo", "");
    }
    return loaded;
}

}  // namespace lantrix
