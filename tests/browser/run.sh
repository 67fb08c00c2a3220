#!/usr/bin/env bash
# The modern album in a real browser: makes an album of awkward photos with the built
# varnook, then opens it in Debian's Chromium (headless) through puppeteer-core, from disk
# and from a loopback host, and has Lighthouse measure two of its pages.
# Usage: run.sh VARNOOK MAKE_PHOTOS [pages|colour|viewer|all|tree [FOLDER]]
# (pages: everything but the colour check; viewer: the photo page's tools on an album
# offering its originals; tree: an album of a folder tree; FOLDER: keep the album there.)
set -euo pipefail
varnook=$1
make_photos=$2
mode=${3:-all}
keep=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
export CHROME_PATH=${CHROME_PATH:-/usr/bin/chromium}
if [ ! -x "$CHROME_PATH" ]; then
  echo "Chromium is missing ($CHROME_PATH): scripts/install-deps installs it" >&2
  exit 1
fi

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node and npm are missing (the nodejs package brings them)" >&2
  exit 1
fi
# The npm packages at the versions the lock pins, installed once.
if [ ! -d "$here/node_modules/lighthouse" ] || [ ! -d "$here/node_modules/puppeteer-core" ] \
   || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

work=$(mktemp -d)
if [ -n "$keep" ]; then
  work=$keep
  rm -rf "$work"
  mkdir -p "$work"
else
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/photos"
if [ "$mode" = tree ]; then
  "$make_photos" --tree "$work/photos"
  trap 'chmod 700 "$work/photos/fermé"; rm -rf "$work"' EXIT
  [ -z "$keep" ] || trap 'chmod 700 "$work/photos/fermé"' EXIT
  # The loop, the bad line (and the unreadable folder) are named: the run ends with status 1.
  status=0
  "$varnook" --photos "$work/photos" --web "$work/album" --format modern --title "Nos voyages" \
    --background colour --colour 1E2A38 >"$work/varnook.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] || { cat "$work/varnook.log"; exit 1; }
elif [ "$mode" = viewer ]; then
  "$make_photos" "$work/photos"
  # As it comes, with the originals offered and the address the previews need.
  "$varnook" --photos "$work/photos" --web "$work/album" --format modern --title "Vacances d'été" \
    --downloads original --address https://exemple.fr/album/ >"$work/varnook.log"
else
  "$make_photos" "$work/photos"
  "$varnook" --photos "$work/photos" --web "$work/album" --format modern --title "Vacances d'été" \
    --background colour --colour 1E2A38 >"$work/varnook.log"
fi
node "$here/checks.mjs" "$work" "$mode"
