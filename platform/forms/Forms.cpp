// The Forms collection, the program's message loop and End (Forms.h).
#include "platform/forms/Forms.h"

#include <algorithm>

#include "platform/com/FoldCase.h"
#include "platform/forms/Form.h"
#include "platform/win/MessageLoop.h"

namespace platform::forms {

namespace {

struct FormsState {
    std::vector<Form*> loaded;
    bool ended = false;
};

// Each thread has its own list and flag, built on first use, so a form is found only from the
// thread that loaded it, and End on one thread does not stop a loop on another.
FormsState& state() {
    thread_local FormsState forms;
    return forms;
}

}  // namespace

const std::vector<Form*>& Forms::loaded() { return state().loaded; }

std::int16_t Forms::Count() { return static_cast<std::int16_t>(state().loaded.size()); }

Form* Forms::find(std::string_view name) {
    const std::string folded = foldCase(name);
    for (Form* form : state().loaded)
        if (foldCase(form->Name()) == folded) return form;
    return nullptr;
}

void Forms::added(Form& form) {
    // A form loaded after End starts the program anew.
    state().ended = false;
    auto& loaded = state().loaded;
    // A form already in the list keeps its place: adding it twice neither repeats it nor changes
    // the load order.
    if (std::find(loaded.begin(), loaded.end(), &form) == loaded.end()) loaded.push_back(&form);
}

void Forms::removed(Form& form) { std::erase(state().loaded, &form); }

int runMessageLoop() {
    // Clears an End from before, so the loop below stops only for an empty list or a new End.
    state().ended = false;
    if (state().loaded.empty()) return 0;
    MessageLoop::pumpUntil([] { return state().loaded.empty() || state().ended; });
    return 0;
}

void Load(Form& form) { form.Load(); }

bool Unload(Form& form) { return form.Unload(); }

void End() {
    state().ended = true;
    // The walk is over a copy, last loaded first, because a form leaving through removed() would
    // invalidate iterators into the live list.
    const std::vector<Form*> forms = state().loaded;
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) (*it)->unloadSilently();
}

bool hasEnded() { return state().ended; }

}  // namespace platform::forms
