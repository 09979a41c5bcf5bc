#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates banner.jpg, the About window's 313 x 48 banner, beside this script.
# Needs ImageMagick 6 (convert) and fonts-liberation2; neither is needed to build.
# A gradient from night blue to teal, three gold coins on the left and the
# program's name; -strip keeps dates and profiles out, so the bytes only change
# when this script does.
set -eu
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf

convert -size 48x313 gradient:'#14206e-#0a8a80' -rotate -90 \
    -fill '#f2c230' -stroke '#8a5a00' -strokewidth 1 \
    -draw 'ellipse 14,24 7,11 0,360' \
    -draw 'ellipse 32,24 7,11 0,360' \
    -draw 'ellipse 50,24 7,11 0,360' \
    -stroke none -fill '#8a5a00' \
    -draw 'rectangle 13,18 15,30' \
    -draw 'rectangle 31,18 33,30' \
    -draw 'rectangle 49,18 51,30' \
    -font "$font" -pointsize 28 \
    -fill '#00000080' -annotate +73+36 'Quillborne' \
    -fill white -annotate +71+34 'Quillborne' \
    -strip -sampling-factor 2x2 -quality 90 \
    banner.jpg
