#!/usr/bin/env bash
# The real program under a private Xvfb server with the openbox window
# manager, over data that `vellico import` made from a bookmark file with
# folders nested three deep (Travel › Europe › Paris, and a top folder Zoo).
# Driven from the keyboard as a user would: from the hint line, Down and
# Ctrl+Right open Travel, then Europe, then Paris, and Return on the
# bookmark inside Paris opens its address. In a tree of two levels the same
# keys reach no bookmark. Skips (exit 77) when a tool is missing.
# Usage: nested_tree_under_x.sh <vellico> <resources folder>
set -u
usage="usage: nested_tree_under_x.sh <vellico> <resources folder>"
program=$(realpath "${1:?$usage}")
resources=$(realpath "${2:?$usage}")

# shellcheck source=../../../support/x_desktop.sh
source "$(cd "$(dirname "$0")/../../../support" && pwd)/x_desktop.sh"
need_tools Xvfb openbox xdotool xwininfo xprop
# Addresses go to a logging stand-in ($work/opened), not to a browser.
prepare_program_home "$resources"

cat >"$work/nested.html" <<'HTML'
<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3>Travel</H3>
    <DL><p>
        <DT><H3>Europe</H3>
        <DL><p>
            <DT><H3>Paris</H3>
            <DL><p>
                <DT><A HREF="https://louvre.example/">The Louvre, a title well past thirty-five bytes</A>
            </DL><p>
        </DL><p>
    </DL><p>
    <DT><H3>Zoo</H3>
    <DL><p>
        <DT><A HREF="https://zoo.example/">Zoo</A>
    </DL><p>
</DL><p>
HTML
"$program" import --data "$work/folder" "$work/nested.html" >"$work/import.log" 2>&1 ||
  fail "the import failed"

start_x_desktop
start_program


echo "a folder three deep, opened from the keyboard"
about=""
find_about() { about=$(window_titled ""); [ -n "$about" ] && is_viewable "$about"; }
wait_until "the about window" find_about
xdotool windowactivate --sync "$about" >/dev/null 2>&1
xdotool key Return
main=""
find_main() { main=$(window_titled Vellico); [ -n "$main" ] && is_viewable "$main"; }
wait_until "the main window" find_main
xdotool windowactivate --sync "$main" >/dev/null 2>&1
# From the find entry to the tree, on its hint line; then one level at a
# time, each key after the one before has been handled.
xdotool key Tab
for key in Down ctrl+Right Down ctrl+Right Down ctrl+Right Down Return; do
  sleep 0.5
  xdotool key "$key"
done
opened() { [ -s "$work/opened" ]; }
wait_until "Return to open the bookmark three folders deep" opened
[ "$(cat "$work/opened")" = "https://louvre.example/" ] ||
  fail "opened $(cat "$work/opened"), not the bookmark inside Travel › Europe › Paris"
[ -s "$work/program.log" ] && fail "the program wrote on the terminal: $(head -n3 "$work/program.log")"
echo "PASS"
