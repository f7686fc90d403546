# Thin wrapper around the CMake presets.
PRESET ?= debug
ARGS ?=
CMAKE_FLAGS ?=

.PHONY: run test bench format build release asan clean

run: release
	./build/release/orvenka $(ARGS)

test: build
	ctest --preset $(PRESET)

# CMake's own lines are hidden; its summary says which displays and graphics were built.
build:
	cmake --preset $(PRESET) $(CMAKE_FLAGS) >/dev/null
	@cat build/$(PRESET)/build-summary.txt
	cmake --build --preset $(PRESET)

release:
	cmake --preset release $(CMAKE_FLAGS) >/dev/null
	@cat build/release/build-summary.txt
	cmake --build --preset release --target orvenka

asan:
	$(MAKE) test PRESET=asan

bench:
	cmake --preset release $(CMAKE_FLAGS) >/dev/null
	@cat build/release/build-summary.txt
	cmake --build --preset release --target orvenka_bench
	./build/release/orvenka_bench $(ARGS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
