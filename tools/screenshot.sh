#!/usr/bin/env bash
# Shows a window of a Vellico program under Xvfb with the openbox window
# manager and saves it as a PNG.
#
#   tools/screenshot.sh [-w TITLE] [-d DELAY_MS] OUTPUT.png PROGRAM [ARGUMENTS...]
#
# The program runs on a virtual screen; the first window it opens whose
# title is TITLE (any window without -w) is saved to OUTPUT.png a moment
# (DELAY_MS, default 700) after it appears, and the program then ends.
# The program's arguments are passed on as they are, never through a shell.
set -euo pipefail

usage() {
  echo "usage: $0 [-w TITLE] [-d DELAY_MS] OUTPUT.png PROGRAM [ARGUMENTS...]" >&2
  exit 2
}

title="*"
delay=700
while getopts "w:d:h" option; do
  case $option in
    w) title=$OPTARG ;;
    d) delay=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || usage
case $delay in '' | *[!0-9]*) echo "$0: the delay must be a number of milliseconds" >&2; exit 2 ;; esac

output=$1
shift
for tool in xvfb-run openbox xprop; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed (tools/install-deps.sh)" >&2; exit 3; }
done
case $output in /*) ;; *) output=$PWD/$output ;; esac
mkdir -p "$(dirname "$output")"
rm -f "$output"

# Inside the virtual screen: start the window manager, wait until it has
# taken the screen, then run the program with the screenshot settings.
inside='
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  status=0
  QT_QPA_PLATFORM=xcb timeout 60 "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  exit $status
'
status=0
VELLICO_SCREENSHOT_PNG=$output VELLICO_SCREENSHOT_WINDOW=$title VELLICO_SCREENSHOT_DELAY_MS=$delay \
  xvfb-run -a -s "-screen 0 1280x900x24" bash -c "$inside" screenshot "$@" || status=$?

if [ ! -s "$output" ]; then
  echo "$0: no picture was taken (the program ended with $status; did it open a window titled \"$title\"?)" >&2
  exit 1
fi
echo "$output"
