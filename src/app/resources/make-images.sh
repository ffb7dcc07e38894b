#!/bin/sh
# Draws the program's pictures with ImageMagick 6: the toolbar and menu
# images (exit, repair, help; normal and highlighted, 16 and 24 pixels), the
# two logos and the program icon. The results are committed; run this only
# to change them.
set -eu
cd "$(dirname "$0")"
# Liberation Sans Bold wherever fontconfig has it; fc-match falls back to
# another face, so a missing one stops the script.
FACE='Liberation Sans:bold'
if [ "$(fc-match -f '%{family[0]}' "$FACE")" != 'Liberation Sans' ]; then
    echo "make-images.sh: the font Liberation Sans Bold is not installed" >&2
    exit 1
fi
FONT=$(fc-match -f '%{file}' "$FACE")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p images icons
# No time stamps in the files, so that a rerun gives the same bytes.
PNG="-depth 8 -strip -define png:exclude-chunks=date,time"

# Each image is drawn on a 192-pixel canvas and scaled down, for smooth edges.
canvas() { convert -size 192x192 xc:none "$@"; }

exit_image() { # door colour, arrow colour, file
    canvas -fill "$1" -stroke '#3d2410' -strokewidth 8 -draw 'rectangle 36,16 124,176' \
        -fill '#f4d03f' -stroke none -draw 'circle 106,100 106,110' \
        -fill "$2" -stroke '#14501f' -strokewidth 6 \
        -draw 'polygon 84,80 140,80 140,48 188,96 140,144 140,112 84,112' "$3"
}

repair_image() { # box colour, badge colour, file
    canvas -fill "$1" -stroke '#7a5a00' -strokewidth 8 -draw 'roundrectangle 16,28 156,176 16,16' \
        -fill '#3b3b3b' -stroke none \
        -draw 'rectangle 78,28 94,120' \
        -fill "$1" -draw 'rectangle 78,40 86,48' -draw 'rectangle 86,60 94,68' \
        -draw 'rectangle 78,80 86,88' -draw 'rectangle 86,100 94,108' \
        -fill '#3b3b3b' -draw 'roundrectangle 72,118 100,150 6,6' \
        -fill "$2" -stroke '#0e4d1c' -strokewidth 6 -draw 'circle 148,144 148,186' \
        -fill white -stroke none -draw 'rectangle 140,116 156,172' -draw 'rectangle 120,136 176,152' "$3"
}

help_image() { # disc colour, file
    canvas -fill "$1" -stroke '#17367a' -strokewidth 8 -draw 'circle 96,96 96,8' \
        -fill white -stroke none -font "$FONT" -pointsize 150 -gravity center -annotate +0+6 '?' "$2"
}

exit_image '#8b5a2b' '#2e8b3a' "$WORK/cold-0.png"
repair_image '#e0b020' '#2e8b3a' "$WORK/cold-1.png"
help_image '#2f62c0' "$WORK/cold-2.png"
exit_image '#d08840' '#46d060' "$WORK/hot-0.png"
repair_image '#ffd84a' '#46d060' "$WORK/hot-1.png"
help_image '#5a9cff' "$WORK/hot-2.png"

for size in 16 24; do
    for set in cold hot; do
        for i in 0 1 2; do
            convert "$WORK/$set-$i.png" -resize "${size}x${size}" "$WORK/$set-$i-$size.png"
        done
    done
    convert "$WORK/cold-0-$size.png" "$WORK/cold-1-$size.png" "$WORK/cold-2-$size.png" +append \
        $PNG "images/TBColdImages${size}by${size}.png"
    convert "$WORK/hot-0-$size.png" "$WORK/hot-1-$size.png" "$WORK/hot-2-$size.png" +append \
        $PNG "images/TBHotImages${size}by${size}.png"
done

# The maker's logo: an emblem and the maker's name on white.
convert -size 880x220 xc:white \
    -fill '#1f4fa8' -draw 'circle 110,110 110,22' \
    -fill white -draw 'rectangle 96,40 124,180' \
    -fill '#1f4fa8' -draw 'rectangle 96,56 110,70' -draw 'rectangle 110,84 124,98' \
    -draw 'rectangle 96,112 110,126' -draw 'rectangle 110,140 124,154' \
    -font "$FONT" -fill '#1b2a5a' -pointsize 120 -annotate +236+132 'Brimlow' \
    -fill '#6a7894' -pointsize 34 -annotate +240+186 'DATA RECOVERY UTILITIES' \
    "$WORK/logo.png"
for size in 440x110 220x55; do
    convert "$WORK/logo.png" -resize "$size" -strip -interlace none -quality 92 "images/Logo$size.jpg"
done

# The program icon: the archive with a "Q".
canvas -fill '#e0b020' -stroke '#7a5a00' -strokewidth 10 -draw 'roundrectangle 8,20 164,180 18,18' \
    -fill '#3b3b3b' -stroke none -draw 'rectangle 76,20 96,110' \
    -fill '#1f4fa8' -stroke '#0f2f6a' -strokewidth 6 -draw 'circle 136,140 136,188' \
    -fill white -stroke none -font "$FONT" -pointsize 84 -gravity center -annotate +40+46 'Q' \
    "$WORK/icon.png"
for size in 16 32 48; do
    convert "$WORK/icon.png" -resize "${size}x${size}" $PNG "icons/quorvant-$size.png"
done
