# The two commands: `make run` and `make test`.
# What the build, the tests and the program start is looked for on a fresh Debian machine's PATH,
# as tools/sprawdz_programy.py checks it: a program put first on PATH by hand (a Python of pyenv,
# say) is not what the packages of deps/apt.txt bring.
export PATH := /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
JOBS ?= $(shell nproc)
RELEASE := build/release
DEBUG := build/debug

FUZZ := build/fuzz
FUZZ_SECONDS ?= 120
FUZZ_TARGETS := fuzz_json fuzz_filter fuzz_gml fuzz_zip fuzz_swde fuzz_warstwy fuzz_xlsx fuzz_kw fuzz_notatki \
  fuzz_projekt fuzz_rcn_plik fuzz_rcn fuzz_pdf fuzz_pismo

WATKI := build/tsan

.PHONY: run test test-watki deps build-release build-debug deb bench fuzz build-fuzz clean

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

# The Debian packages dirak5 and dirak5-server (build/deb/) from the release build, installed
# under /usr (the program's module in the system's library folder), then checked: no lintian
# error, a valid menu entry and metainfo.
deb: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIRA_TESTS=OFF -DDIRA_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(RELEASE) -j $(JOBS)
	rm -rf build/deb
	cd $(RELEASE) && cpack -G DEB
	tools/sprawdz_pakiety.sh build/deb

# The tests get a throw-away PostgreSQL cluster for their server cases (DIRA_PG_TEST); when it
# cannot start, make test says why and those cases skip. It is stopped whatever ctest says.
# A test that hangs is ended after an hour (the longest takes about ten minutes on a loaded machine).
test: build-debug
	@pg=$$(mktemp -d /tmp/dira-pg.XXXXXX); trap 'tools/pg-testowy.sh stop $$pg; exit 130' INT TERM; \
	if conn=$$(tools/pg-testowy.sh start $$pg </dev/null); then echo "PostgreSQL test cluster: $$pg"; \
	else echo "No PostgreSQL test cluster (see above): the server cases are skipped"; conn=; fi; \
	(cd $(DEBUG) && DIRA_PG_TEST="$$conn" ctest --output-on-failure --timeout 3600 -j $(JOBS)); rc=$$?; \
	tools/pg-testowy.sh stop $$pg; exit $$rc

# The worker tests under ThreadSanitizer: runs on worker threads while the main thread changes
# options must race on nothing.
test-watki: deps
	cmake -S . -B $(WATKI) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIRA_SANITIZE=thread -DDIRA_BENCH=OFF
	cmake --build $(WATKI) -j $(JOBS) --target watki_tests
	cd $(WATKI)/tests/watki && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./watki_tests

# The benchmarks, then the speed table of one interleaved run (bench/tabela/tabela.py).
bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIRA_TESTS=OFF
	cmake --build build/bench -j $(JOBS)
	python3 bench/tabela/tabela.py build/bench

# The fuzz targets built with AFL++'s GCC mode (afl-g++) and sanitizers, each then fuzzed for
# FUZZ_SECONDS from seeds made of ../shared/data; FUZZ_MODE=ci tolerates an afl-fuzz that
# cannot start in the environment (the seeds are still run).
build-fuzz: deps
	CC=afl-gcc CXX=afl-g++ AFL_QUIET=1 cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDIRA_TESTS=OFF -DDIRA_BENCH=OFF -DDIRA_FUZZ=ON -DDIRA_SANITIZE=ON
	AFL_QUIET=1 cmake --build $(FUZZ) -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz: build-fuzz
	tools/fuzz.sh $(FUZZ) $(FUZZ_SECONDS) "$(FUZZ_MODE)" $(FUZZ_TARGETS)

clean:
	rm -rf build
