#!/usr/bin/env bash
# apt-get on a private state of its own, for fetching Debian packages and source packages of one
# architecture into the build tree without touching the machine's package database:
#
#   scripts/debian-apt.sh STATE_DIR ARCH APT_GET_ARGUMENTS...
#   scripts/debian-apt.sh STATE_DIR ARCH apt-cache APT_CACHE_ARGUMENTS...
#
# The first call in STATE_DIR reads the package lists of the Debian release this machine runs
# (binaries and sources); later calls reuse them. Nothing is installed: the callers use
# `download` and `source --download-only`, and unpack what they fetched themselves.
set -euo pipefail

state=${1:?usage: $0 STATE_DIR ARCH APT_GET_ARGUMENTS...}
arch=${2:?usage: $0 STATE_DIR ARCH APT_GET_ARGUMENTS...}
shift 2
mkdir -p "$state"
state=$(cd "$state" && pwd)

. /etc/os-release
codename=${VERSION_CODENAME:?/etc/os-release names no release}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

options=(
  -o "Dir::State=$state/lib" -o "Dir::State::status=$state/status" -o "Dir::Cache=$state/cache"
  -o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/sources.list.d"
  -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root" -qq
)

if [ ! -e "$state/updated" ]; then
  mkdir -p "$state/lib/lists/partial" "$state/cache/archives/partial" "$state/sources.list.d"
  : > "$state/status"
  {
    for suite in "$codename" "$codename-updates"; do
      echo "deb [signed-by=$keyring] http://deb.debian.org/debian $suite main"
      echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $suite main"
    done
    echo "deb [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main"
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main"
  } > "$state/sources.list"
  apt-get "${options[@]}" update
  touch "$state/updated"
fi

if [ "${1:-}" = apt-cache ]; then
  shift
  exec apt-cache "${options[@]}" "$@"
fi
exec apt-get "${options[@]}" "$@"
