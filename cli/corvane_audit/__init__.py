"""Audit load-balancer configurations: the reference and consistency checks every script that
inspects one ends up writing, done once, with partitions and folder paths resolved.

    import corvane_audit
    report = corvane_audit.audit(text, source="edge-lb-01.conf")   # or audit(ltm, report=report)
    for finding in report.findings:
        print(finding.check, finding.severity, finding.message, finding.details,
              [(o.kind, o.path, o.line) for o in finding.objects])

    corvane-audit CONFIG... [--format table|json] [--summary] [--check ID]... [--fail-on warning|error]
                  [--graph FILE.dot|FILE.svg [--graph-all]] [-j N] [--quiet] [--version]

Paths resolve as the appliance resolves them: a reference without a partition ("web_pool") means
/Common/web_pool, and a pool in a folder ("/Tenant/app/web_pool") is found by its whole path.
"""
from __future__ import annotations

import argparse
import functools
import json
import re
import shutil
import socket
import subprocess
import sys
from collections import Counter, defaultdict
from dataclasses import dataclass, field
from itertools import accumulate, chain, compress, filterfalse, repeat
from operator import attrgetter, itemgetter, methodcaller, not_
from typing import (TYPE_CHECKING, Any, Callable, Dict, Final, List, NamedTuple, Optional, Tuple, TypedDict, TypeVar,
                    Union, cast)

import corvane
from corvane_fleet import (
    EXIT_FILE_ERROR,
    EXIT_FINDINGS,
    KINDS,
    FileProblem,
    add_batch_options,
    pool_path,
    pool_paths,
    counts_phrase,
    describe_os_error,
    expand_inputs,
    plural,
    read_input,
    run_command,
    run_with_progress,
    shorten,
    write_atomically,
    write_standard_output,
)

if TYPE_CHECKING:
    from collections.abc import Iterable, Iterator, Mapping, Sequence

    from corvane import MetStanza, ReadReport, ReadReportColumns, RefusedValue
    from corvane_fleet import Input

    # What `corvane.read` reports, in either form.
    _AnyReport = Union[ReadReport, ReadReportColumns]
    # A destination's (address, route domain, port): the port as a number, as the name the
    # module's table of services does not know, or None as LtmPath.port() gives it.
    _DestinationKey = Tuple[str, int, Union[int, str, None]]
    # A pool, or its dict form.
    _Pool = Union[corvane.Pool, Dict[str, Any]]

_K = TypeVar("_K")
_V = TypeVar("_V")

__all__ = ["CHECKS", "GRAPH_ALL_UP_TO", "SCHEMA_ID", "Finding", "ObjectRef", "Reading", "Report", "audit",
           "audit_with_reading", "dot_graph", "main", "pool_path"]

SCHEMA_ID: Final = "corvane-audit/2"
SEVERITIES: Final = ("info", "warning", "error")  # in rising order

# check identifier -> (severity, what it finds), in the order reports list them. The identifiers
# are stable: scripts match them.
CHECKS: Final[Dict[str, Tuple[str, str]]] = {
    "missing-pool": ("error", "a virtual server uses a pool the configuration does not hold"),
    "missing-snat-pool": ("error", "a virtual server's source address translation uses a SNAT pool "
                                   "the configuration does not hold"),
    "unused-pool": ("warning", "a pool no virtual server uses"),
    "unused-snat-pool": ("warning", "a SNAT pool no virtual server uses"),
    "empty-pool": ("warning", "a pool without members"),
    "pool-members-down": ("warning", "a pool none of whose members can take traffic (each member's "
                                     "state is down or its session disabled)"),
    "duplicate-destination": ("error", "enabled virtual servers with the same destination address, "
                                       "route domain, port, protocol, mask and source"),
    "undeclared-partition": ("info", "objects in a partition the configuration does not declare"),
    "partition-not-read": ("info", "objects in a partition whose stanza the reader could not read "
                                   "(its default route domain is not known)"),
    "refused-value": ("warning", "a value the reader refused: the object holds another value than "
                                 "the text writes"),
    "unread-stanza": ("error", "a partition, virtual server, pool or SNAT pool stanza the reader "
                               "could not read (so it is missing from every other check)"),
    "nothing-read": ("error", "an input without any partition, virtual server, pool or SNAT pool "
                              "stanza: not a configuration"),
}

# Above this many virtual servers or pools, the graph draws only what the findings name (and its
# neighbours) unless asked for everything: Graphviz takes minutes over thousands of nodes, and
# what it draws cannot be read.
GRAPH_ALL_UP_TO: Final = 200


class ObjectRef(NamedTuple):
    """An object a finding names: its kind ("partition", "virtual", "pool", "snatpool"), full
    path, and a line: its stanza's, or for refused-value the refused line (None when not known)."""

    kind: str
    path: str
    line: Optional[int] = None


class _FindingFields(NamedTuple):
    check: str
    severity: str
    message: str
    objects: List[ObjectRef]
    details: Dict[str, Any]


class Finding(_FindingFields):
    """One finding; `details` holds what it refers to beyond its objects, by check (the fields are
    listed in report-2.schema.json beside this module)."""

    __slots__ = ()

    def __new__(cls, check: str, severity: str, message: str, objects: Optional[List[ObjectRef]] = None,
                details: Optional[Dict[str, Any]] = None) -> Finding:
        return super().__new__(cls, check, severity, message, [] if objects is None else objects,
                               {} if details is None else details)


# Findings and their objects are tuples so that a large configuration's many can be made without a
# Python call each.
_object_ref = cast("Callable[[Iterable[Any]], ObjectRef]", functools.partial(tuple.__new__, ObjectRef))
_finding = cast("Callable[[Iterable[Any]], Finding]", functools.partial(tuple.__new__, Finding))


class ObjectDict(TypedDict):
    """An object of a finding in the JSON form."""

    kind: str
    path: str
    line: Optional[int]


class FindingDict(TypedDict):
    """A finding in the JSON form."""

    check: str
    severity: str
    message: str
    objects: List[ObjectDict]
    details: Dict[str, Any]


class ReportDict(TypedDict):
    """The JSON form of a Report (report-2.schema.json)."""

    schema: str
    source: str
    counts: Dict[str, int]
    checks: List[str]
    summary: Dict[str, int]
    findings: List[FindingDict]


@dataclass
class Report:
    source: str
    counts: Dict[str, int]  # kind -> number of records read
    findings: List[Finding] = field(default_factory=list)
    checks: Tuple[str, ...] = tuple(CHECKS)  # the checks that ran

    def summary(self) -> dict[str, int]:
        totals = {severity: 0 for severity in SEVERITIES}
        for finding in self.findings:
            totals[finding.severity] += 1
        return totals

    def check_counts(self) -> dict[str, int]:
        """check -> number of findings, for the checks with any, in the order of CHECKS."""
        found = Counter(finding.check for finding in self.findings)
        return {check: found[check] for check in CHECKS if found[check]}

    def reaches(self, severity: str) -> bool:
        """Whether a finding of `severity` or above exists."""
        floor = SEVERITIES.index(severity)
        return any(SEVERITIES.index(finding.severity) >= floor for finding in self.findings)

    def to_dict(self) -> ReportDict:
        """The JSON form; its schema ships as report-2.schema.json beside this module."""
        return {
            "schema": SCHEMA_ID,
            "source": self.source,
            "counts": {KINDS[kind].attribute: count for kind, count in self.counts.items()},
            "checks": list(self.checks),
            "summary": self.summary(),
            "findings": [
                {
                    "check": finding.check,
                    "severity": finding.severity,
                    "message": finding.message,
                    "objects": [{"kind": o.kind, "path": o.path, "line": o.line} for o in finding.objects],
                    "details": finding.details,
                }
                for finding in self.findings
            ],
        }


# ---- paths ---------------------------------------------------------------------------------------

def resolve(reference: str) -> Optional[str]:
    """The full path a reference names: one without a partition lies in Common."""
    reference = reference.strip()
    if not reference:
        return None
    return reference if reference.startswith("/") else "/Common/" + reference


def partition_of(path: str) -> str:
    """The partition of a full path ("/Tenant/app/web_pool" -> "Tenant")."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[1] else "Common"


def stanza_path(kind: str, header: str) -> str:
    """The path of an object as its stanza's header names it: partitions by name, the others by
    full path."""
    return header if kind == "partition" else resolve(header) or header


@functools.lru_cache(maxsize=None)
def _port_number(port: str) -> Union[int, str, None]:
    if port.isdigit():
        return int(port)
    if port == "any":
        return 0
    # The module's service-name table; 65535 means the name is not in it.
    number = corvane.LtmPath("/Common/0.0.0.0:" + port).port()
    return number if number != 65535 else port


def _address(text: str) -> str:
    """IPv6 addresses have many spellings of one address; IPv4 addresses and names are compared as
    written."""
    if ":" not in text:
        return text
    try:
        return socket.inet_ntop(socket.AF_INET6, socket.inet_pton(socket.AF_INET6, text))
    except (OSError, ValueError):
        return text


# Most destinations are "/partition/IPv4 address:port", with "%route domain" perhaps: an address
# without ":" is compared as written, and the port is a number. Over destinations a line each, a
# line is that in its parts, or else whole in the last group.
_DESTINATION_LINES: Final = re.compile(r"^(?:/([^/\s]*)/([0-9.]+)(?:%([0-9]+))?:([0-9]+)|(.*))$", re.MULTILINE)
# Over the same lines, with the route domain before the port taken out: a destination written as
# most are, "/partition/address:port" with an IPv4 address or "/partition/address.port" with an IPv6
# address in hexadecimal digits and colons, the port in digits as int() writes them, gives
# "address:port" (the IPv4 address as written, following a "/") or "/address.port" (the IPv6
# address as written, to be brought to one spelling). Any other line gives "".
_ROUTE_DOMAIN_BEFORE_PORT: Final = re.compile(r"%[0-9]+(?=[:.](?:0|[1-9][0-9]*)$)", re.MULTILINE)
_ADDRESS_AND_PORT_LINES: Final = re.compile(r"^/[^/\n]*/?((?<=/)[0-9.]+:(?:0|[1-9][0-9]*)"
                                     r"|/[0-9A-Fa-f]*:[0-9A-Fa-f]*:[0-9A-Fa-f:]*\.(?:0|[1-9][0-9]*))$|^.*$",
                                     re.MULTILINE)


def _joined(destinations: Sequence[str]) -> Optional[str]:
    """The destinations a line each, or None when one set by a program holds a line break."""
    text = "\n".join(destinations)
    return text if text.count("\n") == len(destinations) - 1 else None


def _address_and_port(address: str, port: Union[int, str, None]) -> str:
    """A destination's address (in one spelling) and port as _ADDRESS_AND_PORT_LINES gives them."""
    return f"/{address}.{port}" if ":" in address else f"{address}:{port}"


def _destination_keys(destinations: Sequence[str], default_rds: Mapping[str, int]) -> list[Optional[_DestinationKey]]:
    """destination_key() of each destination, None for an empty one; those in the usual form are
    keyed a column at a time."""
    text = _joined(destinations)
    parts = _DESTINATION_LINES.findall(text) if text is not None else \
        [("", "", "", "", destination) for destination in destinations]
    if not parts:
        return []
    partitions, addresses, rds, ports, _ = zip(*parts)
    # Few distinct partitions, route domains and ports: each is converted once.
    route_domain: _Converted[tuple[str, str], int] = _Converted(
        lambda pair: int(pair[1]) if pair[1] else default_rds.get(pair[0] or "Common", 0))
    port_number: _Converted[str, Optional[int]] = _Converted(lambda port: int(port) if port else None)
    keys: list[Optional[_DestinationKey]] = list(zip(addresses, map(route_domain.__getitem__, zip(partitions, rds)),
                    map(port_number.__getitem__, ports)))
    for index in compress(range(len(keys)), map(not_, addresses)):  # the destinations written otherwise
        keys[index] = destination_key(destinations[index], default_rds) if destinations[index].strip() else None
    return keys


def destination_key(destination: str, default_rds: Mapping[str, int]) -> _DestinationKey:
    """(address, route domain, port) of a destination such as "/Common/10.0.0.1%2:https" or
    "/Common/2001:db8::1.443" (a port after an IPv6 address follows a dot). Without a route domain
    the destination's partition's default route domain applies."""
    text = destination.strip()
    partition, rest = "Common", text
    if text.startswith("/"):
        folder, _, rest = text.rpartition("/")
        # The folder's first component ("/Tenant/app" -> "Tenant"), as partition_of(folder + "/x").
        end = folder.find("/", 1)
        partition = (folder[1:end] if end != -1 else folder[1:]) or "Common"
    separator = "." if rest.count(":") > 1 else ":"
    address, found, port = rest.rpartition(separator)
    if not found:
        address, port = rest, ""
    address, percent, rd_text = address.partition("%")
    rd = int(rd_text) if percent and rd_text.isdigit() else default_rds.get(partition, 0)
    return _address(address), rd, _port_number(port)


def _network(text: str, unwritten: str) -> str:
    """A mask or source as compared: `unwritten` when it is not written, IPv6 addresses in one
    spelling."""
    text = text.strip()
    if not text:
        return unwritten
    address, slash, length = text.partition("/")
    return _address(address) + slash + length


def _mask_and_source(mask: str, source: str, ipv6: bool) -> tuple[str, str]:
    """(mask, source) as compared. A virtual server without them listens for one address (a host
    mask) from any source, as one that writes those does."""
    if ipv6:
        return _network(mask, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), _network(source, "::/0")
    return _network(mask, "255.255.255.255"), _network(source, "0.0.0.0/0")


def _last_word(text: str) -> str:
    """A member's state or session as judged: "user-down" is down, "monitor-enabled" enabled."""
    return text.strip().lower().split("-")[-1]


def _member_down(member: Mapping[str, Any]) -> bool:
    return _last_word(member.get("state", "")) == "down" or _last_word(member.get("session", "")) == "disabled"


class _Converted(dict[_K, _V]):
    """value -> convert(value), each converted when first looked up."""

    def __init__(self, convert: Callable[[_K], _V]) -> None:
        super().__init__()
        self.convert = convert

    def __missing__(self, value: _K) -> _V:
        converted = self[value] = self.convert(value)
        return converted


def _codes(lists: Iterable[Iterable[str]], code: Callable[[str], int]) -> bytes:
    """`code(value)` of each value in `lists` in order, as bytes; configurations use few distinct
    values, so each is converted once."""
    return bytes(map(_Converted(code).__getitem__, chain.from_iterable(lists)))


class _Records:
    """The fields of an LTM's records the checks read, each a column in the LTM's order, read with
    `LTM.column`, which builds no object for the records themselves."""

    ltm: corvane.LTM
    partitions: list[tuple[str, int]]  # (name, default route domain)
    virtual_names: list[str]
    virtual_pools: list[str]
    virtual_destinations: list[str]
    virtual_snat_pools: list[str]
    pool_paths: list[str]
    pool_partitions: Optional[set[str]]
    pool_sizes: list[int]
    pool_all_down: list[bool]
    snat_pools: list[str]

    def __init__(self, ltm: corvane.LTM) -> None:
        self.ltm = ltm
        self.partitions = list(zip(*ltm.columns(["partitions.name", "partitions.rd"])))
        self.virtual_names, self.virtual_pools, self.virtual_destinations = ltm.columns(
            ["virtual_servers.name", "virtual_servers.pool", "virtual_servers.destination"])
        self.virtual_snat_pools = ltm.column("virtual_servers.snat.pool")
        names, partitions = ltm.columns(["pools.name", "pools.partition"])
        self.pool_paths = pool_paths(names, partitions)
        text = "\n".join(names)
        in_folders = text.startswith("/") or "\n/" in text
        # The partitions the pools' paths begin with, when no pool lies in a folder.
        self.pool_partitions = None if in_folders else set(partitions)
        states, sessions = ltm.columns(["pools.members.state", "pools.members.session"])
        self.pool_sizes = list(map(len, states))
        # A byte per member, over all members at once: its state's code OR its session's, a letter
        # when it cannot take traffic and a space when it can. A pool's members are all down when
        # its run of bytes is all letters.
        state_codes = _codes(states, lambda state: 0x61 if _last_word(state) == "down" else 0x20)
        session_codes = _codes(sessions, lambda session: 0x41 if _last_word(session) == "disabled" else 0x20)
        members = (int.from_bytes(state_codes, "little") | int.from_bytes(session_codes, "little")).to_bytes(
            len(state_codes), "little")
        ends = list(accumulate(self.pool_sizes))
        self.pool_all_down = list(map(bytes.isalpha, map(members.__getitem__, map(slice, chain((0,), ends), ends))))
        self.snat_pools = ltm.column("snat_pools.name")

    def listening(self) -> list[tuple[bool, str, str, str]]:
        """(disabled, protocol, mask, source) of every virtual server: read only when another
        shares a virtual server's destination address, route domain and port."""
        ltm = self.ltm
        return list(zip(*ltm.columns(["virtual_servers.disabled", "virtual_servers.ip_protocol",
                                      "virtual_servers.mask", "virtual_servers.source"])))

    def counts(self, common_added: bool) -> dict[str, int]:
        """kind -> records read; `common_added`: the last partition is the one the reader added."""
        return {"partition": len(self.partitions) - common_added, "virtual": len(self.virtual_names),
                "pool": len(self.pool_paths), "snatpool": len(self.snat_pools)}


def _resolved(references: Iterable[str]) -> dict[str, Optional[str]]:
    """reference -> the path it names, for each distinct reference."""
    return {reference: resolve(reference) for reference in set(references)}


def _whole_paths(references: list[str]) -> bool:
    """Whether each of `references` (a list) is a whole path without blanks around it, which
    names itself: when the least and the greatest begin with "/", all do."""
    return (not references or min(references)[:1] == max(references)[:1] == "/") and \
        list(map(str.strip, references)) == references


def _named(references: Iterable[str]) -> set[str]:
    """The paths `references` name (an empty one names none)."""
    written = set(references)
    written.discard("")
    if _whole_paths(list(written)):
        return written
    named = set(map(resolve, written))
    named.discard(None)  # blanks only
    return cast("set[str]", named)


def _unused(targets: dict[str, int], used: set[str]) -> tuple[list[int], list[str]]:
    """(indexes, paths) of the targets whose path is not in `used`, in the targets' order."""
    paths = list(filterfalse(used.__contains__, targets))
    return list(map(targets.__getitem__, paths)), paths


def _first_index(paths: Sequence[str]) -> dict[str, int]:
    """path -> the index of its first record, in the order the paths first appear."""
    first = dict(zip(paths, range(len(paths))))
    if len(first) == len(paths):
        return first
    first = {}
    for index, path in enumerate(paths):
        first.setdefault(path, index)
    return first


def _folder_partition(folder: str) -> str:
    """The partition of the paths in `folder` (a path without its last component)."""
    return partition_of(folder + "/x") if folder.startswith("/") else "Common"


@functools.lru_cache(maxsize=None)
def _report_keys(name: str) -> tuple[str, ...]:
    """The keys of the entries of the report's list `name` ("stanzas", "refused"), as the reader
    names them: an empty report by column holds them all."""
    return tuple(corvane.read("", columns=True)[1][name])  # type: ignore[literal-required]


def _columns(report: _AnyReport, name: str) -> Mapping[str, Any]:
    """The report's list `name`, as `corvane.read` gives it, by column: key -> its values."""
    entries = report[name]  # type: ignore[literal-required]
    if isinstance(entries, dict):
        return entries
    return {key: list(map(itemgetter(key), entries)) for key in _report_keys(name)}


def _rows(columns: Mapping[str, list[Any]], indexes: Iterable[int]) -> list[dict[str, Any]]:
    """The entries at `indexes` of a list of the report given by column, each a dict."""
    keys = list(columns)
    return [dict(zip(keys, map(itemgetter(index), columns.values()))) for index in indexes]

# A stanza's number: its kind's place in KINDS, from 1; 0 for a stanza not read.
_KIND_NUMBERS: Final = {kind: number for number, kind in enumerate(KINDS, 1)}


def _selecting(number: int) -> bytes:
    """The translation of stanza numbers that keeps `number` as 1 and makes every other 0."""
    return bytes(map(number.__eq__, range(256)))


class Reading:
    """What the reader's report tells of an LTM read with it: the line of each record's stanza
    (`lines`), and the stanzas (`unread`) and values (`refused`) the reader could not read."""

    def __init__(self, report: _AnyReport, records: _Records) -> None:
        stanzas, refused = _columns(report, "stanzas"), _columns(report, "refused")
        self.common_added = bool(report["common_added"])
        # Rows of the report's own keys.
        self.refused = cast("list[RefusedValue]", _rows(refused, range(len(refused["kind"]))))
        self.nothing_recognised = not stanzas["kind"]
        self.numbers = bytearray(map(_KIND_NUMBERS.__getitem__, stanzas["kind"]))
        self.all_lines: list[int] = stanzas["line"]
        reads = stanzas["read"]
        unread_at = [] if all(reads) else list(compress(range(len(reads)), map(not_, reads)))
        for index in unread_at:
            self.numbers[index] = 0
        self.unread = cast("list[MetStanza]", _rows(stanzas, unread_at))
        self.record_counts = records.counts(False)
        self._lines: dict[str, Optional[list[Optional[int]]]] = {}

    def lines(self, kind: str) -> Optional[list[Optional[int]]]:
        """The line of the stanza of each record of `kind`, or None when not known. The i-th stanza
        read of a kind is the i-th record of that kind; a kind whose records differ in number from
        its stanzas read (an LTM changed since) has no lines."""
        if kind not in self._lines:
            run: list[Optional[int]]
            run = list(compress(self.all_lines, self.numbers.translate(_selecting(_KIND_NUMBERS[kind]))))
            if kind == "partition" and self.common_added:
                run.append(None)
            self._lines[kind] = run if len(run) == self.record_counts[kind] else None
        return self._lines[kind]


# ---- the checks ----------------------------------------------------------------------------------

class _Audit:
    """The checks over the records. Most of a large configuration is fine, so the reference and
    partition checks first ask, over whole lists at once, whether anything is amiss, and walk the
    records one by one only to name what is."""

    def __init__(self, records: _Records, reading: Optional[Reading]) -> None:
        self.records = records
        self.reading = reading
        self.findings: dict[str, list[Finding]] = {check: [] for check in CHECKS}

    def refs(self, kind: str, indexes: Iterable[int], paths: Iterable[str]) -> list[ObjectRef]:
        """ObjectRefs for records of `kind`, each with its stanza's line when that is known."""
        lines = self.reading.lines(kind) if self.reading is not None else None
        found: Iterator[Optional[int]] = map(lines.__getitem__, indexes) if lines is not None else repeat(None)
        return list(map(_object_ref, zip(repeat(kind), paths, found)))

    def add(self, check: str, message: str, objects: list[ObjectRef], details: Optional[dict[str, Any]] = None) -> None:
        self.findings[check].append(Finding(check, CHECKS[check][0], message, objects, details or {}))

    def add_each(self, check: str, messages: Iterable[str], kind: str, indexes: Iterable[int], paths: Iterable[str],
                 details: Optional[Iterable[dict[str, Any]]] = None) -> None:
        """One finding with one object for each of `indexes`; `messages` and `details` give each
        finding's in turn (no details by default)."""
        refs = self.refs(kind, indexes, paths)
        self.findings[check].extend(map(_finding, zip(repeat(check), repeat(CHECKS[check][0]), messages,
                                                      map(list, zip(refs)), details or map(dict.copy, repeat({})))))

    def virtual_paths(self, indexes: Iterable[int]) -> list[str]:
        return [resolve(self.records.virtual_names[index]) or "" for index in indexes]

    def run(self) -> list[Finding]:
        records = self.records
        pools = _first_index(records.pool_paths)
        names = records.snat_pools
        snat_pools = _first_index(names if _whole_paths(names) else [resolve(name) or "" for name in names])
        declared = {name for name, _ in records.partitions} | {"Common"}
        default_rds = dict(records.partitions)

        used_pools, used_snat_pools = _named(records.virtual_pools), _named(records.virtual_snat_pools)
        self._references(pools, used_pools, records.virtual_pools, "missing-pool", "pool", "pool")
        self._references(snat_pools, used_snat_pools, records.virtual_snat_pools, "missing-snat-pool", "SNAT pool",
                         "snat_pool")
        unused = "no virtual server uses it"
        self.add_each("unused-pool", repeat(unused), "pool", *_unused(pools, used_pools))
        self.add_each("unused-snat-pool", repeat(unused), "snatpool", *_unused(snat_pools, used_snat_pools))
        sizes, all_down, firsts = records.pool_sizes, records.pool_all_down, list(pools.values())
        if len(firsts) < len(sizes):  # a path repeats: its pool is the first record of it
            firsts_sizes, firsts_down = list(map(sizes.__getitem__, firsts)), list(map(all_down.__getitem__, firsts))
        else:
            firsts_sizes, firsts_down = sizes, all_down
        empty = list(compress(firsts, map(not_, firsts_sizes)))
        self.add_each("empty-pool", repeat("has no members"), "pool", empty, map(records.pool_paths.__getitem__, empty))
        down = list(compress(firsts, firsts_down))
        members = list(map(sizes.__getitem__, down))
        message: _Converted[int, str]
        message = _Converted(lambda count: f"none of its {plural(count, 'member')} can take traffic "
                                           "(each is down or disabled)")
        self.add_each("pool-members-down", map(message.__getitem__, members), "pool", down,
                      map(records.pool_paths.__getitem__, down), map(dict.fromkeys, repeat(("members",)), members))
        self._duplicates(default_rds)
        self._partitions(declared, pools, snat_pools)
        if self.reading is not None:
            self._reading()
        return list(chain.from_iterable(self.findings.values()))

    def _references(self, targets: dict[str, int], used: set[str], references: list[str], check: str, title: str,
                    detail: str) -> None:
        """Virtual servers whose reference (a pool's or a SNAT pool's) names no target; `used` are
        the paths named."""
        if targets.keys() >= used:
            return
        resolved = _resolved(references)
        for index, reference in enumerate(references):
            path = resolved[reference]
            if path is not None and path not in targets:
                self.add(check, f"uses {title} {path}, which the configuration does not hold",
                         self.refs("virtual", [index], self.virtual_paths([index])), {detail: path})

    def _duplicates(self, default_rds: dict[str, int]) -> None:
        """Enabled virtual servers that share a destination, protocol, mask and source. Virtual
        servers that share a destination share its address and port, which are compared first,
        a column at a time; the destinations are keyed whole, and the other fields read, only for
        the virtual servers whose address and port another shares."""
        records = self.records
        destinations = records.virtual_destinations
        text = _joined(destinations)
        written = _ADDRESS_AND_PORT_LINES.findall(_ROUTE_DOMAIN_BEFORE_PORT.sub("", text)) if text is not None \
            else [""] * len(destinations)
        # The lines to look at again, "" and "/address.port", sort before the digits an IPv4
        # address begins with (one that begins with "." stays as it is).
        for index in compress(range(len(written)), map("0".__gt__, written)):
            if written[index].startswith("/"):
                address, _, port = written[index][1:].rpartition(".")
                written[index] = _address_and_port(_address(address), port)
            elif not written[index]:  # the destinations written otherwise
                key = destination_key(destinations[index], default_rds) if destinations[index].strip() else None
                written[index] = key and _address_and_port(key[0], key[2])
        counted = Counter(written)
        counted.pop(None, None)  # without a destination
        repeated = set(compress(counted, map((1).__lt__, counted.values())))
        if not repeated:
            return
        candidates = list(compress(range(len(written)), map(repeated.__contains__, written)))
        keys = _destination_keys(list(map(destinations.__getitem__, candidates)), default_rds)
        counted = Counter(keys)
        if len(counted) == len(keys):  # no destination repeats
            return
        shared: defaultdict[tuple[str, int, Union[int, str, None], str, str, str], list[int]] = defaultdict(list)
        listening: _Converted[tuple[str, str, str, bool], tuple[str, str, str]]
        listening = _Converted(lambda fields: (fields[0].strip(),) + _mask_and_source(*fields[1:]))
        fields = records.listening()
        # A candidate's destination is not blank, so it has a key.
        for index, key in zip(candidates, cast("list[_DestinationKey]", keys)):
            if counted[key] > 1:
                disabled, protocol, mask, source = fields[index]
                if not disabled:
                    shared[key + listening[protocol, mask, source, ":" in key[0]]].append(index)
        for unshared in [key for key, indexes in shared.items() if len(indexes) < 2]:
            del shared[unshared]
        for (address, rd, port, protocol, mask, source), indexes in shared.items():
            self.add("duplicate-destination",
                     f"{len(indexes)} enabled virtual servers listen on {address}%{rd}:{port} "
                     f"{protocol or '(no protocol)'}, mask {mask}, from {source}",
                     self.refs("virtual", indexes, self.virtual_paths(indexes)),
                     {"address": address, "route_domain": rd, "port": port, "protocol": protocol,
                      "mask": mask, "source": source})

    def _partitions(self, declared: set[str], pools: dict[str, int], snat_pools: dict[str, int]) -> None:
        """Objects in partitions the configuration does not declare, or whose stanza it could not
        read, by partition in the order they are first met: virtual servers, then pools, then SNAT
        pools."""
        # A path beginning "/partition/" lies in that partition; one that begins otherwise is
        # looked at closely (a partition's name holding "/" too: "/a/b/x" lies in a).
        plain = {name for name in declared if "/" not in name}
        in_declared = methodcaller("startswith", tuple(f"/{name}/" for name in plain))
        records = self.records
        virtual_names = records.virtual_names
        groups = [("virtual", virtual_names, range(len(virtual_names))),
                  ("pool", pools.keys(), pools.values()),
                  ("snatpool", snat_pools.keys(), snat_pools.values())]
        # Pools outside folders lie in the partitions their paths begin with.
        if (all(map(in_declared, virtual_names))
                and (records.pool_partitions is not None and records.pool_partitions <= plain
                     or all(map(in_declared, pools.keys())))
                and all(map(in_declared, snat_pools.keys()))):
            return
        outside: defaultdict[str, list[ObjectRef]] = defaultdict(list)
        partitions: dict[str, str] = {}  # folder -> its partition
        for kind, paths, indexes in groups:
            for path, index in zip(paths, indexes):
                if in_declared(path):
                    continue
                # A virtual server's name without a partition resolves to Common, as a path whose
                # folder lies outside any partition (empty, or not beginning with "/") does.
                folder = path.strip().rpartition("/")[0]
                if folder not in partitions:
                    partitions[folder] = _folder_partition(folder)
                if partitions[folder] not in declared:
                    # A virtual server's name is not blank, so it names a path.
                    path = cast(str, resolve(path)) if kind == "virtual" else path
                    outside[partitions[folder]] += self.refs(kind, [index], [path])
        unread: dict[str, int] = {}  # partition -> the line of its first stanza not read
        for stanza in self.reading.unread if self.reading is not None else ():
            if stanza["kind"] == "partition":
                unread.setdefault(stanza["path"], stanza["line"])
        for partition, refs in outside.items():
            objects = plural(len(refs), "object is", "objects are")
            if partition in unread:
                self.add("partition-not-read",
                         f"{objects} in partition {partition}, whose stanza (line {unread[partition]}) was "
                         "not read, so its default route domain is not known", refs,
                         {"partition": partition, "line": unread[partition]})
            else:
                self.add("undeclared-partition",
                         f"{objects} in partition {partition}, which the configuration does not declare",
                         refs, {"partition": partition})

    def _reading(self) -> None:
        """The reader's own findings: values it refused, stanzas it could not read, and a text in
        which it recognised nothing."""
        reading = cast(Reading, self.reading)  # run() asks only when there is one
        for refused in reading.refused:
            kind, key, value, kept = refused["kind"], refused["key"], refused["value"], refused["kept"]
            self.add("refused-value", f"{key} {shown(value)} is not a valid value; it reads as {shown(kept)}",
                     [ObjectRef(kind, stanza_path(kind, refused["path"]), refused["line"])],
                     {"key": key, "value": value, "kept": kept})
        for stanza in reading.unread:
            kind, error = stanza["kind"], cast(str, stanza["error"])  # a stanza not read has its error
            self.add("unread-stanza", error, [ObjectRef(kind, stanza_path(kind, stanza["path"]), stanza["line"])],
                     {"error": error})
        if reading.nothing_recognised:
            self.add("nothing-read", "no partition, virtual server, pool or SNAT pool stanza was found: "
                                     "this is not a configuration", [])


def shown(value: object) -> str:
    """A value in a message: as written, or quoted when empty or holding blanks."""
    text = str(value)
    return text if text and not any(character.isspace() for character in text) else json.dumps(text)


def _selected(checks: Optional[Iterable[str]]) -> tuple[str, ...]:
    """The checks to run, in the order of CHECKS; ValueError names an unknown one."""
    if checks is None:
        return tuple(CHECKS)
    wanted = set(checks)
    unknown = sorted(wanted - set(CHECKS))
    if unknown:
        raise ValueError(f"unknown check {unknown[0]!r}; the checks are: {', '.join(CHECKS)}")
    return tuple(check for check in CHECKS if check in wanted)


def audit(config: Union[str, corvane.LTM], *, text: Optional[str] = None, report: Optional[_AnyReport] = None,
          source: str = "<text>", checks: Optional[Iterable[str]] = None) -> Report:
    """Audits a configuration. `config` is its text, read once with `corvane.read`; or an `LTM`,
    with `report=` the report `corvane.read` gave with it (either form), or `text=` the text it was read from,
    which is then read again with `corvane.read` for its report. The report gives the lines of the
    objects (its stanzas read, by place, are the LTM's records), the stanzas and values the reader
    could not read, and whether it recognised anything. With neither, lines are None, those checks
    do not run, and the counts include the Common partition the reader adds when none is declared.
    `checks` keeps the findings of only those checks (identifiers of CHECKS)."""
    selected = _selected(checks)
    if isinstance(config, str):
        config, report = corvane.read(config, columns=True)
    elif report is None and text is not None:
        report = corvane.read(text, columns=True)[1]
    return _audit(config, report, source, selected)[0]


def audit_with_reading(ltm: corvane.LTM, report: _AnyReport, *, source: str = "<text>") -> tuple[Report, Reading]:
    """The audit of an LTM with the report `corvane.read` gave with it, and that report's Reading,
    for callers that name the LTM's objects too (their stanzas' lines, the stanzas not read)."""
    audited, reading = _audit(ltm, report, source, tuple(CHECKS))
    return audited, cast(Reading, reading)


def _audit(ltm: corvane.LTM, report: Optional[_AnyReport], source: str,
           checks: tuple[str, ...]) -> tuple[Report, Optional[Reading]]:
    records = _Records(ltm)
    reading = Reading(report, records) if report is not None else None
    findings = _Audit(records, reading).run()
    if len(checks) < len(CHECKS):
        findings = [finding for finding in findings if finding.check in checks]
    counts = records.counts(reading is not None and reading.common_added)
    return Report(source, counts, findings, checks), reading


# ---- the graph ---------------------------------------------------------------------------------

def _quoted(text: str) -> str:
    """A DOT string: a double-quoted ID in which quotes and backslashes cannot end it early."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\r", "") + '"'


def _member_label(member: Mapping[str, Any]) -> str:
    """The member's address and port (an IPv6 address's port after a dot), then its destination
    when that is something else."""
    name, port = member["name"], member.get("port", "")
    label = name + (("." if name.count(":") > 1 else ":") + port if port else "")
    return label if member["destination"] == name else f"{label}\n{member['destination']}"


_GRAPH_VIRTUAL_FIELDS: Final = attrgetter("name", "destination", "pool")


def _graph_records(config: Union[corvane.LTM, dict[str, Any]]) -> tuple[list[tuple[str, str, str]],
                                                                         list[tuple[str, _Pool]]]:
    """([(name, destination, pool reference)], [(pool path, pool)]) of an `LTM` or its dict form;
    a pool's members are read only when it is drawn."""
    if isinstance(config, dict):
        virtuals = [(v["name"], v["destination"], v.get("pool", "")) for v in config["virtual_servers"]]
        return virtuals, [(pool_path(pool), pool) for pool in config["pools"]]
    virtuals = [(str(name), str(destination), str(pool))
                for name, destination, pool in map(_GRAPH_VIRTUAL_FIELDS, config.virtual_servers)]
    return virtuals, [(pool_path(pool), pool) for pool in config.pools]


def _members(pool: _Pool) -> list[dict[str, Any]]:
    return cast("list[dict[str, Any]]", (pool if isinstance(pool, dict) else pool.to_dict()).get("members", []))


def dot_graph(config: Union[corvane.LTM, dict[str, Any]], only: Optional[Iterable[tuple[str, str]]] = None) -> str:
    """The virtual server -> pool -> member graph in Graphviz DOT; `config` is an `LTM` or its dict
    form. A pool that a virtual server names but the configuration lacks is drawn in red. `only`,
    (kind, full path) pairs such as a report's objects, draws only those virtual servers and pools
    and their neighbours: a virtual server's pool with its members, and a pool's members and the
    virtual servers that use it."""
    virtuals, pools = _graph_records(config)
    references = [resolve(pool) for _, _, pool in virtuals]
    lines = ["digraph corvane {", "  rankdir=LR;", '  node [fontname="Helvetica", fontsize=10];']
    drawn_virtuals: Sequence[int]
    drawn_pools: Optional[set[Optional[str]]]
    if only is None:
        drawn_virtuals = range(len(virtuals))
        drawn_pools = None
    else:
        named = set(only)
        named_pools: set[Optional[str]] = {path for kind, path in named if kind == "pool"}
        is_named = [("virtual", resolve(name)) in named for name, _, _ in virtuals]
        drawn_virtuals = [index for index, pool in enumerate(references) if is_named[index] or pool in named_pools]
        drawn_pools = named_pools | {references[index] for index in drawn_virtuals if is_named[index]}
        shown = sum(path in drawn_pools for path, _ in pools)
        label = (f"{len(drawn_virtuals)} of {plural(len(virtuals), 'virtual server')} and {shown} of "
                 f"{plural(len(pools), 'pool')}: those the findings name, and their neighbours")
        lines += [f"  label={_quoted(label)};", "  labelloc=t;"]
    known: set[str] = set()
    for path, record in pools:
        known.add(path)
        if drawn_pools is not None and path not in drawn_pools:
            continue
        lines.append(f"  {_quoted('pool:' + path)} [label={_quoted(path)}, shape=ellipse];")
        for number, member in enumerate(_members(record), 1):
            # Names and ports need not be unique within a pool, so members are told apart by place.
            member_id = f"member:{path}#{number}"
            style = ", style=dashed" if _member_down(member) else ""
            lines.append(f"  {_quoted(member_id)} [label={_quoted(_member_label(member))}, shape=note{style}];")
            lines.append(f"  {_quoted('pool:' + path)} -> {_quoted(member_id)};")
    missing: set[str] = set()
    for index in drawn_virtuals:
        name, destination, _ = virtuals[index]
        pool = references[index]
        label = f"{name}\n{destination}"
        lines.append(f"  {_quoted('virtual:' + name)} [label={_quoted(label)}, shape=box];")
        if pool is None:
            continue
        if pool not in known and pool not in missing:
            missing.add(pool)
            lines.append(f"  {_quoted('pool:' + pool)} [label={_quoted(pool + ' (missing)')}, "
                         "shape=ellipse, color=red, fontcolor=red];")
        color = " [color=red]" if pool in missing else ""
        lines.append(f"  {_quoted('virtual:' + name)} -> {_quoted('pool:' + pool)}{color};")
    lines.append("}")
    return "\n".join(lines) + "\n"


def write_graph(dot_text: str, path: str) -> None:
    """Writes DOT to a .dot file, or renders it with Graphviz's `dot` for .svg; either way `path`
    appears only when complete."""
    if not path.endswith(".svg"):
        write_atomically(path, dot_text.encode("utf-8"))
        return
    program = shutil.which("dot")
    if program is None:
        raise FileProblem(f"cannot render {path!r}: Graphviz's 'dot' program is not installed "
                          "(write a .dot file instead)")
    result = subprocess.run([program, "-Tsvg"], input=dot_text.encode("utf-8"), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        message = result.stderr.decode("utf-8", "replace").strip().splitlines()
        raise FileProblem(f"cannot render {path!r}: dot: {message[-1] if message else 'failed'}")
    write_atomically(path, result.stdout)


# ---- the command ---------------------------------------------------------------------------------

@dataclass
class Task:
    source: Input
    text: Optional[str]  # standard input, read before the workers start
    checks: Tuple[str, ...]
    graph: bool
    graph_all: bool


@dataclass
class Outcome:
    label: str
    problem: Optional[str] = None
    report: Optional[Report] = None
    graph: Optional[str] = None
    graph_note: Optional[str] = None  # why the graph leaves objects out, when it does
    unread: int = 0  # stanzas the reader could not read
    nothing_recognised: bool = False  # no stanza of the four kinds in the input


def audit_one(task: Task) -> Outcome:
    """Audits one input; runs in a worker process for batches."""
    outcome = Outcome(task.source.label)
    try:
        _audit_into(outcome, task)
    except FileProblem as problem:
        outcome.problem = str(problem)
    except MemoryError:
        # This input needs more memory than there is; what it took is freed as this returns,
        # and the other inputs go on.
        outcome.problem = f"cannot audit {task.source.label!r}: out of memory"
    return outcome


def _audit_into(outcome: Outcome, task: Task) -> None:
    text = task.text if task.text is not None else read_input(task.source)
    ltm, reading = corvane.read(text, columns=True)
    del text  # a large text is not needed while the records are read
    outcome.report = _audit(ltm, reading, task.source.label, task.checks)[0]
    outcome.unread = reading["stanzas"]["read"].count(False)
    outcome.nothing_recognised = not reading["stanzas"]["kind"]
    if task.graph:
        counts = outcome.report.counts
        if task.graph_all or max(counts["virtual"], counts["pool"]) <= GRAPH_ALL_UP_TO:
            outcome.graph = dot_graph(ltm)
        else:
            named = {(o.kind, o.path) for finding in outcome.report.findings for o in finding.objects}
            outcome.graph = dot_graph(ltm, only=named)
            outcome.graph_note = (f"the graph draws only the objects the findings name and their neighbours: "
                                  f"the configuration holds more than {GRAPH_ALL_UP_TO} virtual servers or "
                                  "pools (--graph-all draws all)")


def object_text(ref: ObjectRef) -> str:
    where = f" (line {ref.line})" if ref.line is not None else ""
    return f"{KINDS[ref.kind].title} {ref.path}{where}"


def severity_phrase(totals: Mapping[str, int]) -> str:
    return ", ".join(plural(totals[severity], severity) for severity in reversed(SEVERITIES) if totals[severity])


def table_lines(report: Report, quiet: bool = False) -> list[str]:
    """The readable report: the counts, then the findings grouped by check with their numbers."""
    if not report.findings:
        return [] if quiet else [f"{report.source}: {counts_phrase(report.counts)}; no findings"]
    lines = [f"{report.source}: {counts_phrase(report.counts)}; {severity_phrase(report.summary())}"]
    groups: defaultdict[str, list[Finding]] = defaultdict(list)
    for finding in report.findings:
        groups[finding.check].append(finding)
    for check, findings in groups.items():
        lines.append(f"  {CHECKS[check][0]:<8} {check} ({len(findings)})")
        for finding in findings:
            message = shorten(finding.message) if check == "unread-stanza" else finding.message
            if len(finding.objects) == 1:
                lines.append(f"    {object_text(finding.objects[0])}: {message}")
            else:
                lines.append(f"    {message}" + (":" if finding.objects else ""))
                lines.extend(f"      {object_text(ref)}" for ref in finding.objects)
    return lines


def summary_line(label: str, severities: Mapping[str, int], checks: Mapping[str, int]) -> str:
    """'label: 1 error, 2 warnings; missing-pool 1, unused-pool 2', or 'label: no findings';
    `severities` and `checks` are counts by severity and by check."""
    if not any(checks.values()):
        return f"{label}: no findings"
    by_check = ", ".join(f"{check} {checks[check]}" for check in CHECKS if checks.get(check))
    return f"{label}: {severity_phrase(severities)}; {by_check}"


def argument_parser(prog: str) -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Audit load-balancer configuration files: missing and unused pools and SNAT "
                    "pools, pools that cannot take traffic, colliding destinations, undeclared "
                    "partitions, and what the reader could not read.",
    )
    parser.add_argument("config", metavar="CONFIG", nargs="+",
                        help="configuration text files (UTF-8), directories of them, or - for "
                             "standard input")
    parser.add_argument("--format", choices=("table", "json"), default="table",
                        help="table (default) for people; json for one document per input, a line each")
    parser.add_argument("--summary", action="store_true",
                        help="instead of the findings, a line of counts by check for each input and one "
                             "for all of them (table format)")
    parser.add_argument("--check", dest="checks", action="append", metavar="ID",
                        help="run only this check (repeatable); the checks: " + ", ".join(CHECKS))
    parser.add_argument("--fail-on", choices=("warning", "error"),
                        help="exit with status 1 when a finding of this severity or above exists")
    parser.add_argument("--graph", metavar="FILE",
                        help="write the virtual server -> pool -> member graph of the one input to "
                             "FILE: Graphviz DOT, or SVG rendered by Graphviz's dot when FILE ends in "
                             f".svg. Above {GRAPH_ALL_UP_TO} virtual servers or pools it draws only what "
                             "the findings name and their neighbours")
    parser.add_argument("--graph-all", action="store_true",
                        help="with --graph, draw every object however many there are")
    add_batch_options(parser, "audit", "no progress bar, and no line for inputs without findings")
    return parser


def main(argv: Optional[Sequence[str]] = None, prog: str = "corvane-audit") -> int:
    """Runs the audit command; returns the exit status."""
    parser = argument_parser(prog)
    args = parser.parse_args(argv)
    try:
        args.checks = _selected(args.checks)
    except ValueError as error:
        parser.error(str(error))
    if args.summary and args.format == "json":
        parser.error("--summary is a table; --format json writes every finding")
    if args.graph_all and not args.graph:
        parser.error("--graph-all draws the graph --graph writes; give --graph FILE")
    return run_command(lambda: _run(parser, args, prog))


def _run(parser: argparse.ArgumentParser, args: argparse.Namespace, prog: str) -> int:
    try:
        inputs = expand_inputs(args.config)
        if args.graph and len(inputs) > 1:
            parser.error(f"--graph draws one configuration; {len(inputs)} inputs were given")
        tasks = [Task(source, read_input(source) if source.is_stdin else None, args.checks, bool(args.graph),
                      args.graph_all)
                 for source in inputs]
    except FileProblem as problem:
        print(f"{prog}: {problem}", file=sys.stderr)
        return EXIT_FILE_ERROR
    severities: Counter[str]
    checks: Counter[str]
    audited, severities, checks = [0], Counter(), Counter()

    def handle(outcome: Outcome) -> int:
        report = cast(Report, outcome.report)  # an outcome without a problem has its report
        if args.format == "json":
            output = json.dumps(report.to_dict(), ensure_ascii=False)
        elif args.summary:
            audited[0] += 1
            severities.update(report.summary())
            checks.update(report.check_counts())
            output = "" if args.quiet and not report.findings else \
                summary_line(report.source, report.summary(), report.check_counts())
        else:
            output = "\n".join(table_lines(report, args.quiet))
        if output:
            try:
                write_standard_output((output + "\n").encode("utf-8"))
            except FileProblem as problem:
                print(f"{prog}: {problem}", file=sys.stderr)
                return EXIT_FILE_ERROR
        if outcome.graph is not None:
            try:
                write_graph(outcome.graph, args.graph)
            except FileProblem as problem:
                print(f"{prog}: {problem}", file=sys.stderr)
                return EXIT_FILE_ERROR
            if outcome.graph_note and not args.quiet:
                print(f"{prog}: {outcome.graph_note}", file=sys.stderr)
        return EXIT_FINDINGS if args.fail_on and report.reaches(args.fail_on) else 0

    status = run_with_progress(audit_one, tasks, args.jobs, args.quiet, prog, handle,
                               verb="audit", done_word="audited")
    if args.summary:
        line = summary_line(f"{plural(audited[0], 'input')} in all", severities, checks)
        try:
            write_standard_output((line + "\n").encode("utf-8"))
        except FileProblem as problem:
            print(f"{prog}: {problem}", file=sys.stderr)
            status = EXIT_FILE_ERROR
    return status
