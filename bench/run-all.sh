#!/usr/bin/env bash
# Runs every benchmark: first the generated configurations (written once per size and seed into
# build/bench-data/, reused while the generator is unchanged), then each bench_* program in
# BUILD_DIR with that folder as its argument, then every bench/*.py with PYTHON.
#
#   bench/run-all.sh build/bench .venv/target/bin/python
set -euo pipefail

build=${1:?usage: bench/run-all.sh BUILD_DIR PYTHON}
python=${2:?usage: bench/run-all.sh BUILD_DIR PYTHON}
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/build/bench-data"
seed=${BENCH_SEED:-1}

mkdir -p "$data"
for size in 1 10 100; do
  out="$data/config-${size}mb.txt"
  if [ ! -s "$out.counts" ] || [ "$root/bench/gen_config.py" -nt "$out.counts" ] \
      || ! grep -qx "seed $seed" "$out.counts"; then
    "$python" "$root/bench/gen_config.py" --size-mb "$size" --seed "$seed" --out "$out"
  fi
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
