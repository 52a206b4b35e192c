#!/usr/bin/env bash
# Carving sweep throughput against the disk's own sequential uncached read throughput, on a 1 GiB
# raw image of random bytes with JPEG, PNG, PDF and ZIP files in it. The image lives on the disk
# of this checkout (never tmpfs), so both runs read the same medium; both bypass the page cache.
# The same on a photo card: 12 MP JPEGs made by ImageMagick, a third of them progressive, back to back
# at cluster boundaries, and on a card of raw photos.
# Then recall and false positives per kind of file, on a second 1 GiB image of random bytes with
# real files in it (made once by the system's tools, see make-files.sh). Goals: every planted file
# found where it starts, and fewer than 10 items per GiB that start where no file was planted.
#
#   bench/carving/run.sh [ROUNDS]      default 3 rounds
#
# CARVING_BENCH_DIR overrides where the image is kept (bench/carving/.work).
set -euo pipefail

source "$(dirname "$0")/../common.sh"
work="${CARVING_BENCH_DIR:-$root/bench/carving/.work}"
rounds="${1:-3}"

make_work_folder "$work" CARVING_BENCH_DIR

build_targets carving-bench
bench="$build/bench/carving/carving-bench"

image="$work/mixed-1GiB.img"
if [ ! -f "$image" ] || [ "$(stat -c %s "$image")" != 1073741824 ]; then
    "$bench" make-image "$image" 1024
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT

# Sweeps IMAGE ROUNDS times, each round reading it three ways back to back (dd iflag=direct, the
# bench's own large-page reader, the sweep), and prints the medians. The disk's speed drifts
# between rounds (other load, caches below the guest), so rounds are compared within themselves.
measure() {
    local image=$1
    : > "$results"
    for _ in $(seq "$rounds"); do
        # dd reads into ordinary memory; the bench's own reader uses the large-page buffers the sweep
        # reads into, which on some machines makes uncached reads markedly cheaper.
        dd if="$image" of=/dev/null bs=4M iflag=direct 2>&1 |
            awk '/copied/ { sub(",", "", $(NF-3)); printf "result dd %s %s\n", $1, $(NF-3);
                            printf "  %-12s %8.1f MB/s  (%.2f s)\n", "dd", $1 / $(NF-3) / 1e6, $(NF-3) }' |
            tee -a "$results" | sed -n '2p'
        "$bench" direct-read "$image" | tee -a "$results" | sed -n '2p'
        "$bench" sweep "$image" | tee -a "$results" | sed -n '2p'
    done
    awk '
        $1 == "result" { rate[$2, ++count[$2]] = $3 / $4 }
        function median(values, n,    i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && values[j - 1] > values[j]; j--) {
                t = values[j]; values[j] = values[j - 1]; values[j - 1] = t
            }
            return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
        }
        END {
            n = count["sweep"]
            for (r = 1; r <= n; r++) {
                sweep[r] = rate["sweep", r] / 1e6; dd[r] = rate["dd", r] / 1e6; large[r] = rate["direct-read", r] / 1e6
                byDD[r] = rate["sweep", r] / rate["dd", r]; byLarge[r] = rate["sweep", r] / rate["direct-read", r]
                printf "round %d: sweep / dd iflag=direct = %.2f, sweep / large-page read = %.2f\n", r, byDD[r], byLarge[r]
            }
            printf "median dd iflag=direct   %8.1f MB/s\n", median(dd, n)
            printf "median large-page read   %8.1f MB/s\n", median(large, n)
            printf "median sweep             %8.1f MB/s\n", median(sweep, n)
            printf "median sweep / dd iflag=direct = %.2f\n", median(byDD, n)
            printf "median sweep / large-page read = %.2f\n", median(byLarge, n)
        }' "$results"
}

echo "mixed image (random bytes with synthetic files):"
measure "$image"

# A photo card: camera-size JPEGs (12 MP) back to back, a third of them progressive, each carved,
# walked and checked.
photos="$work/photos-progressive"
if [ ! -d "$photos" ]; then
    rm -rf "$photos.partial"
    mkdir -p "$photos.partial"
    for i in $(seq 1 6); do
        interlace=None; [ $((i % 3)) = 0 ] && interlace=Plane
        /usr/bin/convert -size 4000x3000 -seed "$i" "plasma:fractal" -quality $((87 + i)) -interlace "$interlace" \
            "$photos.partial/photo-$(printf %02d "$i").jpg"
    done
    mv "$photos.partial" "$photos"
fi
card="$work/photo-card-1GiB.img"
if [ ! -f "$card" ] || [ "$photos" -nt "$card" ]; then
    "$bench" photo-card "$photos" "$card" 1024
fi
echo "photo card (12 MP JPEGs back to back, a third of them progressive):"
measure "$card"

# A card of raw photos (big-endian TIFF layout, a JPEG preview before 20 to 28 MiB of sensor data)
# back to back: each raw is walked and its sensor data read about once.
raws="$work/raw-card-1GiB.img"
if [ ! -f "$raws" ] || [ "$(stat -c %s "$raws")" != 1073741824 ]; then
    "$bench" raw-card "$raws" 1024
fi
echo "raw card (raw photos of 20 to 28 MiB back to back):"
measure "$raws"

files="$work/files"
if [ ! -d "$files" ]; then
    rm -rf "$files.partial"
    bash "$(dirname "$0")/make-files.sh" "$files.partial"
    mv "$files.partial" "$files"
fi
planted="$work/planted-1GiB.img"
if [ ! -f "$planted" ] || [ "$files" -nt "$planted" ]; then
    "$bench" plant "$files" "$planted" 1024
fi
"$bench" recall "$planted" | tee "$results"
awk '
    $1 == "result" && $2 == "recall" {
        seen = 1; planted = $3; found = $4; perGiB = $5 / $6
        ok = found == planted && perGiB < 10
        printf "recall goal (every planted file found, under 10 false positives per GiB): %s\n", ok ? "met" : "NOT MET"
    }
    END { exit seen && ok ? 0 : 1 }' "$results"
