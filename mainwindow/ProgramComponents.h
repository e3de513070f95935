// The component libraries the program ships in its folder, registered by class so the program
// creates their objects by name ("Nerith.BQsock"), as an installer would have registered them.
//
// The start-up routine registers them before the main window loads; the class registry then
// loads a library from the folder of the program's file the first time one of its classes is
// created.
#pragma once

namespace lantrix {

void registerProgramComponents();

}  // namespace lantrix
