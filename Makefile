# The two commands a new user needs: `make demo` and `make test`. Both install what is missing
# (Debian packages, per-interpreter virtual environments from PyPI), build, and run.
SHELL := /bin/bash
.DEFAULT_GOAL := test

PYENV_ROOT ?= $(HOME)/.pyenv
# The target interpreter (3.9) and the newest CPython installed beside it.
PY_TARGET ?= $(or $(lastword $(sort $(wildcard $(PYENV_ROOT)/versions/3.9.*/bin/python3.9))),$(shell command -v python3.9))
PY_NEWEST ?= $(or $(shell ls -d $(PYENV_ROOT)/versions/3.*/bin/python3 2>/dev/null | sort -V | tail -n 1),$(shell command -v python3))
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

VENV_TARGET := .venv/target
VENV_NEWEST := .venv/newest
CPP_TEST_BUILD := build/cpp-sanitized
# The module built with AddressSanitizer and UndefinedBehaviorSanitizer, on the target interpreter.
PY_SANITIZE ?= $(PY_TARGET)
VENV_SANITIZE := .venv/sanitize
# The interpreter is not built with the sanitizers: their runtime, and the C++ runtime whose
# exceptions it intercepts, must be loaded before it.
SANITIZER_PRELOAD = $(shell g++ -print-file-name=libasan.so) $(realpath $(shell g++ -print-file-name=libstdc++.so))

.PHONY: deps venvs build test test-cpp test-python demo fuzz sanitize bench clean

deps:
	@scripts/install-deps.sh

# A virtual environment per interpreter, refreshed when the requirements change.
.venv/%/ready: requirements-dev.txt
	@test -n "$(PY_$(shell echo $* | tr a-z A-Z))" || { echo "no Python interpreter found for '$*'"; exit 2; }
	$(PY_$(shell echo $* | tr a-z A-Z)) -m venv --clear .venv/$*
	.venv/$*/bin/python -m pip install --quiet --upgrade pip
	.venv/$*/bin/python -m pip install --quiet -r requirements-dev.txt
	@touch $@

venvs: $(VENV_TARGET)/ready $(VENV_NEWEST)/ready

# Builds and installs the extension into each environment; the per-interpreter build folders
# under build/ keep this incremental.
build: deps venvs
	$(VENV_TARGET)/bin/python -m pip install --quiet --no-build-isolation --no-deps --force-reinstall .
	$(VENV_NEWEST)/bin/python -m pip install --quiet --no-build-isolation --no-deps --force-reinstall .

# Both suites run even when the other fails, so that one run shows every failure; the exit status
# is non-zero if either failed.
test: build
	@failed=(); \
	$(MAKE) --no-print-directory test-cpp || failed+=("the C++ tests"); \
	$(MAKE) --no-print-directory test-python || failed+=("the Python tests"); \
	if (( $${#failed[@]} )); then printf 'make test: %s failed\n' "$${failed[@]}" >&2; exit 1; fi

test-cpp: deps
	cmake -S . -B $(CPP_TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCORVANE_BUILD_PYTHON=OFF -DCORVANE_BUILD_TESTS=ON -DCORVANE_SANITIZE=ON > /dev/null
	cmake --build $(CPP_TEST_BUILD) -j $(JOBS)
	cd $(CPP_TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# On every interpreter, even after a failure on one.
test-python:
	@failed=(); \
	for venv in $(VENV_TARGET) $(VENV_NEWEST); do \
	  echo "cd tests/python && ../../$$venv/bin/python -m pytest -q"; \
	  (cd tests/python && ../../$$venv/bin/python -m pytest -q) || failed+=("$$venv"); \
	done; \
	if (( $${#failed[@]} )); then printf 'make test-python: the tests failed on %s\n' "$${failed[@]}" >&2; exit 1; fi

demo: deps $(VENV_TARGET)/ready
	$(VENV_TARGET)/bin/python -m pip install --quiet --no-build-isolation --no-deps --force-reinstall .
	$(VENV_TARGET)/bin/python examples/demo.py

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCORVANE_BUILD_PYTHON=OFF -DCORVANE_BUILD_FUZZ=ON > /dev/null
	cmake --build build/fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run-all.sh build/fuzz

# The whole Python suite on the sanitized module, with every allocation going through malloc so that
# the sanitizers see Python's objects too, and leak detection at exit. The suite's memory checks
# run too (failing reads leave memory flat), with ASan's quarantine off so memory it holds back
# does not count.
sanitize: deps $(VENV_SANITIZE)/ready
	$(VENV_SANITIZE)/bin/python -m pip install --quiet --no-build-isolation --no-deps --force-reinstall . \
	  -C cmake.define.CORVANE_SANITIZE=ON -C cmake.build-type=RelWithDebInfo -C "build-dir=build/sanitize-{wheel_tag}"
	cd tests/python && LD_PRELOAD="$(SANITIZER_PRELOAD)" PYTHONMALLOC=malloc \
	  ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ../../$(VENV_SANITIZE)/bin/python -m pytest -q -p no:cacheprovider

bench: deps $(VENV_TARGET)/ready
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_PYTHON=OFF -DCORVANE_BUILD_BENCH=ON > /dev/null
	cmake --build build/bench -j $(JOBS)
	$(VENV_TARGET)/bin/python -m pip install --quiet --no-build-isolation --no-deps --force-reinstall .
	bench/run-all.sh build/bench $(VENV_TARGET)/bin/python

clean:
	rm -rf build .venv
