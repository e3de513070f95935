// The devices the simulator's tests play: one per family, with gaps in the rows, an invalid
// sensor, locked outputs and each input alarm mode, so every encoding shows up somewhere.
#pragma once

namespace devsim::testing {

// Tests name a device by its place in this list, counted from 1, and a sensor, input or output by
// its row, so reordering or renumbering breaks them. Several refusals rest on what is absent:
// Halcyr has no sensor row 2 and Vessik has no inputs. Trap tests send values that differ from the
// ones here (23.5 against 21.5, Compressor on against off), so a match proves that the command
// took effect. The first MAC is in lower case, while its trap is expected to show it in upper
// case. Each device has its own loopback address, which identifies the sender.
inline constexpr const char* kTestConfig = R"json({
  "devices": [
    { "family": "Halcyr", "model": 10, "mac": "02:4f:53:0a:00:02", "name": "Lab Halcyr", "address": "127.0.0.2",
      "sensors": [
        { "row": 1, "id": 1, "name": "Temperature", "unit": "celsius", "value": 21.5, "min": 10, "max": 30 },
        { "row": 3, "id": 7, "name": "Humidity", "unit": "percent", "value": 55.5, "min": 20, "max": 80,
          "state": "invalid" } ],
      "inputs": [ { "row": 2, "name": "Door", "state": "on", "alarm": "when-on" } ],
      "outputs": [ { "row": 1, "name": "Siren", "state": "off", "locked": true },
                   { "row": 4, "name": "Fan", "state": "on" } ] },
    { "family": "Tarvos", "model": 15, "mac": "02:4F:53:0A:00:03", "name": "Lab Tarvos", "address": "127.0.0.3",
      "sensors": [
        { "row": 1, "id": 1, "name": "Freezer", "unit": "celsius", "value": -18.4, "min": -25, "max": -15 },
        { "row": 2, "id": 2, "name": "Pulses", "unit": "pulse", "value": 1200, "min": 0, "max": 99999 } ],
      "inputs": [ { "row": 1, "name": "Compressor", "state": "off", "alarm": "when-off" },
                  { "row": 3, "name": "Door", "state": "on", "alarm": "none" } ],
      "outputs": [ { "row": 2, "name": "Defrost", "state": "on", "locked": true } ] },
    { "family": "Vessik", "model": 52, "mac": "02:4F:53:0A:00:04", "name": "Lab Vessik", "address": "127.0.0.4",
      "sensors": [
        { "row": 1, "id": 11, "name": "Air", "unit": "celsius", "value": 21.5, "min": 10, "max": 35 },
        { "row": 2, "id": 12, "name": "Humidity", "unit": "percent", "value": 48.3, "min": 30, "max": 90 },
        { "row": 3, "id": 13, "name": "Battery", "unit": "volt", "value": 12.1, "min": 11, "max": 14,
          "state": "invalid" } ] }
  ]
})json";

}  // namespace devsim::testing
