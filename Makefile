# Entry points: `make run` starts Morvex, `make test` runs every test, `make bench` the benchmarks,
# `make fuzz` every fuzz target for FUZZ_SECONDS each (a clang build of its own in FUZZ_BUILD),
# `make install` installs under PREFIX (DESTDIR honoured), `make deb` builds the Debian package.
# Each first installs what a fresh Debian 12 machine lacks, then configures and builds: `make run`
# only what building and running Morvex needs, `make test` and `make bench` also the servers,
# browsers and tools the tests and benchmarks talk to.

BUILD   ?= build
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local
RUN_PACKAGES = g++ cmake ninja-build ccache libssl-dev openssl qt6-base-dev libpcre2-dev \
  libexpat1-dev libx11-dev shared-mime-info xdg-utils help2man
TEST_PACKAGES = clang-format strace libgtest-dev zlib1g-dev nginx curl vsftpd xvfb imagemagick \
  xclip xdotool dovecot-pop3d openbox php-cgi trayer
PACKAGES = $(RUN_PACKAGES)
OPTIONAL_PACKAGES =
TEST_ARGS ?=
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

# ccache hits whatever folder the clone lives in (the paths it hashes are made relative).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test bench fuzz format clean install deb check-sanitize check-asan check-tsan

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing >/dev/null || \
	      { apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; }; \
	  else \
	    echo "Missing packages. Run as root:"; echo "  apt-get install -y $$missing"; exit 1; \
	  fi; \
	fi
	@for p in $(OPTIONAL_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || \
	    { [ "$$(id -u)" = 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$p >/dev/null 2>&1; } || \
	    echo "$$p could not be installed: the tests that need it show SKIPPED"; \
	done

# A build configured by `make run` has no tests; `make test` switches them on (CMake keeps
# BUILD_TESTING in the build's cache).
TESTING = OFF
configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=$(TESTING)
	@[ $(TESTING) = OFF ] || grep -q '^BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DBUILD_TESTING=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/morvex $(ARGS)

test bench: PACKAGES += $(TEST_PACKAGES)
# Only the browser tests need it; where it cannot be installed they are SKIPPED, not the rest.
test bench: OPTIONAL_PACKAGES = chromium
test bench: TESTING = ON

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(TEST_ARGS)

bench: build
	bench/run.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# CPack computes the package's dependencies with dpkg-shlibdeps (dpkg-dev) and file.
deb: PACKAGES += dpkg-dev file
deb: build
	cd $(BUILD) && cpack
	@ls $(BUILD)/package/*.deb

# clang only for fuzzing: the normal build stays on g++.
fuzz: PACKAGES += clang
fuzz: deps
	@[ -f $(FUZZ_BUILD)/build.ninja ] || \
	  CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The tests under AddressSanitizer + UndefinedBehaviorSanitizer (all of them) and under
# ThreadSanitizer (unit and integration: Qt's own threads are not instrumented), each in a build
# directory of its own. Any report fails the run.
SANITIZE_CONFIG = -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"

check-sanitize: check-asan check-tsan

check-asan check-tsan: PACKAGES += $(TEST_PACKAGES)
check-asan check-tsan: OPTIONAL_PACKAGES = chromium

check-asan: deps
	@[ -f build-asan/build.ninja ] || cmake -S . -B build-asan $(SANITIZE_CONFIG) -DMORVEX_SANITIZE=address
	cmake --build build-asan -j $(JOBS)
	tests/sanitize/run-tests.sh build-asan -j $(JOBS) $(TEST_ARGS)

check-tsan: deps
	@[ -f build-tsan/build.ninja ] || cmake -S . -B build-tsan $(SANITIZE_CONFIG) -DMORVEX_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS) --target threaded_tests
	tests/sanitize/run-tests.sh build-tsan -j $(JOBS) -L 'unit|integration' $(TEST_ARGS)

format:
	find src tests fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) build-asan build-tsan
