#!/usr/bin/env bash
# Makes the binary stand-ins of the content directory: the icon font in three formats and the three
# pictures. The outputs are committed; run this again only to change them.
# Needs fontforge-nox, woff2, woff-tools and imagemagick (Debian packages).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../../dist/assets"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# ImageMagick's own convert, whatever else is earlier on PATH.
convert=/usr/bin/convert-im6.q16

# Icon font: TrueType from fontforge, then WOFF and WOFF2 from the TrueType file.
SOURCE_DATE_EPOCH=1717200000 fontforge -quiet -lang=py -script "$here/iconfont.py" "$work/iconfont.ttf"
sfnt2woff "$work/iconfont.ttf"
woff2_compress "$work/iconfont.ttf" >/dev/null
cp "$work/iconfont.ttf" "$out/iconfont-CRNTZH89.ttf"
cp "$work/iconfont.woff" "$out/iconfont-DvGM4phq.woff"
cp "$work/iconfont.woff2" "$out/iconfont-CjmWofF8.woff2"

# Two payment codes: a QR-like grid of modules with the three finder squares, and the builder's logo.
payment_code() {  # <seed> <colour> <output>
  "$convert" -seed "$1" -size 33x33 xc:gray50 +noise Random -colorspace Gray -threshold 50% \
    -fill black -draw 'rectangle 0,0 6,6' -fill white -draw 'rectangle 1,1 5,5' -fill black -draw 'rectangle 2,2 4,4' \
    -fill black -draw 'rectangle 26,0 32,6' -fill white -draw 'rectangle 27,1 31,5' -fill black -draw 'rectangle 28,2 30,4' \
    -fill black -draw 'rectangle 0,26 6,32' -fill white -draw 'rectangle 1,27 5,31' -fill black -draw 'rectangle 2,28 4,30' \
    -scale 600% -bordercolor white -border 24 \
    -background "$2" -gravity north -splice 0x36 \
    -strip -define png:exclude-chunks=date,time "png:$3"
}
payment_code 7 '#1aad19' "$out/weixin-B3zYe8Iz.png"
payment_code 11 '#1677ff' "$out/zhifubao-PTDg1GZ1.png"

"$convert" -size 160x160 radial-gradient:'#7c5cff'-'#2a1b6e' \
  \( -size 160x160 xc:black -fill white -draw 'roundrectangle 8,8 151,151 36,36' \) -alpha off -compose CopyOpacity -composite \
  -fill white -stroke none -draw 'polygon 80,34 120,80 80,126 40,80' -fill '#2a1b6e' -draw 'polygon 80,58 100,80 80,102 60,80' \
  -depth 8 -strip -define png:exclude-chunks=date,time "png:$out/tessarin-Cl_cn6fO.png"

ls -l "$out"
