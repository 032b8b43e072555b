"""Reading TOML grows linearly with the text, in one run:

  LTM.from_toml(ltm.to_toml()) for configurations of 1, 2, 4 ... 128 MB   target: the time grows at
                                                                          most 2.3 times for each
                                                                          doubling of the text
  SnatPool.from_toml of arrays of tables under a key the record does not have ("[[zz]]", then
  "[[zz.y]]" twice, over and over), 0.5 to 16 MB                          target: the same, and
                                                                          16 MB under a second

    python bench/toml_linear.py [DATA_DIR]

The growth per doubling is that over the whole range, (last time / first time) ** (1 / doublings):
a linear read gives 2, a quadratic one 4. Each step's ratio is printed too; the step at which the
read's memory outgrows the processor's caches shows more than the others, a linear read included.
The configurations are the generator's default 1 MB mix (config-1mb.txt in DATA_DIR, which
bench/run-all.sh writes) repeated. Times are CPU times of this process, the best of several calls
for the smaller texts.
"""
import sys

import corvane
from _data import data_dir
from _timing import best_seconds

MAX_RATIO = 2.3
MAX_ARRAYS_SECONDS = 1.0


def seconds(call, size_mb):
    # A large text is read once or twice: its time is already well above the clock's noise.
    return best_seconds(call, min_seconds=1.0 if size_mb < 32 else 0.0, min_calls=3 if size_mb < 32 else 1)


def doubling_rows(title, texts, read):
    """Prints the time of `read` per text, each text twice the one before, and the growth per
    doubling over them all; returns whether that growth is within the target, and the last time."""
    print(title)
    times = []
    for text in texts:
        size_mb = len(text.encode("utf-8")) / 1e6
        times.append(seconds(lambda: read(text), size_mb))
        ratio = f"  x{times[-1] / times[-2]:.2f}" if len(times) > 1 else ""
        print(f"  {size_mb:8.1f} MB  {times[-1]:8.3f} s{ratio}")
    growth = (times[-1] / times[0]) ** (1 / (len(times) - 1))
    print(f"  growth per doubling x{growth:.2f} (target <= {MAX_RATIO})")
    return growth <= MAX_RATIO, times[-1]


def main():
    path = data_dir() / "config-1mb.txt"
    if not path.exists():
        sys.exit(f"{path} is missing: bench/run-all.sh writes it")
    config = path.read_text(encoding="utf-8")

    def configuration_tomls():
        for copies in (1, 2, 4, 8, 16, 32, 64, 128):
            yield corvane.LTM(config * copies).to_toml()

    configurations_ok, _ = doubling_rows(
        "LTM.from_toml(ltm.to_toml()), configurations of 1 to 128 MB:",
        configuration_tomls(), corvane.LTM.from_toml)

    head = 'name = "a"\nmembers = []\n'
    unit = "[[zz]]\n[[zz.y]]\n[[zz.y]]\n"
    repeats = [int(size_mb * 1e6) // len(unit) for size_mb in (0.5, 1, 2, 4, 8, 16)]
    arrays_ok, largest = doubling_rows(
        "SnatPool.from_toml, arrays of tables under an unknown key, 0.5 to 16 MB:",
        (head + unit * count for count in repeats), corvane.SnatPool.from_toml)
    fast_enough = largest <= MAX_ARRAYS_SECONDS
    print(f"  16 MB in {largest:.3f} s (target <= {MAX_ARRAYS_SECONDS:g} s)")

    if not (configurations_ok and arrays_ok and fast_enough):
        print("TOML reading misses its target")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
