# Entry point: wraps the dependency script, CMake and CTest.
PRESET ?= default
JOBS ?= $(shell nproc)
# Seconds each fuzz harness runs, and how many run at once.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)

.PHONY: deps configure build test bench run fuzz clean

deps:
	@tools/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

run: build
	@cd build/$(PRESET)/sample-game && ../main/citytaxi

bench: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target benchmarks
	@for b in build/$(PRESET)/bench/bench_*; do "$$b" || exit 1; done

fuzz:
	@tools/install-deps.sh fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS) --target fuzzers
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) tools/fuzz.sh build/fuzz

clean:
	rm -rf build
