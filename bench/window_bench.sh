#!/usr/bin/env bash
# The album made from the real window against the console run, on 200 photos (the
# photographs of Debian's mate-backgrounds package, linked under as many names as needed),
# format "Les deux", the same title. The window runs under a virtual X server, started as
# "varnook PHOTO_FOLDER" in an empty working folder with a home of its own (nothing
# remembered); the start button is clicked and the title box answered with xdotool. Its time
# runs from the click to the last file of the album written. The console time is the wall
# time of "varnook --photos ... --web ... --format both"; the clock-paced console run
# (--pace clock) is timed once, for contrast. Runs alternate; medians are printed, and
# every window album is compared, file by file and byte for byte, with the console's (the
# picture record, which notes inodes and times, by the pictures it names).
#
#   bench/window_bench.sh [--runs N] [--photos N] [--no-clock] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
wanted=200
clock=1
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --photos) wanted=$2; shift ;;
    --no-clock) clock=0 ;;
    --build) build=$2; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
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
mapfile -t sources < <(dpkg -L mate-backgrounds | grep -iE '\.jpe?g$' | sort)
[ "${#sources[@]}" -gt 0 ] || { echo "no photographs in mate-backgrounds" >&2; exit 1; }
for i in $(seq 1 "$wanted"); do
  ln -s "${sources[$(((i - 1) % ${#sources[@]}))]}" "$(printf '%s/photo%03d.jpg' "$photos" "$i")"
done
count=$(find "$photos" -maxdepth 1 -name '*.jpg' | wc -l)
pictures=$((count * 3))
title="mes vacances 2001" # what the window's title box offers
echo "$count photos ($(printf '%s\n' "${sources[@]}" | wc -l) photographs), $pictures pictures per album"

display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

now() { date +%s.%N; }

newest_file() {
  find "$1" -type f -printf '%T@\n' | sort -n | tail -1
}

window_run() {
  local album=$1
  mkdir -p "$album" "$album.home"
  # No web folder is chosen: the album goes to a folder of its own under the Pictures folder.
  # A home of its own: nothing remembered from another session changes the choices.
  (cd "$album" && DISPLAY=$display HOME="$album.home" XDG_CONFIG_HOME="$album.home/config" \
    XDG_CACHE_HOME="$album.home/cache" XDG_PICTURES_DIR="$album" exec "$varnook" "$photos") >/dev/null 2>&1 &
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
  echo "$(newest_file "$made") - $start" | bc
}

console_run() {
  local album=$1
  shift
  local start end
  start=$(now)
  "$varnook" --photos "$photos" --web "$album" --format both --title "$title" "$@" >/dev/null
  end=$(now)
  echo "$end - $start" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/window.txt"
: >"$work/console.txt"
differ=0
for i in $(seq 1 "$runs"); do
  c=$(console_run "$work/console-$i")
  w=$(window_run "$work/window-$i")
  echo "run $i: console ${c}s, window ${w}s"
  echo "$c" >>"$work/console.txt"
  echo "$w" >>"$work/window.txt"
  # The picture record (.varnook-images) notes each picture's inode and times, in the order
  # the jobs ended, which differ from one run to the next by nature: of it, the pictures it
  # names are compared.
  record=.varnook-images
  if diff -r -x "$record" "$work/console-$i" "$work/window-$i/Albums/photos" >"$work/diff.txt" \
    && diff <(awk '{ print $NF }' "$work/console-$i/$record" | sort) \
      <(awk '{ print $NF }' "$work/window-$i/Albums/photos/$record" | sort) >>"$work/diff.txt"; then
    echo "run $i: the two albums are identical, byte for byte (the record: the same pictures)"
  else
    echo "run $i: the albums differ:" >&2
    head -20 "$work/diff.txt" >&2
    differ=1
  fi
  rm -rf "$work/console-$i" "$work/window-$i" "$work/window-$i.home"
done
cm=$(median <"$work/console.txt")
wm=$(median <"$work/window.txt")
echo "median console (jobs): ${cm}s"
echo "median window, click to last file: ${wm}s"
echo "ratio window / console: $(echo "scale=2; $wm / $cm" | bc)"
if [ "$clock" = 1 ]; then
  k=$(console_run "$work/clock" --pace clock)
  echo "console --pace clock (once): ${k}s"
fi
exit "$differ"
