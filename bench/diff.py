"""Comparing two 100 MB configurations (the generator's default mix) that differ in 1 % of their
objects, against reading one, in CPU time on one thread:

  corvane_diff.diff(before, after) / LTM(text)                             target: at most 3

The after side renames one in two hundred of the virtual servers, pools and SNAT pools (a removal
and an addition each, and the findings that follow) and gives as many others a new description;
the rest are unchanged. The diff reads both texts with corvane.read, audits both, and compares the
records; the shares of the reading and of the comparison are printed beside the whole.

    python bench/diff.py [DATA_DIR] [SIZE_MB]     (SIZE_MB: 100 by default; the file config-SIZEmb.txt)
"""
import re
import sys

import corvane
import corvane_diff
from _data import sized_config_text
from _timing import best_seconds, load_phrase

TARGET = 3.0
MIN_SECONDS = 3.0
EVERY = 100  # one changed object in EVERY, half renamed, half described anew

_HEADER = re.compile(r"^ltm (virtual|pool|snatpool) (\S+) \{$", re.MULTILINE)


def changed_copy(text):
    """`text` with one in EVERY of its virtual server, pool and SNAT pool stanzas changed, and the
    numbers of stanzas renamed and described anew. A description added as a stanza's last property
    replaces its own (the last one written is read); SNAT pools have none, and are renamed."""
    pieces, at, renamed, described = [], 0, 0, 0
    for number, header in enumerate(_HEADER.finditer(text)):
        if number % EVERY:
            continue
        if (renamed + described) % 2 == 0 or header.group(1) == "snatpool":
            pieces += [text[at:header.end(2)], "-renamed"]
            at = header.end(2)
            renamed += 1
        else:
            end = text.index("\n}\n", header.end())
            pieces += [text[at:end], '\n    description "changed in review"']
            at = end
            described += 1
    pieces.append(text[at:])
    return "".join(pieces), renamed, described


def main():
    before = sized_config_text()
    after, renamed, described = changed_copy(before)

    result = corvane_diff.diff(before, after)
    totals = result.summary()
    expected = {"added": renamed, "removed": renamed, "changed": described}
    found = {action: totals[action] for action in expected}
    if found != expected or totals["broken"] or totals["mended"]:
        sys.exit(f"the diff should find {expected}; it found {found}")
    old, old_report = corvane.read(before, columns=True)
    new, new_report = corvane.read(after, columns=True)
    load_before = load_phrase()
    # Alternated, so that a change in the machine's load meets each alike.
    read_ltm = reads = compare = whole = float("inf")
    for _ in range(3):
        read_ltm = min(read_ltm, best_seconds(lambda: corvane.LTM(before), MIN_SECONDS))
        reads = min(reads, best_seconds(lambda: (corvane.read(before, columns=True), corvane.read(after, columns=True)),
                                        MIN_SECONDS))
        compare = min(compare, best_seconds(lambda: corvane_diff.diff(old, new, before_report=old_report,
                                                                       after_report=new_report), MIN_SECONDS))
        whole = min(whole, best_seconds(lambda: corvane_diff.diff(before, after), MIN_SECONDS))
    ratio = whole / read_ltm
    print(f"2 x {len(before) / 1e6:.0f} MB, {renamed + described} of {len(_HEADER.findall(before))} objects changed "
          f"({len(result.changes)} changes, {sum(totals['introduced'].values())} findings introduced, "
          f"{sum(totals['resolved'].values())} resolved); CPU time, best of several runs:")
    print(f"  LTM(text)                        {read_ltm * 1e3:6.0f} ms")
    print(f"  corvane.read of both texts       {reads * 1e3:6.0f} ms  {reads / read_ltm:.2f} x LTM")
    print(f"  audits and comparison            {compare * 1e3:6.0f} ms  {compare / read_ltm:.2f} x LTM "
          "(diff of two LTMs with their reports)")
    print(f"  diff(before, after)              {whole * 1e3:6.0f} ms")
    print(f"  {load_before} before, {load_phrase()} after")
    print(f"diff / LTM: {ratio:.2f}; target at most {TARGET:g}: {'met' if ratio <= TARGET else 'not met'}")


if __name__ == "__main__":
    main()
