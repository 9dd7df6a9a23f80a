# Two entry points for a fresh Debian 12 machine: `make run` and `make test`.
# Both install or build what they need first and are safe to run again.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_BUILD_TYPE ?= RelWithDebInfo
# The sanitizer pass of `make test` and the libFuzzer build of `make fuzz`.
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test bench clean fuzz

all: build

deps:
	@bash scripts/deps.sh $(BUILD)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -C $(BUILD)/deps.cmake -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) >/dev/null \
	  || { echo "[make] configure failed; see the CMake output above"; exit 1; }

build: configure
	@echo "[make] building in $(BUILD)"
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/corvane $(ARGS)

# GUI tests draw through Mesa's llvmpipe on a virtual X display. The whole
# suite then runs again built with AddressSanitizer and UBSan (no front-end),
# and the fuzz targets' seeds are replayed; any failure fails make test.
test: build
	@echo "[make] running the tests"
	@xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) \
	  2>&1 | tee $(BUILD)/ctest.log; normal=$${PIPESTATUS[0]}; \
	echo "[make] building the sanitizer pass in $(ASAN_BUILD)"; \
	cmake -S . -B $(ASAN_BUILD) -G Ninja -C $(BUILD)/deps.cmake -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) \
	  -DCORVANE_FRONTEND=OFF -DCORVANE_SANITIZE=ON >/dev/null && cmake --build $(ASAN_BUILD) -j $(JOBS) \
	  && ( echo "[make] running the tests under AddressSanitizer and UBSan"; \
	       ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	       ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) 2>&1 | tee $(ASAN_BUILD)/ctest.log; \
	       exit $${PIPESTATUS[0]} ); asan=$$?; \
	echo "[make] normal run:    $$(grep -E 'tests passed|tests failed' $(BUILD)/ctest.log || echo 'no summary')"; \
	echo "[make] sanitizer run: $$(grep -E 'tests passed|tests failed' $(ASAN_BUILD)/ctest.log 2>/dev/null || echo 'did not build')"; \
	test $$normal = 0 && test $$asan = 0

bench: build
	@./$(BUILD)/bench/corvane_bench $(ARGS)

# Developers: fuzz every libFuzzer target for FUZZ_SECONDS each (clang build
# in FUZZ_BUILD); reproducers of crashes land in FUZZ_BUILD/fuzz-crashes.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -C $(BUILD)/deps.cmake -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) \
	  -DCORVANE_FRONTEND=OFF -DCORVANE_TESTS=OFF -DCORVANE_FUZZ=ON >/dev/null \
	  || { echo "[make] fuzz configure failed"; exit 1; }
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash scripts/fuzz.sh $(FUZZ_BUILD) seeds
	@bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
