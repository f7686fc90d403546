# Thin wrapper around the CMake presets.
PRESET ?= debug
ARGS ?=
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = script duration sim_signals number_text key_decoder cp437 broker_url \
               terminal_reply recording options_file view_loader recording_index

.PHONY: run test bench format format-check build release asan fuzz clean install package

# The program runs in build/run/ (made on the first run), so what it writes there (Orvenka.opt,
# Orvenka.dat, recordings) never lands among the sources; a relative path in ARGS is taken from
# there. RUN_BINARY runs another build's program instead of the release build's.
RUN_BINARY ?=
run: $(if $(RUN_BINARY),,release)
	@mkdir -p build/run
	cd build/run && '$(abspath $(or $(RUN_BINARY),build/release/orvenka))' $(ARGS)

# ctest's lines without their start lines and the dots that pad each name to the longest;
# the output of a failed test is shown in full. At the end, each skipped test and why
# (tests/skip_report.sh, which fails where a skip gives no reason); ctest's exit status is make's.
SHELL := /bin/bash
test: build
	@set -o pipefail; out=build/$(PRESET)/ctest-output.txt; \
	ctest --preset $(PRESET) | tee $$out | sed -u -E '/^ +Start +[0-9]+: /d; s/ \.{3,} */  /'; \
	status=$$?; tests/skip_report.sh $$out build/$(PRESET) || status=1; exit $$status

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

# The program, its manual page, completion and desktop entry under $(PREFIX) (inside $(DESTDIR)
# when given), from the release build.
install:
	cmake --preset release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null
	cmake --build --preset release
	DESTDIR="$(DESTDIR)" cmake --install build/release

# The Debian package build/package/orvenka_VERSION_ARCH.deb, from a release build of its own
# with Debian's compiler and linker flags (all hardening on).
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package:
	cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVENKA_TESTS=OFF \
	  -DORVENKA_BENCH=OFF -DORVENKA_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" $(CMAKE_FLAGS) >/dev/null
	cmake --build build/package
	cd build/package && cpack -G DEB

# Each fuzz target for FUZZ_SECONDS, from its seeds in fuzz/corpus/NAME; what it learns stays in
# build/fuzz/corpus/NAME, a finding in build/fuzz/findings (and the run fails).
fuzz:
	cmake --preset fuzz $(CMAKE_FLAGS) >/dev/null
	cmake --build --preset fuzz --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$t build/fuzz/findings || exit 1; \
	  echo "fuzz_$$t: $(FUZZ_SECONDS) s"; \
	  ./build/fuzz/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/findings/$$t- build/fuzz/corpus/$$t fuzz/corpus/$$t \
	    >build/fuzz/fuzz_$$t.log 2>&1 || { tail -n 40 build/fuzz/fuzz_$$t.log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units' build/fuzz/fuzz_$$t.log; \
	done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails on a tracked source that clang-format would change (CI runs it).
format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
