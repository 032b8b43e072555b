"""Times json.dumps on the configuration that bench_serial_writers wrote into the benchmark data
folder (the one argument), held as Python dicts."""
import json
import os
import sys
import time

with open(os.path.join(sys.argv[1], "serial-writers.json"), encoding="utf-8") as source:
    data = json.load(source)
best = float("inf")
for _ in range(3):
    start = time.perf_counter()
    text = json.dumps(data)
    best = min(best, time.perf_counter() - start)
print(f"json.dumps {best * 1e3:10.1f} ms {len(text) / 1e6:8.1f} MB {len(text) / 1e6 / best:8.1f} MB/s")
