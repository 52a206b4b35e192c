# Sourced by each bench's run.sh: where the checkout and its Release build are, and the two steps
# the benches start with.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"

# Builds the given targets of the Release build, on every core of the machine as the Makefile does; JOBS
# chooses fewer.
build_targets() {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDREVON_TESTS=ON >/dev/null
    cmake --build "$build" --target "$@" -j "${JOBS:-$(nproc)}" >/dev/null
}

# Makes the folder a bench keeps its files in, which must be on a disk: tmpfs refuses uncached
# reads. VARIABLE names the setting that chooses another folder.
make_work_folder() {
    local folder=$1 variable=$2
    mkdir -p "$folder"
    if [ "$(stat -f -c %T "$folder")" = tmpfs ]; then
        echo "run.sh: $folder is on tmpfs; set $variable to a folder on a disk" >&2
        exit 1
    fi
}
