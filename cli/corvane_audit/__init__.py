"""Audit load-balancer configurations: the reference and consistency checks every script that
inspects one ends up writing, done once, with partitions and folder paths resolved.

    import corvane_audit
    report = corvane_audit.audit(text, source="edge-lb-01.conf")   # or audit(ltm, text=text)
    for finding in report.findings:
        print(finding.check, finding.severity, finding.message,
              [(o.kind, o.path, o.line) for o in finding.objects])

    corvane-audit CONFIG... [--format table|json] [--fail-on warning|error] [--graph FILE.dot|FILE.svg]
                  [-j N] [--quiet] [--version]

Paths resolve as the appliance resolves them: a reference without a partition ("web_pool") means
/Common/web_pool, and a pool in a folder ("/Tenant/app/web_pool") is found by its whole path.
"""
import argparse
import functools
import ipaddress
import json
import re
import shutil
import subprocess
import sys
from collections import defaultdict
from dataclasses import dataclass, field
from itertools import repeat
from operator import attrgetter, methodcaller
from typing import List, Optional

import corvane
from corvane_fleet import (
    EXIT_FILE_ERROR,
    EXIT_FINDINGS,
    FileProblem,
    counts_phrase,
    describe_os_error,
    expand_inputs,
    plural,
    read_input,
    run_with_progress,
    run_command,
    shorten,
    version,
)
from corvane_fleet.stanzas import KINDS, match_stanzas, pool_path, read_and_scan, scan

__all__ = ["CHECKS", "SCHEMA_ID", "Finding", "ObjectRef", "Report", "audit", "dot_graph", "main", "pool_path"]

SCHEMA_ID = "corvane-audit/1"
SEVERITIES = ("info", "warning", "error")  # in rising order

# check identifier -> (severity, what it finds). The identifiers are stable: scripts match them.
CHECKS = {
    "missing-pool": ("error", "a virtual server uses a pool the configuration does not hold"),
    "missing-snat-pool": ("error", "a virtual server's source address translation uses a SNAT pool "
                                   "the configuration does not hold"),
    "unused-pool": ("warning", "a pool no virtual server uses"),
    "unused-snat-pool": ("warning", "a SNAT pool no virtual server uses"),
    "empty-pool": ("warning", "a pool without members"),
    "pool-members-down": ("warning", "a pool none of whose members can take traffic (each member's "
                                     "state is down or its session disabled)"),
    "duplicate-destination": ("error", "enabled virtual servers with the same destination address, "
                                       "route domain, port and protocol"),
    "undeclared-partition": ("info", "objects in a partition the configuration does not declare"),
    "unread-stanza": ("error", "a partition, virtual server, pool or SNAT pool stanza the reader "
                               "could not read (so it is missing from every other check)"),
}


@dataclass
class ObjectRef:
    """An object a finding names: its kind ("partition", "virtual", "pool", "snatpool"), full
    path, and the line of its stanza (None when no text was given or the stanza shares a line)."""

    kind: str
    path: str
    line: Optional[int] = None


@dataclass
class Finding:
    check: str
    severity: str
    message: str
    objects: List[ObjectRef] = field(default_factory=list)


@dataclass
class Report:
    source: str
    counts: dict  # kind -> number of records read
    findings: List[Finding] = field(default_factory=list)

    def summary(self):
        totals = {severity: 0 for severity in SEVERITIES}
        for finding in self.findings:
            totals[finding.severity] += 1
        return totals

    def reaches(self, severity):
        """Whether a finding of `severity` or above exists."""
        floor = SEVERITIES.index(severity)
        return any(SEVERITIES.index(finding.severity) >= floor for finding in self.findings)

    def to_dict(self):
        """The JSON form; its schema ships as report.schema.json beside this module."""
        return {
            "schema": SCHEMA_ID,
            "source": self.source,
            "counts": {KINDS[kind].attribute: count for kind, count in self.counts.items()},
            "summary": self.summary(),
            "findings": [
                {
                    "check": finding.check,
                    "severity": finding.severity,
                    "message": finding.message,
                    "objects": [{"kind": o.kind, "path": o.path, "line": o.line} for o in finding.objects],
                }
                for finding in self.findings
            ],
        }


# ---- paths ---------------------------------------------------------------------------------------

def resolve(reference):
    """The full path a reference names: one without a partition lies in Common."""
    reference = reference.strip()
    if not reference:
        return None
    return reference if reference.startswith("/") else "/Common/" + reference


def partition_of(path):
    """The partition of a full path ("/Tenant/app/web_pool" -> "Tenant")."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[1] else "Common"


@functools.lru_cache(maxsize=None)
def _port_number(port):
    if port.isdigit():
        return int(port)
    if port == "any":
        return 0
    # The module's service-name table; 65535 means the name is not in it.
    number = corvane.LtmPath("/Common/0.0.0.0:" + port).port()
    return number if number != 65535 else port


@functools.lru_cache(maxsize=None)
def _address(text):
    """IPv6 addresses have many spellings of one address; IPv4 addresses and names are compared as
    written."""
    if ":" not in text:
        return text
    try:
        return str(ipaddress.ip_address(text))
    except ValueError:
        return text


# Most destinations are "/partition/IPv4 address:port", with "%route domain" perhaps: an address
# without ":" is compared as written, and the port is a number.
_PLAIN_DESTINATION = re.compile(r"/([^/\s]*)/([0-9.]+)(?:%([0-9]+))?:([0-9]+)")


def destination_key(destination, default_rds):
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


@functools.lru_cache(maxsize=None)
def _down(state, session):
    # Configurations use few distinct states and sessions, so each pair is looked at once.
    state, session = state.strip().lower(), session.strip().lower()
    return state.split("-")[-1] == "down" or session.split("-")[-1] == "disabled"


def _member_down(member):
    return _down(member.get("state", ""), member.get("session", ""))


class _Converted(dict):
    """value -> convert(value), each converted when first looked up."""

    def __init__(self, convert):
        super().__init__()
        self.convert = convert

    def __missing__(self, value):
        converted = self[value] = self.convert(value)
        return converted


_STATE_SESSION = attrgetter("state", "session")
_VIRTUAL_FIELDS = attrgetter("name", "pool", "snat.pool", "disabled", "destination", "ip_protocol")


class _Records:
    """The fields of an LTM's records the checks read, each list in the LTM's order. The dict form
    of the whole LTM builds every field of every record (a virtual server's profiles, rules and
    policies among them); this reads each field needed once, as an attribute read builds a new
    object each time, and mostly through calls that walk a whole list at once. A pool is let go
    once read, so its members stay in the processor's caches while they are looked at."""

    def __init__(self, ltm):
        self.partitions = [(partition.name, partition.rd) for partition in ltm.partitions]
        # The fields as columns, one list each (empty lists when there is no virtual server).
        names, pools, snat_pools, disabled, destinations, protocols = \
            list(zip(*map(_VIRTUAL_FIELDS, ltm.virtual_servers))) or [()] * 6
        self.virtual_names, self.virtual_pools = list(map(str, names)), list(map(str, pools))
        self.virtual_snat_pools, self.virtual_disabled = list(snat_pools), list(disabled)
        self.virtual_destinations, self.virtual_protocols = list(map(str, destinations)), list(protocols)
        self.pool_paths, self.pool_sizes, self.pool_all_down = [], [], []
        # (state, session) -> whether a member with them cannot take traffic: configurations use
        # few distinct pairs, so each is looked at once.
        down = _Converted(lambda pair: _down(*pair)).__getitem__
        for pool in ltm.pools:
            members = pool.members
            self.pool_paths.append(pool_path(pool))
            self.pool_sizes.append(len(members))
            self.pool_all_down.append(all(map(down, map(_STATE_SESSION, members))))
        self.snat_pools = [str(snat_pool.name) for snat_pool in ltm.snat_pools]

    def keys(self):
        """kind -> the names the records show, as `corvane_fleet.stanzas.match_stanzas` takes them."""
        return {
            "partition": [name for name, _ in self.partitions],
            "virtual": self.virtual_names,
            "pool": self.pool_paths,
            "snatpool": self.snat_pools,
        }


def _resolved(references):
    """reference -> the path it names, for each distinct reference."""
    return {reference: resolve(reference) for reference in set(references)}


def _unused(targets, resolved):
    """(indexes, paths) of the targets no reference names, in the targets' order; `resolved` is
    reference -> the path it names."""
    used = set(resolved.values())
    paths = [path for path in targets if path not in used]
    return list(map(targets.__getitem__, paths)), paths


def _first_index(paths):
    """path -> the index of its first record, in the order the paths first appear."""
    first = dict(zip(paths, range(len(paths))))
    if len(first) == len(paths):
        return first
    first = {}
    for index, path in enumerate(paths):
        first.setdefault(path, index)
    return first


def _folder_partition(folder):
    """The partition of the paths in `folder` (a path without its last component)."""
    return partition_of(folder + "/x") if folder.startswith("/") else "Common"


# ---- the checks ----------------------------------------------------------------------------------

class _Audit:
    """The checks over the records. Most of a large configuration is fine, so the reference and
    partition checks first ask, over whole lists at once, whether anything is amiss, and walk the
    records one by one only to name what is."""

    def __init__(self, records, reading, scanned):
        self.records = records
        self.reading = reading
        self.scanned = scanned
        self.findings = {check: [] for check in CHECKS}
        self.placing = []  # (kind, indexes of its records, their ObjectRefs) waiting for their lines

    def refs(self, kind, indexes, paths):
        """ObjectRefs for records of `kind`; their lines are found for all of them at the end."""
        refs = list(map(ObjectRef, repeat(kind), paths))
        self.placing.append((kind, indexes, refs))
        return refs

    def add(self, check, message, objects):
        self.findings[check].append(Finding(check, CHECKS[check][0], message, objects))

    def add_each(self, check, message, kind, indexes, paths):
        """One finding with one object for each of `indexes`."""
        refs = self.refs(kind, indexes, paths)
        self.findings[check].extend(map(Finding, repeat(check), repeat(CHECKS[check][0]), repeat(message),
                                        map(list, zip(refs))))

    def _place(self):
        """Gives each ObjectRef the line of its stanza, counting the lines of all in one pass."""
        if self.reading is None:
            return
        offsets = [list(map(self.reading.offsets[kind].__getitem__, indexes)) for kind, indexes, _ in self.placing]
        lines = self.scanned.line_numbers([offset for run in offsets for offset in run if offset is not None])
        for (_, _, refs), run in zip(self.placing, offsets):
            for ref, offset in zip(refs, run):
                ref.line = lines.get(offset)

    def run(self):
        records = self.records
        pools = _first_index(records.pool_paths)
        snat_pools = _first_index([resolve(name) or "" for name in records.snat_pools])
        declared = {name for name, _ in records.partitions} | {"Common"}
        default_rds = dict(records.partitions)

        pool_references = _resolved(records.virtual_pools)
        snat_pool_references = _resolved(records.virtual_snat_pools)
        self._references(pools, records.virtual_pools, pool_references, "missing-pool", "pool")
        self._references(snat_pools, records.virtual_snat_pools, snat_pool_references, "missing-snat-pool",
                         "SNAT pool")
        destinations = self._destinations(default_rds)

        self.add_each("unused-pool", "no virtual server uses it", "pool", *_unused(pools, pool_references))
        sizes, all_down = records.pool_sizes, records.pool_all_down
        empty = [index for index in pools.values() if not sizes[index]]
        self.add_each("empty-pool", "has no members", "pool", empty, map(records.pool_paths.__getitem__, empty))
        for path, index in pools.items():
            if all_down[index] and sizes[index]:
                self.add("pool-members-down",
                         f"none of its {plural(sizes[index], 'member')} can take traffic "
                         "(each is down or disabled)", self.refs("pool", [index], [path]))
        self.add_each("unused-snat-pool", "no virtual server uses it", "snatpool",
                      *_unused(snat_pools, snat_pool_references))

        for (address, rd, port, protocol), indexes in destinations.items():
            if len(indexes) > 1:
                self.add("duplicate-destination",
                         f"{len(indexes)} enabled virtual servers listen on {address}%{rd}:{port} "
                         f"{protocol or '(no protocol)'}",
                         self.refs("virtual", indexes, map(records.virtual_names.__getitem__, indexes)))
        self._undeclared(declared, pools, snat_pools)
        if self.reading is not None:
            for stanza in self.reading.unread:
                path = resolve(stanza.name) if stanza.kind != "partition" else stanza.name
                self.add("unread-stanza", stanza.reason,
                         [ObjectRef(stanza.kind, path or stanza.name, stanza.line)])
        self._place()
        return [finding for findings in self.findings.values() for finding in findings]

    def _references(self, targets, references, resolved, check, title):
        """Virtual servers whose reference (a pool's or a SNAT pool's) names no target; `resolved`
        is reference -> the path it names."""
        if all(path is None or path in targets for path in resolved.values()):
            return
        names = self.records.virtual_names
        for index, reference in enumerate(references):
            path = resolved[reference]
            if path is not None and path not in targets:
                self.add(check, f"uses {title} {path}, which the configuration does not hold",
                         self.refs("virtual", [index], [names[index]]))

    def _destinations(self, default_rds):
        """(address, route domain, port, protocol) -> indexes of the enabled virtual servers on it."""
        records = self.records
        destinations = defaultdict(list)
        plain = _PLAIN_DESTINATION.fullmatch
        # Few distinct protocols, ports and partitions: each is converted once.
        protocols = {protocol: protocol.strip() for protocol in set(records.virtual_protocols)}
        ports = _Converted(int)
        partition_rds = _Converted(lambda partition: default_rds.get(partition or "Common", 0))
        for index, (disabled, destination, protocol) in enumerate(
                zip(records.virtual_disabled, records.virtual_destinations, records.virtual_protocols)):
            if disabled:
                continue
            match = plain(destination)
            if match is not None:  # destination_key's answer, without its general steps
                partition, address, rd, port = match.groups()
                key = (address, int(rd) if rd else partition_rds[partition], ports[port], protocols[protocol])
            elif destination.strip():
                key = destination_key(destination, default_rds) + (protocols[protocol],)
            else:
                continue
            destinations[key].append(index)
        return destinations

    def _undeclared(self, declared, pools, snat_pools):
        """Objects in partitions the configuration does not declare, by partition in the order they
        are first met: virtual servers, then pools, then SNAT pools."""
        # A path beginning "/partition/" lies in that partition; one that begins otherwise is
        # looked at closely (a partition's name holding "/" too: "/a/b/x" lies in a).
        in_declared = methodcaller("startswith", tuple(f"/{name}/" for name in declared if "/" not in name))
        groups = [("virtual", self.records.virtual_names, range(len(self.records.virtual_names))),
                  ("pool", pools.keys(), pools.values()),
                  ("snatpool", snat_pools.keys(), snat_pools.values())]
        if all(all(map(in_declared, paths)) for _, paths, _ in groups):
            return
        undeclared = defaultdict(list)
        partitions = {}  # folder -> its partition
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
                    undeclared[partitions[folder]] += self.refs(kind, [index], [path])
        for partition, refs in undeclared.items():
            self.add("undeclared-partition",
                     f"{plural(len(refs), 'object is', 'objects are')} in partition {partition}, which "
                     "the configuration does not declare", refs)


def audit(config, *, text=None, source="<text>"):
    """Audits a configuration: `config` is its text, or an `LTM` (give `text=` as well, the text it
    was read from, for the stanzas' line numbers and the stanzas that were not read). Without the
    text, lines are None, there is no unread-stanza check, and the counts include the Common
    partition the reader adds when none is declared."""
    if isinstance(config, str):
        text = config
        config, scanned = read_and_scan(text, corvane.LTM)
        return _audit_records(_Records(config), text, source, scanned)
    # An LTM at hand may have been changed since it was read, so its pools' paths are its own.
    scanned = scan(text) if text is not None else None
    return _audit_records(_Records(config), text, source, scanned)


def _audit_records(records, text, source, scanned):
    """The report on `records`; `scanned` is the scan of `text`, when the text is known."""
    reading = match_stanzas(text, records.keys(), scanned) if text is not None else None
    findings = _Audit(records, reading, scanned).run()
    if reading is not None:
        counts = dict(reading.counts)
    else:
        counts = {"partition": len(records.partitions), "virtual": len(records.virtual_names),
                  "pool": len(records.pool_paths), "snatpool": len(records.snat_pools)}
    return Report(source, counts, findings)


# ---- the graph ---------------------------------------------------------------------------------

def _quoted(text):
    """A DOT string: a double-quoted ID in which quotes and backslashes cannot end it early."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\r", "") + '"'


def _member_label(member):
    """The member's address and port (an IPv6 address's port after a dot), then its destination
    when that is something else."""
    name, port = member["name"], member.get("port", "")
    label = name + (("." if name.count(":") > 1 else ":") + port if port else "")
    return label if member["destination"] == name else f"{label}\n{member['destination']}"


def dot_graph(config):
    """The virtual server -> pool -> member graph in Graphviz DOT; `config` is an `LTM` or its dict
    form. A pool or SNAT pool that a virtual server names but the configuration lacks is drawn in
    red."""
    data = config if isinstance(config, dict) else config.to_dict()
    pools = {pool_path(pool): pool for pool in data["pools"]}
    lines = [
        "digraph corvane {",
        "  rankdir=LR;",
        '  node [fontname="Helvetica", fontsize=10];',
    ]
    for path, pool in pools.items():
        lines.append(f"  {_quoted('pool:' + path)} [label={_quoted(path)}, shape=ellipse];")
        for number, member in enumerate(pool.get("members", []), 1):
            # Names and ports need not be unique within a pool, so members are told apart by place.
            member_id = f"member:{path}#{number}"
            label = _member_label(member)
            style = ", style=dashed" if _member_down(member) else ""
            lines.append(f"  {_quoted(member_id)} [label={_quoted(label)}, shape=note{style}];")
            lines.append(f"  {_quoted('pool:' + path)} -> {_quoted(member_id)};")
    missing = set()
    for virtual in data["virtual_servers"]:
        name = virtual["name"]
        label = f"{name}\n{virtual['destination']}"
        lines.append(f"  {_quoted('virtual:' + name)} [label={_quoted(label)}, shape=box];")
        pool = resolve(virtual.get("pool", ""))
        if pool is None:
            continue
        if pool not in pools and pool not in missing:
            missing.add(pool)
            lines.append(f"  {_quoted('pool:' + pool)} [label={_quoted(pool + ' (missing)')}, "
                         "shape=ellipse, color=red, fontcolor=red];")
        color = " [color=red]" if pool in missing else ""
        lines.append(f"  {_quoted('virtual:' + name)} -> {_quoted('pool:' + pool)}{color};")
    lines.append("}")
    return "\n".join(lines) + "\n"


def write_graph(dot_text, path):
    """Writes DOT to a .dot file, or renders it with Graphviz's `dot` for .svg."""
    if path.endswith(".svg"):
        program = shutil.which("dot")
        if program is None:
            raise FileProblem(f"cannot render {path!r}: Graphviz's 'dot' program is not installed "
                              "(write a .dot file instead)")
        result = subprocess.run([program, "-Tsvg", "-o", path], input=dot_text.encode("utf-8"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if result.returncode != 0:
            message = result.stderr.decode("utf-8", "replace").strip().splitlines()
            raise FileProblem(f"cannot render {path!r}: dot: {message[-1] if message else 'failed'}")
        return
    try:
        with open(path, "w", encoding="utf-8") as target:
            target.write(dot_text)
    except OSError as error:
        raise FileProblem(f"cannot write {path!r}: {describe_os_error(error)}") from None


# ---- the command ---------------------------------------------------------------------------------

@dataclass
class Task:
    source: object  # corvane_fleet.Input
    text: Optional[str]  # standard input, read before the workers start
    graph: bool


@dataclass
class Outcome:
    label: str
    problem: Optional[str] = None
    report: Optional[Report] = None
    graph: Optional[str] = None


def audit_one(task):
    """Audits one input; runs in a worker process for batches."""
    outcome = Outcome(task.source.label)
    try:
        text = task.text if task.text is not None else read_input(task.source)
    except FileProblem as problem:
        outcome.problem = str(problem)
        return outcome
    ltm, scanned = read_and_scan(text, corvane.LTM)
    outcome.report = _audit_records(_Records(ltm), text, task.source.label, scanned)
    if task.graph:
        outcome.graph = dot_graph(ltm)
    return outcome


def _object_text(ref):
    where = f" (line {ref.line})" if ref.line is not None else ""
    return f"{KINDS[ref.kind].title} {ref.path}{where}"


def table_lines(report, quiet=False):
    """The readable report: the counts, then the findings grouped by check with their numbers."""
    summary = report.summary()
    if not report.findings:
        return [] if quiet else [f"{report.source}: {counts_phrase(report.counts)}; no findings"]
    totals = ", ".join(plural(summary[severity], severity) for severity in reversed(SEVERITIES)
                       if summary[severity])
    lines = [f"{report.source}: {counts_phrase(report.counts)}; {totals}"]
    groups = defaultdict(list)
    for finding in report.findings:
        groups[finding.check].append(finding)
    for check, findings in groups.items():
        lines.append(f"  {CHECKS[check][0]:<8} {check} ({len(findings)})")
        for finding in findings:
            message = shorten(finding.message) if check == "unread-stanza" else finding.message
            if len(finding.objects) == 1:
                lines.append(f"    {_object_text(finding.objects[0])}: {message}")
            else:
                lines.append(f"    {message}:")
                lines.extend(f"      {_object_text(ref)}" for ref in finding.objects)
    return lines


def argument_parser(prog):
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Audit load-balancer configuration files: missing and unused pools and SNAT "
                    "pools, pools that cannot take traffic, colliding destinations, undeclared "
                    "partitions, and stanzas that could not be read.",
    )
    parser.add_argument("config", metavar="CONFIG", nargs="+",
                        help="configuration text files (UTF-8), directories of them, or - for "
                             "standard input")
    parser.add_argument("--format", choices=("table", "json"), default="table",
                        help="table (default) for people; json for one document per input, a line each")
    parser.add_argument("--fail-on", choices=("warning", "error"),
                        help="exit with status 1 when a finding of this severity or above exists")
    parser.add_argument("--graph", metavar="FILE",
                        help="write the virtual server -> pool -> member graph of the one input to "
                             "FILE: Graphviz DOT, or SVG rendered by Graphviz's dot when FILE ends in .svg")
    parser.add_argument("-j", "--jobs", type=int, default=1, metavar="N",
                        help="audit in N processes (default: 1)")
    parser.add_argument("-q", "--quiet", action="store_true",
                        help="no progress bar, and no line for inputs without findings")
    parser.add_argument("--version", action="version", version=f"%(prog)s {version()}")
    return parser


def main(argv=None, prog="corvane-audit"):
    """Runs the audit command; returns the exit status."""
    parser = argument_parser(prog)
    args = parser.parse_args(argv)
    if args.jobs < 1:
        parser.error("-j needs a number of processes of at least 1")
    return run_command(lambda: _run(parser, args, prog))


def _run(parser, args, prog):
    try:
        inputs = expand_inputs(args.config)
        if args.graph and len(inputs) > 1:
            parser.error(f"--graph draws one configuration; {len(inputs)} inputs were given")
        tasks = [Task(source, read_input(source) if source.is_stdin else None, bool(args.graph))
                 for source in inputs]
    except FileProblem as problem:
        print(f"{prog}: {problem}", file=sys.stderr)
        return EXIT_FILE_ERROR

    def handle(outcome):
        report = outcome.report
        if args.format == "json":
            output = json.dumps(report.to_dict(), ensure_ascii=False)
        else:
            output = "\n".join(table_lines(report, args.quiet))
        if output:
            print(output, flush=True)
        if outcome.graph is not None:
            try:
                write_graph(outcome.graph, args.graph)
            except FileProblem as problem:
                print(f"{prog}: {problem}", file=sys.stderr)
                return EXIT_FILE_ERROR
        return EXIT_FINDINGS if args.fail_on and report.reaches(args.fail_on) else 0

    return run_with_progress(audit_one, tasks, args.jobs, args.quiet, prog, handle)
