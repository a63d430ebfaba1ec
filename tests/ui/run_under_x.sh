#!/usr/bin/env bash
# Runs a test program on a real X server (Xvfb) with the openbox window
# manager, where windows are placed, activated and minimised by the window
# manager as on a desktop. Exits 77 (skipped) without Xvfb or openbox.
set -euo pipefail
for needed in xvfb-run openbox xprop; do
  command -v "$needed" >/dev/null || { echo "skipped: $needed is not installed"; exit 77; }
done
# The window manager is waited for up to a minute (a busy machine is slow),
# and started again if it ends before it manages the screen.
inside='
  managed=
  for attempt in 1 2 3; do
    openbox --sm-disable >>"$wmlog" 2>&1 &
    wm=$!
    for _ in $(seq 600); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        managed=1
        break 2
      fi
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
  done
  if [ -z "$managed" ]; then
    echo "FAIL: the window manager did not start on $DISPLAY:"
    cat "$wmlog"
    exit 1
  fi
  status=0
  QT_QPA_PLATFORM=xcb "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  exit $status
'
# xvfb-run -a picks a free display number, but two runs started at the same
# moment can pick the same one; the loser's server does not start, and the
# run is tried again.
errors=$(mktemp)
wmlog=$(mktemp)
export wmlog
trap 'rm -f "$errors" "$wmlog"' EXIT
for attempt in 1 2 3 4 5; do
  status=0
  xvfb-run -a -s "-screen 0 1280x900x24" bash -c "$inside" under-x "$@" 2> >(tee "$errors" >&2) ||
    status=$?
  wait
  if [ "$status" -ne 0 ] && grep -q "Xvfb failed to start" "$errors" && [ "$attempt" -lt 5 ]; then
    sleep 0.$((RANDOM % 9 + 1))
    continue
  fi
  exit "$status"
done
