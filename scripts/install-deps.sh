#!/usr/bin/env bash
# Installs the Debian packages one command needs, and nothing more:
#
#   scripts/install-deps.sh PROFILE
#
#   build     compiler, CMake and the libraries the module links (make demo, make wheel,
#             make sanitize, make bench)
#   test      build + GoogleTest, libfyaml (the C++ tests read YAML back with it) and graphviz
#             (the audit's graph is rendered in the tests) (make test)
#   fuzz      build + clang and the clang runtime of the installed clang version (make fuzz)
#   wheel     build + QEMU's user-mode emulators, which run the wheels built for other
#             architectures (make wheel)
#
# Idempotent: packages already installed are not fetched again, and apt is not touched at all
# when nothing is missing.
set -euo pipefail

profile=${1:-}
build=(build-essential cmake pkg-config libpcre2-dev libutf8proc-dev libyaml-dev rapidjson-dev
       libtomlplusplus-dev)
case "$profile" in
  build) packages=("${build[@]}") ;;
  test) packages=("${build[@]}" libgtest-dev libgmock-dev libfyaml-dev graphviz) ;;
  fuzz) packages=("${build[@]}" clang) ;;
  wheel) packages=("${build[@]}" qemu-user-static) ;;
  *)
    echo "usage: $0 build|test|fuzz|wheel" >&2
    exit 2
    ;;
esac

missing_of() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$package"
    fi
  done
}

apt_updated=""
install() {
  local missing
  mapfile -t missing < <(missing_of "$@")
  if [ "${#missing[@]}" -eq 0 ]; then
    return
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null; then
      echo "Missing Debian packages: ${missing[*]}" >&2
      echo "Installing them needs root, and sudo is not installed: run this as root," >&2
      echo "or have an administrator run: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "Installing Debian packages: ${missing[*]}"
  if [ -z "$apt_updated" ]; then
    "${sudo[@]}" apt-get update -qq
    apt_updated=yes
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install "${packages[@]}"

# libFuzzer and the sanitizer runtimes come with the clang runtime package of the clang actually
# installed (Debian's "clang" depends on one clang-N).
if [ "$profile" = fuzz ]; then
  clang_major=$(clang -dumpversion | cut -d. -f1)
  install "libclang-rt-${clang_major}-dev"
fi
