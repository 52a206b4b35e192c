# The two commands of the README: `make run` and `make test`.
JOBS := $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
CMAKE_COMMON := -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

.PHONY: run test screenshots bench setup setup-bundle release debug bundle install uninstall fuzz clean

# Two package lists: `make run` installs only what building and running the bundle needs; everything else
# (`make test`, `make bench`, ...) also what the tests, benches and fuzz targets need.
setup-bundle:
	@bash scripts/setup.sh

setup:
	@bash scripts/setup.sh --tests

CONFIGURE_RELEASE := cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release

release: setup
	$(CONFIGURE_RELEASE) -DDREVON_TESTS=ON
	cmake --build build/release -j $(JOBS)

debug: setup
	cmake -S . -B build/debug $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DDREVON_SANITIZE=ON -DDREVON_WERROR=ON
	cmake --build build/debug -j $(JOBS)

# Only the bundle's programs: the tests, benches and fuzz targets are built by `make test` and the others, so
# this configuration does not look for their libraries.
# With a display the studio starts; without one, `drevon status` prints this machine's drives.
bundle: setup-bundle
	$(CONFIGURE_RELEASE) -DDREVON_TESTS=OFF
	cmake --build build/release -j $(JOBS) --target drevon_bundle

run: bundle
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  build/release/Drevon.app/Contents/MacOS/Drevon; \
	else \
	  build/release/Drevon.app/Contents/MacOS/drevon status; \
	  echo; \
	  echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the studio was not started."; \
	  echo "On a desktop, start it with: build/release/Drevon.app/Contents/MacOS/Drevon"; \
	fi

# The bundle under PREFIX/lib/drevon with bin/drevon, bin/Drevon, a desktop entry and its icon; DESTDIR stages it.
PREFIX ?= /usr/local
install: bundle
	bash scripts/install.sh install build/release/Drevon.app "$(PREFIX)" "$(DESTDIR)"

uninstall:
	bash scripts/install.sh uninstall "$(PREFIX)" "$(DESTDIR)"

test: debug
	cd build/debug && ctest --output-on-failure -j $(JOBS)

# Renders every screenshot program's pictures offscreen, for a person to open and judge.
screenshots: debug
	cd build/debug && ctest -L screenshots --output-on-failure -j $(JOBS)
	@echo "Screenshots: $(CURDIR)/build/debug/screenshots"

# Fuzz targets built with clang and libFuzzer in their own folder; FUZZ_SECONDS per target (default 120).
FUZZ_SECONDS ?= 120
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DDREVON_SANITIZE=ON -DDREVON_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS) --target fuzz-targets
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh

# Release figures of every bench in bench/ beside the standard tools (not part of `make test`).
bench: setup
	bash bench/run.sh

clean:
	rm -rf build
