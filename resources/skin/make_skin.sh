#!/usr/bin/env bash
# Makes the four skin pictures with ImageMagick 6 (`convert`), seeded so that every run
# gives the same pictures:
#   DLG_P1.jpg  the dialog background: warm parchment, faint clouds under a fine grain
#   DLG_P2.jpg  the second picture (kept by the skin, not drawn): the same in cool grey-blue
#   DLG_P3.jpg  the push-button face: light steel with brushed streaks, lit from the top
#   DLG_P4.jpg  the held-down face: the same steel, darker and lit from the bottom
# Every picture tiles without seams (blurred over wrapped edges), because the skin repeats
# it from the top-left corner of whatever it covers. Low contrast keeps black text readable.
set -euo pipefail
cd "$(dirname "$0")"

# A seamless 256 x 256 grey texture: faint large clouds under a fine grain, so that a picture started again at a control's corner hardly shows a seam.
texture() {  # seed output
  convert \
    \( -size 256x256 xc: -seed "$1" +noise Random -channel G -separate +channel \
       -virtual-pixel tile -blur 0x20 -auto-level \) \
    \( -size 256x256 xc: -seed "$(($1 + 1))" +noise Random -channel G -separate +channel \
       -virtual-pixel tile -blur 0x0.8 -auto-level \) \
    -compose blend -define compose:args=60 -composite -auto-level "$2"
}

# A face of 256 x 64: horizontal streaks that wrap left to right, under a vertical light.
face() {  # seed light-top light-bottom dark light output
  convert \
    \( -size 256x64 xc: -seed "$1" +noise Random -channel G -separate +channel \
       -virtual-pixel tile -motion-blur 0x24+0 -motion-blur 0x24+180 -auto-level \
       +level-colors "$4","$5" \) \
    \( -size 256x32 gradient:"$2"-"$3" -size 256x32 xc:"$3" -append \) \
    -compose multiply -composite "$6"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

texture 11 "$work/p1.png"
convert "$work/p1.png" -colorspace sRGB -type TrueColor +level-colors '#ddd1b7','#eee6d4' -quality 92 DLG_P1.jpg
texture 31 "$work/p2.png"
convert "$work/p2.png" -colorspace sRGB -type TrueColor +level-colors '#c8d1da','#e3e8ee' -quality 92 DLG_P2.jpg
face 21 '#ffffff' '#dde3ea' '#d3dce6' '#e9eef4' "$work/p3.png"
convert "$work/p3.png" -quality 92 DLG_P3.jpg
face 41 '#d6dde5' '#ffffff' '#aab8c7' '#bcc8d5' "$work/p4.png"
convert "$work/p4.png" -quality 92 DLG_P4.jpg
