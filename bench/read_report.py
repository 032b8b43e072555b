"""corvane.read(text) against LTM(text), on 20 MB of the generator's default mix, CPU time, best of
several calls, both measured in the same run:

  corvane.read(text) / LTM(text)        target: at most 1.10

The reading is the same; the difference is the report: every stanza of the four kinds met, with
its line and offset, every value refused, as Python dicts and lists.

    python bench/read_report.py [DATA_DIR]
"""
import corvane
from _data import default_mix_text
from _timing import best_seconds, load_phrase

TARGET = 1.10
MIN_SECONDS = 1.0


def main():
    text = default_mix_text()
    ltm, report = corvane.read(text)
    assert ltm.to_json() == corvane.LTM(text).to_json()
    load_before = load_phrase()
    # Alternated, so that a change in the machine's load meets both alike.
    plain, reading = float("inf"), float("inf")
    for _ in range(3):
        plain = min(plain, best_seconds(lambda: corvane.LTM(text), MIN_SECONDS))
        reading = min(reading, best_seconds(lambda: corvane.read(text), MIN_SECONDS))
    ratio = reading / plain
    print(f"{len(text.encode()) / 1e6:.0f} MB, {len(report['stanzas'])} stanzas met, "
          f"{len(report['refused'])} values refused; CPU ms, best of several")
    print(f"  LTM(text)            {plain * 1e3:7.1f}")
    print(f"  corvane.read(text)   {reading * 1e3:7.1f}")
    print(f"  {load_before} before, {load_phrase()} after")
    print(f"read / LTM: {ratio:.2f}; target at most {TARGET:.2f}: {'met' if ratio <= TARGET else 'not met'}")


if __name__ == "__main__":
    main()
