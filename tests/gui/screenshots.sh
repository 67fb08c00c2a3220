#!/usr/bin/env bash
# Pictures of the real window and of the colour chooser under a virtual X server, to look at
# after a change of the window: cut-off, overlapping or unreadable texts show there.
#   tests/gui/screenshots.sh [BUILD_FOLDER] [OUTPUT_FOLDER]
# Needs xvfb-run (xvfb, xauth) and import (imagemagick).
set -euo pipefail

build=${1:-build}
out=${2:-$build/screenshots}
bin=$(cd "$build/bin" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
for program in varnook window_snapshots; do
  [[ -x $bin/$program ]] || { echo "$bin/$program is missing: build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1600x1300x24" bash -c '
  set -euo pipefail
  bin=$1 work=$2 out=$3
  # The program as a user starts it, from a folder of their own.
  (cd "$work" && HOME="$work" exec "$bin/varnook") &
  pid=$!
  sleep 3
  import -window root "$out/varnook-screen.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # The default theme and a dark one, at scale 1 and 2.
  for scale in 1 2; do
    for theme in default dark; do
      mkdir -p "$out/$theme-x$scale"
      QT_SCALE_FACTOR=$scale "$bin/window_snapshots" "$out/$theme-x$scale" $([[ $theme == dark ]] && echo --dark)
    done
  done
' screenshots "$bin" "$work" "$out"

# The real program on the screens it must serve whole, opened on photos with long names:
# WIDTHxHEIGHT@SCALE, the picture named after it; dark is the Adwaita-Dark style (adwaita-qt6).
"$bin/window_snapshots" --photos "$work/vacances"
for screen in 1366x768@1 1920x1080@2 800x600@2 800x600@1; do
  size=${screen%@*}
  scale=${screen#*@}
  for theme in default dark; do
    xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
      set -euo pipefail
      bin=$1 work=$2 picture=$3 scale=$4 theme=$5
      style=()
      [[ $theme == dark ]] && style=(-style Adwaita-Dark)
      mkdir -p "$work/home-$theme"
      (cd "$work" && HOME="$work/home-$theme" XDG_CONFIG_HOME="$work/home-$theme/config" \
        XDG_CACHE_HOME="$work/home-$theme/cache" QT_SCALE_FACTOR=$scale \
        exec "$bin/varnook" "${style[@]}" "$work/vacances") &
      pid=$!
      sleep 4
      import -window root "$picture"
      kill "$pid"
      wait "$pid" 2>/dev/null || true
    ' screen "$bin" "$work" "$out/screen-$screen-$theme.png" "$scale" "$theme"
  done
done

echo "screenshots in $out:"
ls "$out"
