#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, AddressSanitizer, UBSan), makes its seed
# corpus and fuzzes for the given number of seconds (default 600). Crashes, hangs and leaks
# land in fuzz/findings/ (fuzz/findings-facts/); keep each one in fuzz/regressions/
# (fuzz/regressions-facts/) once fixed.
#
#   fuzz/run.sh [--facts | --record | --png | --heif | --avif] [SECONDS] [JOBS] [TIMEOUT]
#
# Without an option: brunsk's whole job. --facts: what varnook reads of a photo, seeded also
# with the leading segments of the mate-backgrounds photos. --record: the reader of the web
# folder's picture record (fuzz/findings-record/, fuzz/regressions-record/). --png, --heif,
# --avif: that decoder alone, seeded with small photos its library's encoder makes (findings
# in fuzz/findings-png/...). exiv2, libheif, libavif and their codecs are Debian's builds,
# without coverage or sanitizers: the fuzzer steers by our code, and a fault inside exiv2 shows as a
# crash, not as a precise report.
# TIMEOUT (seconds an input may take, default 10): raise it on a machine shared with
# builds, where a starved process can pass 10 s on an input that takes a tenth of that.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=job
case "${1:-}" in
  --facts|--record|--png|--heif|--avif) mode=${1#--}; shift ;;
esac
seconds=${1:-600}
jobs=${2:-1}
timeout=${3:-10}
scripts/install-deps clang libclang-rt-dev
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOOK_FUZZ=ON \
  -DVARNOOK_SANITIZE=ON -DVARNOOK_BUILD_GUI=OFF >/dev/null
if [ "$mode" = png ] || [ "$mode" = heif ] || [ "$mode" = avif ]; then
  target=${mode}_fuzz suffix=-$mode extra=(-max_len=65536)
  cmake --build "$build" -j"$(nproc)" --target "$target" make_photo_corpus
  mkdir -p fuzz/corpus$suffix
  # The encoders (x265 at least) leak what they allocate; the seed maker is not under test.
  ASAN_OPTIONS=detect_leaks=0 "$build/bin/make_photo_corpus" "$mode" fuzz/corpus$suffix
elif [ "$mode" = facts ]; then
  target=photo_facts_fuzz suffix=-facts extra=(-max_len=262144)
  cmake --build "$build" -j"$(nproc)" --target "$target" make_facts_corpus
  mkdir -p fuzz/corpus$suffix
  "$build/bin/make_facts_corpus" fuzz/corpus$suffix $(find /usr/share/backgrounds -name '*.jpg' 2>/dev/null | sort | head -40)
elif [ "$mode" = record ]; then
  target=picture_record_fuzz suffix=-record extra=(-max_len=65536)
  cmake --build "$build" -j"$(nproc)" --target "$target"
  mkdir -p fuzz/corpus$suffix
  # Records as runs write them: the header, then one line a picture.
  line='12345678901234567890 48213 1690000000123456789 131075 1690000000987654321 640 60213 1690000001123456789 131090 1690000001987654321'
  printf 'varnook-images-2 2\n' > fuzz/corpus$suffix/empty
  printf 'varnook-images-2 2\n%s jpeg/P01.JPG\n%s mini/P01.JPG\n%s img/640/une photo.JPG\n' "$line" "$line" "$line" \
    > fuzz/corpus$suffix/three
  printf 'varnook-images-2 2\n%s jpeg/P01.JPG\n%s jpeg/P01.JPG\n' "$line" "$line" > fuzz/corpus$suffix/twice
else
  target=brunsk_fuzz suffix= extra=()
  cmake --build "$build" -j"$(nproc)" --target "$target" make_corpus
  mkdir -p fuzz/corpus
  "$build/bin/make_corpus" fuzz/corpus
fi
mkdir -p fuzz/findings$suffix fuzz/regressions$suffix
# The corpus keeps what earlier runs found, so coverage grows from run to run.
"$build/bin/$target" fuzz/corpus$suffix fuzz/regressions$suffix -max_total_time="$seconds" -timeout="$timeout" \
  -rss_limit_mb=2048 "${extra[@]}" -artifact_prefix=fuzz/findings$suffix/ -print_final_stats=1 \
  $( [ "$jobs" -gt 1 ] && echo "-jobs=$jobs -workers=$jobs" )
