# The two commands: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE := build/release
DEBUG := build/debug

.PHONY: run test deps build-release build-debug bench clean

deps:
	@tools/install-deps.sh

build-release: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIRA_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)

run: build-release
	$(RELEASE)/app/dirak5

build-debug: deps
	cmake -S . -B $(DEBUG) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIRA_SANITIZE=ON
	cmake --build $(DEBUG) -j $(JOBS)

test: build-debug
	cd $(DEBUG) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIRA_TESTS=OFF
	cmake --build build/bench -j $(JOBS)

clean:
	rm -rf build
