#!/usr/bin/env bash
# Installs what is missing, builds Lantrix and starts it.
#
# While the settings file lists no device, or only simulated ones, the device simulator
# (tools/devsim) plays three devices (one per family, on 127.0.0.2-4) and Lantrix monitors them:
# scripts/demo-settings.sh writes what the demo needs into the program's folder (the devices, the
# ports, and a Lorvik.ini with which the device search finds them) and gives the simulator's
# options, among them the file beside the settings in which the simulated devices keep what the
# search dialog's Update told them. Devices of your own network are never simulated. The
# simulator ends when Lantrix does.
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

devsim_pid=""
stop_devsim() {
  if [ -n "$devsim_pid" ]; then
    kill -TERM "$devsim_pid" 2>/dev/null || true
    wait "$devsim_pid" 2>/dev/null || true
  fi
}
trap stop_devsim EXIT

simulator_options=$(./scripts/demo-settings.sh "$bin" "$program_folder")
if [ -n "$simulator_options" ]; then
  mapfile -t devsim_options <<<"$simulator_options"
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
# The program's libraries and its icon library "Resources.dll" stay beside it, in $bin; only the
# settings, language files and Errors.log go to LANTRIX_APP_PATH.
mkdir -p "$program_folder"
status=0
"$bin/Lantrix" "$@" || status=$?
exit "$status"
