#!/usr/bin/env bash
# Installs what is missing, builds Lantrix and starts it.
#
# When the settings file lists no device, the device simulator (tools/devsim) plays three devices
# (one per family, on 127.0.0.2-4) and the settings file is made to list them, so Lantrix
# monitors them. On later runs the simulator is started again as long as every listed device is
# a simulated one (an address in 127.0.0.0/8); devices of your own network are never simulated.
# The simulator listens on the ports Lantrix uses: SNMPport of section DEF for SNMP (written as
# 16161 when missing, since 161 needs root), the listed devices' HTTP port (18080 for new ones),
# and it sends its traps to SNMPtrapPort (written as 16162 when missing). The simulator ends
# when Lantrix does.
#
#   ./scripts/run.sh                      # build/bin/Lantrix with build/bin/Lantrix.ini
#   BUILD_DIR=build-asan ./scripts/run.sh
#   LANTRIX_APP_PATH=/some/folder ./scripts/run.sh   # settings, language files and log there
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target lantrix devsim

bin="$PWD/$build_dir/bin"
program_folder=${LANTRIX_APP_PATH:-$bin}
settings="$program_folder/Lantrix.ini"

setting() { crudini --get "$settings" "$1" "$2" 2>/dev/null || true; }
set_setting() { crudini --ini-options=nospace --set "$settings" "$1" "$2" "$3"; }
is_port() { [[ "$1" =~ ^[0-9]+$ ]] && [ "$1" -ge 1 ] && [ "$1" -le 65535 ]; }

# Which devices to simulate: "new" when none is listed, "listed" when all listed ones are on
# loopback, "" when real devices are listed.
simulate=""
count=$(setting DEVICES ND)
if ! [[ "$count" =~ ^[0-9]+$ ]] || [ "$count" -eq 0 ]; then
  simulate=new
else
  simulate=listed
  for ((n = 1; n <= count; n++)); do
    if [[ "$(setting DEVICES "D${n}_IP")" != 127.* ]]; then
      simulate=""
      break
    fi
  done
fi

devsim_pid=""
stop_devsim() {
  if [ -n "$devsim_pid" ]; then
    kill -TERM "$devsim_pid" 2>/dev/null || true
    wait "$devsim_pid" 2>/dev/null || true
  fi
}
trap stop_devsim EXIT

if [ -n "$simulate" ]; then
  mkdir -p "$program_folder"
  snmp_port=$(setting DEF SNMPport)
  if ! is_port "$snmp_port"; then
    snmp_port=16161
    set_setting DEF SNMPport "$snmp_port"
  fi
  trap_port=$(setting DEF SNMPtrapPort)
  if ! is_port "$trap_port"; then
    trap_port=16162
    set_setting DEF SNMPtrapPort "$trap_port"
  fi
  http_port=18080
  if [ "$simulate" = listed ] && is_port "$(setting DEVICES D1_Port)"; then
    http_port=$(setting DEVICES D1_Port)
  fi
  devsim_options=(--snmp-port "$snmp_port" --http-port "$http_port"
                  --trap-destination "127.0.0.1:$trap_port" --drift 5)

  if [ "$simulate" = new ]; then
    # The simulator's three devices as the settings file lists devices (section DEVICES), each
    # at a place of its own on the canvas (top, left in twips) so that none covers another;
    # further devices are placed by Lantrix itself.
    "$bin/devsim" "${devsim_options[@]}" --print-config | python3 -c '
import json, sys
config = json.load(sys.stdin)
places = [(300, 0), (300, 7200), (5100, 3600)]
print("[DEVICES]")
print("ND=%d" % len(config["devices"]))
for n, device in enumerate(config["devices"], 1):
    top, left = places[n - 1] if n <= len(places) else (0, 0)
    fields = [("IP", device["address"]), ("MAC", device["mac"]),
              ("Port", device.get("http_port") or config["http_port"]),
              ("Gateway", ""), ("IPmask", "255.0.0.0"), ("DevType", device["model"]),
              ("Name", device["name"]), ("Firmware", device["firmware"]),
              ("Arms", "True"), ("Aut", "False"), ("Top", top), ("Left", left)]
    for key, value in fields:
        print("D%d_%s=%s" % (n, key, value))
' | crudini --ini-options=nospace --merge "$settings"
    echo "run: $settings now lists the simulator's three devices"
  fi

  devsim_log="$PWD/$build_dir/devsim.log"
  "$bin/devsim" "${devsim_options[@]}" </dev/null >"$devsim_log" 2>&1 &
  devsim_pid=$!
  for _ in $(seq 1 200); do
    grep -q "^devsim ready" "$devsim_log" && break
    if ! kill -0 "$devsim_pid" 2>/dev/null; then
      echo "run: the device simulator did not start:" >&2
      cat "$devsim_log" >&2
      devsim_pid=""
      exit 1
    fi
    sleep 0.1
  done
  echo "run: simulated devices (log in $devsim_log):"
  grep "^devsim device" "$devsim_log" || true
fi

if [ -z "${DISPLAY:-}" ] || [ -n "${LANTRIX_HEADLESS:-}" ]; then
  echo "run: no display (DISPLAY is not set or LANTRIX_HEADLESS is): Lantrix runs without a visible window" >&2
fi
# The icon library "Resources.dll" is read from the program's folder, where the settings live.
if [ "$program_folder" != "$bin" ]; then
  mkdir -p "$program_folder"
  cp "$bin/Resources.dll" "$program_folder/Resources.dll"
fi
status=0
"$bin/Lantrix" "$@" || status=$?
exit "$status"
