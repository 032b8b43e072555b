"""Auditing a 100 MB configuration (the generator's default mix) against reading it:

  CPU time of corvane_audit.audit(text) / CPU time of LTM(text)      target: under 2

The audit reads the text with LTM(text) itself, so the ratio is what the checks, the search for
stanzas not read and the line numbers add, plus one.

    python bench/audit.py [DATA_DIR] [SIZE_MB]     (SIZE_MB: 100 by default; the file config-SIZEmb.txt)
"""
import sys
from pathlib import Path

import corvane
import corvane_audit
from _timing import best_seconds

TARGET = 2.0
MIN_SECONDS = 2.0


def main():
    data_dir = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "build" / "bench-data"
    size = sys.argv[2] if len(sys.argv) > 2 else "100"
    path = data_dir / f"config-{size}mb.txt"
    if not path.exists():
        sys.exit(f"{path} is missing: bench/run-all.sh writes it")
    text = path.read_text(encoding="utf-8")

    report = corvane_audit.audit(text)
    unread = [f for f in report.findings if f.check == "unread-stanza"]
    if unread:
        sys.exit(f"the generator's stanzas should all read; {len(unread)} did not")
    read = best_seconds(lambda: corvane.LTM(text), MIN_SECONDS)
    audited = best_seconds(lambda: corvane_audit.audit(text), MIN_SECONDS)
    ratio = audited / read
    print(f"{len(text) / 1e6:.0f} MB, best CPU time: LTM(text) {read * 1e3:.0f} ms, audit {audited * 1e3:.0f} ms "
          f"({len(report.findings)} findings)")
    print(f"audit / LTM: {ratio:.2f}; target under {TARGET:g}: {'met' if ratio < TARGET else 'not met'}")


if __name__ == "__main__":
    main()
