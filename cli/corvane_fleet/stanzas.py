"""Which stanzas of the four kinds a configuration text holds, and which of them `corvane.LTM` did
not keep.

The configuration reader drops a partition, virtual server, pool or SNAT pool stanza it cannot
read without a word. To name them, the text is searched for the four stanza keywords where a
stanza can begin (at the start of a line, after white space), and what the reader kept is matched
to them by name; only the stanzas left over are read again, one at a time, by the module's
single-stanza constructor, whose error text is the reason. Nothing of the grammar is decided here,
so the answer is the module's own; the work is a few searches of the text plus one small parse
per stanza not kept.

The searches take about as long as `corvane.LTM` takes to read the text, and the reader lets
other threads run while it works: `read_and_scan` does both at once on a long text.
"""
import bisect
import os
import re
import threading
from collections import Counter, defaultdict, deque
from dataclasses import dataclass, field
from itertools import accumulate, chain, repeat
from typing import Optional

import corvane

__all__ = ["KINDS", "Kind", "Reading", "Scan", "Stanza", "find_stanzas", "line_numbers", "match_stanzas",
           "pool_path", "read_and_scan", "read_stanzas", "scan"]

# Characters a stanza's header name is trimmed of (those with the Unicode White_Space property).
UNICODE_WHITE_SPACE = (
    "\t\n\x0b\x0c\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009"
    "\u200a\u2028\u2029\u202f\u205f\u3000"
)


@dataclass(frozen=True)
class Kind:
    title: str  # for people
    attribute: str  # the LTM list the stanzas land in
    parser: object  # the single-stanza constructor


# The keys are the kinds' stable names in machine-readable output.
KINDS = {
    "partition": Kind("partition", "partitions", corvane.partition),
    "virtual": Kind("virtual server", "virtual_servers", corvane.Virtual),
    "pool": Kind("pool", "pools", corvane.Pool),
    "snatpool": Kind("SNAT pool", "snat_pools", corvane.SnatPool),
}

# Each search starts with a literal, which the regular-expression engine finds by looking for its
# first character; the header's name comes with the match. The partition search begins at the
# "u" of "auth partition" ("u" is a rarer character than "a", so fewer false starts), its match
# one character after the header.
_LTM_HEADER = re.compile(r"ltm (virtual|pool|snatpool)([ \t\r\n]*)([^ \t\r\n]*)")
_PARTITION_HEADER = re.compile(r"uth partition(?<=auth partition)([ \t\r\n]*)([^ \t\r\n{]*)")
_TOP_LEVEL = re.compile(r"(?<=[\r\n])[^ \t\r\n]")
_LINE_END = re.compile(r"\r\n|\r|\n")

NOT_REACHED = (
    "it reads on its own, but the configuration reader did not come to it: it stands inside a "
    "block that began earlier"
)


def pool_path(pool):
    """The full path of a pool, a `corvane.Pool` or its dict form. A pool read from a stanza holds
    its name without the partition (or its whole path when it lies in a folder), and its partition
    apart; the dict form leaves the partition out when it is Common."""
    if isinstance(pool, dict):
        name, partition = pool["name"], pool.get("partition", "Common")
    else:
        name, partition = str(pool), pool.partition
    if name.startswith("/"):
        return name
    return f"/{partition}/{name}"


@dataclass
class Stanza:
    """A stanza of one of the four kinds found in the text."""

    kind: str
    name: str
    offset: int
    line: int = 0
    kept: bool = False
    object_key: Optional[str] = None  # the kept object's name, when kept
    reason: Optional[str] = None  # why it was not kept


def _line_start(text, offset):
    """Where the blanks in front of `offset` begin."""
    while offset and text[offset - 1] in " \t":
        offset -= 1
    return offset


def _at_line_start(text, offset):
    start = _line_start(text, offset)
    return start == 0 or text[start - 1] in "\r\n"


class _Stopped(Exception):
    """The scan was told to stop: its result is no longer wanted."""


def _never():
    return False


def _find(text):
    """(find_stanzas(text), how many "ltm" keywords stand after other text on their line). A
    keyword right after a header's name, with no blank between, is searched for as part of that
    name, so such a name counts as one too."""
    found = {kind: ([], []) for kind in KINDS}
    add = {kind: (offsets.append, names.append) for kind, (offsets, names) in found.items()}
    stray = 0
    for match in _LTM_HEADER.finditer(text):
        kind, space, name = match.groups()
        if name.endswith("ltm"):
            stray += 1
        offset = match.start()
        if offset and text[offset - 1] not in "\r\n" and not _at_line_start(text, offset):
            stray += 1
            continue
        # "ltm virtual" needs white space after it: "ltm virtual-address" is another kind.
        if kind == "virtual" and not space:
            continue
        add_offset, add_name = add[kind]
        add_offset(offset)
        add_name(name.strip(UNICODE_WHITE_SPACE))
    for match in _PARTITION_HEADER.finditer(text):
        offset = match.start() - 1
        if match.group(1) and _at_line_start(text, offset):
            offsets, names = found["partition"]
            offsets.append(offset)
            names.append(match.group(2))  # a partition's name is kept as written
    return found, stray


def find_stanzas(text):
    """The stanzas of the four kinds that begin a line: kind -> (offsets, header names), each in
    text order."""
    return _find(text)[0]


# Line numbers are counted in runs of this many offsets, so that a count told to stop does so soon
# even on a very long text.
_LINES_PER_RUN = 4096


def _count_lines(text, offsets, offset=0, line=1, stopped=_never, enough=_never):
    """offset -> 1-based line number for `offsets` (ascending, no repeats, none before `offset`,
    which is on line `line`): the line ends between are counted once, a run of text at a time.
    When `enough()` says so between runs, the lines of the offsets counted so far."""
    lone_carriage_returns = "\r" in text
    count = text.count
    lines = {}
    for start in range(0, len(offsets), _LINES_PER_RUN):
        if stopped():
            raise _Stopped
        if enough():
            break
        ends = offsets[start:start + _LINES_PER_RUN]
        starts = [offset] + ends[:-1]
        steps = list(map(count, repeat("\n"), starts, ends))
        if lone_carriage_returns:
            steps = [step + count("\r", a, b) - count("\r\n", a, b) for step, a, b in zip(steps, starts, ends)]
        steps[0] += line
        run = list(accumulate(steps))
        lines.update(zip(ends, run))
        offset, line = ends[-1], run[-1]
    return lines


def line_numbers(text, offsets):
    """offset -> its 1-based line number, for each of `offsets` (a line ends at a line feed, a
    carriage return, or both)."""
    return _count_lines(text, sorted(set(offsets)))


class Scan:
    """Where the stanzas of the four kinds begin in a text (`found`, as `find_stanzas` gives it),
    and their lines, counted when first asked for."""

    def __init__(self, text, found, stray):
        self.text = text
        self.found = found  # kind -> (offsets, header names), each in text order
        # "ltm" keywords after other text on their line: the reader takes a stanza there when one
        # ends just before, so with none, each virtual server, pool and SNAT pool it kept is one
        # found here.
        self.stray = stray
        self._lines = {}  # offset -> line, for the offsets counted so far

    def all_offsets(self):
        return sorted(chain.from_iterable(offsets for offsets, _ in self.found.values()))

    def count_ahead(self, stopped=_never, enough=_never):
        """Counts the lines of every stanza found, until `enough()` says so."""
        self._lines.update(_count_lines(self.text, self.all_offsets(), stopped=stopped, enough=enough))

    def line_numbers(self, offsets):
        """offset -> line for each of `offsets`, counted from the nearest offset counted before."""
        wanted = sorted(set(offsets) - self._lines.keys())
        if wanted:
            counted = sorted(self._lines)
            before = bisect.bisect_left(counted, wanted[0]) - 1
            offset, line = (counted[before], self._lines[counted[before]]) if before >= 0 else (0, 1)
            self._lines.update(_count_lines(self.text, wanted, offset, line))
        return dict(zip(offsets, map(self._lines.__getitem__, offsets)))


def scan(text):
    """The stanzas of `text`: where they begin and their header names."""
    return Scan(text, *_find(text))


# A shorter text is read and scanned in turn: the thread would cost more than it saves, as it
# does where this process may use one CPU only.
PARALLEL_FROM_CHARACTERS = 1 << 20
CPUS = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1


class _Scanner:
    """Scans a text in a thread of its own while the caller's thread reads it, and counts the
    stanzas' lines until the reading is done."""

    def __init__(self, text):
        self.stop = threading.Event()  # the scan is no longer wanted
        self.wanted = threading.Event()  # the text is read: the caller wants the scan now
        self.result = None
        self.error = None
        self.thread = threading.Thread(target=self._run, args=(text,), name="corvane-stanza-scan", daemon=True)
        self.thread.start()

    def _run(self, text):
        try:
            scanned = scan(text)
            scanned.count_ahead(self.stop.is_set, self.wanted.is_set)
            self.result = scanned
        except _Stopped:
            pass
        except BaseException as error:  # handed to the caller's thread, which raises it
            self.error = error

    def finish(self):
        """The scan, once the thread has ended; its error, if it failed, is raised here."""
        self.wanted.set()
        try:
            self.thread.join()
        except BaseException:  # Ctrl-C while waiting: the thread gives up at its next look
            self.stop.set()
            raise
        if self.error is not None:
            error, self.error = self.error, None
            raise error
        return self.result

    def abandon(self):
        """The thread stops at its next look, soon; it only reads the text, so nobody waits for it."""
        self.stop.set()


def read_and_scan(text, read):
    """(read(text), scan(text)). `read` is `corvane.LTM` or another call that lets other threads run
    while it works on a long text; then the scan runs meanwhile in a thread of its own, so the
    two take about as long as the longer of them."""
    if len(text) < PARALLEL_FROM_CHARACTERS or CPUS < 2:
        return read(text), scan(text)
    scanner = _Scanner(text)
    try:
        result = read(text)
    except BaseException:
        scanner.abandon()
        raise
    return result, scanner.finish()


def _header_key(kind, name):
    """The name the kept object shows for a stanza's header name."""
    if kind == "pool" and not name.startswith("/"):
        return "/Common/" + name
    return name


def _stanza_text(text, start, limit):
    """The text of the stanza at `start`: up to its closing brace at the start of a line, or to the
    next line that begins at the left margin, or to `limit`."""
    top = _TOP_LEVEL.search(text, start + 1, limit)
    if top is None:
        return text[start:limit]
    if top.group() != "}":
        return text[start:top.start()]
    end = _LINE_END.search(text, top.start(), limit)
    return text[start:end.end() if end else limit]


def _key_of(kind, record):
    if kind == "pool":
        return pool_path(record.to_dict())
    return str(record.name)


def _read_alone(kind, text):
    """(None, key of the object) when the single-stanza constructor reads `text`, else (its error
    text, None)."""
    try:
        record = KINDS[kind].parser(text)
    except (KeyboardInterrupt, SystemExit, MemoryError):
        raise
    except BaseException as error:  # the module's internal failure derives from BaseException
        message = str(error)
        return (message if isinstance(error, RuntimeError) else f"{type(error).__name__}: {message}"), None
    return None, _key_of(kind, record)


@dataclass
class Reading:
    """What the reader kept of a text, stanza by stanza."""

    counts: dict  # kind -> records kept (the default Common partition the reader adds is not one)
    unread: list  # Stanza for each stanza not kept, in text order, with its line and reason
    default_partition: bool  # whether the reader added the Common partition itself
    offsets: dict = field(default_factory=dict)  # kind -> offset of each kept record's stanza, or None

    @property
    def nothing_recognised(self):
        return not any(self.counts.values())


def kept_keys(data):
    """kind -> the names the kept records show, in order, from the dict form of an LTM."""
    return {
        "partition": [partition["name"] for partition in data["partitions"]],
        "virtual": [virtual["name"] for virtual in data["virtual_servers"]],
        "pool": [pool_path(pool) for pool in data["pools"]],
        "snatpool": [snat_pool["name"] for snat_pool in data["snat_pools"]],
    }


class _Matcher:
    """Matches the stanzas of one kind to the records kept, where the two lists differ."""

    def __init__(self, text, kind, offsets, names, all_offsets):
        self.text = text
        self.kind = kind
        self.stanzas = [Stanza(kind, name, offset) for offset, name in zip(offsets, names)]
        self.all_offsets = all_offsets

    def read_alone(self, stanza):
        following = bisect.bisect_right(self.all_offsets, stanza.offset)
        limit = (_line_start(self.text, self.all_offsets[following])
                 if following < len(self.all_offsets) else len(self.text))
        return _read_alone(self.kind, _stanza_text(self.text, stanza.offset, limit))

    def match(self, kept_keys):
        left = Counter(kept_keys)
        unverified = defaultdict(list)  # key -> stanzas matched by name only
        for stanza in self.stanzas:
            key = _header_key(self.kind, stanza.name)
            if left[key] > 0:
                left[key] -= 1
                stanza.kept, stanza.object_key = True, key
                unverified[key].append(stanza)
                continue
            error, key = self.read_alone(stanza)
            if error is not None:
                stanza.reason = error
                continue
            if left[key] > 0:  # the object shows the name otherwise than the header writes it
                left[key] -= 1
                stanza.kept, stanza.object_key = True, key
                continue
            # It reads, yet its name is used up: an earlier stanza of that name may be the one
            # the reader dropped.
            for position, earlier in enumerate(unverified[key]):
                earlier_error, _ = self.read_alone(earlier)
                if earlier_error is not None:
                    earlier.kept, earlier.object_key, earlier.reason = False, None, earlier_error
                    stanza.kept, stanza.object_key = True, key
                    del unverified[key][: position + 1]
                    break
            else:
                stanza.reason = NOT_REACHED

    def kept_offsets(self, kept_keys):
        queues = defaultdict(deque)
        for stanza in self.stanzas:
            if stanza.kept:
                queues[stanza.object_key].append(stanza.offset)
        return [queues[key].popleft() if queues[key] else None for key in kept_keys]


def read_stanzas(text, data, scanned=None):
    """Matches the stanzas of `text` to `data`, the dict form of `corvane.LTM(text)`; `scanned` is
    `scan(text)` when it is at hand."""
    return match_stanzas(text, kept_keys(data), scanned)


def match_stanzas(text, keys, scanned=None):
    """Matches the stanzas of `text` to `keys`: kind -> the names the records of `corvane.LTM(text)`
    show, in order (`kept_keys` of its dict form). `scanned` is `scan(text)` when it is at hand."""
    if scanned is None:
        scanned = scan(text)
    all_offsets = None  # made when some stanza was not kept
    reading = Reading({}, [], False)
    for kind, (offsets, names) in scanned.found.items():
        kept = keys[kind]
        # The common case: every stanza kept, in the same order. A Common partition may be the
        # one the reader added in place of a declared one it dropped, so it is looked at closely.
        if not (kind == "partition" and "Common" in kept) and (
                names == kept or kind == "pool" and [_header_key(kind, name) for name in names] == kept):
            reading.counts[kind] = len(kept)
            reading.offsets[kind] = offsets
            continue
        if all_offsets is None:
            all_offsets = scanned.all_offsets()
        matcher = _Matcher(text, kind, offsets, names, all_offsets)
        if kind == "partition" and "Common" in kept:
            # The reader adds a Common partition, last, when it kept none; that one has no stanza.
            declared = any(matcher.read_alone(stanza)[0] is None
                           for stanza in matcher.stanzas if stanza.name == "Common")
            if not declared and kept[-1] == "Common":
                reading.default_partition = True
                kept = kept[:-1]
        matcher.match(kept)
        reading.counts[kind] = len(kept)
        reading.offsets[kind] = matcher.kept_offsets(keys[kind])
        reading.unread.extend(stanza for stanza in matcher.stanzas if not stanza.kept)
    reading.unread.sort(key=lambda stanza: stanza.offset)
    lines = scanned.line_numbers([stanza.offset for stanza in reading.unread])
    for stanza in reading.unread:
        stanza.line = lines[stanza.offset]
    return reading
