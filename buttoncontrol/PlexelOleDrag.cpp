// Plexel's OLE drag and drop: the button's window does the dragging and the dropping (the
// runtime's user control, platform/forms/UserControl.h), and each of its six OLE events reaches
// the host as the button's own event with the same arguments, by reference both ways, so what the
// host writes into Effect, DefaultCursors, AllowedEffects or DataFormat is what the window's drag
// and drop goes on with. Part of Plexel.
#include "buttoncontrol/Plexel.h"

namespace plexor {

using platform::forms::DataObject;

// The DataObject as the events carry it: the host may hand back another object, which the
// window then works with.
using DataArgument = platform::forms::DataObjectArgument;

void Plexel::UserControl_OLEDragOver(Ref<DataObject>& Data, std::int32_t& Effect, std::int16_t& Button,
                                     std::int16_t& Shift, float& X, float& Y, std::int16_t& State) {
    DataArgument data(Data);
    RaiseEvent(OLEDragOver, data.value, Effect, Button, Shift, X, Y, State);
}

void Plexel::UserControl_OLEDragDrop(Ref<DataObject>& Data, std::int32_t& Effect, std::int16_t& Button,
                                     std::int16_t& Shift, float& X, float& Y) {
    DataArgument data(Data);
    RaiseEvent(OLEDragDrop, data.value, Effect, Button, Shift, X, Y);
}

void Plexel::UserControl_OLEGiveFeedback(std::int32_t& Effect, bool& DefaultCursors) {
    RaiseEvent(OLEGiveFeedback, Effect, DefaultCursors);
}

void Plexel::UserControl_OLEStartDrag(Ref<DataObject>& Data, std::int32_t& AllowedEffects) {
    DataArgument data(Data);
    RaiseEvent(OLEStartDrag, data.value, AllowedEffects);
}

void Plexel::UserControl_OLESetData(Ref<DataObject>& Data, std::int16_t& DataFormat) {
    DataArgument data(Data);
    RaiseEvent(OLESetData, data.value, DataFormat);
}

void Plexel::UserControl_OLECompleteDrag(std::int32_t& Effect) { RaiseEvent(OLECompleteDrag, Effect); }

}  // namespace plexor
