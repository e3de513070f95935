// The rules that turn the button's state into a look (see ButtonModel.h).
#include "buttoncontrol/ButtonModel.h"

#include "buttoncontrol/ButtonPainter.h"

namespace plexor {

bool eventConditionHolds(std::int32_t event, const ButtonState& s) {
    switch (event) {
        case 0: return true;                                                 // Always
        case 1: return false;                                                // Never
        case 2: return s.m_HasFocus;                                         // On Focus
        case 3: return s.m_MouseDown;                                        // On Click: shown pressed
        case 4: return s.m_MouseOver;                                        // On Mouse Over
        case 5: return s.m_HasFocus || s.m_MouseOver;                        // On Focus or Mouse Over
        case 6: return s.m_HasFocus || s.m_MouseOver || s.m_MouseDown;       // ... or click
        default: return false;
    }
}

bool isPushed(const ButtonModel& m) {
    return m.state.m_MouseDown || (m.props.m_AppearanceMode == kToggleMode && m.props.m_ToggleValue);
}

}  // namespace plexor
