#!/usr/bin/env bash
# Makes the GIF that the GIF view's tests read as "a file nobody here wrote": ImageMagick's own
# encoder (real LZW data, frame offsets after optimising). Run again only to change it; the
# result is committed, so the tests need no ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
convert \
    \( -delay 0 -size 24x16 xc:white -fill red -draw "rectangle 2,2 9,13" \) \
    \( -delay 35 -size 24x16 xc:white -fill blue -draw "circle 12,8 16,8" \) \
    \( -delay 7 -size 24x16 xc:white -fill green -draw "rectangle 14,2 21,13" \) \
    -loop 0 -layers Optimize magick.gif
