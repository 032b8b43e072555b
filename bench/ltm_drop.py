"""Dropping the last reference to an LTM against building it, on 20 MB of the generator's default mix:

  CPU time of `del ltm` / CPU time of `LTM(text)`      target: at most 0.1

    python bench/ltm_drop.py [DATA_DIR]
"""
import gc
import time

import corvane
from _data import default_mix_text

ROUNDS = 7
TARGET = 0.1


def main():
    text = default_mix_text()  # 20 MB

    build, drop = float("inf"), float("inf")
    gc.disable()
    try:
        for _ in range(ROUNDS):
            start = time.process_time()
            ltm = corvane.LTM(text)
            built = time.process_time()
            del ltm
            dropped = time.process_time()
            build, drop = min(build, built - start), min(drop, dropped - built)
    finally:
        gc.enable()
    ratio = drop / build
    print(f"LTM of {len(text) / 1e6:.0f} MB, best of {ROUNDS} in CPU time: build {build * 1e3:.1f} ms, "
          f"drop {drop * 1e3:.1f} ms")
    print(f"drop / build: {ratio:.2f}; target at most {TARGET}: {'met' if ratio <= TARGET else 'not met'}")


if __name__ == "__main__":
    main()
