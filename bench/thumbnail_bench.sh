#!/usr/bin/env bash
# How soon the window's photo list shows its thumbnails: 1,000 photos (the photographs of
# Debian's mate-backgrounds package, linked under as many names), listed as the window lists
# a folder it opens, on the offscreen platform. Each run starts with an empty thumbnail
# cache (a first visit), then lists the folder again in a new process with the cache the
# first made (a later session). The photographs' bytes are in the page cache after the
# first run, as a folder just copied from a camera would be. Medians are printed.
#
#   bench/thumbnail_bench.sh [--photos N] [--runs N] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

wanted=1000
runs=3
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --photos) wanted=$2; shift ;;
    --runs) runs=$2; shift ;;
    --build) build=$2; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

scripts/install-deps mate-backgrounds
timing=$(cd "$build/bin" && pwd)/thumbnail_timing
[ -x "$timing" ] || { echo "$timing is missing: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=$work/photos
mkdir -p "$photos"
mapfile -t sources < <(dpkg -L mate-backgrounds | grep -iE '\.jpe?g$' | sort)
[ "${#sources[@]}" -gt 0 ] || { echo "no photographs in mate-backgrounds" >&2; exit 1; }
for i in $(seq 1 "$wanted"); do
  ln -s "${sources[$(((i - 1) % ${#sources[@]}))]}" "$(printf '%s/photo%04d.jpg' "$photos" "$i")"
done
echo "$wanted photos, from ${#sources[@]} photographs"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# "N photos: listed in A ms, first screen (K thumbnails) in B ms, all in C ms"
first_screen() { sed -nE 's/.*first screen \([0-9]+ thumbnails\) in ([0-9]+) ms.*/\1/p'; }
all_shown() { sed -nE 's/.*all in ([0-9]+) ms.*/\1/p'; }

export QT_QPA_PLATFORM=offscreen
for kind in first later; do
  : >"$work/$kind-screen.txt"
  : >"$work/$kind-all.txt"
done
for i in $(seq 1 "$runs"); do
  rm -rf "$work/cache"
  for kind in first later; do
    out=$("$timing" "$photos" "$work/cache")
    echo "run $i, $kind visit: $out" | head -1
    echo "$out" | tail -1 | sed 's/^/    /'
    echo "$out" | head -1 | first_screen >>"$work/$kind-screen.txt"
    echo "$out" | head -1 | all_shown >>"$work/$kind-all.txt"
  done
done
for kind in first later; do
  echo "median, $kind visit: first screen $(median <"$work/$kind-screen.txt") ms, all $(median <"$work/$kind-all.txt") ms"
done
