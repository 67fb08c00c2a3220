#!/usr/bin/env bash
# Builds the photo facts fuzz target with clang (libFuzzer, AddressSanitizer, UBSan), makes
# its seed corpus (with the leading segments of the mate-backgrounds photos) and fuzzes for
# the given number of seconds (default 600). Crashes, hangs and leaks land in
# fuzz/findings-facts/; keep each one in fuzz/regressions-facts/ once fixed.
#
#   fuzz/run_facts.sh [SECONDS] [JOBS] [TIMEOUT]
#
# exiv2 is Debian's build, without coverage or sanitizers: the fuzzer steers by our code,
# and a fault inside exiv2 shows as a crash, not as a precise report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
timeout=${3:-10}
scripts/install-deps clang libclang-rt-dev
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOOK_FUZZ=ON \
  -DVARNOOK_SANITIZE=ON -DVARNOOK_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target photo_facts_fuzz make_facts_corpus
corpus=fuzz/corpus-facts
mkdir -p "$corpus" fuzz/findings-facts fuzz/regressions-facts
"$build/bin/make_facts_corpus" "$corpus" $(find /usr/share/backgrounds -name '*.jpg' 2>/dev/null | sort | head -40)
# The corpus keeps what earlier runs found, so coverage grows from run to run.
"$build/bin/photo_facts_fuzz" "$corpus" fuzz/regressions-facts -max_total_time="$seconds" -timeout="$timeout" \
  -rss_limit_mb=2048 -max_len=262144 -artifact_prefix=fuzz/findings-facts/ -print_final_stats=1 \
  $( [ "$jobs" -gt 1 ] && echo "-jobs=$jobs -workers=$jobs" )
