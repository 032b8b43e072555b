"""Auditing a 100 MB configuration (the generator's default mix) against reading it:

  wall-clock time of corvane_audit.audit(text) / that of LTM(text)      target: under 2

The audit reads the text with LTM(text) itself, and meanwhile searches it for the stanzas in
another thread, so the ratio is what the checks, the search for stanzas not read and the line
numbers add, plus one. The wall-clock time is what a user waits; the CPU time, which counts both
threads, is printed beside it. Each is the best of several runs, and the machine's load is printed
with them: another process busy on the second CPU makes the search wait.

    python bench/audit.py [DATA_DIR] [SIZE_MB]     (SIZE_MB: 100 by default; the file config-SIZEmb.txt)
"""
import sys
from pathlib import Path

import corvane
import corvane_audit
from _timing import best_cpu_and_wall, load_phrase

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
    load_before = load_phrase()
    read_cpu, read_wall = best_cpu_and_wall(lambda: corvane.LTM(text), MIN_SECONDS)
    audit_cpu, audit_wall = best_cpu_and_wall(lambda: corvane_audit.audit(text), MIN_SECONDS)
    ratio = audit_wall / read_wall
    print(f"{len(text) / 1e6:.0f} MB ({len(report.findings)} findings); best of several runs:")
    print(f"  LTM(text)  wall {read_wall * 1e3:.0f} ms, CPU {read_cpu * 1e3:.0f} ms")
    print(f"  audit      wall {audit_wall * 1e3:.0f} ms, CPU {audit_cpu * 1e3:.0f} ms (both threads)")
    print(f"  {load_before} before, {load_phrase()} after")
    print(f"audit / LTM: {ratio:.2f} wall-clock ({audit_cpu / read_cpu:.2f} CPU); "
          f"target under {TARGET:g}: {'met' if ratio < TARGET else 'not met'}")


if __name__ == "__main__":
    main()
