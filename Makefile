# The two set-up commands of README.md, and the benchmarks. Each installs what is
# missing first, so a fresh Debian 12 machine needs nothing else.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
SANITIZE ?= 0

ifeq ($(SANITIZE),1)
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DVELTRANO_SANITIZE=ON
else
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release
endif

.PHONY: deps build run test bench fuzz clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/veltrano-server

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELTRANO_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	scripts/run-benchmarks build-bench

fuzz:
	scripts/install-deps clang
	scripts/run-fuzz

clean:
	rm -rf $(BUILD_DIR) build-bench build-fuzz
