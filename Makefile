# Entry point: wraps the dependency script, CMake and CTest.
PRESET ?= default
JOBS ?= $(shell nproc)

.PHONY: deps configure build test bench run clean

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
	@for b in build/$(PRESET)/bench/bench_*; do "$$b"; done

clean:
	rm -rf build
