# Two entry points on a fresh Debian machine:
#   make run    install what is missing, build, play
#   make test   install what is missing, build, run every test, then again under
#               AddressSanitizer and UndefinedBehaviorSanitizer
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(2)
BUILD = cmake --build $(1) -j $(JOBS) $(2)
CTEST = cd $(1) && ctest --output-on-failure -j $(JOBS)

.PHONY: run test deb

run:
	tools/install-deps.sh
	$(call CONFIGURE,$(BUILD_DIR))
	$(call BUILD,$(BUILD_DIR),--target orbiline)
	./$(BUILD_DIR)/orbiline

test:
	tools/install-deps.sh
	$(call CONFIGURE,$(BUILD_DIR))
	$(call BUILD,$(BUILD_DIR))
	$(call CTEST,$(BUILD_DIR))
	$(call CONFIGURE,$(ASAN_DIR),-DORBILINE_SANITIZE=ON)
	$(call BUILD,$(ASAN_DIR))
	$(call CTEST,$(ASAN_DIR))

deb:
	tools/install-deps.sh
	$(call CONFIGURE,$(BUILD_DIR))
	$(call BUILD,$(BUILD_DIR),--target orbiline orbiline-replay orbiline_docs)
	cd $(BUILD_DIR) && cpack -G DEB
