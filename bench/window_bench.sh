#!/usr/bin/env bash
# The album made from the real window against the console run, on the photographs of
# Debian's mate-backgrounds package, format "Les deux". The window runs under a virtual X
# server, started as "varnook PHOTO_FOLDER" in an empty working folder; the start button is
# clicked and the title box answered with xdotool. Its time runs from the click to the
# last picture written (the newest picture's modification time). The console time is the
# wall time of "varnook --photos ... --web ... --format both"; the clock-paced console run
# (--pace clock) is timed once, for contrast. Runs alternate; medians are printed.
#
#   bench/window_bench.sh [--runs N] [--no-clock] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
clock=1
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --no-clock) clock=0 ;;
    --build) build=$2; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

scripts/install-deps mate-backgrounds xdotool
varnook=$(cd "$build/bin" && pwd)/varnook
[ -x "$varnook" ] || { echo "$varnook is missing: build first" >&2; exit 1; }

work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

photos=$work/photos
mkdir -p "$photos"
dpkg -L mate-backgrounds | grep -iE '\.jpe?g$' | while read -r photo; do
  name=$(basename "$photo")
  case "$name" in *.[jJ][pP][gG]) ;; *) name="${name%.*}.jpg" ;; esac
  ln -sf "$photo" "$photos/$name"
done
count=$(find "$photos" -maxdepth 1 -name '*.jpg' | wc -l)
pictures=$((count * 3))
echo "$count photos, $pictures pictures per album"

display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

now() { date +%s.%N; }

newest_picture() {
  find "$1/jpeg" "$1/mini" "$1/minia" -type f -name '*.JPG' -printf '%T@\n' | sort -n | tail -1
}

window_run() {
  local album=$1
  mkdir -p "$album"
  # No web folder is chosen: the album goes to a folder of its own under the Pictures folder.
  (cd "$album" && DISPLAY=$display XDG_PICTURES_DIR="$album" exec "$varnook" "$photos") >/dev/null 2>&1 &
  local made=$album/Albums/photos
  local pid=$!
  local window
  window=$(DISPLAY=$display xdotool search --sync --name '^générateur de pages WEB photos$' | head -1)
  sleep 1
  # "Les deux" (Option1(2), at 504,72 in the client area), as the console run's --format both.
  DISPLAY=$display xdotool mousemove --window "$window" 530 80 click 1
  sleep 0.5
  local start
  start=$(now)
  # Command5 lies at 16,264 (209 x 33) in the client area.
  DISPLAY=$display xdotool mousemove --window "$window" 120 280 click 1
  local box
  box=$(DISPLAY=$display xdotool search --sync --name '^générateur album photo$' | head -1)
  # Without a window manager nothing moves the keyboard focus to the box by itself.
  DISPLAY=$display xdotool windowfocus --sync "$box" key Return
  local deadline=$(($(date +%s) + 300))
  until [ "$(find "$made" -type f -name '*.JPG' 2>/dev/null | wc -l)" -ge "$pictures" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "window run did not finish" >&2; kill "$pid"; return 1; }
    sleep 0.2
  done
  # The run is over when its status says so; the gauge has gone then.
  sleep 1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$(newest_picture "$made") - $start" | bc
}

console_run() {
  local album=$1
  shift
  local start end
  start=$(now)
  "$varnook" --photos "$photos" --web "$album" --format both --title album "$@" >/dev/null
  end=$(now)
  echo "$end - $start" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/window.txt"
: >"$work/console.txt"
for i in $(seq 1 "$runs"); do
  c=$(console_run "$work/console-$i")
  w=$(window_run "$work/window-$i")
  echo "run $i: console ${c}s, window ${w}s"
  echo "$c" >>"$work/console.txt"
  echo "$w" >>"$work/window.txt"
  rm -rf "$work/console-$i" "$work/window-$i"
done
cm=$(median <"$work/console.txt")
wm=$(median <"$work/window.txt")
echo "median console (jobs): ${cm}s"
echo "median window, click to last picture: ${wm}s"
echo "ratio window / console: $(echo "scale=2; $wm / $cm" | bc)"
if [ "$clock" = 1 ]; then
  k=$(console_run "$work/clock" --pace clock)
  echo "console --pace clock (once): ${k}s"
fi
