# make run    set up, build and start the launcher from its program folder (build/app/)
# make test   set up, build and run every test (CTest)
# make build  set up and build
# make bench  build and run the benchmarks
# make fuzz   build the fuzz targets with clang's libFuzzer and sanitizers and run each a while
BUILD ?= build
JOBS  ?= $(shell nproc)
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 180

.PHONY: all setup ui native build run test bench fuzz clean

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
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900 --repeat until-pass:2

bench: build
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@bench/run.sh $(BUILD)

fuzz:
	@scripts/setup.sh fuzz
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DLANVORA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz_targets -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) ui/.output ui/.nuxt
