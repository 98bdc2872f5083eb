#!/bin/bash
# Brisu's colour management against Little CMS's own tools. From one sRGB photo it makes,
# with Debian's profiles: a JPEG in Adobe RGB (colord's) with its profile, a TIFF and a PNG
# in Display P3, a JPEG XL (lossless, cjxl) from the P3 PNG, and a CMYK JPEG through
# Ghostscript's CMYK profile. Each is read by brisu-render at its own size with colours
# managed, and compared with tificc (perceptual, black-point compensation) run on the
# pixels Brisu reads with --colour-management 0, or with jpgicc for the CMYK JPEG. Then the
# pixels read with --colour-management 0 are compared with the same file stripped of its
# profile: the bytes of a Brisu without colour management.
# Usage: bench/colour_check.sh [BUILD_DIR] [PHOTO]
set -euo pipefail
build=$(realpath "${1:-build}")
photo=${2:-/usr/share/backgrounds/mate/nature/Aqua.jpg}
render="$build/bin/brisu-render"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
icc=/usr/share/color/icc
adobe=$icc/colord/AdobeRGB1998.icc
cmyk=$icc/ghostscript/default_cmyk.icc

# Display P3 (P3 primaries, D65, sRGB's curve), made with Little CMS: Debian ships none.
cat > p3.c <<'C'
#include <lcms2.h>
int main(void) {
    const cmsFloat64Number q[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* s = cmsBuildParametricToneCurve(0, 4, q);
    cmsToneCurve* c[3] = {s, s, s};
    cmsCIExyY w = {0.3127, 0.3290, 1};
    cmsCIExyYTRIPLE p = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    cmsHPROFILE h = cmsCreateRGBProfile(&w, &p, c);
    cmsMLU* t = cmsMLUalloc(0, 1);
    cmsMLUsetASCII(t, "en", "US", "Display P3");
    cmsWriteTag(h, cmsSigProfileDescriptionTag, t);
    return !cmsSaveProfileToFile(h, "p3.icc");
}
C
cc p3.c -o p3 -llcms2 && ./p3

convert "$photo" -resize 1200x800 -strip -quality 95 src.jpg
convert src.jpg -strip src.tif
jpgicc -o"$adobe" -t0 -b -e -q95 src.jpg adobe.jpg >/dev/null 2>&1
tificc -o p3.icc -t0 -b -e src.tif p3.tif >/dev/null 2>&1
convert p3.tif p3.png
cjxl p3.png p3.jxl -d 0 >/dev/null 2>&1
jpgicc -o"$cmyk" -t0 -b -e -q95 src.jpg cmyk.jpg >/dev/null 2>&1

# The profile of each file's pixels, for tificc.
declare -A profile=([adobe.jpg]=$adobe [p3.tif]=p3.icc [p3.png]=p3.icc [p3.jxl]=p3.icc)
size=$(identify -format '%w %h' src.jpg)
printf '%-10s %-40s %8s %8s %8s\n' file description "vs LCMS" unmanaged "off=old"
for f in adobe.jpg p3.tif p3.png p3.jxl cmyk.jpg; do
    description=$("$render" info "$f" | sed -n 's/^colour=//p')
    "$render" scale "$f" managed.bmp $size
    "$render" scale "$f" stored.bmp $size --colour-management 0
    if [ "$f" = cmyk.jpg ]; then
        jpgicc -t0 -b -q100 "$f" ref.jpg >/dev/null 2>&1
        ref=ref.jpg
    else
        convert stored.bmp -profile "${profile[$f]}" tagged.tif
        tificc -t0 -b tagged.tif ref.tif >/dev/null 2>&1
        ref=ref.tif
    fi
    vs=$(compare -metric PAE managed.bmp "$ref" null: 2>&1 | sed 's/ .*//' || true)
    raw=$(compare -metric PAE managed.bmp stored.bmp null: 2>&1 | sed 's/ .*//' || true)
    # The same file without its profile, read as before colours were managed.
    case $f in
        *.jpg) python3 - "$f" plain."${f##*.}" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
out, i = bytearray(d[:2]), 2
while i + 4 <= len(d) and d[i] == 0xFF and d[i + 1] not in (0xDA, 0xD9):
    n = d[i + 2] << 8 | d[i + 3]
    if not (d[i + 1] == 0xE2 and d[i + 4:i + 16] == b'ICC_PROFILE\0'):
        out += d[i:i + 2 + n]
    i += 2 + n
out += d[i:]
open(sys.argv[2], 'wb').write(out)
PY
        ;;
        *.tif|*.png) convert "$f" +profile '*' plain."${f##*.}" ;;
        *.jxl) cp "$f" plain.jxl ;;  # no profile-free twin: pixels and profile are one stream
    esac
    "$render" scale plain."${f##*.}" plain.bmp $size --colour-management 0
    same=$(cmp -s plain.bmp stored.bmp && echo same || echo differ)
    printf '%-10s %-40s %8s %8s %8s\n' "$f" "$description" "$((vs / 257))" "$((raw / 257))" "$same"
done
