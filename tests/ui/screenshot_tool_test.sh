#!/usr/bin/env bash
# Runs the screenshot tool on the gallery window and checks the picture:
# a PNG of about the window's size. Exits 77 (skipped) without Xvfb.
set -euo pipefail
tool=$1 program=$2 picture=$3
for needed in xvfb-run openbox xprop xdotool import identify; do
  command -v "$needed" >/dev/null || { echo "skipped: $needed is not installed"; exit 77; }
done

"$tool" -w "Form runtime gallery" "$picture" "$program"
read -r format width height < <(identify -format '%m %w %h\n' "$picture")
echo "$format ${width}x$height"
[ "$format" = PNG ] || { echo "not a PNG: $format"; exit 1; }
# The gallery is 330 by 170 dialog units: several hundred pixels each way.
[ "$width" -ge 300 ] && [ "$height" -ge 150 ] || { echo "too small: ${width}x$height"; exit 1; }

# Any window, a message box too.
"$tool" -w "Record Update Error" "$picture.box.png" "$program" --message
[ -s "$picture.box.png" ] || { echo "no picture of the message box"; exit 1; }

# A title that no window has takes no picture and says so.
if "$tool" -w "No such window" -d 0 -t 3 "$picture.none.png" "$program" 2>/dev/null; then
  echo "a picture of a window that never opened"; exit 1
fi
[ ! -e "$picture.none.png" ] || { echo "left a picture behind"; exit 1; }

# A title with characters that patterns give a meaning to is taken literally.
if "$tool" -w "Form.runtime.gallery" -d 0 -t 3 "$picture.dots.png" "$program" 2>/dev/null; then
  echo "a title matched as a pattern"; exit 1
fi
# Titles are compared with their letter case.
if "$tool" -w "form runtime gallery" -d 0 -t 3 "$picture.case.png" "$program" 2>/dev/null; then
  echo "a title matched in another letter case"; exit 1
fi
# Bad options are refused before anything runs.
if "$tool" -d soon "$picture.bad.png" "$program" 2>/dev/null; then
  echo "a delay that is not a number was taken"; exit 1
fi
echo ok
