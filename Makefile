# make run    set up, build and start the launcher from its program folder (build/app/)
# make test   set up, build and run every test (CTest)
# make build  set up and build
# make bench  build and run the benchmarks
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all setup ui native build run test bench clean

all: build

setup:
	@scripts/setup.sh

ui: setup
	@scripts/build-ui.sh

native: ui
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build: native

run: build
	@cd $(BUILD)/app && ./lanvora-game

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) ui/.output ui/.nuxt
