"""The whole-configuration container on a generated configuration of about 50 MB, in one run:

  LTM(text)                      against json.loads(ltm.to_json())   target: no slower
  ltm.to_json()                  against json.dumps(ltm.to_dict())   target: a third of the time
  reading the four list attributes once, against LTM(text)           target: no slower
  peak memory of LTM(text)       against the size of the text        target: under 4 times

    python bench/ltm_formats.py [DATA_DIR] [--size-mb 50] [--kept-share 0.4] [--nested-share S]
                                [--generator bench/gen_config.py]

The targets are set for a configuration about twice the size of its JSON that holds many stanzas
to skip: by default 40% of the generated stanzas are kept kinds and 60% skipped ones, about a
quarter of the bytes. The script prints the size ratio it got; `--kept-share 0.14` gives the
parser benchmarks' mix, where most bytes are skipped. The share of kept stanzas carrying nested
blocks is the generator's own default unless `--nested-share` is given (0 gives the mix without
them). The text is written by the configuration generator into DATA_DIR (build/bench-data by
default) and reused while the generator is unchanged. Times are the best of several calls with the
collector paused, as timeit measures, in CPU time of this process, so that other work on a shared
machine does not count. Memory is resident memory, since the extension allocates
outside the interpreter's tracing: the peak of a child process that only builds the LTM from the
text, less that of a child that only holds the text, each counted from the moment its text is in
memory.
"""
import argparse
import json
import subprocess
import sys
from pathlib import Path

import corvane
from _memory import peak_kib
from _timing import best_seconds

HERE = Path(__file__).resolve().parent
MIN_SECONDS = 1.0

def generated_config(data_dir, size_mb, kept_share, nested_share, generator):
    # The option is passed only when given, so that a generator without it can still be used.
    nested = [] if nested_share is None else ["--nested-share", str(nested_share)]
    suffix = "" if nested_share is None else f"-nested{nested_share:g}"
    out = data_dir / f"config-{size_mb:g}mb-kept{kept_share:g}{suffix}.txt"
    counts = Path(f"{out}.counts")
    if not counts.exists() or generator.stat().st_mtime > counts.stat().st_mtime:
        data_dir.mkdir(parents=True, exist_ok=True)
        subprocess.run([sys.executable, str(generator), "--size-mb", str(size_mb), "--seed", "1",
                        "--kept-share", str(kept_share), *nested, "--out", str(out)], check=True)
    expected = dict(line.split() for line in counts.read_text().splitlines())
    return out, expected


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("data_dir", nargs="?", type=Path, default=HERE.parent / "build" / "bench-data")
    parser.add_argument("--size-mb", type=float, default=50)
    parser.add_argument("--kept-share", type=float, default=0.4)
    parser.add_argument("--nested-share", type=float, default=None)
    parser.add_argument("--generator", type=Path, default=HERE / "gen_config.py")
    args = parser.parse_args()

    path, expected = generated_config(args.data_dir, args.size_mb, args.kept_share, args.nested_share,
                                      args.generator)
    text = path.read_text(encoding="utf-8")
    text_mb = len(text.encode("utf-8")) / 1e6

    ltm = corvane.LTM(text)
    found = {"partitions": len(ltm.partitions), "virtual_servers": len(ltm.virtual_servers),
             "pools": len(ltm.pools), "snat_pools": len(ltm.snat_pools)}
    nested = f"nested share {expected['nested_share']}; " if "nested_share" in expected else ""
    print(f"{path.name}: {text_mb:.1f} MB of text; {nested}"
          + ", ".join(f"{key} {value:,}" for key, value in found.items()))
    missed = {key: (value, int(expected[key])) for key, value in found.items() if value != int(expected[key])}
    if missed:
        print(f"  warning: the parse kept other counts than the generator wrote: {missed}")

    json_text = ltm.to_json()
    json_mb = len(json_text.encode("utf-8")) / 1e6

    def read_lists():
        return ltm.partitions, ltm.virtual_servers, ltm.pools, ltm.snat_pools

    t = {
        "LTM(text)": best_seconds(lambda: corvane.LTM(text), MIN_SECONDS),
        "json.loads(ltm.to_json())": best_seconds(lambda: json.loads(json_text), MIN_SECONDS),
        "ltm.to_json()": best_seconds(ltm.to_json, MIN_SECONDS),
        "json.dumps(ltm.to_dict())": best_seconds(lambda: json.dumps(ltm.to_dict()), MIN_SECONDS),
        "  of which ltm.to_dict()": best_seconds(ltm.to_dict, MIN_SECONDS),
        "four list attributes": best_seconds(read_lists, MIN_SECONDS),
    }
    # Throughput in MB/s of the configuration text for the parse, of the JSON text otherwise.
    sizes = {"LTM(text)": text_mb, "four list attributes": None}
    skipped_share = int(expected["skipped_bytes"]) / int(expected["bytes"])
    print(f"  the text is {text_mb / json_mb:.2f} times its JSON ({json_mb:.1f} MB); "
          f"{skipped_share:.0%} of its bytes are in skipped stanzas")
    print(f"  {'operation':<28}{'best ms':>10}{'MB/s':>10}")
    for label, seconds in t.items():
        size = sizes.get(label, json_mb)
        rate = f"{size / seconds:>10.1f}" if size else ""
        print(f"  {label:<28}{seconds * 1e3:>10.1f}{rate}")

    base_kib, reset = peak_kib(path, "hold")
    built_kib, _ = peak_kib(path, "build")
    peak_mb = (built_kib - base_kib) * 1024 / 1e6
    print(f"  peak memory of LTM(text): {peak_mb:.1f} MB over the text's {text_mb:.1f} MB "
          f"(resident peak {built_kib / 1024:.0f} MiB against {base_kib / 1024:.0f} MiB"
          f"{'' if reset else '; peaks not reset after reading: a lower bound'})")

    targets = [  # label, measured, limit, unit, relation
        ("LTM(text) <= json.loads(ltm.to_json())", t["LTM(text)"] * 1e3,
         t["json.loads(ltm.to_json())"] * 1e3, "ms", "<="),
        ("ltm.to_json() <= json.dumps(ltm.to_dict()) / 3", t["ltm.to_json()"] * 1e3,
         t["json.dumps(ltm.to_dict())"] * 1e3 / 3, "ms", "<="),
        ("four list reads <= LTM(text)", t["four list attributes"] * 1e3, t["LTM(text)"] * 1e3, "ms", "<="),
        ("peak of LTM(text) < 4 x text", peak_mb, 4 * text_mb, "MB", "<"),
    ]
    print("  targets:")
    for label, value, limit, unit, relation in targets:
        holds = value <= limit if relation == "<=" else value < limit
        print(f"    {'holds' if holds else 'FAILS':<6}{label}: {value:.1f} {unit} against {limit:.1f} {unit}")


if __name__ == "__main__":
    main()
