"""Auditing a 100 MB configuration (the generator's default mix) against reading it, in CPU time on
one thread:

  corvane_audit.audit(text) / LTM(text)                                   target: at most 1.5

The audit reads the text once with corvane.read(text, columns=True), which gives LTM(text) and the
reader's report by column, and then runs the checks. Both shares are printed beside the whole, each against LTM(text)
measured in the same run: the checks' share is audit(ltm, report=report), with the reading done,
which reads the records' fields from the LTM and checks them.

    python bench/audit.py [DATA_DIR] [SIZE_MB]     (SIZE_MB: 100 by default; the file config-SIZEmb.txt)
"""
import sys

import corvane
import corvane_audit
from _data import sized_config_text
from _timing import best_seconds, load_phrase

TARGET = 1.5
MIN_SECONDS = 2.0


def main():
    text = sized_config_text()

    ltm, report = corvane.read(text, columns=True)
    audited = corvane_audit.audit(ltm, report=report)
    not_read = [f for f in audited.findings if f.check in ("unread-stanza", "refused-value")]
    if not_read:
        sys.exit(f"the generator's stanzas should all read whole; {len(not_read)} findings say otherwise")
    load_before = load_phrase()
    # Alternated, so that a change in the machine's load meets each alike.
    read_ltm = read = checks = whole = float("inf")
    for _ in range(3):
        read_ltm = min(read_ltm, best_seconds(lambda: corvane.LTM(text), MIN_SECONDS))
        read = min(read, best_seconds(lambda: corvane.read(text), MIN_SECONDS))
        checks = min(checks, best_seconds(lambda: corvane_audit.audit(ltm, report=report), MIN_SECONDS))
        whole = min(whole, best_seconds(lambda: corvane_audit.audit(text), MIN_SECONDS))
    ratio = whole / read_ltm
    print(f"{len(text) / 1e6:.0f} MB ({len(audited.findings)} findings); CPU time, best of several runs:")
    print(f"  LTM(text)            {read_ltm * 1e3:6.0f} ms")
    print(f"  corvane.read(text)   {read * 1e3:6.0f} ms  {read / read_ltm:.2f} x LTM")
    print(f"  the checks           {checks * 1e3:6.0f} ms  {checks / read_ltm:.2f} x LTM (audit(ltm, report=report))")
    print(f"  audit(text)          {whole * 1e3:6.0f} ms")
    print(f"  {load_before} before, {load_phrase()} after")
    print(f"audit / LTM: {ratio:.2f}; target at most {TARGET:g}: {'met' if ratio <= TARGET else 'not met'}")


if __name__ == "__main__":
    main()
