#!/usr/bin/env bash
# Debian's CPython for another architecture, unpacked into a folder, for building the module for
# that architecture here and running it under QEMU's user-mode emulation:
#
#   scripts/debian-python.sh ARCH OUT
#
#   ARCH  a Debian architecture, e.g. arm64
#   OUT   the folder to fill: root/ (the interpreter, its standard library and the shared libraries
#         it loads, at their places in a Debian system: root/usr/bin/python3.X), include/ (the C
#         headers of that interpreter, with its own pyconfig.h) and version (3.X)
#
# The interpreter runs with `qemu-ARCH-static -L OUT/root OUT/root/usr/bin/python3.X`, or is named
# to the packaging tests, which run it so. Nothing is installed on the machine: the packages are
# fetched with scripts/debian-apt.sh and unpacked with dpkg-deb.
set -euo pipefail

arch=${1:?usage: $0 ARCH OUT}
out=${2:?usage: $0 ARCH OUT}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
apt_state=$out/apt
debs=$out/debs

# The release's default interpreter, e.g. python3.11 on Debian 12.
python=$("$here/debian-apt.sh" "$apt_state" "$arch" apt-cache depends python3-minimal \
           | sed -n 's/^ *\(Pre\)\{0,1\}Depends: \(python3\.[0-9]*\)-minimal.*/\2/p' | head -n 1)
if [ -z "$python" ]; then
  echo "$0: no CPython found among the $arch packages" >&2
  exit 1
fi
version=${python#python}

rm -rf "$debs" "$out/root.partial" "$out/include.partial"
mkdir -p "$debs/run" "$debs/dev" "$out/root.partial" "$out/include.partial"
# The interpreter and what it loads; no recommended packages, nothing to configure.
"$here/debian-apt.sh" "$apt_state" "$arch" install --download-only --no-install-recommends -y \
  -o "Dir::Cache::archives=$debs/run" "$python-minimal" "lib$python-stdlib"
# The headers alone, without the development packages they depend on.
(cd "$debs/dev" && "$here/debian-apt.sh" "$apt_state" "$arch" download "lib$python-dev")
for deb in "$debs"/run/*.deb; do
  dpkg-deb -x "$deb" "$out/root.partial"
done
dpkg-deb -x "$debs"/dev/*.deb "$debs/dev/tree"

# Debian's pyconfig.h chooses the architecture's own among several; here there is one.
triplet=$(ls "$debs/dev/tree/usr/include" | grep -- '-linux-gnu$')
cp -R "$debs/dev/tree/usr/include/$python/." "$out/include.partial/"
cp "$debs/dev/tree/usr/include/$triplet/$python/pyconfig.h" "$out/include.partial/pyconfig.h"

rm -rf "$out/root" "$out/include" "$debs"
mv "$out/root.partial" "$out/root"
mv "$out/include.partial" "$out/include"
echo "$version" > "$out/version"
echo "Debian's $python for $arch in $out/root"
