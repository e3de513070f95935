// What the simulated devices keep of their UDP setups across runs, as real devices keep them
// through a power cut: a device told a new address, name, mask, gateway, filter, web port or
// flags still has them when the simulator starts again with the same state file (--state FILE).
// Without the file the devices start as configured.
//
// The file is replaced whole after every setup a device takes, as the program replaces its own
// files (platform/runtime/AtomicFile.h: the new content is written unnamed, flushed to disk and
// renamed over it), so a simulator killed or a power cut meanwhile leaves the last whole one and
// no temporary file for good; a file marked read-only is never replaced. It lists the devices
// that took one, by MAC:
//
//   { "devices": [ { "mac": "02:4F:53:00:00:04", "address": "127.0.0.14", "name": "Greenhouse",
//                    "mask": "255.0.0.0", "gateway": "127.0.0.1", "filter_ip": "0.0.0.0",
//                    "filter_mask": "0.0.0.0", "port": 18080, "flags": 9 } ] }
#pragma once

#include <cstdio>
#include <istream>
#include <string>
#include <vector>

#include "tools/devsim/DeviceState.h"

namespace devsim {

// Gives the devices what the file at `path` keeps for their MACs; nothing when there is no file.
// A file that cannot be read or understood throws ConfigError (it is left as it is, for the
// operator to mend or remove). An address the device cannot take (outside 127.0.0.0/8, or another
// device's) is left as configured, with a warning on `warnings`; MACs of no device are skipped.
void applyKeptSetups(const std::string& path, std::vector<Device>& devices, std::FILE* warnings);
// The same for the file's content, read from `content` (`path` names it in messages).
void applyKeptSetups(std::istream& content, const std::string& path, std::vector<Device>& devices,
                     std::FILE* warnings);

// Writes what every device that took a setup keeps; false with `error` set when it cannot.
bool writeKeptSetups(const std::string& path, const std::vector<Device>& devices, std::string& error);

}  // namespace devsim
