#!/usr/bin/env bash
# Regenerates the tiled background back.don with ImageMagick (a seamless pale green mottled
# texture, also shown in the window's preview). The committed file is the reference; this
# records how it was made. The icons are not made here: the build renders them from
# varnook.svg.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 150x150 -seed 2001 xc: +noise Random -channel G -separate +channel \
  -virtual-pixel tile -blur 0x5 -auto-level -virtual-pixel tile -blur 0x1 \
  -set colorspace sRGB -type TrueColor +level-colors '#bcdca6','#eaf7de' -colors 48 -strip gif:back.don
