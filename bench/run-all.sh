#!/usr/bin/env bash
# Runs every benchmark: first the generated configurations (written once per size and seed into
# build/bench-data/, reused while the generator is unchanged; config-*mb.txt is the generator's
# default mix, config-*mb-flat.txt the same without nested blocks), then each bench_* program in
# BUILD_DIR with that folder as its argument, then every bench/*.py with PYTHON.
#
#   bench/run-all.sh build/bench .venv/target/bin/python
set -euo pipefail

build=${1:?usage: bench/run-all.sh BUILD_DIR PYTHON}
python=${2:?usage: bench/run-all.sh BUILD_DIR PYTHON}
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/build/bench-data"
seed=${BENCH_SEED:-1}

# generate OUT [generator options...]
generate() {
  local out=$1
  shift
  if [ ! -s "$out.counts" ] || [ "$root/bench/gen_config.py" -nt "$out.counts" ] \
      || ! grep -qx "seed $seed" "$out.counts"; then
    "$python" "$root/bench/gen_config.py" --seed "$seed" --out "$out" "$@"
  fi
}

mkdir -p "$data"
for size in 1 10 100; do
  generate "$data/config-${size}mb.txt" --size-mb "$size"
  generate "$data/config-${size}mb-flat.txt" --size-mb "$size" --nested-share 0
done

status=0
while IFS= read -r program; do
  echo "== $(basename "$program")"
  "$program" "$data" || status=1
done < <(find "$build" -maxdepth 2 -type f -perm -u+x -name 'bench_*' | sort)

for script in "$root"/bench/*.py; do
  case "$(basename "$script")" in gen_config.py | _*) continue ;; esac
  [ -e "$script" ] || continue
  echo "== $(basename "$script")"
  "$python" "$script" "$data" || status=1
done
exit "$status"
