#!/usr/bin/env bash
# The real program under a private Xvfb server with openbox, worked from the
# keyboard as a user does, with xclip to copy addresses and xdotool to type:
# - a new folder named "daily" in the capture window while "Daily" exists
#   files the bookmark in "Daily" (Return in the name entry presses "Add
#   BookMark"), no second folder is made and nothing ends;
# - a path typed there, "travel/europe/Rome" while "Travel › Europe" exists,
#   makes "Rome" inside "Europe" and files the bookmark there;
# - Return in the capture window's title entry files the bookmark;
# - F10 opens the main window's first menu, Alt+H its Help menu, and Return
#   there opens the help viewer, which a double click on its title bar
#   maximises;
# - every data file left behind passes the store's whole-file check, and the
#   terminal stays quiet.
# Skips (exit 77) when a tool is missing.
# Usage: desktop_keys_under_x.sh <vellico> <vstore> <resources folder>
set -u
usage="usage: desktop_keys_under_x.sh <vellico> <vstore> <resources folder>"
program=$(realpath "${1:?$usage}")
vstore=$(realpath "${2:?$usage}")
resources=$(realpath "${3:?$usage}")

# shellcheck source=../../../support/x_desktop.sh
source "$(cd "$(dirname "$0")/../../../support" && pwd)/x_desktop.sh"
need_tools Xvfb openbox trayer xdotool xwininfo xprop xclip
# Addresses go to a logging stand-in ($work/opened), not to a browser.
prepare_program_home "$resources"
# No page is asked for its title: the addresses name no server.
mkdir -p "$XDG_CONFIG_HOME/vellico"
printf '[vellic]\nfetchtitles=0\n' >"$XDG_CONFIG_HOME/vellico/profile.ini"
"$program" add --data "$work/folder" --folder Daily --title Seed http://seed.example/ \
  >"$work/seed.log" 2>&1 || fail "could not seed the folder Daily"
"$program" add --data "$work/folder" --folder Travel/Europe --title Paris http://paris.example/ \
  >>"$work/seed.log" 2>&1 || fail "could not seed the folder Travel/Europe"
start_x_desktop

size_of() { xwininfo -id "$1" | sed -n "s/.*$2: *//p"; }
menu=""
menu_shown() {
  local id
  for id in $(xdotool search --all --pid "$vellico" --onlyvisible '' 2>/dev/null); do
    if xwininfo -id "$id" 2>/dev/null | grep -q "Override Redirect State: yes" &&
      [ "$(size_of "$id" Height)" -gt 40 ]; then
      menu=$id
      return 0
    fi
  done
  return 1
}
menu_gone() { ! menu_shown; }
gone() { ! kill -0 "$vellico" 2>/dev/null; }
listed() { "$program" list --data "$work/folder"; }

# A start on a busy machine (several desktops under test at once) may take
# longer than the other waits: up to a minute.
wait_for_start() {
  for _ in $(seq 600); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "gave up waiting for the about window"
}

start_program
about=""
find_about() { about=$(window_titled ""); [ -n "$about" ] && is_viewable "$about"; }
wait_for_start find_about
xdotool windowactivate --sync "$about" >/dev/null 2>&1
xdotool key Escape
main=""
find_main() { main=$(window_titled Vellico); [ -n "$main" ] && is_viewable "$main"; }
wait_until "Escape to leave the about window and the main window to show" find_main

# --- F10 and Alt+H open the menus.
echo "F10 and Alt+H open the menus"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key F10
wait_until "F10 to open the first menu" menu_shown
xdotool key Escape Escape
wait_until "the menu to close" menu_gone
xdotool key alt+h
wait_until "Alt+H to open the Help menu" menu_shown
sleep 0.3
xdotool key Return
viewer=""
find_viewer() { viewer=$(window_titled Vellico | grep -vx "$main"); [ -n "$viewer" ] && is_viewable "$viewer"; }
wait_until "Return on Help with Vellico to open the help viewer" find_viewer
# The text is read behind a progress window, which holds the keys until it
# has closed by itself.
read_done() { [ -z "$(window_titled 'Reading File')" ]; }
wait_until "the help text to be read" read_done
sleep 0.5
top=$(xprop -id "$viewer" _NET_FRAME_EXTENTS | sed 's/.*= //' | cut -d, -f3 | tr -d ' ')
x=$(($(xwininfo -id "$viewer" | sed -n 's/.*Absolute upper-left X: *//p') + 60))
y=$(($(xwininfo -id "$viewer" | sed -n 's/.*Absolute upper-left Y: *//p') - ${top:-10} / 2))
xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
wide() { [ "$(size_of "$viewer" Width)" -ge 1000 ]; }
wait_until "a double click on its title bar to maximise the help viewer" wide
# "Close" sits in the middle below the list, now at the screen's foot; a
# click presses it (sent again while a busy machine has not taken it yet).
close_viewer() {
  is_not_viewable "$viewer" && return 0
  local cx cy
  cx=$(($(xwininfo -id "$viewer" | sed -n 's/.*Absolute upper-left X: *//p') + $(size_of "$viewer" Width) / 2))
  cy=$(($(xwininfo -id "$viewer" | sed -n 's/.*Absolute upper-left Y: *//p') + $(size_of "$viewer" Height) - 20))
  xdotool mousemove "$cx" "$cy" click 1
  sleep 0.5
  is_not_viewable "$viewer"
}
wait_until "a click on Close to close the maximised help viewer" close_viewer

capture=""
find_capture() {
  capture=$(window_titled Vellico | grep -vx "$main")
  [ -n "$capture" ] && is_viewable "$capture"
}
copy() {
  printf '%s' "$1" | xclip -quiet -selection clipboard -i >>"$work/xclip.log" 2>&1 &
  pids+=($!)
}

# --- A new folder named in another letter case is the existing one.
echo "a case-only folder clash files the bookmark in the folder that exists"
copy 'https://example.org/daily-news'
wait_until "the capture window" find_capture
xdotool windowactivate --sync "$capture" >/dev/null 2>&1
sleep 0.3
# The focus is in the title; Tab to the folder list, Tab to "Create New
# Folder", Space presses it and the name entry takes the focus.
xdotool type --delay 20 'Daily news'
xdotool key Tab Tab space
sleep 0.3
xdotool type --delay 20 'daily'
sleep 0.3
xdotool key Return
wait_until "Return to file the bookmark and close the capture window" is_not_viewable "$capture"
gone && fail "the program ended on a case-only folder clash"
wait_until "the bookmark in Daily" eval "listed | grep -q \$'^Daily\tDaily news\thttps://example.org/daily-news'"
[ "$(listed | cut -f1 | sort -u | tr '\n' '|')" = "Daily|Travel / Europe|" ] ||
  fail "another folder was made: $(listed | cut -f1 | sort -u | tr '\n' '|')"

# --- A typed path nests the missing folder under the existing ones.
echo "a typed path makes the missing folder inside the folders that exist"
copy 'https://example.org/rome'
wait_until "the capture window for a nested folder" find_capture
xdotool windowactivate --sync "$capture" >/dev/null 2>&1
sleep 0.3
xdotool type --delay 20 'Rome'
xdotool key Tab Tab space
sleep 0.3
xdotool type --delay 20 'travel/europe/Rome'
sleep 0.3
xdotool key Return
wait_until "Return to file the bookmark in a typed path" is_not_viewable "$capture"
wait_until "the bookmark in Travel / Europe / Rome" \
  eval "listed | grep -q \$'^Travel / Europe / Rome\tRome\thttps://example.org/rome'"
[ "$(listed | cut -f1 | sort -u | tr '\n' '|')" = "Daily|Travel / Europe|Travel / Europe / Rome|" ] ||
  fail "the path made other folders: $(listed | cut -f1 | sort -u | tr '\n' '|')"

# --- Return in the title entry files the bookmark.
echo "Return in the capture window's title files the bookmark"
copy 'https://example.org/returned'
wait_until "the capture window again" find_capture
xdotool windowactivate --sync "$capture" >/dev/null 2>&1
sleep 0.3
xdotool type --delay 20 'Returned'
xdotool key Return
wait_until "Return to close the capture window" is_not_viewable "$capture"
wait_until "the bookmark stored by Return" eval "listed | grep -q \$'\tReturned\thttps://example.org/returned'"

xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key alt+F4
wait_until "the program to end" gone
wait "$vellico"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status, not 0"
for file in "$work/folder"/*.VDB; do
  "$vstore" check "$file" >"$work/check.log" 2>&1 || fail "vstore check $file: $(cat "$work/check.log")"
done
[ -s "$work/program.log" ] && fail "the program wrote on the terminal: $(head -n3 "$work/program.log")"
echo "PASS: menus by keyboard, a case-only folder clash, a typed path, Return in the capture window"
