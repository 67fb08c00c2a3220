#!/usr/bin/env bash
# Checks the Debian package as a user gets it: what it holds, lintian, the desktop entry and
# the AppStream metadata; then installs it with apt, uses the installed programs from the
# PATH (a console album included), removes it and checks that nothing is left under /usr.
#   tests/package/check.sh [PACKAGE.deb]     (default: build-package/varnook_*.deb)
# Debian 12, as root or through sudo: it installs the tools it needs, and installs and
# removes varnook on this machine.
set -euo pipefail
cd "$(dirname "$0")/../.."

deb=${1:-$(ls build-package/varnook_*.deb 2>/dev/null | head -n 1)}
[[ -f $deb ]] || { echo "no package: run scripts/package first" >&2; exit 1; }
deb=$(realpath "$deb")

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Waits for another apt run instead of failing on its lock.
apt_get=($sudo apt-get -o DPkg::Lock::Timeout=600)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "== $* =="; }

"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends \
  lintian desktop-file-utils appstream bash-completion man-db libjpeg-turbo-progs >/dev/null

step "contents"
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
expected=(
  usr/bin/varnook usr/bin/brunsk
  usr/lib/varnook/varnook usr/lib/varnook/brunsk usr/lib/varnook/varnook-clip usr/lib/varnook/back.don
  usr/lib/varnook/index.don usr/lib/varnook/aide.htm usr/lib/varnook/varnook.png
  usr/lib/varnook/illisible.jpg
  usr/lib/varnook/modern/index.html usr/lib/varnook/modern/tile.html usr/lib/varnook/modern/album-tile.html
  usr/lib/varnook/modern/page-link.html usr/lib/varnook/modern/photo.html
  usr/lib/varnook/modern/album.css usr/lib/varnook/modern/album.js
  usr/share/man/man1/varnook.1.gz usr/share/man/man1/brunsk.1.gz
  usr/share/applications/varnook.desktop
  usr/share/nemo/actions/varnook.nemo_action
  usr/share/kio/servicemenus/varnook.desktop
  usr/share/file-manager/actions/varnook.desktop
  usr/share/metainfo/example.varnook.varnook.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/varnook.svg
  usr/share/bash-completion/completions/varnook
  usr/share/doc/varnook/copyright usr/share/doc/varnook/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/varnook.png")
done
for file in "${expected[@]}"; do
  grep -qxF "./$file" <<<"$contents" || fail "the package lacks /$file"
done

step "lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian reports an error"

step "desktop entry and AppStream metadata"
root=$work/root
dpkg-deb -x "$deb" "$root"
desktop=$root/usr/share/applications/varnook.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
# A folder given to the menu entry (dropped on it, "open with") is the photo folder; but the
# entry claims no type: installed on a desktop without a file manager, it would otherwise
# become the program xdg-open starts for every folder.
grep -qx 'Exec=varnook %f' "$desktop" || fail "the desktop entry does not pass a folder"
! grep -q '^MimeType=' "$desktop" || fail "the desktop entry claims a file type"
# File managers offer it on a folder through their own action files.
grep -qx 'Exec=varnook %F' "$root/usr/share/nemo/actions/varnook.nemo_action" || fail "the Nemo action does not pass the folder"
grep -qx 'Exec=varnook %f' "$root/usr/share/kio/servicemenus/varnook.desktop" || fail "the Dolphin action does not pass the folder"
grep -qx 'Exec=varnook %f' "$root/usr/share/file-manager/actions/varnook.desktop" ||
  fail "the file-manager action does not pass the folder"
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/varnook.png
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
  [[ $(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }') == "${size}x${size}" ]] ||
    fail "$png is not ${size}x${size}"
done
# No network here: the validators would otherwise try to fetch the home page and screenshot.
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

step "install"
# The dependencies first, so that the /usr taken before varnook differs from the one after
# its removal by varnook's own files alone.
needs=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
# Completion works only where bash-completion is there: the package suggests it.
[[ $(dpkg-deb -f "$deb" Suggests) == *bash-completion* ]] || fail "the package does not suggest bash-completion"
"${apt_get[@]}" satisfy -y -qq "$needs${recommends:+, $recommends}" >/dev/null
find /usr -xdev | sort >"$work/usr-before"
"${apt_get[@]}" install -y -q "$deb"

step "installed programs"
[[ $(command -v varnook) == /usr/bin/varnook ]] || fail "varnook is not on the PATH"
version=$(dpkg-query -W -f='${Version}' varnook)
[[ $(varnook --version) == "varnook ${version%%-*}" ]] ||
  fail "varnook --version says '$(varnook --version)', the package is $version"
if usage=$(brunsk); then
  grep -q '^Usage: brunsk ' <<<"$usage" || fail "brunsk without arguments prints no usage"
else
  fail "brunsk without arguments exits with status $?"
fi
man -w varnook brunsk || fail "man -w varnook brunsk"
for page in varnook brunsk; do
  text=$(MANPAGER=cat MANWIDTH=80 man "$page" 2>/dev/null) || fail "man $page"
  for section in SYNOPSIS OPTIONS "STATUT DE SORTIE" LIMITES EXEMPLES; do
    grep -q "^$section" <<<"$text" || fail "man $page has no section $section"
  done
done

step "bash completion"
# What bash offers for the last word of a varnook command line, cursor at its end.
complete_varnook() {
  (cd "$work" && bash -c '
    source /usr/share/bash-completion/bash_completion
    _completion_loader varnook
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _varnook varnook "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "' complete varnook "$@")
}
mkdir -p "$work/photos-a" "$work/photos-b"
touch "$work/photos-file"
# Each row: the words after "varnook" ('' is an empty word), then what is offered.
while IFS='|' read -r words wanted; do
  read -r -a line <<<"$words"
  [[ ${line[-1]} == "''" ]] && line[-1]=""
  got=$(complete_varnook "${line[@]}")
  [[ $got == "$wanted" ]] || fail "completion of 'varnook $words': '$got', wanted '$wanted'"
done <<'EOF'
--fo|--force --format
--form|--format
--format ''|both frames modern noframes
--order ''|date name
--background c|colour
--sound ''|mp3 none wav
--pace c|clock
--lower-|--lower-ext --lower-name
--title ''|
--photos photos|photos-a photos-b
photos|photos-a photos-b
EOF

step "a console album with the installed programs"
photos=$work/album/photos
web=$work/album/web
mkdir -p "$photos"
# Small gradients as JPEG: landscape, portrait, and an extension in capitals. The album
# has their three sizes each, and the background back.gif.
for photo in paysage:800:600 portrait:450:600 plage:640:640:JPG; do
  IFS=: read -r name width height extension <<<"$photo"
  perl -e 'my ($w, $h) = @ARGV; print "P6\n$w $h\n255\n";
           for my $y (0 .. $h - 1) { print pack("C*", map { ($_ * 255 / $w, $y * 255 / $h, 128) } 0 .. $w - 1) }' \
    "$width" "$height" | cjpeg -quality 90 >"$photos/$name.${extension:-jpg}"
done
status=0
(cd "$work/album" && varnook --photos photos --web web --format both --title "Essai du paquet") \
  >"$work/album.log" 2>&1 || status=$?
cat "$work/album.log"
((status == 0)) || fail "the console album exits with status $status"
grep -q '^album terminé : 10 images vérifiées' "$work/album.log" || fail "the album is not complete"
# The width and height of a JPEG, as its decoder reads them.
dimensions() { djpeg -pnm "$1" >"$work/decoded.pnm" && sed -n 2p "$work/decoded.pnm" || true; }
while read -r picture wanted; do
  [[ -f $web/$picture ]] || { fail "the album lacks $picture"; continue; }
  got=$(dimensions "$web/$picture")
  [[ $got == "$wanted" ]] || fail "$picture is $got, wanted $wanted"
done <<'EOF'
jpeg/PAYSAGE.JPG 640 480
jpeg/PORTRAIT.JPG 480 640
jpeg/PLAGE.JPG 640 640
mini/PAYSAGE.JPG 160 120
minia/PORTRAIT.JPG 90 120
EOF
for page in index.html page00.html frame1.html framep.html framec00.html jpeg/PAYSAGE.html back.gif; do
  [[ -s $web/$page ]] || fail "the album lacks $page"
done
# The modern album finds its skeletons in the installed program folder.
(cd "$work/album" && varnook --photos photos --web moderne --format modern --title "Essai du paquet") \
  >"$work/modern.log" 2>&1 || fail "the modern album exits with status $?"
# 4 + 3 + 3 copies and thumbnails (the modern album's own frame needs no back.gif).
grep -q '^album terminé : 10 images vérifiées' "$work/modern.log" || { cat "$work/modern.log"; fail "the modern album is not complete"; }
for file in index.html album.css album.js photo/PAYSAGE.html; do
  [[ -s $work/album/moderne/$file ]] || fail "the modern album lacks $file"
done
[[ $(dimensions "$work/album/moderne/img/640/PAYSAGE.JPG") == "640 480" ]] || fail "the modern album's 640 copy is wrong"
if brunsk 200 "$photos/paysage.jpg" "$work/small.jpg" >/dev/null; then
  [[ $(dimensions "$work/small.jpg") == "200 150" ]] || fail "brunsk 200 makes $(dimensions "$work/small.jpg")"
else
  fail "brunsk from the PATH exits with status $?"
fi

step "removal"
dpkg-query -L varnook >"$work/owned"
"${apt_get[@]}" remove -y -q varnook
find /usr -xdev | sort >"$work/usr-after"
# Only what no installed package owns: another program may have been installed meanwhile.
cat /var/lib/dpkg/info/*.list | sort -u >"$work/owned-by-packages"
comm -13 "$work/usr-before" "$work/usr-after" | comm -23 - "$work/owned-by-packages" >"$work/usr-new"
while read -r path; do
  # Trigger caches (desktop entries, icons) are rebuilt without varnook, not removed.
  if [[ $path == *.cache && -f $path ]] && ! grep -q varnook "$path"; then
    echo "note: $path appeared (a cache that no longer names varnook)"
  else
    fail "left under /usr after removal: $path"
  fi
done <"$work/usr-new"
while read -r path; do
  [[ $path == /usr/* ]] || continue
  [[ -e $path || -L $path ]] || continue
  [[ -d $path && ! -L $path ]] && grep -qxF "$path" "$work/usr-before" && continue
  fail "left after removal: $path"
done <"$work/owned"
found=$(find /usr -xdev \( -iname '*varnook*' -o -name brunsk \))
[[ -z $found ]] || fail "left under /usr after removal: $found"

if ((failures > 0)); then
  echo "package check: $failures failure(s)" >&2
  exit 1
fi
echo "package check: all passed"
