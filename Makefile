# Two entry points for a fresh Debian 12 machine: `make run` and `make test`.
# Both install or build what they need first and are safe to run again.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_BUILD_TYPE ?= RelWithDebInfo

.PHONY: all deps configure build run test bench clean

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

# GUI tests draw through Mesa's llvmpipe on a virtual X display.
test: build
	@echo "[make] running the tests"
	@xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@./$(BUILD)/bench/corvane_bench $(ARGS)

clean:
	rm -rf $(BUILD)
