#!/usr/bin/env bash
# The toolchain the release wheels are built with, for one target: Zig's C and C++ compilers (from
# the PyPI package ziglang) compiling against the glibc version named in the target and linking
# Zig's libc++, libc++abi and libunwind statically, so that the module needs nothing newer than that
# glibc and no C++ runtime of the host; and the static libraries the module links, built from
# Debian's source packages with the same compilers.
#
#   scripts/wheel-toolchain.sh ZIG TARGET OUT
#
#   ZIG     the zig program (python -m ziglang env shows where the package keeps it)
#   TARGET  a Zig target with a glibc version, e.g. x86_64-linux-gnu.2.17, aarch64-linux-gnu.2.17
#   OUT     the folder to fill: bin/ (cc, c++, ar, ranlib), include/ and lib/ (libyaml, PCRE2,
#           utf8proc, and the header-only RapidJSON and toml++), toolchain.cmake, written last
#
# CMake uses the result with -DCMAKE_TOOLCHAIN_FILE=OUT/toolchain.cmake; every library is then
# looked for in OUT only, never among the host's.
set -euo pipefail

usage="usage: $0 ZIG TARGET OUT"
zig=${1:?$usage}
target=${2:?$usage}
out=${3:?$usage}
root=$(cd "$(dirname "$0")/.." && pwd)
zig=$(cd "$(dirname "$zig")" && pwd)/$(basename "$zig")
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Debian's source packages are fetched once for all targets, beside the targets' folders.
sources=$(dirname "$out")/sources

arch=${target%%-*}
case "$arch" in
  x86_64) debian_arch=amd64 ;;
  aarch64) debian_arch=arm64 ;;
  *) echo "$0: no Debian architecture known for $target" >&2; exit 2 ;;
esac

# ---- compilers -------------------------------------------------------------------------------
mkdir -p "$out/bin"
write_tool() {
  local name=$1
  shift
  printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$zig" "$*" > "$out/bin/$name"
  chmod +x "$out/bin/$name"
}
write_tool cc cc -target "$target"
write_tool c++ c++ -target "$target"
write_tool ar ar
write_tool ranlib ranlib

{
  echo "# Written by scripts/wheel-toolchain.sh for $target."
  if [ "$arch" != "$(uname -m)" ]; then
    echo "set(CMAKE_SYSTEM_NAME Linux)"
    echo "set(CMAKE_SYSTEM_PROCESSOR $arch)"
  fi
  echo "set(CMAKE_C_COMPILER \"$out/bin/cc\")"
  echo "set(CMAKE_CXX_COMPILER \"$out/bin/c++\")"
  echo "set(CMAKE_AR \"$out/bin/ar\" CACHE FILEPATH \"\")"
  echo "set(CMAKE_RANLIB \"$out/bin/ranlib\" CACHE FILEPATH \"\")"
  echo "set(CORVANE_WHEEL_TARGET \"$target\")"
  # Libraries and headers come from this folder alone: the host's are built for another C library.
  echo "set(CMAKE_FIND_ROOT_PATH \"$out\")"
  echo "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)"
  echo "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)"
  echo "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)"
  echo "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"
  echo "set(CMAKE_SYSTEM_PREFIX_PATH /)"
} > "$out/toolchain.cmake.new"

# ---- the libraries ---------------------------------------------------------------------------
# Fetched as source packages of the release this machine runs, so that the wheels link the same
# versions (and Debian's fixes) as a build against the -dev packages.
mkdir -p "$sources"
fetch() {
  local package=$1 dsc
  dsc=$(ls "$sources"/"$package"_*.dsc 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -z "$dsc" ]; then
    # The newest version the archive still serves: a security update's source may be gone from
    # the mirror while an older version of the release is kept.
    local version
    for version in $("$root/scripts/debian-apt.sh" "$sources/apt" "$debian_arch" apt-cache showsrc "$package" \
                       | sed -n 's/^Version: //p' | sort -rV | uniq); do
      if (cd "$sources" && "$root/scripts/debian-apt.sh" "$sources/apt" "$debian_arch" \
            source --download-only "$package=$version" >&2); then
        break
      fi
    done
    dsc=$(ls "$sources"/"$package"_*.dsc | sort -V | tail -n 1)
  fi
  local tree=${dsc%.dsc}
  if [ ! -d "$tree" ]; then
    dpkg-source --no-check -x "$dsc" "$tree.partial" > /dev/null
    mv "$tree.partial" "$tree"
  fi
  echo "$tree"
}

build_library() {
  local package=$1
  shift
  local tree
  tree=$(fetch "$package")
  local build="$out/build/$package"
  rm -rf "$build"
  mkdir -p "$build"
  cmake -S "$tree" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$out/toolchain.cmake.new" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_VERSION_MINIMUM=3.5 -Wno-dev "$@" > "$build.log"
  cmake --build "$build" >> "$build.log"
  cmake --install "$build" >> "$build.log"
}

build_library libyaml -DBUILD_TESTING=OFF -DINSTALL_CMAKE_DIR=lib/cmake/yaml
build_library pcre2 -DPCRE2_SUPPORT_JIT=ON -DPCRE2_STATIC_PIC=ON -DPCRE2_BUILD_PCRE2GREP=OFF \
  -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SHOW_REPORT=OFF
build_library utf8proc -DUTF8PROC_ENABLE_TESTING=OFF

# Header-only: the same headers the host's build uses, from Debian's -dev packages
# (scripts/install-deps.sh build).
for header_dir in rapidjson toml++; do
  rm -rf "$out/include/$header_dir"
  cp -R "/usr/include/$header_dir" "$out/include/$header_dir"
done
mv "$out/toolchain.cmake.new" "$out/toolchain.cmake"
echo "$target toolchain and libraries in $out"
