#!/usr/bin/env bash
# Times brunsk against the floor (libjpeg-turbo's float decode of the same file at full
# size, which no correct resizer can beat) and against two peers at one thread,
# ImageMagick and libvips (Lanczos3 after a full decode), on the photographs of three
# Debian wallpaper packages, at sizes 640, 160 and 120. Prints medians, ratios to the
# floor and peak memory; then the largest photograph again, tagged to be turned a quarter
# (Exif orientation 6), which brunsk must hold whole to turn; then every photograph at
# 640, 160 and 120 in one job against three jobs, with peak memory against one 640 job.
#
#   bench/brunsk_bench.sh [--quick] [--runs N] [--sizes "640 160 120"] [--brunsk PATH]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
sizes="640 160 120"
quick=0
brunsk=build/bin/brunsk
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --runs) runs=$2; shift ;;
    --sizes) sizes=$2; shift ;;
    --brunsk) brunsk=$2; shift ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

photo_packages=(lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds)
scripts/install-deps hyperfine imagemagick libvips-tools libjpeg-turbo-progs time python3 "${photo_packages[@]}"
if [ ! -x "$brunsk" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target brunsk >/dev/null
fi

out=bench/out
mkdir -p "$out"
# Photographs of 4 to 21 megapixels, smallest first.
mapfile -t photos < <(
  dpkg -L "${photo_packages[@]}" | grep -iE '\.jpe?g$' | sort -u | while read -r f; do
    identify -format "%w %h %i\n" "$f" 2>/dev/null | head -n 1
  done | awk '{ mp = $1 * $2 / 1e6; if (mp >= 4 && mp <= 21) printf "%012d %s\n", $1 * $2, $3 }' |
  sort | cut -d' ' -f2-)
if [ "$quick" = 1 ]; then
  mapfile -t photos < <(printf '%s\n' "${photos[@]}" | awk 'NR % 4 == 1')
fi
[ ${#photos[@]} -gt 0 ] || { echo "no photographs found" >&2; exit 1; }

median() { # hyperfine JSON -> median seconds of each command, one per line
  python3 -c 'import json,sys; [print("%.4f" % r["median"]) for r in json.load(open(sys.argv[1]))["results"]]' "$1"
}
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

printf '%-34s %5s %4s %7s %7s %5s %7s %5s %7s %5s %7s %7s %7s\n' photo MP size floor brunsk ratio magick ratio vips ratio MiB:bru magick vips
for photo in "${photos[@]}"; do
  name=$(basename "$photo")
  mp=$(identify -format '%w %h' "$photo" | awk '{ printf "%.1f", $1 * $2 / 1e6 }')
  longer=$(identify -format '%w %h' "$photo" | awk '{ print ($1 > $2 ? $1 : $2) }')
  for size in $sizes; do
    json="$out/$name.$size.json"
    scale=$(awk -v s="$size" -v l="$longer" 'BEGIN { printf "%.8f", s / l }')
    MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1 hyperfine --style none --warmup 1 --runs "$runs" --export-json "$json" \
      "djpeg -dct float -outfile /dev/null '$photo'" \
      "'$brunsk' $size '$photo' '$out/brunsk.jpg'" \
      "convert '$photo' -filter Lanczos -resize ${size}x${size} -quality 90 '$out/magick.jpg'" \
      "vips resize '$photo' '$out/vips.jpg[Q=90]' $scale --kernel lanczos3" >/dev/null 2>&1
    mapfile -t m < <(median "$json")
    mem_b=$(peak_kib "$brunsk" "$size" "$photo" "$out/brunsk.jpg")
    mem_m=$(MAGICK_THREAD_LIMIT=1 peak_kib convert "$photo" -filter Lanczos -resize "${size}x${size}" -quality 90 "$out/magick.jpg")
    mem_v=$(VIPS_CONCURRENCY=1 peak_kib vips resize "$photo" "$out/vips.jpg[Q=90]" "$scale" --kernel lanczos3)
    awk -v n="$name" -v mp="$mp" -v s="$size" -v f="${m[0]}" -v b="${m[1]}" -v im="${m[2]}" -v v="${m[3]}" \
      -v mb="$mem_b" -v mm="$mem_m" -v mv="$mem_v" \
      'BEGIN { printf "%-34s %5s %4s %7.3f %7.3f %5.2f %7.3f %5.2f %7.3f %5.2f %7.1f %7.1f %7.1f\n", substr(n, 1, 34), mp, s, f, b, b / f, im, im / f, v, v / f, mb / 1024, mm / 1024, mv / 1024 }'
  done
done

# The largest photograph, as stored and tagged with orientation 6: the turn costs the whole
# decoded photo in memory (3 bytes a pixel) and one pass to read it by columns.
largest=${photos[${#photos[@]}-1]}
rotated="$out/rotated.jpg"
python3 - "$largest" "$rotated" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
tiff = b'II' + struct.pack('<HIH', 42, 8, 1) + struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0) + struct.pack('<I', 0)
payload = b'Exif\0\0' + tiff
open(sys.argv[2], 'wb').write(data[:2] + b'\xff\xe1' + struct.pack('>H', len(payload) + 2) + payload + data[2:])
PY
mp=$(identify -format '%w %h' "$largest" | awk '{ printf "%.1f", $1 * $2 / 1e6 }')
echo
printf '%-34s %5s %4s %7s %7s %5s %7s %7s\n' "photo (orientation)" MP size floor brunsk ratio MiB MiB:plain
for size in $sizes; do
  json="$out/rotated.$size.json"
  hyperfine --style none --warmup 1 --runs "$runs" --export-json "$json" \
    "djpeg -dct float -outfile /dev/null '$largest'" \
    "'$brunsk' $size '$largest' '$out/brunsk.jpg'" \
    "'$brunsk' $size '$rotated' '$out/brunsk.jpg'" >/dev/null 2>&1
  mapfile -t m < <(median "$json")
  mem_plain=$(peak_kib "$brunsk" "$size" "$largest" "$out/brunsk.jpg")
  mem_rot=$(peak_kib "$brunsk" "$size" "$rotated" "$out/brunsk.jpg")
  for row in "1 ${m[1]} $mem_plain" "6 ${m[2]} $mem_rot"; do
    set -- $row
    awk -v n="$(basename "$largest") ($1)" -v mp="$mp" -v s="$size" -v f="${m[0]}" -v b="$2" -v mb="$3" -v mp0="$mem_plain" \
      'BEGIN { printf "%-34s %5s %4s %7.3f %7.3f %5.2f %7.1f %7.1f\n", substr(n, 1, 34), mp, s, f, b, b / f, mb / 1024, mp0 / 1024 }'
  done
done

# One decode for the three sizes of the album against three jobs.
echo
printf '%-34s %5s %7s %7s %5s %7s %7s %5s\n' "photo (640+160+120)" MP three one ratio MiB:one MiB:640 ratio
for photo in "${photos[@]}"; do
  name=$(basename "$photo")
  mp=$(identify -format '%w %h' "$photo" | awk '{ printf "%.1f", $1 * $2 / 1e6 }')
  json="$out/$name.multi.json"
  hyperfine --style none --warmup 1 --runs "$runs" --export-json "$json" \
    "'$brunsk' 640 '$photo' '$out/a.jpg' && '$brunsk' 160 '$photo' '$out/b.jpg' && '$brunsk' 120 '$photo' '$out/c.jpg'" \
    "'$brunsk' 640 '$photo' '$out/a.jpg' 160 '$out/b.jpg' 120 '$out/c.jpg'" >/dev/null 2>&1
  mapfile -t m < <(median "$json")
  mem_one=$(peak_kib "$brunsk" 640 "$photo" "$out/a.jpg" 160 "$out/b.jpg" 120 "$out/c.jpg")
  mem_640=$(peak_kib "$brunsk" 640 "$photo" "$out/a.jpg")
  awk -v n="$name" -v mp="$mp" -v t="${m[0]}" -v o="${m[1]}" -v mo="$mem_one" -v ms="$mem_640" \
    'BEGIN { printf "%-34s %5s %7.3f %7.3f %5.2f %7.1f %7.1f %5.2f\n", substr(n, 1, 34), mp, t, o, o / t, mo / 1024, ms / 1024, mo / ms }'
done
