# One-command entry points. `make demo` and `make test` do all set-up on a
# fresh Debian 12 machine.
# nproc counts only the cores this process may run on (taskset, cgroups).
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/asan
BENCH_DIR := build/bench
FUZZ_SECONDS ?= 10
PREFIX ?= /usr/local

.PHONY: all deps build install test fuzz demo run bench clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The program and its assets folder side by side in PREFIX/lib/quorvel-mosaicor,
# with PREFIX/bin/quorvel-mosaicor linking to the program. Installs what
# `make build` made and builds nothing, so that `sudo make install` does not
# run the build as root in the source tree.
install:
	@if [ ! -x $(RELEASE_DIR)/quorvel-mosaicor ] || [ ! -f $(RELEASE_DIR)/cmake_install.cmake ]; then \
		echo "Nothing to install: $(RELEASE_DIR) holds no build. Run 'make build' first, as yourself, not as root." >&2; \
		exit 1; \
	fi
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

# One sanitized clang build serves the tests and the fuzz targets.
test: deps
	bash scripts/configure-test.sh $(TEST_DIR)
	cmake --build $(TEST_DIR) -j $(JOBS)
	# The window tests need a display: one virtual screen serves the run. It
	# must not reset when its last client leaves: a test connecting during the
	# reset fails to open it. The software renderer draws on the calling
	# thread: its helper threads cost more than they give when every core
	# runs a test. One test more than cores: a window test waiting on an idle
	# program leaves its core to it.
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 LP_NUM_THREADS=0 \
		xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
		ctest --output-on-failure -j $$(($(JOBS) + 1))
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/run-fuzz.sh $(TEST_DIR)

demo: build
	bash scripts/demo.sh $(RELEASE_DIR)/quorvel-mosaicor

run: build
	$(RELEASE_DIR)/quorvel-mosaicor

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@echo "Benchmarks are in $(BENCH_DIR)/bench; run them by hand."

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/run-fuzz.sh $(TEST_DIR)

clean:
	rm -rf build out
