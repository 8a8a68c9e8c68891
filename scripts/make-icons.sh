#!/usr/bin/env bash
# Makes every icon file from icons/source.svg. The outputs are committed: the build reads them and never
# runs this script. Run it again after changing the drawing, and commit what it writes.
#
#   icons/32x32.png, 128x128.png, 128x128@2x.png (256 px)   packaging icons
#   icons/icon.ico    six PNG images, 32-bit RGBA, in this order: 32, 16, 24, 48, 64, 256 px
#   icons/icon.icns
#   icons/32x32.rgba  the window icon: 4096 bytes of straight RGBA, rows top to bottom
#   icons/hicolor/<N>x<N>/io.corvanta.client.png (16..512) and hicolor/scalable/io.corvanta.client.svg
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in rsvg-convert convert png2icns; do
  command -v "$tool" >/dev/null || { echo "make-icons: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done

readonly source=icons/source.svg
readonly app_id=io.corvanta.client
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One rendering per size, straight from the drawing (no downscaling of a big bitmap).
render() {  # size output
  rsvg-convert --width "$1" --height "$1" --format png "$source" --output "$2"
}

# Every image must be 8-bit RGBA (colour type 6): the ICO entries are declared 32-bit.
check_rgba() {  # png size
  local header
  header=$(od -A n -t x1 -j 16 -N 10 "$1" | tr -d ' \n')
  local want
  want=$(printf '%08x%08x0806' "$2" "$2")
  [[ "$header" == "$want" ]] || { echo "make-icons: $1 is not a ${2}x${2} 8-bit RGBA PNG" >&2; exit 1; }
}

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
  check_rgba "$work/$size.png" "$size"
done

cp "$work/32.png" icons/32x32.png
cp "$work/128.png" icons/128x128.png
cp "$work/256.png" icons/128x128@2x.png

# ICO container written by hand: ImageMagick stores small sizes as BMP and sorts the entries, and the
# order and the PNG form of every entry are fixed here.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
ico_sizes=(32 16 24 48 64 256)
{
  le16 0                      # reserved
  le16 1                      # type: icon
  le16 ${#ico_sizes[@]}
  offset=$((6 + 16 * ${#ico_sizes[@]}))
  for size in "${ico_sizes[@]}"; do
    bytes=$(stat -c %s "$work/$size.png")
    side=$((size == 256 ? 0 : size))   # a byte; 0 stands for 256
    printf "\\x$(printf %02x $side)\\x$(printf %02x $side)"
    printf '\x00\x00'           # no palette, reserved
    le16 1                      # planes
    le16 32                     # bits per pixel
    le32 "$bytes"
    le32 "$offset"
    offset=$((offset + bytes))
  done
  for size in "${ico_sizes[@]}"; do
    cat "$work/$size.png"
  done
} >icons/icon.ico

png2icns icons/icon.icns "$work/16.png" "$work/32.png" "$work/48.png" "$work/128.png" "$work/256.png" \
  "$work/512.png" >/dev/null

# PNG holds straight (not premultiplied) alpha, and so does ImageMagick's raw RGBA output.
convert icons/32x32.png -depth 8 "rgba:$work/32.rgba"
[[ $(stat -c %s "$work/32.rgba") -eq 4096 ]] || { echo "make-icons: window icon is not 4096 bytes" >&2; exit 1; }
cp "$work/32.rgba" icons/32x32.rgba

rm -rf icons/hicolor
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "icons/hicolor/${size}x${size}"
  cp "$work/$size.png" "icons/hicolor/${size}x${size}/$app_id.png"
done
mkdir -p icons/hicolor/scalable
cp "$source" "icons/hicolor/scalable/$app_id.svg"

echo "make-icons: wrote icons/ from $source" >&2
