#!/usr/bin/env bash
# By hand, as root: copies of a test binary that starts its own X servers, all at once, each in a
# network namespace of its own, each case in a process of its own (as ctest runs them), until a
# number of case runs; prints how many passed, were skipped and failed. An X server's abstract
# socket belongs to its network namespace, so there nothing keeps the copies' displays apart:
# only what they share does (the lock files in /tmp, and the keymap that Xvfb compiles per display
# number in /var/lib/xkb or /tmp).
#
#   scripts/x11-namespaces.sh [binary] [copies] [case runs]
#   scripts/x11-namespaces.sh build/bin/mainwindow_wm_tests 13 1000     # the defaults
#   scripts/x11-namespaces.sh build/bin/platform_display_x11_tests 13 1000
#
# The run gets a /tmp and a /var/lib/xkb of its own (tmpfs in a mount namespace of its own),
# shared by all its copies: it neither disturbs the X servers of other runs on the machine nor is
# disturbed by them. The copies' output stays in LOG_DIR (default: x11-namespaces-logs beside the
# binary's folder).
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-build/bin/mainwindow_wm_tests}")
copies=${2:-13}
target=${3:-1000}
log_dir=$(realpath -m "${LOG_DIR:-$(dirname "$binary")/../x11-namespaces-logs}")
[ "$(id -u)" = 0 ] || { echo "needs root (ip netns, mount)" >&2; exit 2; }
[ -x "$binary" ] || { echo "no test binary $binary" >&2; exit 2; }

if [ -z "${LANTRIX_X11_NAMESPACES_INNER:-}" ]; then
  exec unshare --mount --propagation private env LANTRIX_X11_NAMESPACES_INNER=1 LOG_DIR="$log_dir" \
    "$script_dir/$(basename "$0")" "$binary" "$copies" "$target"
fi

mount -t tmpfs -o mode=1777 lantrix-tmp /tmp
mkdir -m 1777 /tmp/.X11-unix
[ -d /var/lib/xkb ] && mount -t tmpfs lantrix-xkb /var/lib/xkb

rm -rf "$log_dir"
mkdir -p "$log_dir"
mapfile -t cases < <("$binary" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
runs_per_copy=$(( (target + copies - 1) / copies ))

namespaces=()
cleanup() { for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null || true; done; }
trap cleanup EXIT
for k in $(seq 1 "$copies"); do
  ns="lantrix-x11-$$-$k"
  ip netns add "$ns"
  namespaces+=("$ns")
  ip netns exec "$ns" ip link set lo up
done

echo "$copies copies of $(basename "$binary") at once, $runs_per_copy case runs each (of ${#cases[@]} cases)"
for k in $(seq 1 "$copies"); do
  (
    for r in $(seq 1 "$runs_per_copy"); do
      case=${cases[(k + r) % ${#cases[@]}]}
      ip netns exec "${namespaces[k - 1]}" env LANTRIX_HEADLESS=1 \
        LSAN_OPTIONS="suppressions=$script_dir/lsan.supp" "$binary" --gtest_filter="$case" \
        >"$log_dir/copy$k-run$r.txt" 2>&1 || true
    done
  ) &
done
wait

# A case's own result line ends with its time; a case without one ended with its process.
count() { cat "$log_dir"/*.txt | grep -cE "^\[ +$1 +\] [^ ]+ \([0-9]+ ms\)\$" || true; }
started=$((copies * runs_per_copy))
passed=$(count OK)
skipped=$(count SKIPPED)
failed=$(count FAILED)
cut=$((started - passed - skipped - failed))
echo "$started case runs: $passed passed, $skipped skipped, $failed failed, $cut cut off (logs: $log_dir)"
grep -hoE '(did not start|not installed)[^"]*' "$log_dir"/*.txt | sort | uniq -c || true
[ "$skipped" = 0 ] && [ "$failed" = 0 ] && [ "$cut" = 0 ]
