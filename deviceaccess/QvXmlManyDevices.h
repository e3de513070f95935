// Many-device modules of the XML engine: one module, one worker, a list of up to 500 devices.
//
// qvxml_open_many opens the module (QvXmlEngine.cpp); qvxml_add_module appends devices, each
// with its own address, port, credentials, text buffers, parsed records and last-error record.
// A request (QvXmlRequests.cpp) makes the worker run a pass: it serves that kind for every
// active device in turn, one connection each, calls the record callbacks with the device's
// index, and ends the pass with cb_values_many or cb_setup_many. A device that fails does not
// stop the pass. The exported functions of this file are declared in QvXmlEngine.h.
#pragma once

#include "deviceaccess/QvXmlModuleTable.h"

namespace ventrel {

// Thread procedure of a many-device module; the argument is the module id.
void qvxml_many_worker(void* argument);

// The device entry `index` of module `id` (its slot's lock held), or nullptr when the module is
// not a many-device module or has no such device. Entries stay where they are until the module
// is freed, so the pointer may be used after the lock is released by the module's own worker
// and by callers that know the module stays open.
qvxml_device* qvxml_device_at(QvxmlSlot& slot, int index);

}  // namespace ventrel
