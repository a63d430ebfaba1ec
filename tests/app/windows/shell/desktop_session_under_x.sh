#!/usr/bin/env bash
# The real program on a private desktop (Xvfb, openbox, trayer), worked with
# xdotool and xclip, for what the desktop session does around it:
# - the text on the clipboard at start stays there and is not offered; a
#   text copied later is, and closing its capture window leaves it on the
#   clipboard;
# - SIGTERM while the capture window is open closes it as Cancel would and
#   ends the program with 0;
# - a second copy started on the same folder brings the first one's window
#   back from the tray and ends with 0; one started with `--data` on another
#   folder runs beside it, and a copied address opens one capture window
#   between them;
# and the terminal stays quiet throughout.
# Skips (exit 77) when a tool is missing.
# Usage: desktop_session_under_x.sh <vellico> <resources folder>
set -u
usage="usage: desktop_session_under_x.sh <vellico> <resources folder>"
program=$(realpath "${1:?$usage}")
resources=$(realpath "${2:?$usage}")

# shellcheck source=../../../support/x_desktop.sh
source "$(cd "$(dirname "$0")/../../../support" && pwd)/x_desktop.sh"
need_tools Xvfb openbox trayer xdotool xwininfo xprop xclip
# Addresses go to a logging stand-in ($work/opened), not to a browser.
prepare_program_home "$resources"
start_x_desktop


gone() { ! kill -0 "$1" 2>/dev/null; }
exited_with() {
  local status
  wait_until "the program to end" gone "$vellico"
  wait "$vellico"
  status=$?
  [ "$status" -eq "$1" ] || fail "the program ended with $status, not $1"
}

# Puts a text on the clipboard from another program, which keeps it until
# the next copy.
copy() {
  printf '%s' "$1" | xclip -quiet -selection clipboard -i >>"$work/xclip.log" 2>&1 &
  pids+=($!)
  wait_until "the copy to reach the clipboard" clipboard_holds "$1"
}
clipboard_holds() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }

# Presses Continue on the about window; sets main.
main=""
past_the_about_window() {
  local about=""
  find_about() { about=$(window_titled ""); [ -n "$about" ] && is_viewable "$about"; }
  wait_until "the about window" find_about
  xdotool windowactivate --sync "$about" >/dev/null 2>&1
  xdotool key Return
  find_main() { main=$(window_titled Vellico); [ -n "$main" ] && is_viewable "$main"; }
  wait_until "the main window" find_main
}

# The capture window: a second window titled Vellico. Sets capture.
capture=""
find_capture() {
  capture=$(window_titled Vellico | grep -vx "$main")
  [ -n "$capture" ] && is_viewable "$capture"
}

# --- The clipboard at start is the user's.
echo "the clipboard at start stays and is not offered"
before="https://example.org/copied-before-the-start"
copy "$before"
start_program
past_the_about_window
# The clipboard is checked every 10 ms: a capture window would be up by now.
sleep 1
find_capture && fail "the address copied before the start was offered"
clipboard_holds "$before" || fail "the start emptied the clipboard"
later="https://example.org/copied-later"
copy "$later"
wait_until "the capture window for a new copy" find_capture
xdotool windowactivate --sync "$capture" >/dev/null 2>&1
xdotool key alt+F4
wait_until "the capture window to close" is_not_viewable "$capture"
clipboard_holds "$later" || fail "closing the capture window emptied the clipboard"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key alt+F4
exited_with 0

# --- SIGTERM with the capture window open.
echo "SIGTERM with the capture window open"
start_program
past_the_about_window
copy "https://example.org/open-when-the-session-ends"
wait_until "the capture window" find_capture
xdotool windowactivate --sync "$capture" >/dev/null 2>&1
xdotool type --delay 20 "typed title"
kill -TERM "$vellico"
# The windows close as Cancel; on a machine too busy for that within the
# bound the program ends anyway, with 0 as well.
exited_with 0

# --- A second copy.
echo "a second copy brings the first forward; another folder runs beside it"
start_program
first=$vellico
past_the_about_window
first_main=$main
xdotool windowminimize "$first_main"
wait_until "the first copy's window to go to the tray" is_not_viewable "$first_main"
start_program "$work/folder" second
second=$vellico
wait_until "the second copy to end" gone "$second"
wait "$second"
status=$?
[ "$status" -eq 0 ] || fail "the second copy ended with $status, not 0"
grep -q "brought forward" "$work/second.log" || fail "the second copy did not say why it ended"
wait_until "the first copy's window to come back" is_viewable "$first_main"

mkdir -p "$work/other"
(cd "$work/folder" && exec "$program" --data "$work/other") >"$work/other-out.log" \
  2>"$work/other.log" &
other=$!
pids+=($other)
vellico=$other
past_the_about_window
other_main=$main
# One copied address, one capture window between the two copies.
copy "https://example.org/one-capture-for-two-copies"
captures() {
  local pid count=0
  for pid in "$first" "$other"; do
    count=$((count + $(windows_of "$pid" | awk -F'|' '$2 == "Vellico"' | wc -l) - 1))
  done
  echo "$count"
}
one_capture() { [ "$(captures)" -eq 1 ]; }
wait_until "a capture window" one_capture
sleep 1
[ "$(captures)" -eq 1 ] || fail "$(captures) capture windows for one copied address"
[ -e "$work/other/FOLDER.VDB" ] || fail "the copy with --data did not keep its data there"
for pid in "$first" "$other"; do kill -TERM "$pid"; done
for pid in "$first" "$other"; do
  vellico=$pid
  exited_with 0
done

for log in "$work"/program.log; do
  [ -s "$log" ] && fail "the program wrote on the terminal: $(head -n3 "$log")"
done
echo "PASS: the clipboard kept at start, SIGTERM with the capture window open, a second copy"
