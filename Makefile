# Two entry points for a fresh Debian 12 machine: `make run` and `make test`.
# Both install or build what they need first and are safe to run again.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_BUILD_TYPE ?= RelWithDebInfo
# The sanitizer pass of `make test` and the libFuzzer build of `make fuzz`.
ASAN_BUILD ?= build-asan
# The ThreadSanitizer pass of `make test`: it builds only the executables of
# the tests labelled "threads" and runs those tests.
TSAN_BUILD ?= build-tsan
TSAN_TARGETS ?= corvane_frontend_tests
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test test-threads bench clean fuzz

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
# suite then runs again built with AddressSanitizer and UBSan, and the fuzz
# targets' seeds are replayed; then the tests labelled "threads" run under
# ThreadSanitizer (test-threads). Any failure fails make test.
test: build
	@echo "[make] running the tests"
	@xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) \
	  2>&1 | tee $(BUILD)/ctest.log; normal=$${PIPESTATUS[0]}; \
	echo "[make] building the sanitizer pass in $(ASAN_BUILD)"; \
	cmake -S . -B $(ASAN_BUILD) -G Ninja -C $(BUILD)/deps.cmake -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) \
	  -DCORVANE_SANITIZE=ON >/dev/null && cmake --build $(ASAN_BUILD) -j $(JOBS) \
	  && ( echo "[make] running the tests under AddressSanitizer and UBSan"; \
	       ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	       ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) 2>&1 | tee $(ASAN_BUILD)/ctest.log; \
	       exit $${PIPESTATUS[0]} ); asan=$$?; \
	$(MAKE) --no-print-directory test-threads; tsan=$$?; \
	echo "[make] normal run:    $$(grep -E 'tests passed|tests failed' $(BUILD)/ctest.log || echo 'no summary')"; \
	echo "[make] sanitizer run: $$(grep -E 'tests passed|tests failed' $(ASAN_BUILD)/ctest.log 2>/dev/null || echo 'did not build')"; \
	echo "[make] thread run:    $$(grep -E 'tests passed|tests failed' $(TSAN_BUILD)/ctest.log 2>/dev/null || echo 'did not build')"; \
	test $$normal = 0 && test $$asan = 0 && test $$tsan = 0

# ThreadSanitizer pass (part of make test; needs $(BUILD)/deps.cmake from a
# configure): its own build folder, the same dependency cache. It builds only
# TSAN_TARGETS and runs the tests labelled "threads"; any report fails a test
# (halt_on_error), and finding no such test at all is an error too. Address
# space randomisation is switched off for the run where the machine allows it,
# since the ThreadSanitizer runtime of GCC 12 cannot map its shadow memory
# under the large randomisation of newer kernels.
test-threads:
	@echo "[make] building the ThreadSanitizer pass in $(TSAN_BUILD)"
	@rm -f $(TSAN_BUILD)/ctest.log
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -C $(BUILD)/deps.cmake -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) \
	  -DCORVANE_TSAN=ON >/dev/null && cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS) \
	  || { echo "[make] the ThreadSanitizer build failed"; exit 1; }
	@echo "[make] running the tests labelled threads under ThreadSanitizer"
	@norand=$$(setarch $$(uname -m) -R true 2>/dev/null && echo "setarch $$(uname -m) -R"); \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  $$norand ctest --test-dir $(TSAN_BUILD) -L threads --no-tests=error --output-on-failure -j $(JOBS) \
	  2>&1 | tee $(TSAN_BUILD)/ctest.log; exit $${PIPESTATUS[0]}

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
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
