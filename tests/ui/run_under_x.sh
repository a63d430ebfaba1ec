#!/usr/bin/env bash
# Runs a test program on a real X server (Xvfb) with the openbox window
# manager, where windows are placed, activated and minimised by the window
# manager as on a desktop. Exits 77 (skipped) without Xvfb or openbox.
set -euo pipefail
for needed in xvfb-run openbox xprop; do
  command -v "$needed" >/dev/null || { echo "skipped: $needed is not installed"; exit 77; }
done
inside='
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  status=0
  QT_QPA_PLATFORM=xcb "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  exit $status
'
# xvfb-run -a picks a free display number, but two runs started at the same
# moment can pick the same one; the loser's server does not start, and the
# run is tried again.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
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
