#!/usr/bin/env bash
# The demo's settings: what ./scripts/run.sh needs before it starts the device simulator.
#
#   scripts/demo-settings.sh BIN_FOLDER PROGRAM_FOLDER
#
# BIN_FOLDER holds the built devsim; PROGRAM_FOLDER is where Lantrix keeps its settings. When the
# settings file (Lantrix.ini) lists no device, the simulator's three devices (one per family, on
# 127.0.0.2-4) are written into it, each at its own place on the canvas; when it lists only
# simulated devices (addresses in 127.0.0.0/8) they are simulated again; devices of your own
# network are never simulated, and then nothing is printed.
# The simulator listens on the ports Lantrix uses: SNMPport of section DEF for SNMP (written as
# 16161 when missing, since 161 needs root), the listed devices' HTTP port (18080 for new ones),
# and it sends its traps to SNMPtrapPort (written as 16162 when missing). The device search finds
# the simulated devices too: when the folder has no Lorvik.ini (the LAN library's settings), one
# is written with the simulator's search key and marker, the loopback broadcast address and a
# UDP port that no program holds now; the simulator answers searches on the Port that Lorvik.ini
# names (9999, Lorvik's default, when it names none). What the simulated devices are told over
# the LAN library's setup protocol (a new address or name given with Update in the search dialog)
# they keep in devsim-state.json beside the settings, as real devices keep it, and take back at
# the next start; remove that file to have them as they were first simulated.
#
# Prints the simulator's options, one per line, and says what it wrote on standard error.
set -euo pipefail

bin=$1
program_folder=$2
settings="$program_folder/Lantrix.ini"
lan_settings="$program_folder/Lorvik.ini"
devsim_state="$program_folder/devsim-state.json"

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
[ -n "$simulate" ] || exit 0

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

if [ "$simulate" = new ]; then
  # The simulator's three devices as the settings file lists devices (section DEVICES), each at
  # a place of its own on the canvas (top, left in twips) so that none covers another; further
  # devices are placed by Lantrix itself.
  "$bin/devsim" --http-port "$http_port" --state "$devsim_state" --print-config | python3 -c '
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
  echo "run: $settings now lists the simulator's three devices" >&2
fi

if [ ! -e "$lan_settings" ]; then
  # The search key and marker the simulator answers to, its devices' broadcast address, and a
  # UDP port that no program holds now.
  "$bin/devsim" --print-config | python3 -c '
import json, socket, sys
config = json.load(sys.stdin)
probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
probe.bind(("0.0.0.0", 0))
print("[Udps]")
print("SearchKey=%s" % config["udp_key"])
print("QueryMarker=%s" % config["udp_marker"])
print("BroadcastAddress=127.255.255.255")
print("BindAddress=127.0.0.1")
print("Port=%d" % probe.getsockname()[1])
' | crudini --ini-options=nospace --merge "$lan_settings"
  echo "run: $lan_settings now lets the device search find the simulated devices" >&2
fi
udp_port=$(crudini --get "$lan_settings" Udps Port 2>/dev/null || true)
is_port "$udp_port" || udp_port=9999

printf '%s\n' --snmp-port "$snmp_port" --http-port "$http_port" --udp-port "$udp_port" \
  --trap-destination "127.0.0.1:$trap_port" --drift 5 --state "$devsim_state"
