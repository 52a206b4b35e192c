# The two commands of the README: `make run` and `make test`.
JOBS := $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
CMAKE_COMMON := -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

.PHONY: run test setup release debug fuzz clean

setup:
	@bash scripts/setup.sh

release: setup
	cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

debug: setup
	cmake -S . -B build/debug $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DDREVON_SANITIZE=ON -DDREVON_WERROR=ON
	cmake --build build/debug -j $(JOBS)

run: release
	@if build/release/Drevon.app/Contents/MacOS/drevon status; then :; else echo "make run: built build/release/Drevon.app; the status command is not available yet"; fi

test: debug
	cd build/debug && ctest --output-on-failure -j $(JOBS)

# Fuzz targets built with clang and libFuzzer in their own folder; FUZZ_SECONDS per target (default 120).
FUZZ_SECONDS ?= 120
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DDREVON_SANITIZE=ON -DDREVON_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS) --target fuzz-targets
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh

clean:
	rm -rf build
