#!/usr/bin/env bash
# The real program on a private desktop (Xvfb + openbox), driven as a user
# drives it with XTest events from xdotool, at 1,000, 20,000 and 100,000
# bookmarks (100 per folder). Per launch, five actions:
#   start            Return on the about window's "Continue", then a key
#   focus_unchanged  focus away (to another program's window) and back with
#                    a click on the title bar, then a key
#   focus_changed    the same after another copy (`vellico add`) added a
#                    bookmark while the focus was away
#   capture          an address copied (xclip) until the capture window is
#                    shown
#   after_add        a click on the capture window's "Add BookMark", then
#                    the first key in the main window
# The key is Down, in the find entry that has the focus: it costs the
# program nothing of its own, so its time is whatever work was still
# pending when it came.
#
# Method. Event time: each event is sent by one xdotool (or xclip) process,
# started by desktop_idle_wait, and the event's time is that process's exit:
# xdotool flushes its XTest requests to the X server before it ends, and
# xclip's first process ends once it owns the clipboard. Idle: the
# program's main thread is sampled every millisecond through
# /proc/<pid>/task/<pid>/schedstat; a sample in which it ran for half of it
# or more is busy, and the program is idle again when no busy sample has
# come for 200 ms. An action's time runs from its event to the end of the
# last busy sample; where an action is an event and then a key, it is the
# event's time to idle plus the key's time to idle, so that work the
# program puts off until the next key is counted, and the wait between the
# two is not. Each figure is the median of the launches.
#
#   desktop_bench.sh <vellico> <vellico_peer_bench> <desktop_idle_wait> <resources folder>
#       [--sizes "1000 20000 100000"] [--launches N] [--keep DIR] [--perf DIR]
#
# --perf runs the program under `perf record` and leaves one profile per
# size and launch in DIR (perf-<size>-<launch>.data, for `perf report -i`):
# where the time of a slow action goes. perf's sampling slows the program,
# so the figures of such a run are not results.
#
# Prints a table and the lines
#   RESULT desktop_<action>_<1k|20k|100k> store=<ms> unit=ms
# Exits 77 when a tool it needs is missing, 1 when the program did not do
# what was asked.
set -u
usage="usage: desktop_bench.sh <vellico> <vellico_peer_bench> <desktop_idle_wait> <resources> [--sizes LIST] [--launches N] [--keep DIR] [--perf DIR]"
program=$(realpath "${1:?$usage}")
peer_bench=$(realpath "${2:?$usage}")
idle_wait=$(realpath "${3:?$usage}")
resources=$(realpath "${4:?$usage}")
shift 4
sizes="1000 20000 100000"
launches=3
keep=""
profiles=""
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) sizes=$2 ;;
    --launches) launches=$2 ;;
    --keep) keep=$2 ;;
    --perf) profiles=$(mkdir -p "$2" && cd "$2" && pwd) ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift 2
done

for tool in Xvfb openbox xdotool xprop xwininfo xclip xmessage ${profiles:+perf}; do
  if ! command -v "$tool" > /dev/null 2>&1; then
    echo "  $tool is not installed (tools/install-deps.sh installs it): no desktop figures"
    exit 77
  fi
done

if [ -n "$keep" ]; then
  mkdir -p "$keep"
  work=$(cd "$keep" && pwd)
  rm -rf "${work:?}"/*
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/vellico-desktop-XXXXXX")
fi
pids=()
vellico=""
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2> /dev/null; done
  wait 2> /dev/null
  [ -n "$keep" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "  desktop benchmark: $*"
  # With --keep, a picture of the screen at the failure.
  [ -n "$keep" ] && command -v import > /dev/null && import -window root "$work/failure.png"
  for log in "$work"/*.log; do
    [ -s "$log" ] || continue
    echo "  --- $(basename "$log")"
    tail -n 10 "$log" | sed 's/^/  /'
  done
  exit 1
}

# Waits up to 60 s for a command to succeed.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 600); do
    "$@" > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "gave up waiting for $what"
}

export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER PULSE_SERVER
# Addresses go to a stand-in, never to a browser.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH=$work/bin:$PATH

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
pids+=($!)
wait_until "the X server" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)
wait_until "the window manager" xprop -root _NET_SUPPORTING_WM_CHECK
# The window the focus goes away to, out of the program's way.
xmessage -geometry +0+0 -name away "another program" > "$work/xmessage.log" 2>&1 &
pids+=($!)
away=""
find_away() { away=$(xdotool search --classname '^away$' | head -n1); [ -n "$away" ]; }
wait_until "the other program's window" find_away

# The program's managed windows as "id|title", and those with a title.
windows() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,//g'); do
    [ "$(xprop -id "$id" _NET_WM_PID 2> /dev/null | sed 's/.*= //')" = "$vellico" ] || continue
    echo "$id|$(xprop -id "$id" WM_NAME 2> /dev/null | sed -n 's/^WM_NAME([^)]*) = "\(.*\)"$/\1/p')"
  done
}
window_titled() { windows | awk -F'|' -v t="$1" '$2 == t { print $1 }'; }
is_viewable() { xwininfo -id "$1" 2> /dev/null | grep -q 'Map State: IsViewable'; }
corner() { xwininfo -id "$1" | sed -n "s/.*Absolute upper-left $2: *//p"; }
size_of() { xwininfo -id "$1" | sed -n "s/.*$2: *//p"; }
active_is() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$(($1))" ]; }

# Milliseconds from an event to idle; the event's command follows "--".
elapsed() {
  local line
  line=$("$idle_wait" "$vellico" "$@" 2>> "$work/idle.log") || fail "no idle moment after: $*"
  echo "$* -> $line" >> "$work/idle.log"
  sed -n 's/^elapsed_ms=\([0-9.]*\) .*/\1/p' <<< "$line"
}
# The program quiet before the next action (no event of its own).
settle() { elapsed -- true > /dev/null; }
key_ms() { elapsed -- xdotool key --delay 0 Down; }
add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a + b }'; }

# Focus away to the other program, and the pointer onto the main window's
# title bar, ready for the click that brings the focus back.
focus_away() {
  xdotool windowactivate --sync "$away" > /dev/null 2>&1
  wait_until "the focus to go away" active_is "$away"
  settle
  xdotool mousemove "$(($(corner "$main" X) + 60))" "$(($(corner "$main" Y) - 10))"
  sleep 0.2
}
focus_back_ms() {
  local click key
  # The press gives the focus; the release comes once the program is idle
  # (xdotool's click lingers 100 ms after its press).
  click=$(elapsed -- xdotool mousedown 1)
  xdotool mouseup 1
  wait_until "the click to give the main window the focus" active_is "$main"
  key=$(key_ms)
  add "$click" "$key"
}

declare -A figures
run_launch() {
  local size=$1 launch=$2 data=$3 about capture t k
  if [ -n "$profiles" ]; then
    (cd "$data" && exec perf record -F 999 -g -o "$profiles/perf-$size-$launch.data" -- "$program") \
      > "$work/program-out.log" 2> "$work/program.log" &
    local recorder=$!
    pids+=($recorder)
    find_program() { vellico=$(pgrep -P "$recorder" | head -n1); [ -n "$vellico" ]; }
    wait_until "the program under perf" find_program
  else
    (cd "$data" && exec "$program") > "$work/program-out.log" 2> "$work/program.log" &
    vellico=$!
  fi
  pids+=($vellico)
  about=""
  find_about() { about=$(window_titled ""); [ -n "$about" ] && is_viewable "$about"; }
  wait_until "the about window" find_about
  xdotool windowactivate --sync "$about" > /dev/null 2>&1
  settle

  t=$(elapsed -- xdotool key --delay 0 Return)
  main=""
  find_main() { main=$(window_titled Vellico); [ -n "$main" ] && is_viewable "$main"; }
  wait_until "Continue to show the main window" find_main
  wait_until "the main window to have the focus" active_is "$main"
  k=$(key_ms)
  figures[start_$size]+=" $(add "$t" "$k")"

  focus_away
  figures[focus_unchanged_$size]+=" $(focus_back_ms)"

  focus_away
  "$program" add --data "$data" --title "Added elsewhere $launch" --folder "Folder 0000" \
    "https://elsewhere.example/$size/$launch" > "$work/add.log" 2>&1 ||
    fail "another copy could not add a bookmark"
  figures[focus_changed_$size]+=" $(focus_back_ms)"

  t=$(elapsed -- sh -c "printf '%s' 'http://127.0.0.1:9/copied/$size/$launch' | xclip -selection clipboard -i")
  capture=""
  find_capture() {
    capture=$(window_titled Vellico | grep -vx "$(printf '0x%x' "$main")" | head -n1)
    [ -n "$capture" ] && is_viewable "$capture"
  }
  wait_until "the capture window" find_capture
  figures[capture_$size]+=" $t"

  xdotool type --delay 0 "Copied $launch"
  settle
  # "Add BookMark" sits at the left, below the notes (a note about the
  # address may follow under it).
  xdotool mousemove "$(($(corner "$capture" X) + 58))" "$(($(corner "$capture" Y) + 169))"
  sleep 0.2
  # A button acts on its release.
  xdotool mousedown 1
  settle
  t=$(elapsed -- xdotool mouseup 1)
  wait_until "Add BookMark to close the capture window" eval '! is_viewable "$capture"'
  wait_until "the main window to have the focus back" active_is "$main"
  k=$(key_ms)
  figures[after_add_$size]+=" $(add "$t" "$k")"

  kill "$vellico" 2> /dev/null
  if [ -n "$profiles" ]; then
    wait "$recorder" 2> /dev/null
  else
    wait "$vellico" 2> /dev/null
  fi
  vellico=""
}

median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
range() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { print a " to " b }'; }
label() { awk -v n="$1" 'BEGIN { if (n % 1000 == 0) print n / 1000 "k"; else print n }'; }

echo "== The program on the desktop (Xvfb + openbox, XTest events), $launches launches per size"
printf '  %-24s %10s  %s\n' action median "range (ms)"
for size in $sizes; do
  folders=$((size / 100 > 0 ? size / 100 : 1))
  data=$work/data-$size
  mkdir -p "$data"
  cp "$resources"/help.txt "$resources"/closed.ico "$resources"/opened.ico "$resources"/drop.wav "$data/"
  "$peer_bench" --write-html "$work/bookmarks-$size.html" --bookmarks "$size" --folders "$folders" ||
    fail "cannot write the browser file"
  "$program" import --data "$data" "$work/bookmarks-$size.html" > "$work/import.log" 2>&1 ||
    fail "the import of $size bookmarks failed"
  for launch in $(seq "$launches"); do run_launch "$size" "$launch" "$data"; done
  # Every launch's two adds are kept: the other copy's and the capture's.
  kept=$("$program" list --data "$data" | wc -l)
  [ "$kept" -eq $((size + 2 * launches)) ] ||
    fail "$kept bookmarks kept at $size, not $((size + 2 * launches))"
  name=$(label "$size")
  for action in start focus_unchanged focus_changed capture after_add; do
    values=${figures[${action}_$size]}
    printf '  %-24s %10s  %s\n' "${action}_$name" "$(median "$values")" "$(range "$values")"
    echo "RESULT desktop_${action}_$name store=$(median "$values") unit=ms" >> "$work/results"
  done
  rm -rf "$data" "$work/bookmarks-$size.html"
done
cat "$work/results"
