# Sourced by the tests that drive real programs on a private desktop: an
# Xvfb server on a display number it picks itself, the openbox window manager
# and the trayer tray host. Gives the test a work folder ($work), a list of
# processes ended at exit ($pids), fail, wait_until and the window-state
# helpers. Skips the test (exit 77) when a tool it needs is missing:
#   need_tools Xvfb openbox trayer xdotool ...
#   prepare_program_home <resources folder>   (for the real program)
#   start_x_desktop

need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (tools/install-deps.sh installs it)"
      exit 77
    fi
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  # At once: a program asked to end politely may wait for a dialog first.
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  # VELLICO_TEST_SCREENSHOT=file.png keeps a picture of the screen then.
  [ -n "${VELLICO_TEST_SCREENSHOT-}" ] && command -v import >/dev/null &&
    import -window root "$VELLICO_TEST_SCREENSHOT"
  for log in "$work"/*.log; do
    echo "--- $(basename "$log")"
    tail -n 20 "$log"
  done
  exit 1
}

# Waits up to 60 s for a command to succeed: a busy machine is slow, not wrong.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 600); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "gave up waiting for $what"
}

map_state() { xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Map State: //p'; }
is_viewable() { [ "$(map_state "$1")" = IsViewable ]; }
is_not_viewable() { [ "$(map_state "$1")" != IsViewable ]; }

# A private home for the program: its profile, data and runtime folders under
# $work, the program folder $work/folder seeded with the files the launcher
# copies from `resources`, and xdg-open replaced by a stand-in that logs the
# addresses it is given to $work/opened instead of starting a browser.
prepare_program_home() {
  local resources=$1
  unset QT_QPA_PLATFORM PULSE_SERVER
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
    XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME" "$work/folder" "$work/bin"
  chmod 700 "$XDG_RUNTIME_DIR"
  cp "$resources"/help.txt "$resources"/closed.ico "$resources"/opened.ico "$resources"/drop.wav \
    "$work/folder/"
  printf '#!/bin/sh\necho "$@" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  export PATH=$work/bin:$PATH
}

# The X server, the window manager and the tray host, each waited for; the
# desktop session's other variables are cleared so that nothing reaches the
# user's own session.
start_x_desktop() {
  # Servers started at the same moment by other tests can race for one
  # display number; the loser ends at once, or soon after it named its
  # number, so a server counts as started only once it answers a client.
  local attempt server answered
  for attempt in 1 2 3 4 5; do
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >>"$work/xvfb.log" 2>&1 &
    server=$!
    answered=
    for _ in $(seq 600); do
      kill -0 "$server" 2>/dev/null || break
      if [ -s "$work/display" ] &&
        DISPLAY=":$(head -n1 "$work/display")" xprop -root >/dev/null 2>&1; then
        answered=1
        break
      fi
      sleep 0.1
    done
    [ -n "$answered" ] && break
    kill -9 "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    [ "$attempt" = 5 ] && fail "the X server did not start"
    sleep 0.$((RANDOM % 9 + 1))
  done
  pids+=("$server")
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

  # Started again if it ends before it manages the screen (a display it
  # could not open); xprop finds the property only once it does.
  local wm managed
  for attempt in 1 2 3; do
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    wm=$!
    managed=
    for _ in $(seq 600); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        managed=1
        break
      fi
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$managed" ] && break
    kill -9 "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    [ "$attempt" = 3 ] && fail "the window manager did not start"
  done
  pids+=("$wm")

  trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    --SetDockType true >"$work/trayer.log" 2>&1 &
  pids+=($!)
  wait_until "the tray host" xdotool search --class trayer
}

# Starts a copy of $program in `folder` (default: $work/folder), its output
# in $work/<log>-out.log and $work/<log>.log (default log: program); sets
# vellico to its process id.
vellico=""
start_program() {
  local folder=${1:-$work/folder} log=${2:-program}
  (cd "$folder" && exec "$program") >"$work/$log-out.log" 2>"$work/$log.log" &
  vellico=$!
  pids+=($vellico)
}

# The managed windows of process $1 as "id|title"; those of the program
# started last; one of them by its title.
windows_of() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,//g'); do
    [ "$(xprop -id "$id" _NET_WM_PID 2>/dev/null | sed 's/.*= //')" = "$1" ] || continue
    echo "$id|$(xprop -id "$id" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([^)]*) = "\(.*\)"$/\1/p')"
  done
}
windows() { windows_of "$vellico"; }
window_titled() { windows | awk -F'|' -v t="$1" '$2 == t { print $1 }'; }
