# The two commands of the README: `make run` starts the program, `make test` runs every test.
# Both install what is missing (scripts/bootstrap) and build first; `make run` builds only the
# two programs, `make test` everything, with warnings as errors.
BUILD ?= build
JOBS ?= $(shell nproc)
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test build programs bootstrap bench clean

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja:
	$(CONFIGURE)

programs: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target zevok-fractal zevok-render

build: bootstrap
	$(CONFIGURE) -DZEVOK_WERROR=ON > /dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: programs
	@scripts/run-program $(BUILD)

bench: build
	$(BUILD)/bench/zevok_bench

clean:
	rm -rf $(BUILD)
