"""Throughput of every writer and reader on one SnatPool of 100,000 members, in one run, side by
side with the standard library's json.dumps(obj.to_dict()) and json.loads of the same JSON text.

    python bench/snatpool_formats.py [DATA_DIR]     (DATA_DIR is accepted and not used)

Each figure is the best of several calls with the collector paused, as timeit measures, in CPU
time of this process, so that other work on a shared machine does not count.
"""
import json
import sys

import corvane
from _timing import best_seconds

MEMBERS = 100_000
MIN_SECONDS = 0.5  # each operation is timed over at least this much CPU time


def member(i):
    return f"/Common/10.{(i >> 16) & 255}.{(i >> 8) & 255}.{i & 255}"


def build_pool():
    lines = "".join(f"        {member(i)}\n" for i in range(MEMBERS))
    return corvane.SnatPool(f"ltm snatpool /Common/snat_bench {{\n    members {{\n{lines}    }}\n}}\n")


def main():
    pool = build_pool()
    texts = {"json": pool.to_json(), "yaml": pool.to_yaml(), "toml": pool.to_toml()}
    for fmt, text in texts.items():
        back = getattr(corvane.SnatPool, "from_" + fmt)(text)
        if back.to_json() != texts["json"]:
            sys.exit(f"from_{fmt}(to_{fmt}()) does not give the same SnatPool back")
    json_text = texts["json"]

    rows = [  # label, call, the text whose size the throughput is counted in
        ("to_json()", pool.to_json, json_text),
        ("json.dumps(to_dict())", lambda: json.dumps(pool.to_dict()), json_text),
        ("to_dict()", pool.to_dict, json_text),
        ("to_yaml()", pool.to_yaml, texts["yaml"]),
        ("to_toml()", pool.to_toml, texts["toml"]),
        ("from_json(text)", lambda: corvane.SnatPool.from_json(json_text), json_text),
        ("json.loads(same text)", lambda: json.loads(json_text), json_text),
        ("from_yaml(text)", lambda: corvane.SnatPool.from_yaml(texts["yaml"]), texts["yaml"]),
        ("from_toml(text)", lambda: corvane.SnatPool.from_toml(texts["toml"]), texts["toml"]),
    ]
    print(f"SnatPool of {MEMBERS:,} members; JSON {len(json_text) / 1e6:.2f} MB, "
          f"YAML {len(texts['yaml']) / 1e6:.2f} MB, TOML {len(texts['toml']) / 1e6:.2f} MB")
    print(f"  {'operation':<24}{'best ms':>10}{'MB/s':>10}{'Mmembers/s':>12}")
    for label, call, text in rows:
        seconds = best_seconds(call, MIN_SECONDS)
        print(f"  {label:<24}{seconds * 1e3:>10.2f}{len(text) / 1e6 / seconds:>10.1f}"
              f"{MEMBERS / 1e6 / seconds:>12.2f}")


if __name__ == "__main__":
    main()
