# Two entry points for a fresh Debian 12 machine: `make run` and `make test`.
# Both install or build what they need first and are safe to run again.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_BUILD_TYPE ?= RelWithDebInfo
# The sanitizer pass of `make test` and the libFuzzer build of `make fuzz`.
ASAN_BUILD ?= build-asan
# The ThreadSanitizer pass of `make test`: it builds only the executables of
# the tests labelled "threads" (the front-end tests and the program itself)
# and runs those tests.
TSAN_BUILD ?= build-tsan
TSAN_TARGETS ?= corvane_frontend_tests corvane
FUZZ_BUILD ?= build-fuzz
# make build and make run build the benchmarks too; make test leaves them out
# of its build (make bench builds them there when asked).
BENCHES ?= ON
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test test-threads bench clean fuzz

all: build

deps:
	@bash scripts/deps.sh $(BUILD)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -C $(BUILD)/deps.cmake -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) \
	  -DCORVANE_BENCHES=$(BENCHES) >/dev/null \
	  || { echo "[make] configure failed; see the CMake output above"; exit 1; }

# Ends with how many compiles the compile cache served (scripts/cache_hits.sh).
build: configure
	@echo "[make] building in $(BUILD)"
	@rm -f $(BUILD)/ccache-stats.log
	@CCACHE_STATSLOG=$(abspath $(BUILD))/ccache-stats.log cmake --build $(BUILD) -j $(JOBS)
	@echo "[make] $$(bash scripts/cache_hits.sh $(BUILD))"

run: build
	@./$(BUILD)/corvane $(ARGS)

# The whole suite (scripts/test.sh): the normal build's tests on a virtual X
# display (Mesa's software OpenGL), then the AddressSanitizer + UBSan build's
# tests with the fuzz targets' seeds, then the tests labelled "threads" under
# ThreadSanitizer. Any failure fails make test; it ends with each phase's wall
# and CPU time.
TEST_ENV = BUILD=$(BUILD) ASAN_BUILD=$(ASAN_BUILD) TSAN_BUILD=$(TSAN_BUILD) TSAN_TARGETS="$(TSAN_TARGETS)" \
  JOBS=$(JOBS) CMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE)
test:
	@$(TEST_ENV) bash scripts/test.sh

# The ThreadSanitizer pass alone.
test-threads: deps
	@$(TEST_ENV) bash scripts/test.sh threads

bench: build
	@./$(BUILD)/bench/corvane_bench $(ARGS)

# Developers: fuzz every libFuzzer target for FUZZ_SECONDS each, FUZZ_JOBS
# at a time (clang build in FUZZ_BUILD of the core's and the front-end's
# libraries and the targets; FUZZ_TARGETS="a b" picks some). Each
# target's line gives its executions and the coverage reached; reproducers
# of crashes land in FUZZ_BUILD/fuzz-crashes.
FUZZ_JOBS ?= 1
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -C $(BUILD)/deps.cmake -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) \
	  -DCORVANE_FRONTEND=ON -DCORVANE_TESTS=OFF -DCORVANE_BENCHES=OFF -DCORVANE_FUZZ=ON >/dev/null \
	  || { echo "[make] fuzz configure failed"; exit 1; }
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_TARGETS="$(FUZZ_TARGETS)" bash scripts/fuzz.sh $(FUZZ_BUILD) seeds
	@FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_TARGETS="$(FUZZ_TARGETS)" bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
