# For those who type make: configures and builds with CMake in build-make/,
# a folder of its own, so that the presets (build/, Ninja) and make never
# meet in one build folder.
BUILD ?= build-make
PREFIX ?= /usr/local
# A job a core, as make -j would give, where CMAKE_BUILD_PARALLEL_LEVEL
# does not say otherwise: the build is CMake's, not this make's.
JOBS ?= $(or $(CMAKE_BUILD_PARALLEL_LEVEL),$(shell nproc 2>/dev/null),2)

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --parallel $(JOBS)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

test: all
	ctest --test-dir $(BUILD) --output-on-failure

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what the installs put in place, as listed in $(BUILD)/installs/.
uninstall:
	cmake --build $(BUILD) --target uninstall

clean:
	if [ -f $(BUILD)/CMakeCache.txt ]; then cmake --build $(BUILD) --target clean; fi

.PHONY: all test install uninstall clean
