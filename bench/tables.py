"""All six tables of 20 MB of the generator's default mix, each built by LTM.table() and drained
into pyarrow through the capsule interface, against LTM(text), CPU time, best of several calls,
both measured in the same run:

  tables / LTM(text)        target: at most 0.30

    python bench/tables.py [DATA_DIR]
"""
import pyarrow

import corvane
from _data import default_mix_text
from _timing import best_seconds, load_phrase

TARGET = 0.30
MIN_SECONDS = 1.0


def all_tables(ltm):
    return [pyarrow.table(ltm.table(name)) for name in corvane.TABLES]


def main():
    text = default_mix_text()
    ltm = corvane.LTM(text)
    rows = {name: table.num_rows for name, table in zip(corvane.TABLES, all_tables(ltm))}
    load_before = load_phrase()
    # Alternated, so that a change in the machine's load meets both alike.
    plain, tables = float("inf"), float("inf")
    for _ in range(3):
        plain = min(plain, best_seconds(lambda: corvane.LTM(text), MIN_SECONDS))
        tables = min(tables, best_seconds(lambda: all_tables(ltm), MIN_SECONDS))
    ratio = tables / plain
    print(f"{len(text.encode()) / 1e6:.0f} MB; rows: " + ", ".join(f"{name} {count}" for name, count in rows.items()))
    print("CPU ms, best of several")
    print(f"  LTM(text)                    {plain * 1e3:7.1f}")
    print(f"  six tables into pyarrow      {tables * 1e3:7.1f}")
    print(f"  {load_before} before, {load_phrase()} after")
    print(f"tables / LTM: {ratio:.2f}; target at most {TARGET:.2f}: {'met' if ratio <= TARGET else 'not met'}")


if __name__ == "__main__":
    main()
