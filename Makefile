# The two commands of the README: `make run` and `make test`.
PRESET ?= debug
BUILD_DIR = build/$(PRESET)

.PHONY: run test build deps configure asan-test clean bench

run: build
	$(BUILD_DIR)/src/app/vorlane

test: build
	ctest --preset $(PRESET) --parallel 2

build: configure
	cmake --build --preset $(PRESET)

configure: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake --preset $(PRESET)

deps:
	@scripts/ensure-deps

asan-test:
	$(MAKE) test PRESET=asan

clean:
	rm -rf build

# The Debian package, built from the release preset: build/release/vorlane_<version>_<arch>.deb.
PACKAGE_PRESET ?= release
.PHONY: package
package:
	$(MAKE) build PRESET=$(PACKAGE_PRESET)
	cmake --build build/$(PACKAGE_PRESET) --target package

# The side-by-side benchmark (see README): FILES=1000000 by default; ROUNDS=7, COLD=1 (root)
# to drop the page cache before every run.
bench: deps
	bench/run-benchmark $(FILES)
	bench/run-recommended $(FILES)
	bench/run-window $(FILES)
