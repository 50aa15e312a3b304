# Everyday commands; each one installs what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1

.PHONY: deps hooks format build run test test-sanitize test-thread test-arm64 bench fuzz package check-install clean

deps:
	@scripts/install-deps.sh

# The commit-msg hook that checks each new commit's message (once per clone).
hooks:
	@scripts/install-hooks.sh

# Formats the project's C++ sources in place with Debian's clang-format.
format:
	@scripts/install-deps.sh
	scripts/check-format.sh --fix

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/grafedit

test: build
	scripts/run-tests.sh $(BUILD)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRAFEDIT_SANITIZE=ON -DGRAFEDIT_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	scripts/run-tests.sh $(ASAN_BUILD)

# The tests of the work that runs on several threads (the worker bands,
# rotation, the bitmap codec) under ThreadSanitizer, less the metafile
# suites (the window's are in other programs): the threads Qt starts for its
# own painting and image drawing hand over in ways the sanitizer cannot see,
# Qt not being built with it.
TSAN_TESTS := test-raster test-transforms test-formats
test-thread: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAFEDIT_THREAD_SANITIZER=ON -DGRAFEDIT_BENCH=OFF -DGRAFEDIT_APP=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	scripts/run-tests.sh $(TSAN_BUILD) '^(raster|transforms|formats)\.' '^formats\..*Metafile'

# The editor and every test built for arm64 and run under qemu, in an arm64
# Debian root kept in build-arm64/ (made the first time, a few minutes).
test-arm64: deps
	JOBS=$(JOBS) scripts/test-arm64.sh

bench: build
	$(BUILD)/bin/grafedit-bench

fuzz:
	@WITH_FUZZ=1 scripts/install-deps.sh
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAFEDIT_FUZZ=ON -DGRAFEDIT_BENCH=OFF -DGRAFEDIT_TESTS=OFF -DGRAFEDIT_APP=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

# The Debian package, build/grafedit_VERSION_ARCH.deb, with CPack.
package: build
	@WITH_PACKAGING=1 scripts/install-deps.sh
	cd $(BUILD) && cpack -G DEB

# Install, desktop entry, metadata and package checked as CI does.
check-install: build
	@WITH_PACKAGING=1 scripts/install-deps.sh
	scripts/check-install.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
