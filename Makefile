# The two commands of the README: `make run` starts the program, `make test` runs every test.
# Both install what is missing (scripts/bootstrap) and build first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build bootstrap bench clean

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run-program $(BUILD)

bench: build
	$(BUILD)/bench/zevok_bench

clean:
	rm -rf $(BUILD)
