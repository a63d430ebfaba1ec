#!/usr/bin/env bash
# The real program under a private Xvfb server with the openbox window
# manager and the trayer tray host, driven like a user with xdotool:
# - the about window has no decorations at all, and Return presses its
#   focused "Continue";
# - the main window and the help viewer can be maximised, the help viewer
#   resized, and a minimised help viewer comes back when the user clicks the
#   main window and when the main window is restored;
# - on the tray icon, holding a button down does nothing: the menu opens and
#   the window comes back when the button goes up;
# - a capture window minimised while the main window is in the tray comes
#   back with a click on the icon (with xclip to copy an address);
# - the tray menu's "Exit", chosen by keyboard and by mouse, ends the program
#   with code 0, and the terminal stays quiet throughout.
# Skips (exit 77) when a tool is missing.
# Usage: program_under_x.sh <vellico> <resources folder>
set -u
usage="usage: program_under_x.sh <vellico> <resources folder>"
program=$(realpath "${1:?$usage}")
resources=$(realpath "${2:?$usage}")

# shellcheck source=../../../support/x_desktop.sh
source "$(cd "$(dirname "$0")/../../../support" && pwd)/x_desktop.sh"
need_tools Xvfb openbox trayer xdotool xwininfo xprop
# Addresses go to a logging stand-in ($work/opened), not to a browser.
prepare_program_home "$resources"
start_x_desktop

# Where a window is, and its size.
corner() { xwininfo -id "$1" | sed -n "s/.*Absolute upper-left $2: *//p"; }
size_of() { xwininfo -id "$1" | sed -n "s/.*$2: *//p"; }
# A popup menu of the program on the screen: a window the window manager
# does not manage, taller than the tray icon. Sets menu.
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
gone() { ! kill -0 "$vellico" 2>/dev/null; }
exited_with() {
  local status
  wait_until "the program to end" gone
  wait "$vellico"
  status=$?
  [ "$status" -eq "$1" ] || fail "the program ended with $status, not $1"
}

# Starts the program and leaves it with its main window in the tray; sets
# main, icon_x, icon_y.
main="" icon_x="" icon_y=""
into_the_tray() {
  local about icon
  start_program
  about=""
  find_about() { about=$(window_titled ""); [ -n "$about" ] && is_viewable "$about"; }
  wait_until "the about window" find_about
  xdotool windowactivate --sync "$about" >/dev/null 2>&1
  xdotool key Return
  main=""
  find_main() { main=$(window_titled Vellico); [ -n "$main" ] && is_viewable "$main"; }
  wait_until "Return to press Continue and the main window to show" find_main
  xdotool windowminimize "$main"
  wait_until "the main window to go to the tray" is_not_viewable "$main"
  locate_icon
}

# The icon is a new window each time the main window goes to the tray; sets
# icon_x, icon_y to its middle.
locate_icon() {
  local icon=""
  find_icon() {
    icon=$(xdotool search --all --pid "$vellico" --onlyvisible '' 2>/dev/null | grep -vx "$main" |
      while read -r id; do [ "$(size_of "$id" Height)" -le 32 ] && echo "$id"; done | head -n1)
    [ -n "$icon" ]
  }
  wait_until "the tray icon" find_icon
  icon_x=$(($(corner "$icon" X) + $(size_of "$icon" Width) / 2))
  icon_y=$(($(corner "$icon" Y) + $(size_of "$icon" Height) / 2))
}

# --- The windows' frames, Return on the about window, the help viewer.
echo "frames, Return and the help viewer"
start_program
about=""
find_about() { about=$(window_titled ""); [ -n "$about" ] && is_viewable "$about"; }
wait_until "the about window" find_about
extents=$(xprop -id "$about" _NET_FRAME_EXTENTS | sed 's/.*= //')
[ "$extents" = "0, 0, 0, 0" ] || fail "the about window has decorations ($extents)"
xdotool windowactivate --sync "$about" >/dev/null 2>&1
xdotool key Return
main=""
find_main() { main=$(window_titled Vellico); [ -n "$main" ] && is_viewable "$main"; }
wait_until "Return to press Continue and the main window to show" find_main
xprop -id "$main" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE ||
  fail "the main window does not offer to maximise"

# Alt goes to the menu bar, Left from its first menu to the last, "Help";
# Down opens it on its first item, "Help with Vellico".
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key alt
sleep 0.3
xdotool key Left Down
wait_until "the Help menu" menu_shown
sleep 0.3
xdotool key Return
viewer=""
find_viewer() { viewer=$(window_titled Vellico | grep -vx "$main"); [ -n "$viewer" ] && is_viewable "$viewer"; }
wait_until "the help viewer" find_viewer
hints=$(xprop -id "$viewer" WM_NORMAL_HINTS)
smallest=$(echo "$hints" | sed -n 's/.*minimum size: //p')
largest=$(echo "$hints" | sed -n 's/.*maximum size: //p')
if [ -n "$smallest" ] && [ "$smallest" = "$largest" ]; then
  fail "the help viewer cannot be resized (minimum $smallest, maximum $largest)"
fi
xprop -id "$viewer" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE ||
  fail "the help viewer does not offer to maximise"
# Minimised, the viewer comes back when the user clicks its owner, and when
# its owner is restored.
xdotool windowminimize "$viewer"
wait_until "the viewer to be minimised" is_not_viewable "$viewer"
xdotool mousemove $(($(corner "$main" X) + 100)) $(($(corner "$main" Y) + 200)) click 1
wait_until "the help viewer to come back on a click on its owner" is_viewable "$viewer"
xdotool windowminimize "$viewer"
wait_until "the viewer to be minimised again" is_not_viewable "$viewer"
xdotool windowminimize "$main"
wait_until "the main window to be minimised" is_not_viewable "$main"
xdotool windowmap "$main"
wait_until "the main window to be restored" is_viewable "$main"
wait_until "the help viewer to come back with its owner" is_viewable "$viewer"
xdotool key --window "$viewer" alt+c
wait_until "the help viewer to close" is_not_viewable "$viewer"
echo "closing the main window"
# The window manager's close (openbox binds it to Alt+F4), like the close box.
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key alt+F4
exited_with 0

# --- Holding a button on the icon does nothing; the release acts. Exit by
# keyboard.
echo "the tray icon acts on the release; Exit by keyboard"
into_the_tray
xdotool mousemove "$icon_x" "$icon_y" mousedown 3
sleep 1
menu_shown && fail "holding the right button down opened the menu"
xdotool mouseup 3
wait_until "the tray menu on the release" menu_shown
sleep 0.3
xdotool key Escape
menu_gone() { ! menu_shown; }
wait_until "the menu to close" menu_gone
xdotool mousedown 1
sleep 1
is_viewable "$main" && fail "holding the left button down restored the window"
xdotool mouseup 1
wait_until "the window to come back on the release" is_viewable "$main"
xdotool windowminimize "$main"
wait_until "the main window to go to the tray again" is_not_viewable "$main"
locate_icon
xdotool mousemove "$icon_x" "$icon_y" click 3
wait_until "the tray menu" menu_shown
sleep 0.3
xdotool key Down Return
exited_with 0

# --- A capture window minimised while the main window is in the tray comes
# back with a click on the icon.
if command -v xclip >/dev/null 2>&1; then
  echo "a minimised capture window comes back from the tray"
  into_the_tray
  printf '%s' 'https://example.org/copied' | xclip -quiet -selection clipboard -i \
    >"$work/xclip.log" 2>&1 &
  pids+=($!)
  capture=""
  find_capture() {
    capture=$(window_titled Vellico | grep -vx "$main")
    [ -n "$capture" ] && is_viewable "$capture"
  }
  wait_until "the capture window" find_capture
  xdotool windowminimize "$capture"
  wait_until "the capture window to be minimised" is_not_viewable "$capture"
  xdotool mousemove "$icon_x" "$icon_y" click 1
  wait_until "the capture window to come back from the tray" is_viewable "$capture"
  # Its close box leaves it; then the main window shows as the click asked.
  xdotool windowactivate --sync "$capture" >/dev/null 2>&1
  xdotool key alt+F4
  wait_until "the capture window to close" is_not_viewable "$capture"
  wait_until "the main window after the capture window" is_viewable "$main"
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool key alt+F4
  exited_with 0
fi

# --- Exit by mouse.
echo "Exit by mouse"
into_the_tray
xdotool mousemove "$icon_x" "$icon_y" click 3
wait_until "the tray menu" menu_shown
sleep 0.3
# "Exit" is the first item.
xdotool mousemove $(($(corner "$menu" X) + 30)) $(($(corner "$menu" Y) + 10)) click 1
exited_with 0

[ -s "$work/program.log" ] && fail "the program wrote on the terminal: $(head -n3 "$work/program.log")"
echo "PASS: frames, Return, help viewer, tray on release, Exit by keyboard and mouse with 0"
