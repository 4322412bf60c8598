# The two commands: `make run` and `make test`. Both install what is missing:
# make run what the door needs, and builds the door alone; everything else
# installs and builds all.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN_BUILD := build-asan
TSAN_BUILD := build-tsan

.PHONY: all run test setup build install asan-build tsan-build dos fuzz bench clean

all: build

setup:
	@scripts/setup.sh --test

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The kit for door authors into PREFIX (libraries, headers, the CMake package
# and the pkg-config file, the DOS pieces).
# A PREFIX inside this checkout is refused: the kit would be installed over
# its own sources.
PREFIX ?= /usr/local
install:
	@prefix=$$(realpath -m -- "$(PREFIX)") && top=$$(pwd -P) && case "$$prefix/" in "$$top/"*) \
	  echo "install: PREFIX=$(PREFIX) is inside this checkout ($$top); choose a folder outside it, such as \$$HOME/.local/doorkit" >&2; \
	  exit 2;; esac
	@$(MAKE) build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Runs the test door in this terminal with the example configuration and its
# sample caller; CALLER=telnet waits for that caller on 127.0.0.1:$(PORT).
CALLER ?=
PORT ?= 2323
# Quietly: the build's own lines go to $(BUILD)/make-run.log, shown when it
# fails.
run:
	@scripts/setup.sh
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) --target testdoor -j $(JOBS) >$(BUILD)/make-run.log 2>&1 || \
	  { cat $(BUILD)/make-run.log; echo "run: the door did not build (above, and in $(BUILD)/make-run.log)" >&2; exit 1; }
	@scripts/run-door.sh $(BUILD) "$(CALLER)" $(PORT) $(ARGS)

# TESTDOOR.EXE and FOSSIL.COM, the DOS build, into $(BUILD)/dos/; their sizes
# per folder after them.
dos: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) --target dos_programs -j $(JOBS)
	@cat $(BUILD)/dos/TESTDOOR.SIZE
	@cat $(BUILD)/dos/FOSSIL.SIZE

asan-build: setup
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDOORKIT_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The serial tests run on threads of their own: ThreadSanitizer watches them.
tsan-build: setup
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDOORKIT_TSAN=ON >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target doorkit_serial_tests

test: build asan-build tsan-build
	@echo "== test suite"
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	@echo "== test suite under AddressSanitizer + UndefinedBehaviorSanitizer"
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error -j $(JOBS)
	@echo "== serial tests under ThreadSanitizer"
	@cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --output-on-failure --no-tests=error -j $(JOBS) -L serial

# libFuzzer targets, built with clang: make fuzz, then build-fuzz/fuzz/<name>.
fuzz:
	@scripts/setup.sh --fuzz
	@CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOORKIT_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

bench:
	@scripts/setup.sh --test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@failed=""; for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || failed="$$failed $${b##*/}"; done; \
	if [ -n "$$failed" ]; then echo "== failed:$$failed"; exit 1; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-fuzz
