# Entry points on a fresh Debian machine (each installs what it is missing first):
#   make run     build and play
#   make check   the quick loop: normal build, unit tests, demos, layers, format and static
#                checks (no window, package, WebAssembly, fuzz or sanitizer tests)
#   make test    every test: the normal build, then again under AddressSanitizer and
#                UndefinedBehaviorSanitizer
#   make deb     the Debian package
#   make web     the WebAssembly build in build-web/
#   make board   the scoreboard server with the browser build as its site, on http://127.0.0.1:8080/
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
WEB_DIR ?= build-web
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(2)
BUILD = cmake --build $(1) -j $(JOBS) $(2)
CTEST = cd $(1) && ctest --output-on-failure -j $(JOBS) $(2)
WITH_TESTS = -DORBILINE_TESTS=ON -DORBILINE_BENCH=ON -DORBILINE_BOARD=ON

.PHONY: run check test deb web board

run:
	tools/install-deps.sh play
	$(call CONFIGURE,$(BUILD_DIR))
	$(call BUILD,$(BUILD_DIR),--target orbiline)
	./$(BUILD_DIR)/orbiline

# Everything but the tests labelled slow (real windows, the package, the WebAssembly build
# and its replays, the page in a browser, the fuzzers), which make test runs.
# From a warm build on the 2-core machine, otherwise idle (2026-12-14, 446 tests): 78 s of wall
# time, 67 s user and 47 s system CPU.
check:
	tools/install-deps.sh play test board
	$(call CONFIGURE,$(BUILD_DIR),$(WITH_TESTS))
	$(call BUILD,$(BUILD_DIR))
	$(call CTEST,$(BUILD_DIR),-LE slow)

test:
	tools/install-deps.sh play test package web board
	$(call CONFIGURE,$(BUILD_DIR),$(WITH_TESTS))
	$(call BUILD,$(BUILD_DIR))
	$(call CTEST,$(BUILD_DIR))
	$(call CONFIGURE,$(ASAN_DIR),$(WITH_TESTS) -DORBILINE_SANITIZE=ON)
	$(call BUILD,$(ASAN_DIR))
	$(call CTEST,$(ASAN_DIR))

deb:
	tools/install-deps.sh play package
	$(call CONFIGURE,$(BUILD_DIR))
	$(call BUILD,$(BUILD_DIR),--target orbiline orbiline-replay orbiline_docs)
	cd $(BUILD_DIR) && cpack -G DEB

# emscripten finds its own JavaScript modules through NODE_PATH when node is not Debian's.
web:
	tools/install-deps.sh web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=/usr/share/nodejs $(call BUILD,$(WEB_DIR))

# The scoreboard server and the page it serves, on the loopback address only; the database
# stays in build/board.sqlite between runs.
board:
	tools/install-deps.sh play board
	$(call CONFIGURE,$(BUILD_DIR),-DORBILINE_BOARD=ON)
	$(call BUILD,$(BUILD_DIR),--target orbiline-board orbiline-replay)
	$(MAKE) web
	./$(BUILD_DIR)/orbiline-board --db $(BUILD_DIR)/board.sqlite --listen 127.0.0.1:8080 --site $(WEB_DIR)/site
