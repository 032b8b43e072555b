"""What a change to a load-balancer configuration does: the objects it adds, removes and changes,
field by field, and the audit's findings it introduces and resolves.

    import corvane_diff
    result = corvane_diff.diff(before_text, after_text)   # or LTMs, with before_text=/after_text=
    print(result.summary())                     # {'added': 1, 'removed': 1, 'changed': 1, ...}
    for change in result.changes:
        print(change.kind, change.path, change.change, [(f.field, f.before, f.after) for f in change.fields])
    for finding in result.introduced:
        print(finding.check, finding.severity, finding.message)

    corvane-diff BEFORE AFTER [--format text|json|markdown] [--fail-on introduced-error|introduced-warning|any-change]
                 [--color auto|always|never] [-j N] [--quiet] [--version]

Objects are matched by kind and full path (partitions by name), members inside their pool by name
and port, profiles inside their virtual server by name, so that order and formatting never show
as a change. Two folders are compared file by file, paired by name.
"""
from __future__ import annotations

import argparse
import json
import os
import sys
from bisect import bisect_left
from collections import Counter, defaultdict
from dataclasses import dataclass, field, replace
from itertools import compress
from operator import itemgetter, not_
from typing import (TYPE_CHECKING, Any, Callable, Dict, Final, List, NamedTuple, Optional, Tuple, TypedDict,
                    Union, cast)

import corvane
import corvane_audit
from corvane_audit import SEVERITIES, Finding, FindingDict
from corvane_fleet import (
    EXIT_FILE_ERROR,
    EXIT_FINDINGS,
    KINDS,
    STDIN,
    add_batch_options,
    folder_inputs,
    FileProblem,
    Input,
    counts_phrase,
    plural,
    read_input,
    run_command,
    run_with_progress,
    shorten,
    write_standard_output,
)

if TYPE_CHECKING:
    from collections.abc import Mapping, Sequence
    from typing import TextIO

    from corvane import ReadReport, ReadReportColumns

    # What `corvane.read` reports, in either form.
    _AnyReport = Union[ReadReport, ReadReportColumns]
    # A side of a comparison: a configuration's text, an LTM, or None for no input.
    _Config = Union[str, corvane.LTM, None]

__all__ = ["ACTIONS", "FAIL_ON", "SCHEMA_ID", "Change", "Diff", "FieldChange", "ItemChange", "diff",
           "main"]

SCHEMA_ID: Final = "corvane-diff/1"

# What happened to an object. "broken": the after side holds a stanza of its kind and path that the
# reader could not read (the object is gone from the records, not from the text); "mended": the
# before side's stanza could not be read and the after side's is.
ACTIONS: Final = ("added", "removed", "changed", "broken", "mended")

# --fail-on: when the change exits with status 1.
FAIL_ON: Final = ("introduced-error", "introduced-warning", "any-change")


class FieldChange(NamedTuple):
    """A field whose value differs: `field` is its key in the dict form (a record inside a record
    adds its own, "fqdn.name"); `before` and `after` are the values. For a list, `items` says what
    happened to its items."""

    field: str
    before: Any
    after: Any
    items: List["ItemChange"] = []


class ItemChange(NamedTuple):
    """An item of a list that was added, removed, moved or changed. `item` names it: a pool member
    by its name and port ("10.0.0.1:80"), a profile or a policy by its name, any other item by
    itself. `before` and `after` are its places in the list (None on the side without it);
    `fields` are the changes inside a changed member or profile."""

    item: str
    change: str  # "added", "removed", "moved", "changed"
    before: Optional[int]
    after: Optional[int]
    fields: List[FieldChange] = []


class Change(NamedTuple):
    """What happened to one object: its kind ("partition", "virtual", "pool", "snatpool"), its
    path, one of ACTIONS, the changed fields, and the lines of its stanza on each side (None when
    not known or absent); `error` is why the reader could not read the broken (or once broken)
    stanza."""

    kind: str
    path: str
    change: str
    fields: List[FieldChange]
    before_line: Optional[int]
    after_line: Optional[int]
    error: Optional[str] = None


class SummaryDict(TypedDict):
    """Diff.summary(): changes by action, and findings introduced and resolved by severity."""

    added: int
    removed: int
    changed: int
    broken: int
    mended: int
    introduced: Dict[str, int]
    resolved: Dict[str, int]


class SideDict(TypedDict):
    """A side in the JSON form: its input's name, whether it has one, and its counts by LTM list."""

    source: str
    present: bool
    counts: Optional[Dict[str, int]]


class _FieldDictFields(TypedDict):
    field: str
    before: Any
    after: Any


class FieldDict(_FieldDictFields, total=False):
    """A field change in the JSON form; `items` only for a list."""

    items: List[ItemDict]


class ItemDict(TypedDict):
    """An item change in the JSON form."""

    item: str
    change: str
    before: Optional[int]
    after: Optional[int]
    fields: List[FieldDict]


class ChangeDict(TypedDict):
    """A change in the JSON form."""

    kind: str
    path: str
    change: str
    before_line: Optional[int]
    after_line: Optional[int]
    error: Optional[str]
    fields: List[FieldDict]


class DiffDict(TypedDict):
    """The JSON form of a Diff (diff-1.schema.json)."""

    schema: str
    before: SideDict
    after: SideDict
    summary: SummaryDict
    changes: List[ChangeDict]
    introduced: List[FindingDict]
    resolved: List[FindingDict]


@dataclass
class Diff:
    """The difference between two configurations. `before` and `after` are the audit reports of
    the two sides (None for a side without an input: a file that exists on one side only)."""

    before_source: str
    after_source: str
    before: Optional[corvane_audit.Report]
    after: Optional[corvane_audit.Report]
    changes: List[Change] = field(default_factory=list)
    introduced: List[Finding] = field(default_factory=list)  # with the after side's lines
    resolved: List[Finding] = field(default_factory=list)  # with the before side's lines

    @property
    def input_change(self) -> Optional[str]:
        """"added" or "removed" when only one side has an input, else None."""
        return "added" if self.before is None else "removed" if self.after is None else None

    def summary(self) -> SummaryDict:
        """Changes by action and findings by severity: {'added': n, ..., 'introduced': {'error': n,
        ...}, 'resolved': {...}}."""
        counted = Counter(change.change for change in self.changes)
        totals: Dict[str, Any] = {action: counted[action] for action in ACTIONS}
        for name, findings in (("introduced", self.introduced), ("resolved", self.resolved)):
            severities = Counter(finding.severity for finding in findings)
            totals[name] = {severity: severities[severity] for severity in SEVERITIES}
        return cast(SummaryDict, totals)

    @property
    def unchanged(self) -> bool:
        return not self.changes and not self.introduced and not self.resolved and self.input_change is None

    def fails(self, fail_on: str) -> bool:
        """Whether --fail-on `fail_on` (one of FAIL_ON) asks for status 1."""
        if fail_on == "any-change":
            return not self.unchanged
        floor = SEVERITIES.index(fail_on.split("-", 1)[1])
        return any(SEVERITIES.index(finding.severity) >= floor for finding in self.introduced)

    def to_dict(self) -> DiffDict:
        """The JSON form; its schema ships as diff-1.schema.json beside this module."""
        return {
            "schema": SCHEMA_ID,
            "before": _side_dict(self.before_source, self.before),
            "after": _side_dict(self.after_source, self.after),
            "summary": self.summary(),
            "changes": [_change_dict(change) for change in self.changes],
            "introduced": list(map(_finding_dict, self.introduced)),
            "resolved": list(map(_finding_dict, self.resolved)),
        }


def _side_dict(source: str, report: Optional[corvane_audit.Report]) -> SideDict:
    if report is None:
        return {"source": source, "present": False, "counts": None}
    return {"source": source, "present": True,
            "counts": {KINDS[kind].attribute: count for kind, count in report.counts.items()}}


def _field_dict(change: FieldChange) -> FieldDict:
    entry: FieldDict = {"field": change.field, "before": change.before, "after": change.after}
    if change.items:
        entry["items"] = [{"item": item.item, "change": item.change, "before": item.before, "after": item.after,
                           "fields": list(map(_field_dict, item.fields))} for item in change.items]
    return entry


def _change_dict(change: Change) -> ChangeDict:
    return {"kind": change.kind, "path": change.path, "change": change.change,
            "before_line": change.before_line, "after_line": change.after_line, "error": change.error,
            "fields": list(map(_field_dict, change.fields))}


def _finding_dict(finding: Finding) -> FindingDict:
    return {"check": finding.check, "severity": finding.severity, "message": finding.message,
            "objects": [{"kind": o.kind, "path": o.path, "line": o.line} for o in finding.objects],
            "details": finding.details}


# ---- comparing records ---------------------------------------------------------------------------

def _item_key(item: object) -> Any:
    """What names an item of a list: a member its name and port (an IPv6 member's port follows a
    "."), a record its name, a pair (a policy and its lines) its first value, else the item."""
    if isinstance(item, dict):
        name, port = item.get("name", ""), item.get("port", "")
        if not port or "fqdn" not in item:  # only members carry a port beside the name
            return name
        return f"{name}{'.' if ':' in name else ':'}{port}"
    if isinstance(item, (tuple, list)):
        return item[0]
    return item


def _stays_in_order(places: Sequence[int]) -> list[bool]:
    """Which of `places` (distinct numbers) lie on one longest increasing run through them: the
    items that kept their order, the others moved."""
    tails: list[int]
    tail_at: list[int]
    previous: list[Optional[int]]
    index: Optional[int]
    tails, tail_at, previous = [], [], [None] * len(places)
    for index, place in enumerate(places):
        at = bisect_left(tails, place)
        if at == len(tails):
            tails.append(place)
            tail_at.append(index)
        else:
            tails[at] = place
            tail_at[at] = index
        previous[index] = tail_at[at - 1] if at else None
    kept = [False] * len(places)
    index = tail_at[-1] if tail_at else None
    while index is not None:
        kept[index] = True
        index = previous[index]
    return kept


def _list_items(before: Sequence[Any], after: Sequence[Any]) -> list[ItemChange]:
    """The ItemChanges from list `before` to list `after`: items are matched by _item_key (a key
    that repeats, in order); matched items whose relative order changed are moved."""
    places: defaultdict[Any, list[int]] = defaultdict(list)
    queue: Optional[list[int]]
    pairs: list[tuple[int, int]]
    removed: list[int]
    for index, item in enumerate(after):
        places[_item_key(item)].append(index)
    for queue in places.values():
        queue.reverse()
    pairs, removed = [], []
    for index, item in enumerate(before):
        queue = places.get(_item_key(item))
        if queue:
            pairs.append((index, queue.pop()))
        else:
            removed.append(index)
    matched_after = {after_index for _, after_index in pairs}
    items = [ItemChange(str(_item_key(before[index])), "removed", index, None) for index in removed]
    kept = _stays_in_order([after_index for _, after_index in pairs])
    for (before_index, after_index), in_order in zip(pairs, kept):
        old, new = before[before_index], after[after_index]
        inner = _record_fields(old, new) if isinstance(old, dict) else \
            _value_fields("lines", old[1], new[1]) if isinstance(old, (tuple, list)) else []
        if inner or old != new:
            items.append(ItemChange(str(_item_key(new)), "changed", before_index, after_index, inner))
        elif not in_order:
            items.append(ItemChange(str(_item_key(new)), "moved", before_index, after_index))
    items += [ItemChange(str(_item_key(item)), "added", None, index)
              for index, item in enumerate(after) if index not in matched_after]
    items.sort(key=lambda item: (item.after if item.after is not None else item.before, item.change != "removed"))
    return items


def _value_fields(name: str, before: Any, after: Any) -> list[FieldChange]:
    """The FieldChanges of one field: none when equal; a record's own fields under its name; a
    list with what happened to its items."""
    if before == after:
        return []
    if isinstance(before, dict) and isinstance(after, dict):
        return [change._replace(field=f"{name}.{change.field}") for change in _record_fields(before, after)]
    if isinstance(before, list) and isinstance(after, list):
        return [FieldChange(name, before, after, _list_items(before, after))]
    return [FieldChange(name, before, after)]


def _record_fields(before: Mapping[str, Any], after: Mapping[str, Any]) -> list[FieldChange]:
    """The FieldChanges between two dict forms of a record, in the order of its fields."""
    changes: list[FieldChange] = []
    for key in after:
        changes += _value_fields(key, before.get(key), after[key])
    return changes


# ---- the two sides -------------------------------------------------------------------------------

@dataclass
class _Side:
    """One side: its records, the audit's report and what the reader's report tells of the
    records (both None for a side without an input, which holds nothing)."""

    ltm: corvane.LTM
    report: Optional[corvane_audit.Report]
    reading: Optional[corvane_audit.Reading]

    @classmethod
    def read(cls, config: _Config, text: Optional[str], reading: Optional[_AnyReport], source: str) -> _Side:
        if config is None:
            return cls(corvane.LTM.new_default(), None, None)
        if isinstance(config, str):
            ltm, reading = corvane.read(config, columns=True)
        elif isinstance(config, corvane.LTM):
            ltm = config
            if reading is None:
                if text is None:
                    raise TypeError("an LTM is compared with the text it was read from (before_text=, "
                                    "after_text=) or the report corvane.read gave with it")
                reading = corvane.read(text, columns=True)[1]
        else:
            raise TypeError(f"a configuration is a str or a corvane.LTM, not {type(config).__name__}")
        return cls(ltm, *corvane_audit.audit_with_reading(ltm, reading, source=source))

    @property
    def findings(self) -> list[Finding]:
        return self.report.findings if self.report is not None else []

    def lines(self, kind: str) -> Optional[list[Optional[int]]]:
        """The line of each record of `kind`'s stanza, or None when not known."""
        return self.reading.lines(kind) if self.reading is not None else None

    def unread(self) -> dict[tuple[str, str], tuple[int, Optional[str]]]:
        """(kind, path) -> (line, error) of each stanza the reader could not read."""
        found: dict[tuple[str, str], tuple[int, Optional[str]]] = {}
        for stanza in self.reading.unread if self.reading is not None else ():
            kind = stanza["kind"]
            found.setdefault((kind, corvane_audit.stanza_path(kind, stanza["path"])), (stanza["line"], stanza["error"]))
        return found


def _finding_identities(findings: Sequence[Finding], exact: bool) -> list[str]:
    """What matches each of `findings` with one of the other side, as a str (whose hash is kept):
    its check and the objects it names (kind and path), and when `exact` its message, which says
    what its details say."""
    objects = [refs[0][0] + "\x1f" + refs[0][1] if len(refs) == 1 else "\x1e".join(kind + "\x1f" + path for kind, path, _ in refs)
               for refs in map(itemgetter(3), findings)]
    if exact:
        return list(map("\x1d".join, zip(map(itemgetter(0), findings), map(itemgetter(2), findings), objects)))
    return list(map("\x1d".join, zip(map(itemgetter(0), findings), objects)))


def _unmatched(findings: Sequence[Finding], mine: Sequence[str], theirs: Sequence[str]) -> list[Finding]:
    """The findings whose identities (`mine`, in their order) are more often among them than in
    `theirs`: of those that repeat, the last ones."""
    excess = Counter(mine)
    excess.subtract(Counter(theirs))
    left = []
    for index in reversed(range(len(mine))):
        if excess[mine[index]] > 0:
            excess[mine[index]] -= 1
            left.append(findings[index])
    left.reverse()
    return left


def _match_findings(before: list[Finding], after: list[Finding]) -> tuple[list[Finding], list[Finding]]:
    """(resolved, introduced): the findings of each side the other does not hold. A finding is
    matched by its check, the objects it names and its message, then, among those left, by its
    check and objects alone: a finding whose numbers changed (a pool with one more member down) is
    the same finding. Lines take no part: an edit above an object moves it."""
    for exact in (True, False):
        old, new = _finding_identities(before, exact), _finding_identities(after, exact)
        old_set, new_set = set(old), set(new)
        if len(old_set) == len(old) and len(new_set) == len(new):
            # No identity repeats on either side, which is the rule: sets say it all.
            before = list(compress(before, map(not_, map(new_set.__contains__, old))))
            after = list(compress(after, map(not_, map(old_set.__contains__, new))))
        else:
            before, after = _unmatched(before, old, new), _unmatched(after, new, old)
    return before, after


def diff(before: _Config, after: _Config, *, before_text: Optional[str] = None, after_text: Optional[str] = None,
         before_report: Optional[_AnyReport] = None, after_report: Optional[_AnyReport] = None,
         before_source: str = "before", after_source: str = "after") -> Diff:
    """The Diff from `before` to `after`. Each is a configuration's text, read with
    `corvane.read`; or an `LTM` with the text it was read from (`before_text=`, `after_text=`) or
    the report `corvane.read` gave with it (`before_report=`, `after_report=`), which tell the
    stanzas' lines and what the reader could not read; or None for a side without an input (a file
    on one side only), whose objects are all added or removed. The sources name the sides."""
    old = _Side.read(before, before_text, before_report, before_source)
    new = _Side.read(after, after_text, after_report, after_source)
    return _compare(old, new, before_source, after_source)


def _compare(old: _Side, new: _Side, before_source: str, after_source: str) -> Diff:
    result = Diff(before_source, after_source, old.report, new.report)
    found = old.ltm.changes(new.ltm)
    kinds = {change[0] for change in found}
    old_lines, new_lines = {kind: old.lines(kind) for kind in kinds}, {kind: new.lines(kind) for kind in kinds}
    old_unread, new_unread = old.unread(), new.unread()
    action: str
    fields: list[FieldChange]
    error: Optional[str]
    for kind, action, path, old_place, new_place, old_record, new_record in found:
        # Indexed only when not None, which mypy does not follow through the dicts.
        old_line = (None if old_place is None or old_lines[kind] is None
                    else old_lines[kind][old_place])  # type: ignore[index]
        new_line = (None if new_place is None or new_lines[kind] is None
                    else new_lines[kind][new_place])  # type: ignore[index]
        fields, error = [], None
        if action == "changed":
            # A changed record has its dict on both sides.
            fields = _record_fields(old_record, new_record)  # type: ignore[arg-type]
        elif action == "removed" and (kind, path) in new_unread:
            action = "broken"
            new_line, error = new_unread[kind, path]
        elif action == "added" and (kind, path) in old_unread:
            action = "mended"
            old_line, error = old_unread[kind, path]
        result.changes.append(Change(kind, path, action, fields, old_line, new_line, error))
    result.resolved, result.introduced = _match_findings(old.findings, new.findings)
    return result


# ---- what people read ----------------------------------------------------------------------------

_SYMBOLS: Final = {"added": "+", "removed": "-", "changed": "~", "broken": "!", "mended": "*"}
_COLOURS: Final = {"added": "32", "removed": "31", "changed": "33", "broken": "1;31", "mended": "36",
            "error": "31", "warning": "33", "info": "2", "heading": "1"}


def _shown(value: object) -> str:
    """A value in a line: a text as written, or quoted when empty or holding blanks; a list in
    brackets; None as (none)."""
    if value is None:
        return "(none)"
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, (list, tuple)):
        return "[" + ", ".join(map(_shown, value)) + "]"
    return corvane_audit.shown(value)


def change_phrase(totals: Mapping[str, Any]) -> str:
    """'1 added, 2 changed, 0 removed' (and broken or mended ones when there are any)."""
    words = [f"{totals['added']} added", f"{totals['changed']} changed", f"{totals['removed']} removed"]
    words += [f"{totals[action]} {action}" for action in ("broken", "mended") if totals[action]]
    return ", ".join(words)


def _findings_phrase(totals: Mapping[str, Any]) -> str:
    def one(name: str) -> str:
        counts = totals[name]
        number = sum(counts.values())
        if not number:
            return f"none {name}"
        return f"{plural(number, 'finding')} {name} ({corvane_audit.severity_phrase(counts)})"
    return f"{one('introduced')}, {one('resolved')}"


def summary_line(result: Diff) -> str:
    """The first line of a diff: what it compares and what it found."""
    head = f"{result.before_source} -> {result.after_source}"
    if result.input_change is not None:
        # The side with the input.
        side = cast(corvane_audit.Report, result.after if result.input_change == "added" else result.before)
        return f"{head}: input {result.input_change} ({counts_phrase(side.counts)})"
    if result.unchanged:
        return f"{head}: nothing changed"
    totals = result.summary()
    return f"{head}: {change_phrase(totals)}; {_findings_phrase(totals)}"


def _field_lines(changes: Sequence[FieldChange], prefix: str = "") -> list[str]:
    """A line per field change, and per item of a changed list."""
    lines: list[str] = []
    for change in changes:
        name = prefix + change.field
        if not change.items:
            lines.append(f"{name}: {_shown(change.before)} -> {_shown(change.after)}")
            continue
        for item in change.items:
            if item.change == "changed" and item.fields:
                inner = "; ".join(_field_lines(item.fields))
                lines.append(f"{name} {item.item}: {inner}")
            elif item.change == "moved":
                # A moved item is on both sides.
                lines.append(f"{name}: moved {item.item} ({cast(int, item.before) + 1} -> {cast(int, item.after) + 1})")
            else:
                lines.append(f"{name}: {_SYMBOLS[item.change]} {item.item}")
    return lines


def _where(change: Change) -> str:
    lines = [line for line in (change.before_line, change.after_line) if line is not None]
    if not lines:
        return ""
    if len(lines) == 2 and lines[0] != lines[1]:
        return f" (line {lines[0]} -> {lines[1]})"
    return f" (line {lines[-1]})"


def _finding_line(finding: Finding) -> str:
    message = shorten(finding.message) if finding.check == "unread-stanza" else finding.message
    objects = "; ".join(map(corvane_audit.object_text, finding.objects))
    return f"{finding.severity:<8} {finding.check}: " + (f"{objects}: {message}" if objects else message)


def text_lines(result: Diff, paint: Callable[[str, str], str] = lambda text, role: text) -> list[str]:
    """The readable diff: the summary line, then the changes by kind, then the findings introduced
    and resolved. `paint(text, role)` colours a piece (role: an action, a severity or "heading")."""
    lines = [paint(summary_line(result), "heading")]
    if result.input_change is not None or result.unchanged:
        return lines
    by_kind: defaultdict[str, list[Change]] = defaultdict(list)
    for change in result.changes:
        by_kind[change.kind].append(change)
    for kind, changes in by_kind.items():
        lines.append(f"  {paint(KINDS[kind].title + 's', 'heading')}")
        for change in changes:
            head = f"    {_SYMBOLS[change.change]} {change.path}{_where(change)}"
            if change.change == "broken":
                head += f": no longer read: {shorten(cast(str, change.error))}"
            elif change.change == "mended":
                head += f": read again (it was not: {shorten(cast(str, change.error))})"
            lines.append(paint(head, change.change))
            lines += [f"        {line}" for line in _field_lines(change.fields)]
    for name, findings, sign in (("introduced", result.introduced, "+"), ("resolved", result.resolved, "-")):
        if findings:
            lines.append(f"  {paint('findings ' + name, 'heading')}")
            lines += [f"    {sign} " + paint(_finding_line(finding), finding.severity) for finding in findings]
    return lines


def _code(text: object) -> str:
    """Text as Markdown code inside a table cell."""
    text = str(text).replace("|", "\\|").replace("\n", " ").replace("\r", " ")
    return f"`` {text} ``" if "`" in text else f"`{text}`"


def _cell(text: object) -> str:
    return str(text).replace("|", "\\|").replace("\n", " ").replace("\r", " ")


def markdown_lines(result: Diff) -> list[str]:
    """The diff as Markdown for a review comment: a heading, the summary in bold, a table of the
    changes and one of each side's findings."""
    lines = [f"### {_code(result.before_source)} → {_code(result.after_source)}", ""]
    summary = summary_line(result).split(": ", 1)[1]
    lines += [f"**{_cell(summary)}**", ""]
    if result.input_change is not None or result.unchanged:
        return lines
    if result.changes:
        lines += ["| Change | Object | Line | What changed |", "|---|---|---|---|"]
        for change in result.changes:
            details = _field_lines(change.fields)
            if change.error is not None:
                details.insert(0, shorten(change.error))
            where = _where(change).strip(" ()").replace("line ", "")
            lines.append(f"| {change.change} | {KINDS[change.kind].title} {_code(change.path)} | {where} | "
                         f"{'<br>'.join(map(_cell, details))} |")
        lines.append("")
    for name, findings in (("introduced", result.introduced), ("resolved", result.resolved)):
        if findings:
            lines += [f"**Findings {name}**", "", "| Severity | Check | Objects | Message |", "|---|---|---|---|"]
            for finding in findings:
                objects = "<br>".join(_cell(corvane_audit.object_text(ref)) for ref in finding.objects)
                lines.append(f"| {finding.severity} | {_code(finding.check)} | {objects} | {_cell(finding.message)} |")
            lines.append("")
    return lines


# ---- the command ---------------------------------------------------------------------------------

@dataclass
class Task:
    label: str
    before: Optional[Input]  # None: no such input on that side
    after: Optional[Input]
    texts: Tuple[Optional[str], Optional[str]] = (None, None)  # standard input, read before the workers start

    @property
    def source(self) -> Input:
        """The pair as one input, for the lines of a batch."""
        return Input(self.label, None)


@dataclass
class Outcome:
    label: str
    problem: Optional[str] = None
    diff: Optional[Diff] = None
    unread: int = 0  # stanzas either side could not read
    nothing_recognised: bool = False  # no stanza of the four kinds on a side that has an input


def diff_one(task: Task) -> Outcome:
    """Compares one pair; runs in a worker process for folders."""
    outcome = Outcome(task.label)
    try:
        texts = [text if text is not None else (read_input(source) if source is not None else None)
                 for source, text in zip((task.before, task.after), task.texts)]
        labels = [source.label if source is not None else "(none)" for source in (task.before, task.after)]
        result = diff(texts[0], texts[1], before_source=labels[0], after_source=labels[1])
        reports = [report for report in (result.before, result.after) if report is not None]
        outcome.unread = sum(len([f for f in report.findings if f.check == "unread-stanza"]) for report in reports)
        outcome.nothing_recognised = any(f.check == "nothing-read" for report in reports for f in report.findings)
        # The command writes the sides' counts, not all their findings, which need not travel back
        # from a worker.
        outcome.diff = replace(result, before=result.before and replace(result.before, findings=[]),
                               after=result.after and replace(result.after, findings=[]))
    except FileProblem as problem:
        outcome.problem = str(problem)
    except MemoryError:
        outcome.problem = f"cannot compare {task.label!r}: out of memory"
    return outcome


def _is_folder(path: str) -> bool:
    return path != STDIN and os.path.isdir(path)


def pair_inputs(before: str, after: str) -> list[Task]:
    """The Tasks for the command's two arguments: two files (or "-" for one of them), or two folders
    whose files are paired by name (a file on one side only is compared with nothing)."""
    if before == STDIN and after == STDIN:
        raise FileProblem("standard input ('-') can be read only once")
    folders = _is_folder(before), _is_folder(after)
    if folders == (False, False):
        inputs = [Input("<stdin>", None) if path == STDIN else Input(path, path) for path in (before, after)]
        texts = cast("tuple[Optional[str], Optional[str]]",
                     tuple(read_input(source) if source.is_stdin else None for source in inputs))
        return [Task(f"{inputs[0].label} -> {inputs[1].label}", inputs[0], inputs[1], texts)]
    if folders != (True, True):
        folder, other = (before, after) if folders[0] else (after, before)
        raise FileProblem(f"{folder!r} is a folder and {other!r} is not: compare two files or two folders")
    sides = [{os.path.basename(source.label): source for source in folder_inputs(path)} for path in (before, after)]
    return [Task(name, sides[0].get(name), sides[1].get(name)) for name in sorted(sides[0].keys() | sides[1].keys())]


def _painter(mode: str, stream: TextIO) -> Callable[[str, str], str]:
    """paint(text, role) for --color: ANSI colours on a terminal (or always), none otherwise."""
    if mode == "never" or mode == "auto" and (not stream.isatty() or os.environ.get("NO_COLOR")
                                              or os.environ.get("TERM") == "dumb"):
        return lambda text, role: text
    return lambda text, role: f"\033[{_COLOURS[role]}m{text}\033[0m" if role in _COLOURS else text


def argument_parser(prog: str) -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Compare two versions of a load-balancer configuration: the objects added, "
                    "removed and changed, field by field, and the audit's findings the change "
                    "introduces and resolves.",
    )
    parser.add_argument("before", metavar="BEFORE", help="configuration text file (UTF-8), folder of them, or -")
    parser.add_argument("after", metavar="AFTER",
                        help="the same for the other side; two folders are compared file by file, paired by name")
    parser.add_argument("--format", choices=("text", "json", "markdown"), default="text",
                        help="text (default) for people; json for one document per pair, a line each; "
                             "markdown for a review comment")
    parser.add_argument("--fail-on", choices=FAIL_ON,
                        help="exit with status 1 when the change introduces a finding of this severity or "
                             "above, or changes anything at all")
    parser.add_argument("--color", choices=("auto", "always", "never"), default="auto",
                        help="colour the text format: on a terminal (auto, the default; NO_COLOR turns it off), "
                             "always or never")
    add_batch_options(parser, "compare folders", "no progress bar, and no lines for pairs that did not change")
    return parser


def main(argv: Optional[Sequence[str]] = None, prog: str = "corvane-diff") -> int:
    """Runs the diff command; returns the exit status."""
    parser = argument_parser(prog)
    args = parser.parse_args(argv)
    return run_command(lambda: _run(args, prog))


def _run(args: argparse.Namespace, prog: str) -> int:
    try:
        tasks = pair_inputs(args.before, args.after)
    except FileProblem as problem:
        print(f"{prog}: {problem}", file=sys.stderr)
        return EXIT_FILE_ERROR
    paint = _painter(args.color, sys.stdout)

    def handle(outcome: Outcome) -> int:
        result = cast(Diff, outcome.diff)  # an outcome without a problem has its diff
        if args.format == "json":
            output = json.dumps(result.to_dict(), ensure_ascii=False)
        elif args.quiet and result.unchanged:
            output = ""
        elif args.format == "markdown":
            output = "\n".join(markdown_lines(result))
        else:
            output = "\n".join(text_lines(result, paint))
        if output:
            try:
                write_standard_output((output + "\n").encode("utf-8"))
            except FileProblem as problem:
                print(f"{prog}: {problem}", file=sys.stderr)
                return EXIT_FILE_ERROR
        return EXIT_FINDINGS if args.fail_on and result.fails(args.fail_on) else 0

    return run_with_progress(diff_one, tasks, args.jobs, args.quiet, prog, handle, verb="compare",
                             done_word="compared")
