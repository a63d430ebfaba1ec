#!/usr/bin/env bash
# Under a private Xvfb server with openbox and the trayer tray host: the probe
# window, once minimised, shows its icon in the tray and hides; a click on the
# icon brings it back; a text that xclip puts on the clipboard reaches the
# probe's clipboard check. Skips (exit 77) when a tool is missing.
# A text another program marks as a secret, and a clipboard owner that stops
# answering, both read as empty, and the check goes on working afterwards.
# Usage: tray_under_x.sh <desktop_tray_probe> <desktop_clipboard_owner>
set -u
usage="usage: tray_under_x.sh <desktop_tray_probe> <desktop_clipboard_owner>"
probe=${1:?$usage}
owner=${2:?$usage}

# shellcheck source=../../support/x_desktop.sh
source "$(cd "$(dirname "$0")/../../support" && pwd)/x_desktop.sh"
need_tools Xvfb openbox trayer xclip xdotool xwininfo xprop

probe_said() { grep -q -- "$1" "$work/probe.log"; }

start_x_desktop
export QT_QPA_PLATFORM=xcb

"$probe" >"$work/probe.log" 2>"$work/probe-errors.log" &
probe_pid=$!
pids+=($probe_pid)
wait_until "the probe window" probe_said '^shown'
window=$(xdotool search --name 'Vellico tray probe' | head -n1)
[ -n "$window" ] || fail "no probe window on the display"
wait_until "the probe window to be mapped" is_viewable "$window"

# Minimising puts the icon in the tray and hides the window.
xdotool windowminimize "$window"
wait_until "the tray icon" probe_said '^in-tray'
probe_said tray-add-failed && fail "the tray refused the icon"
wait_until "the window to be hidden" is_not_viewable "$window"
# The icon is the probe's one window still shown, embedded in the tray; its
# place comes from the X server, which knows where the tray host put it.
icon=""
find_icon() {
  icon=$(xdotool search --all --pid "$probe_pid" --onlyvisible '' 2>/dev/null | grep -vx "$window" | head -n1)
  [ -n "$icon" ]
}
wait_until "the icon window in the tray" find_icon
x=$(xwininfo -id "$icon" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(xwininfo -id "$icon" | sed -n 's/.*Absolute upper-left Y: *//p')
width=$(xwininfo -id "$icon" | sed -n 's/.*Width: *//p')
height=$(xwininfo -id "$icon" | sed -n 's/.*Height: *//p')
[ -n "$x" ] && [ -n "$width" ] || fail "cannot place the icon window $icon"
# trayer sits at the top right of the 1024-pixel-wide screen, 32 pixels high.
[ "$y" -lt 32 ] && [ "$x" -ge $((1024 - 120)) ] || fail "the icon at $x,$y is not in the tray"

# A right click reaches the probe as a click of the right button and leaves
# the window in the tray; a left click restores it.
xdotool mousemove $((x + width / 2)) $((y + height / 2)) click 3
wait_until "the right click" probe_said '^tray-click right$'
is_not_viewable "$window" || fail "a right click restored the window"
xdotool click 1
wait_until "the left click" probe_said '^tray-click left$'
wait_until "the restore" probe_said '^restored'
wait_until "the window to be shown again" is_viewable "$window"

# A text copied by another program reaches the clipboard check.
address='http://example.org/copied by xclip?q="x"&r=$(y)'
printf '%s' "$address" | xclip -quiet -selection clipboard -i >"$work/xclip.log" 2>&1 &
pids+=($!)
wait_until "the copied address" grep -qxF "clipboard $address" "$work/probe.log"

last_read() { grep '^clipboard' "$work/probe.log" | tail -n1; }
read_is_empty() { [ "$(last_read)" = "clipboard " ]; }

# A password manager's secret: never read.
"$owner" secret 'http://pass.example/hunter2' >"$work/secret-owner.log" 2>&1 &
secret_owner=$!
pids+=($secret_owner)
wait_until "the secret's owner" grep -qx owner "$work/secret-owner.log"
wait_until "the secret to read as empty" read_is_empty
grep -q 'hunter2' "$work/probe.log" && fail "the secret was read"
kill "$secret_owner"

# An owner that never answers: the check reads the empty text instead of
# freezing, and a later copy is seen again.
printf '%s' 'http://example.org/before the silence' | xclip -quiet -selection clipboard -i \
  >"$work/xclip-before.log" 2>&1 &
pids+=($!)
wait_until "a copy before the silence" grep -qxF "clipboard http://example.org/before the silence" "$work/probe.log"
"$owner" silent 'http://silent.example/never-answered' >"$work/silent-owner.log" 2>&1 &
pids+=($!)
wait_until "the silent owner" grep -qx owner "$work/silent-owner.log"
wait_until "the unanswered read to give the empty text" read_is_empty
grep -q 'never-answered' "$work/probe.log" && fail "the unanswered text was read"
later='http://example.org/after the silence'
printf '%s' "$later" | xclip -quiet -selection clipboard -i >"$work/xclip-later.log" 2>&1 &
pids+=($!)
wait_until "a copy after the silence" grep -qxF "clipboard $later" "$work/probe.log"

echo "PASS: tray icon on minimise, restore on click, clipboard from xclip, secret and silent owners"
