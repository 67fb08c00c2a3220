#!/usr/bin/env bash
# The album figures, side by side in one sitting, on the photographs of three Debian
# wallpaper packages (the first 20 by path for the album):
#   1. a 20-photo album, both page formats, paced by jobs, 2 jobs at once, fresh web folder,
#      beside the 2-core floor (half the summed float decodes of the same photos);
#   2. an unchanged rerun of that album;
#   3. a 200-photo album (the 20 copied under new names), then one photo added and a rerun;
#   4. the peers on the same 20 photos, two at a time, each making 640, 160 and 120;
#   5. peak memory of one job for three sizes against one 640 job, on the largest photo;
#   6. brunsk at 640 against the float decode of the same file, on every baseline photo of
#      4 to 20 megapixels (rounded: 20.4 counts as 20);
#   7. the modern album of the same 20 photos, fresh, beside its floor (half the summed float
#      decodes of the photos plus the float encodes at quality 90 of every copy it writes,
#      at their sizes), an unchanged rerun, and the peak memory of a job making every
#      modern size (sequential copies, as the album asks) against a 640 job.
# Times are hyperfine medians. Not part of the test suite: the machine decides the figures.
#
#   bench/album_bench.sh [--runs N] [--peer-runs N] [--build DIR] [--modern-only]
#
# --runs: runs of each album figure (default 10; brunsk against the decode gets twice as
# many); --peer-runs: runs of the peers, which take far longer (default 3); --modern-only:
# section 7 alone.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10
peer_runs=3
build=build
modern_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --peer-runs) peer_runs=$2; shift ;;
    --build) build=$2; shift ;;
    --modern-only) modern_only=1 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

photo_packages=(lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds)
scripts/install-deps hyperfine libvips-tools imagemagick libjpeg-turbo-progs time python3 "${photo_packages[@]}"
if [ ! -x "$build/bin/varnook" ] || [ ! -x "$build/bin/brunsk" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target varnook brunsk >/dev/null
fi
varnook=$(realpath "$build/bin/varnook")
brunsk=$(realpath "$build/bin/brunsk")
magick=/usr/bin/convert # /usr/local/bin/convert may be something else
export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 # two at a time means two threads in all

out=$(realpath -m bench/out/album)
rm -rf "$out"
mkdir -p "$out/p20" "$out/p200" "$out/peers"

mapfile -t all < <(dpkg -L "${photo_packages[@]}" | grep -iE '\.jpe?g$' | LC_ALL=C sort -u)
# Copies, not links: the run reads ordinary files. A name met twice gets a number.
for photo in "${all[@]:0:20}"; do
  name=$(basename "$photo")
  case "$name" in *.[jJ][pP][gG]) ;; *) name="${name%.*}.jpg" ;; esac
  n=1
  while [ -e "$out/p20/$name" ]; do name="$n-$name"; n=$((n + 1)); done
  cp "$photo" "$out/p20/$name"
done
for copy in 0 1 2 3 4 5 6 7 8 9; do
  for photo in "$out"/p20/*; do cp "$photo" "$out/p200/c$copy-$(basename "$photo")"; done
done
find "$out/p20" -type f | LC_ALL=C sort >"$out/p20.list"

# megapixels, then path, of each photo named on standard input
pixels() { while read -r f; do identify -format "%w %h\n" "$f" | head -n 1 | awk -v f="$f" '{ printf "%.2f %s\n", $1 * $2 / 1e6, f }'; done; }
pixels <"$out/p20.list" >"$out/p20.mp"
album_mp=$(awk '{ s += $1 } END { printf "%.1f", s }' "$out/p20.mp")
album_mb=$(du -sb "$out/p20" | awk '{ printf "%.1f", $1 / 1e6 }')
# The photo added to the 200: the one of median size among the 20, under a new name.
added_from=$(sort -n "$out/p20.mp" | sed -n 10p | cut -d' ' -f2-)
added_mp=$(sort -n "$out/p20.mp" | sed -n 10p | cut -d' ' -f1)

# hyperfine JSON -> "median min max cpu" of each command, one line each (cpu: mean user + system)
medians() {
  python3 -c 'import json,sys; [print("%.4f %.4f %.4f %.4f" % (r["median"], r["min"], r["max"], r["user"] + r["system"])) for r in json.load(open(sys.argv[1]))["results"]]' "$1"
}
cpu_of() { echo "$1" | cut -d' ' -f4; }
bench() { # name, hyperfine arguments...
  local name=$1; shift
  hyperfine --style none --export-json "$out/$name.json" "$@" >"$out/$name.log" 2>&1 ||
    { cat "$out/$name.log" >&2; exit 1; }
  medians "$out/$name.json"
}
# label, "median min max", goal (text), test of the median (awk, m), for the table
row() {
  awk -v l="$1" -v t="$2" -v g="$3" -v test="${4:-}" 'BEGIN {
    split(t, v, " "); m = v[1]
    verdict = ""
    if (test != "") { split(test, c, " "); lim = c[2] + 0; verdict = (m <= lim) ? "holds" : "FAILS" }
    spread = (v[2] != "") ? sprintf("[%.3f-%.3f]", v[2], v[3]) : ""
    printf "  %-52s %9.3f %-15s %-10s %s\n", l, m, spread, g, verdict
  }'
}
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "load average at start: $(load); busiest processes:"
ps -eo pcpu=,etime=,comm= --sort=-pcpu | head -n 4 | sed 's/^/    /'
echo "album: first 20 photos by path, $album_mp MP, $album_mb MB; $runs runs a figure ($peer_runs for peers), medians in s"
echo

album20=("$varnook" --photos "$out/p20" --web "$out/w20" --format both --pace jobs --jobs 2)
album200=("$varnook" --photos "$out/p200" --web "$out/w200" --format both --pace jobs --jobs 2)
q() { printf "'%s' " "$@"; }

if [ "$modern_only" = 0 ]; then
# 1 and 2: the 20-photo album, fresh, then unchanged; the floor in the same sitting.
t_fresh=$(bench fresh --warmup 1 --runs "$runs" --prepare "rm -rf '$out/w20'" "$(q "${album20[@]}")")
t_decodes=$(bench decodes --warmup 1 --runs "$runs" "xargs -n 1 djpeg -dct float -outfile /dev/null <'$out/p20.list'")
floor=$(awk -v t="$t_decodes" 'BEGIN { split(t, v, " "); printf "%.4f", v[1] / 2 }')
ratio=$(awk -v a="$t_fresh" -v f="$floor" 'BEGIN { split(a, v, " "); printf "%.4f", v[1] / f }')
t_rerun=$(bench rerun --warmup 1 --runs "$runs" "$(q "${album20[@]}")")
rerun_line=$("${album20[@]}" 2>&1 | tail -n 1 | sed 's/ ;.*//')

# 3: the 200-photo album, made once, then brought back before each added photo and rerun:
# the added photo's pictures go and the record is put back. A copy of the whole album would
# not do: its pictures would be new files, which the record rightly does not trust.
t_200=$(/usr/bin/time -f %e "${album200[@]}" 2>&1 >/dev/null | tail -n 1)
cp "$out/w200/.varnook-images" "$out/w200.record"
restore200="rm -f '$out/p200/ajout.jpg' '$out'/w200/*/AJOUT.* && cp '$out/w200.record' '$out/w200/.varnook-images'"
t_added=$(bench added --warmup 1 --runs "$runs" --prepare "$restore200" \
  "cp '$added_from' '$out/p200/ajout.jpg' && $(q "${album200[@]}")")
bash -c "$restore200"
cp "$added_from" "$out/p200/ajout.jpg"
added_line=$("${album200[@]}" 2>&1 | tail -n 1 | sed 's/ ;.*//')

# 4: the peers, and brunsk alone the same way, two photos at a time, three sizes each.
cat >"$out/vips.sh" <<EOF
#!/bin/sh
# vipsthumbnail makes one size a call; it shrinks while decoding.
for s in 640 160 120; do vipsthumbnail -s \$s -o "$out/peers/%s_\$s.jpg[Q=90]" "\$1" || exit 1; done
EOF
cat >"$out/magick.sh" <<EOF
#!/bin/sh
# One full decode, then each size from a clone of it.
n=\$(basename "\$1" .jpg)
exec $magick "\$1" -filter Lanczos -quality 90 \\
  \\( +clone -resize 640x640 -write "$out/peers/\$n.m640.jpg" +delete \\) \\
  \\( +clone -resize 160x160 -write "$out/peers/\$n.m160.jpg" +delete \\) \\
  -resize 120x120 "$out/peers/\$n.m120.jpg"
EOF
cat >"$out/brunsk.sh" <<EOF
#!/bin/sh
n=\$(basename "\$1" .jpg)
exec "$brunsk" 640 "\$1" "$out/peers/\$n.b640.jpg" 160 "$out/peers/\$n.b160.jpg" 120 "$out/peers/\$n.b120.jpg"
EOF
chmod +x "$out/vips.sh" "$out/magick.sh" "$out/brunsk.sh"
mapfile -t t_peers < <(bench peers --warmup 1 --runs "$peer_runs" \
  "xargs -P 2 -n 1 '$out/vips.sh' <'$out/p20.list'" \
  "xargs -P 2 -n 1 '$out/magick.sh' <'$out/p20.list'" \
  "xargs -P 2 -n 1 '$out/brunsk.sh' <'$out/p20.list'")

# 5: peak memory on the largest photo (median of three runs each).
largest=$(printf '%s\n' "${all[@]}" | pixels | sort -n | tail -n 1)
largest_mp=${largest%% *}
largest=${largest#* }
median3() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
mem_three=$(median3 $(for i in 1 2 3; do peak_kib "$brunsk" 640 "$largest" "$out/m640.jpg" 160 "$out/m160.jpg" 120 "$out/m120.jpg"; done))
mem_one=$(median3 $(for i in 1 2 3; do peak_kib "$brunsk" 640 "$largest" "$out/m640.jpg"; done))

# 6: brunsk at 640 against the float decode, baseline photos of 4 to 20 megapixels.
mapfile -t baseline < <(printf '%s\n' "${all[@]}" | while read -r f; do
  [ "$(identify -format '%[interlace]' "$f" | head -c 4)" = None ] && echo "$f"; done |
  pixels | awk '$1 >= 4 && $1 < 20.5' | sort -n)
decode_rows=()
for line in "${baseline[@]}"; do
  mp=${line%% *}
  photo=${line#* }
  mapfile -t m < <(bench "one.$(basename "$photo")" --warmup 2 --runs "$((runs * 2))" \
    "djpeg -dct float -outfile /dev/null '$photo'" "'$brunsk' 640 '$photo' '$out/one.jpg'")
  decode_rows+=("$(basename "$photo") $mp ${m[0]%% *} ${m[1]%% *} $(cpu_of "${m[0]}") $(cpu_of "${m[1]}")")
done

echo "                                                          median  [min-max]       goal"
echo "1 album of 20 photos, fresh web folder ($album_mp MP, $album_mb MB)"
row "varnook --format both --pace jobs --jobs 2" "$t_fresh" "<= 0.8" "<= 0.8"
row "summed float decodes, one at a time" "$t_decodes" ""
row "2-core floor: half of that" "$floor" ""
row "album / floor" "$ratio" "<= 2.3" "<= 2.3"
# CPU seconds suffer less than wall time from other work on the machine.
row "CPU of the album (user + sys, mean)" "$(cpu_of "$t_fresh")" ""
row "CPU of the summed decodes (mean)" "$(cpu_of "$t_decodes")" ""
row "album CPU / decodes CPU" "$(awk -v a="$(cpu_of "$t_fresh")" -v d="$(cpu_of "$t_decodes")" 'BEGIN { print a / d }')" "(<= 2.3)"
echo "2 unchanged rerun ($rerun_line)"
row "varnook, same command" "$t_rerun" "<= 0.1" "<= 0.1"
row "  its CPU (mean)" "$(cpu_of "$t_rerun")" ""
echo "3 album of 200 photos"
row "first run (once)" "$t_200" ""
row "one photo added ($added_mp MP) and a rerun" "$t_added" "<= 0.3" "<= 0.3"
row "  its CPU (mean, with the job)" "$(cpu_of "$t_added")" ""
echo "    ($added_line)"
echo "4 the same 20 photos, two at a time (xargs -P2), 640 + 160 + 120 each"
row "vipsthumbnail, one call a size (reduced decode)" "${t_peers[0]}" ""
row "convert, one decode, Lanczos, +clone/-write" "${t_peers[1]}" ""
row "brunsk, one job a photo (no pages)" "${t_peers[2]}" ""
row "  CPU (mean): vipsthumbnail" "$(cpu_of "${t_peers[0]}")" ""
row "  CPU (mean): convert" "$(cpu_of "${t_peers[1]}")" ""
row "  CPU (mean): brunsk" "$(cpu_of "${t_peers[2]}")" ""
echo "5 peak memory, $(basename "$largest") ($largest_mp MP), MiB"
row "brunsk 640 IN OUT 160 OUT2 120 OUT3" "$(awk -v k="$mem_three" 'BEGIN { print k / 1024 }')" ""
row "brunsk 640 IN OUT" "$(awk -v k="$mem_one" 'BEGIN { print k / 1024 }')" ""
row "ratio" "$(awk -v a="$mem_three" -v b="$mem_one" 'BEGIN { print a / b }')" "<= 1.2" "<= 1.2"
echo "6 brunsk 640 against the float decode of the same file (baseline, 4-20 MP), s"
printf '  %-44s %6s %8s %8s %6s %9s\n' photo MP decode brunsk ratio "CPU ratio"
worst=0
for r in "${decode_rows[@]}"; do
  set -- $r
  awk -v n="$1" -v mp="$2" -v d="$3" -v b="$4" -v dc="$5" -v bc="$6" \
    'BEGIN { printf "  %-44s %6.1f %8.4f %8.4f %6.2f %9.2f%s\n", substr(n, 1, 44), mp, d, b, b / d, bc / dc, (b / d <= 1.4 ? "" : "  > 1.4") }'
  worst=$(awk -v w="$worst" -v d="$3" -v b="$4" 'BEGIN { r = b / d; print (r > w ? r : w) }')
done
row "largest ratio" "$worst" "<= 1.4" "<= 1.4"
fi

[ "$modern_only" = 1 ] && echo "                                                          median  [min-max]       goal"
# 7: the modern album of the same 20 photos. Its floor encodes each copy it wrote, from a
# PPM of that copy's size, as cjpeg does at quality 90 with float arithmetic.
modern=("$varnook" --photos "$out/p20" --web "$out/m20" --format modern --pace jobs --jobs 2)
t_modern=$(bench modern --warmup 1 --runs "$runs" --prepare "rm -rf '$out/m20'" "$(q "${modern[@]}")")
mkdir -p "$out/ppm"
find "$out/m20/img" -type f -name '*' | LC_ALL=C sort | while read -r copy; do
  djpeg -outfile "$out/ppm/$(echo "$copy" | md5sum | cut -c1-16).ppm" "$copy"
done
copies=$(find "$out/ppm" -name '*.ppm' | wc -l)
t_modern_floor=$(bench modern_floor --warmup 1 --runs "$runs" \
  "xargs -n 1 djpeg -dct float -outfile /dev/null <'$out/p20.list'; for f in '$out'/ppm/*.ppm; do cjpeg -dct float -quality 90 -outfile /dev/null \"\$f\"; done")
modern_floor=$(awk -v t="$t_modern_floor" 'BEGIN { split(t, v, " "); printf "%.4f", v[1] / 2 }')
modern_ratio=$(awk -v a="$t_modern" -v f="$modern_floor" 'BEGIN { split(a, v, " "); printf "%.4f", v[1] / f }')
t_modern_rerun=$(bench modern_rerun --warmup 1 --runs "$runs" "$(q "${modern[@]}")")
modern_rerun_line=$("${modern[@]}" 2>&1 | tail -n 1 | sed 's/ ;.*//')
if [ -z "${largest:-}" ]; then
  largest=$(printf '%s\n' "${all[@]}" | pixels | sort -n | tail -n 1)
  largest_mp=${largest%% *}
  largest=${largest#* }
fi
median3() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
mem_modern=$(median3 $(for i in 1 2 3; do peak_kib "$brunsk" --sequential 240 "$largest" "$out/n240.jpg" 480 "$out/n480.jpg" \
  640 "$out/n640.jpg" 1280 "$out/n1280.jpg" 1920 "$out/n1920.jpg" 2560 "$out/n2560.jpg"; done))
mem_640=$(median3 $(for i in 1 2 3; do peak_kib "$brunsk" 640 "$largest" "$out/n640.jpg"; done))

echo "7 the modern album of the same 20 photos ($copies copies and thumbnails)"
row "varnook --format modern --pace jobs --jobs 2" "$t_modern" ""
row "summed float decodes and q90 encodes of every copy" "$t_modern_floor" ""
row "2-core floor: half of that" "$modern_floor" ""
row "album / floor" "$modern_ratio" "<= 1.6" "<= 1.6"
row "CPU of the album (user + sys, mean)" "$(cpu_of "$t_modern")" ""
row "CPU of the floor's work (mean)" "$(cpu_of "$t_modern_floor")" ""
row "album CPU / floor CPU" "$(awk -v a="$(cpu_of "$t_modern")" -v d="$(cpu_of "$t_modern_floor")" 'BEGIN { print a / d }')" "(<= 1.6)"
echo "  unchanged rerun ($modern_rerun_line)"
row "varnook, same command" "$t_modern_rerun" "<= 0.1" "<= 0.1"
echo "  peak memory, $(basename "$largest") ($largest_mp MP), MiB"
row "brunsk --sequential 240 480 640 1280 1920 2560" "$(awk -v k="$mem_modern" 'BEGIN { print k / 1024 }')" ""
row "brunsk 640" "$(awk -v k="$mem_640" 'BEGIN { print k / 1024 }')" ""
row "ratio" "$(awk -v a="$mem_modern" -v b="$mem_640" 'BEGIN { print a / b }')" "<= 2" "<= 2"
echo
echo "load average at end: $(load)"
