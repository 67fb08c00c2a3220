#!/usr/bin/env bash
# Checks, on the benchmark's photographs, that brunsk's job gives exactly the pixels of the
# pixel-by-pixel definition of its arithmetic, at sizes 640, 160 and 120.
#
#   bench/exactness.sh [--quick] [--orientations] [--against OTHER_BRUNSK]
#
# --quick: every fourth photo. --orientations: each photo also with orientation tags 2-8.
# --against: also check that brunsk writes the very bytes another build of it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
options=()
against=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --orientations) options+=(--orientations) ;;
    --against) against=$2; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
photo_packages=(lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds)
scripts/install-deps "${photo_packages[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target brunsk brunsk_exactness >/dev/null
mapfile -t photos < <(dpkg -L "${photo_packages[@]}" | grep -iE '\.jpe?g$' | sort -u)
if [ "$quick" = 1 ]; then
  mapfile -t photos < <(printf '%s\n' "${photos[@]}" | awk 'NR % 4 == 1')
fi
status=0
for size in 640 160 120; do
  build/bin/brunsk_exactness "${options[@]}" "$size" "${photos[@]}" || status=1
done
if [ -n "$against" ]; then
  out=$(mktemp -d)
  same=0
  differ=0
  for photo in "${photos[@]}"; do
    for size in 640 160 120; do
      "$against" "$size" "$photo" "$out/a.jpg" >/dev/null
      build/bin/brunsk "$size" "$photo" "$out/b.jpg" >/dev/null
      if cmp -s "$out/a.jpg" "$out/b.jpg"; then
        same=$((same + 1))
      else
        differ=$((differ + 1))
        echo "differs from $against: $photo at $size"
      fi
    done
  done
  rm -rf "$out"
  echo "byte-identical to $against: $same of $((same + differ)) pictures"
  [ "$differ" = 0 ] || status=1
fi
exit $status
