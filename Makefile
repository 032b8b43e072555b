# The two commands a new user needs: `make demo` and `make test`. Both install what is missing
# (Debian packages, per-interpreter virtual environments from PyPI), build, and run.
SHELL := /bin/bash
.DEFAULT_GOAL := test

PYENV_ROOT ?= $(HOME)/.pyenv
# The newest patch release of CPython $(1) (e.g. 3.9) that pyenv has, else python$(1) on the PATH.
# Versions are compared as versions: 3.9.18 is newer than 3.9.9.
find_python = $(or $(shell ls -d $(PYENV_ROOT)/versions/$(1).*/bin/python$(1) 2>/dev/null | sort -V | tail -n 1),$(shell command -v python$(1)))
# The target interpreter (3.9) and the newest CPython installed beside it.
PY_TARGET ?= $(call find_python,3.9)
PY_NEWEST ?= $(or $(shell ls -d $(PYENV_ROOT)/versions/3.*/bin/python3 2>/dev/null | sort -V | tail -n 1),$(shell command -v python3))
JOBS ?= $(shell nproc)
# The module's builds (scikit-build-core driving CMake) run as many jobs as the C++ builds.
export CMAKE_BUILD_PARALLEL_LEVEL ?= $(JOBS)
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

# `make wheel`: one x86_64 wheel per CPython of these versions that is installed, and one aarch64
# wheel for Debian's CPython of that architecture, repaired into DIST.
WHEEL_VERSIONS ?= 3.9 3.10 3.11 3.12 3.13
DIST ?= dist
WHEEL_PYTHONS = $(foreach version,$(WHEEL_VERSIONS),$(call find_python,$(version)))
WHEEL_MISSING = $(foreach version,$(WHEEL_VERSIONS),$(if $(call find_python,$(version)),,$(version)))
# The wheels are compiled by Zig's C++ compiler (PyPI's ziglang, in the newest environment) against
# this glibc, with its C++ runtime linked in (scripts/wheel-toolchain.sh), each target's toolchain,
# libraries and module builds under WHEEL_BUILD: apart from make build's and make demo's folders.
WHEEL_GLIBC ?= 2.17
WHEEL_BUILD := build/wheel
WHEEL_NATIVE := x86_64-linux-gnu.$(WHEEL_GLIBC)
WHEEL_CROSS := aarch64-linux-gnu.$(WHEEL_GLIBC)
# Debian's arm64 CPython, unpacked (scripts/debian-python.sh): the aarch64 wheel is built for it by
# the x86_64 CPython of its version, and checked with it under QEMU.
WHEEL_ARM64_PYTHON := $(WHEEL_BUILD)/python-arm64
ZIG = $(shell $(VENV_NEWEST)/bin/python -c 'import os, ziglang; print(os.path.join(os.path.dirname(ziglang.__file__), "zig"))')
# pip options of a wheel build for Zig target $(1), in its own folder per interpreter.
wheel_options = --config-settings=build-dir=$(WHEEL_BUILD)/$(1)/module-{wheel_tag} \
  --config-settings=cmake.define.CMAKE_TOOLCHAIN_FILE=$(abspath $(WHEEL_BUILD)/$(1)/toolchain.cmake)

# What to do when an interpreter is missing, per virtual environment.
MISSING_target = CPython 3.9, the target interpreter, was not found (looked for \
  $(PYENV_ROOT)/versions/3.9.*/bin/python3.9, then python3.9 on the PATH). Install it with pyenv \
  ('pyenv install 3.9'; building it needs Debian's build-essential, libssl-dev, zlib1g-dev, \
  libbz2-dev, libreadline-dev, libsqlite3-dev, libffi-dev and liblzma-dev), or name an interpreter: \
  make PY_TARGET=/path/to/python3.9
MISSING_newest = no CPython 3 was found; name one: make PY_NEWEST=/path/to/python3
MISSING_sanitize = $(MISSING_target)

.PHONY: deps-build deps-test deps-fuzz deps-wheel venvs build test test-cpp test-python test-packaging demo wheel \
  fuzz sanitize bench clean

# Debian packages, per command: the module's build, plus the C++ tests' libraries, or the fuzzers'
# toolchain (scripts/install-deps.sh lists them).
deps-build deps-test deps-fuzz deps-wheel:
	@scripts/install-deps.sh $(@:deps-%=%)

# A virtual environment per interpreter, made anew when what building the module needs changes
# (.venv/NAME/base, enough for the demo), and topped up with what the tests, the benchmarks and
# the packaging need (.venv/NAME/ready).
.venv/%/base: requirements-build.txt
	@test -n "$(PY_$(shell echo $* | tr a-z A-Z))" || { echo "$(MISSING_$*)" >&2; exit 2; }
	$(PY_$(shell echo $* | tr a-z A-Z)) -m venv --clear .venv/$*
	.venv/$*/bin/python -m pip install --quiet --upgrade pip
	.venv/$*/bin/python -m pip install --quiet -r requirements-build.txt
	@touch $@

.venv/%/ready: .venv/%/base requirements-dev.txt
	.venv/$*/bin/python -m pip install --quiet -r requirements-dev.txt
	@touch $@

# Make would delete .venv/NAME/base as a mere step towards .venv/NAME/ready, and then make the
# environment anew on the next run.
.PRECIOUS: .venv/%/base

venvs: $(VENV_TARGET)/ready $(VENV_NEWEST)/ready

# Builds the wheel of environment $(1) into build/wheelhouse/$(1)/ and installs it there; pip
# options $(2). The per-interpreter build folders under build/ keep this incremental, and the
# packaging tests repair and install the same wheel again elsewhere.
define install_module
rm -rf build/wheelhouse/$(1)
.venv/$(1)/bin/python -m pip wheel $(2) --no-build-isolation --no-deps --wheel-dir build/wheelhouse/$(1) .
.venv/$(1)/bin/python -m pip install --quiet --no-deps --force-reinstall build/wheelhouse/$(1)/corvane-*.whl
endef

# Builds and installs the extension into each environment.
build: deps-build venvs
	$(call install_module,target,--quiet)
	$(call install_module,newest,--quiet)

# The suites run even when another fails, so that one run shows every failure; the exit status
# is non-zero if any failed.
test: deps-test build
	@failed=(); \
	$(MAKE) --no-print-directory test-cpp || failed+=("the C++ tests"); \
	$(MAKE) --no-print-directory test-python || failed+=("the Python tests"); \
	$(MAKE) --no-print-directory test-packaging || failed+=("the packaging tests"); \
	if (( $${#failed[@]} )); then printf 'make test: %s failed\n' "$${failed[@]}" >&2; exit 1; fi

test-cpp: deps-test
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

# The wheels that `build` made, repaired to a manylinux tag and installed into fresh environments,
# and the type stubs checked with mypy and stubtest; on every interpreter, even after a failure.
test-packaging:
	@failed=(); \
	for venv in $(VENV_TARGET) $(VENV_NEWEST); do \
	  wheelhouse=$(CURDIR)/build/wheelhouse/$${venv#.venv/}; \
	  echo "cd tests/packaging && CORVANE_WHEELHOUSE=$$wheelhouse ../../$$venv/bin/python -m pytest -q"; \
	  (cd tests/packaging && CORVANE_WHEELHOUSE=$$wheelhouse ../../$$venv/bin/python -m pytest -q) || failed+=("$$venv"); \
	done; \
	if (( $${#failed[@]} )); then printf 'make test-packaging: the tests failed on %s\n' "$${failed[@]}" >&2; exit 1; fi

# The build's output is shown as it goes (it takes a few minutes the first time).
demo: deps-build $(VENV_TARGET)/base
	$(call install_module,target,--verbose)
	$(VENV_TARGET)/bin/python examples/demo.py

# A target's compilers and the static libraries built with them; Debian's arm64 CPython.
$(WHEEL_BUILD)/%/toolchain.cmake: scripts/wheel-toolchain.sh scripts/debian-apt.sh $(VENV_NEWEST)/ready
	nice -n 19 scripts/wheel-toolchain.sh "$(ZIG)" $* $(WHEEL_BUILD)/$*

$(WHEEL_ARM64_PYTHON)/version: scripts/debian-python.sh scripts/debian-apt.sh
	scripts/debian-python.sh arm64 $(WHEEL_ARM64_PYTHON)

# Wheels for every CPython of WHEEL_VERSIONS found, and for Debian's arm64 CPython, each built in an
# isolated environment as pip builds for a user, then repaired by auditwheel to the manylinux tag
# its symbols allow; and the source archive. Then each wheel is installed into a new environment of
# its interpreter (the aarch64 one under QEMU) and used there, as make test checks the wheels of
# its build.
wheel: deps-wheel $(VENV_NEWEST)/ready $(WHEEL_BUILD)/$(WHEEL_NATIVE)/toolchain.cmake \
    $(WHEEL_BUILD)/$(WHEEL_CROSS)/toolchain.cmake $(WHEEL_ARM64_PYTHON)/version
	@test -n "$(strip $(WHEEL_PYTHONS))" || { echo "make wheel: no CPython of $(WHEEL_VERSIONS) was found" >&2; exit 2; }
	$(eval WHEEL_ARM64_VERSION := $(shell cat $(WHEEL_ARM64_PYTHON)/version))
	$(eval WHEEL_ARM64_HOST := $(call find_python,$(WHEEL_ARM64_VERSION)))
	@test -n "$(WHEEL_ARM64_HOST)" || { echo "make wheel: the aarch64 wheel is for CPython $(WHEEL_ARM64_VERSION), which must be installed here to build it" >&2; exit 2; }
	rm -rf build/dist-raw $(DIST)
	@# Run from elsewhere: in the project's root, its build/ folder would shadow the build package.
	cd / && $(CURDIR)/$(VENV_NEWEST)/bin/python -m build --sdist --outdir $(abspath $(DIST)) $(CURDIR)
	@for python in $(WHEEL_PYTHONS); do \
	  echo "$$python -m pip wheel --no-deps --wheel-dir build/dist-raw $(call wheel_options,$(WHEEL_NATIVE)) ."; \
	  nice -n 19 $$python -m pip wheel --no-deps --wheel-dir build/dist-raw $(call wheel_options,$(WHEEL_NATIVE)) . || exit 1; \
	done
	@# The aarch64 module: named and tagged for the target's interpreter, with its headers.
	abi=cp$(subst .,,$(WHEEL_ARM64_VERSION)); \
	SETUPTOOLS_EXT_SUFFIX=.cpython-$(subst .,,$(WHEEL_ARM64_VERSION))-aarch64-linux-gnu.so nice -n 19 \
	  $(WHEEL_ARM64_HOST) -m pip wheel --no-deps --wheel-dir build/dist-raw $(call wheel_options,$(WHEEL_CROSS)) \
	  --config-settings=wheel.tags=$$abi-$$abi-linux_aarch64 --config-settings=cmake.define.Python_INCLUDE_DIR=$(abspath $(WHEEL_ARM64_PYTHON))/include .
	@for wheel in build/dist-raw/*.whl; do \
	  echo "auditwheel repair --wheel-dir $(DIST) $$wheel"; \
	  PATH="$(CURDIR)/$(VENV_NEWEST)/bin:$$PATH" auditwheel repair --wheel-dir $(DIST) "$$wheel" || exit 1; \
	done
	@ls -1 $(DIST)
	@echo "Each wheel installed into a new environment of its interpreter, and used there:"
	cd tests/packaging && \
	  CORVANE_WHEEL_PYTHONS="$(strip $(WHEEL_PYTHONS)) $(abspath $(WHEEL_ARM64_PYTHON))/root/usr/bin/python$(WHEEL_ARM64_VERSION)" \
	  CORVANE_WHEELHOUSE=$(abspath $(DIST)) ../../$(VENV_NEWEST)/bin/python -m pytest -q test_wheel.py
	@$(if $(strip $(WHEEL_MISSING)),echo "make wheel: no CPython $(strip $(WHEEL_MISSING)) found: no wheel for it" >&2)

fuzz: deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCORVANE_BUILD_PYTHON=OFF -DCORVANE_BUILD_FUZZ=ON > /dev/null
	cmake --build build/fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run-all.sh build/fuzz

# The whole Python suite on the sanitized module, with every allocation going through malloc so that
# the sanitizers see Python's objects too, and leak detection at exit. The suite's memory checks
# run too (failing reads leave memory flat), with ASan's quarantine off so memory it holds back
# does not count.
sanitize: deps-build $(VENV_SANITIZE)/ready
	$(VENV_SANITIZE)/bin/python -m pip install --quiet --no-build-isolation --no-deps --force-reinstall . \
	  -C cmake.define.CORVANE_SANITIZE=ON -C cmake.build-type=RelWithDebInfo -C "build-dir=build/sanitize-{wheel_tag}"
	cd tests/python && LD_PRELOAD="$(SANITIZER_PRELOAD)" PYTHONMALLOC=malloc \
	  ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ../../$(VENV_SANITIZE)/bin/python -m pytest -q -p no:cacheprovider

bench: deps-build $(VENV_TARGET)/ready
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_PYTHON=OFF -DCORVANE_BUILD_BENCH=ON > /dev/null
	cmake --build build/bench -j $(JOBS)
	$(call install_module,target,--quiet)
	bench/run-all.sh build/bench $(VENV_TARGET)/bin/python

clean:
	rm -rf build .venv $(DIST)
