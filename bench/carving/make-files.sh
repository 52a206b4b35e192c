#!/usr/bin/env bash
# Writes real files of the kinds the carver looks for into FOLDER, with the system's own tools:
# JPEGs (baseline and progressive) and PNGs from ImageMagick, MP3s from ffmpeg, PDFs from
# Ghostscript (some linearized by qpdf, some with an incremental update), ZIPs and MP4s.
#
#   bench/carving/make-files.sh FOLDER
set -euo pipefail

folder=$1
mkdir -p "$folder"
cd "$folder"

convert=/usr/bin/convert

for i in $(seq 1 24); do
    width=$((320 + i * 61)); height=$((240 + i * 37))
    interlace=None; [ $((i % 3)) = 0 ] && interlace=Plane
    "$convert" -size "${width}x${height}" "plasma:fractal" -seed "$i" -quality $((70 + i)) \
        -interlace "$interlace" "photo-$(printf %02d "$i").jpg"
done
for i in $(seq 1 16); do
    "$convert" -size "$((200 + i * 40))x$((150 + i * 30))" -seed "$i" "plasma:" "image-$(printf %02d "$i").png"
done
for i in $(seq 1 16); do
    version=4; [ $((i % 2)) = 0 ] && version=3
    ffmpeg -v error -y -f lavfi -i "sine=frequency=$((200 + i * 50)):duration=$((5 + i * 3))" \
        -c:a libmp3lame -b:a "$((96 + (i % 4) * 32))k" -id3v2_version "$version" \
        -metadata title="Track $i" "track-$(printf %02d "$i").mp3"
done
for i in $(seq 1 8); do
    ffmpeg -v error -y -f lavfi -i "testsrc=duration=$((2 + i)):size=320x240:rate=25" \
        -c:v libx264 -pix_fmt yuv420p "clip-$(printf %02d "$i").mp4"
done

# A document of a few pages of text and shapes.
document() {
    local pages=$1 out=$2
    {
        echo "/Helvetica findfont 14 scalefont setfont"
        for page in $(seq 1 "$pages"); do
            for line in $(seq 1 40); do
                echo "72 $((760 - line * 16)) moveto (Page $page, line $line of the carving bench document.) show"
            done
            echo "newpath 300 300 $((40 + page * 7)) 0 360 arc stroke showpage"
        done
    } | gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$out" -
}
for i in $(seq 1 12); do
    name="document-$(printf %02d "$i").pdf"
    case $((i % 3)) in
        0) document "$i" "$name" ;;
        1) document "$i" plain.pdf && qpdf --linearize plain.pdf "$name" && rm plain.pdf ;;
        2)
            # An incremental update: one more object, its table and a trailer that chains back.
            document "$i" "$name"
            python3 - "$name" <<'EOF'
import re, sys
path = sys.argv[1]
data = open(path, "rb").read()
previous = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
trailer = re.findall(rb"trailer\s*<<(.*?)>>\s*startxref", data, re.S)[-1]
size = int(re.search(rb"/Size\s+(\d+)", trailer).group(1))
root = re.search(rb"/Root\s+(\d+ \d+ R)", trailer).group(1)
update = b"\n%d 0 obj\n<< /Producer (carving bench update) >>\nendobj\n" % size
objectAt = len(data) + 1
table = len(data) + len(update)
update += b"xref\n%d 1\n%010d 00000 n \n" % (size, objectAt)
update += b"trailer\n<< /Size %d /Root %s /Info %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
    size + 1, root, size, previous, table)
open(path, "wb").write(data + update)
EOF
            ;;
    esac
done
for i in $(seq 1 8); do
    mkdir -p "archive-$i"
    for j in $(seq 1 $((2 + i))); do
        head -c $((20000 * j)) /dev/urandom | base64 > "archive-$i/notes-$j.txt"
    done
    cp "$(ls ./*.png | head -n "$i" | tail -n 1)" "archive-$i/"
    zip -q -r "archive-$(printf %02d "$i").zip" "archive-$i"
    rm -r "archive-$i"
done
echo "made $(ls | wc -l) files in $folder"
