#!/usr/bin/env bash
# Shows a window of a program under Xvfb with the openbox window manager and
# saves it, with its frame, as a PNG.
#
#   tools/screenshot.sh [-w TITLE] [-d DELAY_MS] [-t WAIT_S] OUTPUT.png PROGRAM [ARGUMENTS...]
#
# The program runs on a virtual screen with its own arguments and the
# caller's environment; the first window of it whose title is exactly TITLE
# (any window of it without -w) is saved to OUTPUT.png DELAY_MS (default 700)
# after it appears, and the program is then ended. A window that has not
# appeared within WAIT_S seconds (default 30) is not waited for any longer. Nothing passes through a
# shell: the program and its arguments are run as they are.
set -euo pipefail

usage() {
  echo "usage: $0 [-w TITLE] [-d DELAY_MS] [-t WAIT_S] OUTPUT.png PROGRAM [ARGUMENTS...]" >&2
  exit 2
}

title=""
delay=700
wait_s=30
while getopts "w:d:t:h" option; do
  case $option in
    w) title=$OPTARG ;;
    d) delay=$OPTARG ;;
    t) wait_s=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || usage
case $delay in '' | *[!0-9]*) echo "$0: the delay must be a number of milliseconds" >&2; exit 2 ;; esac
case $wait_s in '' | *[!0-9]*) echo "$0: the wait must be a number of seconds" >&2; exit 2 ;; esac

output=$1
shift
for tool in xvfb-run openbox xprop xdotool import; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed (tools/install-deps.sh)" >&2; exit 3; }
done
case $output in /*) ;; *) output=$PWD/$output ;; esac
mkdir -p "$(dirname "$output")"
rm -f "$output"

# xdotool matches titles as regular expressions: match this one literally.
pattern=".*"
[ -n "$title" ] && pattern="^$(printf '%s' "$title" | sed 's/[][\.*^$(){}?+|/]/\\&/g')\$"
seconds=$(awk -v ms="$delay" 'BEGIN { printf "%.3f", ms / 1000 }')

# Inside the virtual screen: start the window manager and wait until it has
# taken the screen, start the program, wait for its window, take the picture.
inside='
  output=$1 title=$2 pattern=$3 seconds=$4 wait_s=$5
  shift 5
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  QT_QPA_PLATFORM=xcb "$@" &
  program=$!
  # xdotool ignores letter case in patterns: compare the names exactly.
  window=""
  deadline=$((SECONDS + wait_s))
  while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
    for candidate in $(xdotool search --all --onlyvisible --pid "$program" --name "$pattern" 2>/dev/null); do
      if [ -z "$title" ] || [ "$(xdotool getwindowname "$candidate" 2>/dev/null)" = "$title" ]; then
        window=$candidate
        break
      fi
    done
    [ -n "$window" ] || sleep 0.1
  done
  status=1
  if [ -n "$window" ]; then
    sleep "$seconds"
    import -window "$window" -frame "$output" && status=0
  fi
  kill "$program" "$wm" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  exit $status
'
status=0
xvfb-run -a -s "-screen 0 1280x900x24" bash -c "$inside" screenshot "$output" "$title" "$pattern" "$seconds" "$wait_s" "$@" ||
  status=$?

if [ "$status" -ne 0 ] || [ ! -s "$output" ]; then
  rm -f "$output"
  echo "$0: no picture was taken: no window${title:+ titled \"$title\"} of the program appeared" >&2
  exit 1
fi
echo "$output"
