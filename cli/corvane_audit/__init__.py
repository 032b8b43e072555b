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
import shutil
import subprocess
import sys
from collections import defaultdict
from dataclasses import dataclass, field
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
from corvane_fleet.stanzas import KINDS, line_numbers, match_stanzas, pool_path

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


def _all_down(members):
    for member in members:  # a loop, not all() over a generator: it runs for every pool
        if not _down(member.get("state", ""), member.get("session", "")):
            return False
    return True


class _Records:
    """The fields of an LTM's records the checks read. The dict form of the whole LTM builds every
    field of every record (a virtual server's profiles, rules and policies among them); this reads
    each field needed once, as an attribute read builds a new object each time."""

    def __init__(self, ltm):
        self.partitions = [(partition.name, partition.rd) for partition in ltm.partitions]
        # name, pool, SNAT pool, disabled, destination, ip-protocol
        self.virtuals = [(str(virtual.name), str(virtual.pool), virtual.snat.pool, virtual.disabled,
                          str(virtual.destination), virtual.ip_protocol)
                         for virtual in ltm.virtual_servers]
        # A pool's partition is readable only through its dict form, which holds the members too.
        # Each is let go once read: a few dicts at a time stay in the processor's caches.
        self.pool_paths, self.pool_members = [], []  # members: (how many, whether all are down)
        for pool in ltm.pools:
            record = pool.to_dict()
            self.pool_paths.append(pool_path(record))
            members = record.get("members", ())
            self.pool_members.append((len(members), _all_down(members)))
        self.snat_pools = [str(snat_pool.name) for snat_pool in ltm.snat_pools]

    def keys(self):
        """kind -> the names the records show, as `corvane_fleet.stanzas.match_stanzas` takes them."""
        return {
            "partition": [name for name, _ in self.partitions],
            "virtual": [virtual[0] for virtual in self.virtuals],
            "pool": self.pool_paths,
            "snatpool": self.snat_pools,
        }


# ---- the checks ----------------------------------------------------------------------------------

class _Audit:
    def __init__(self, records, reading, text):
        self.records = records
        self.reading = reading
        self.text = text
        self.findings = []
        self.refs = []  # (ObjectRef, kind, index in its LTM list) waiting for their line

    def ref(self, kind, index, path):
        ref = ObjectRef(kind, path)
        self.refs.append((ref, kind, index))
        return ref

    def add(self, check, message, objects):
        self.findings.append(Finding(check, CHECKS[check][0], message, objects))

    def run(self):
        records = self.records
        pools = {}
        for index, path in enumerate(records.pool_paths):
            pools.setdefault(path, index)
        snat_pools = {}
        for index, name in enumerate(records.snat_pools):
            snat_pools.setdefault(resolve(name) or "", index)
        used_pools, used_snat_pools = set(), set()
        declared = {name for name, _ in records.partitions} | {"Common"}
        default_rds = dict(records.partitions)
        destinations = defaultdict(list)
        undeclared = defaultdict(list)

        for index, (name, pool, snat_pool, disabled, destination, protocol) in enumerate(records.virtuals):
            partition = partition_of(resolve(name) or "/")
            if partition not in declared:
                undeclared[partition].append(self.ref("virtual", index, name))
            pool = resolve(pool)
            if pool is not None:
                if pool in pools:
                    used_pools.add(pool)
                else:
                    self.add("missing-pool", f"uses pool {pool}, which the configuration does not hold",
                             [self.ref("virtual", index, name)])
            snat_pool = resolve(snat_pool)
            if snat_pool is not None:
                if snat_pool in snat_pools:
                    used_snat_pools.add(snat_pool)
                else:
                    self.add("missing-snat-pool",
                             f"uses SNAT pool {snat_pool}, which the configuration does not hold",
                             [self.ref("virtual", index, name)])
            if not disabled and destination.strip():
                key = destination_key(destination, default_rds) + (protocol.strip(),)
                destinations[key].append(index)

        for path, index in pools.items():
            partition = partition_of(path)
            if partition not in declared:
                undeclared[partition].append(self.ref("pool", index, path))
            if path not in used_pools:
                self.add("unused-pool", "no virtual server uses it", [self.ref("pool", index, path)])
            members, all_down = records.pool_members[index]
            if not members:
                self.add("empty-pool", "has no members", [self.ref("pool", index, path)])
            elif all_down:
                self.add("pool-members-down",
                         f"none of its {plural(members, 'member')} can take traffic "
                         "(each is down or disabled)", [self.ref("pool", index, path)])
        for path, index in snat_pools.items():
            partition = partition_of(path)
            if partition not in declared:
                undeclared[partition].append(self.ref("snatpool", index, path))
            if path not in used_snat_pools:
                self.add("unused-snat-pool", "no virtual server uses it", [self.ref("snatpool", index, path)])

        for (address, rd, port, protocol), indexes in destinations.items():
            if len(indexes) > 1:
                self.add("duplicate-destination",
                         f"{len(indexes)} enabled virtual servers listen on {address}%{rd}:{port} "
                         f"{protocol or '(no protocol)'}",
                         [self.ref("virtual", index, records.virtuals[index][0]) for index in indexes])
        for partition, refs in undeclared.items():
            self.add("undeclared-partition",
                     f"{plural(len(refs), 'object is', 'objects are')} in partition {partition}, which "
                     "the configuration does not declare", refs)
        if self.reading is not None:
            for stanza in self.reading.unread:
                path = resolve(stanza.name) if stanza.kind != "partition" else stanza.name
                self.add("unread-stanza", stanza.reason,
                         [ObjectRef(stanza.kind, path or stanza.name, stanza.line)])
        self._place()
        order = {check: number for number, check in enumerate(CHECKS)}
        self.findings.sort(key=lambda finding: order[finding.check])
        return self.findings

    def _place(self):
        if self.reading is None:
            return
        offsets = [self.reading.offsets[kind][index] for _, kind, index in self.refs]
        lines = line_numbers(self.text, [offset for offset in offsets if offset is not None])
        for (ref, _, _), offset in zip(self.refs, offsets):
            ref.line = lines.get(offset)


def audit(config, *, text=None, source="<text>"):
    """Audits a configuration: `config` is its text, or an `LTM` (give `text=` as well, the text it
    was read from, for the stanzas' line numbers and the stanzas that were not read). Without the
    text, lines are None, there is no unread-stanza check, and the counts include the Common
    partition the reader adds when none is declared."""
    if isinstance(config, str):
        text = config
        config = corvane.LTM(text)
    return _audit_records(_Records(config), text, source)


def _audit_records(records, text, source):
    reading = match_stanzas(text, records.keys()) if text is not None else None
    findings = _Audit(records, reading, text).run()
    if reading is not None:
        counts = dict(reading.counts)
    else:
        counts = {"partition": len(records.partitions), "virtual": len(records.virtuals),
                  "pool": len(records.pool_paths), "snatpool": len(records.snat_pools)}
    return Report(source, counts, findings)


# ---- the graph ---------------------------------------------------------------------------------

def _quoted(text):
    """A DOT string: a double-quoted ID in which quotes and backslashes cannot end it early."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\r", "") + '"'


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
            # Names need not be unique: an IPv6 member's name is only its address's first group.
            member_id = f"member:{path}#{number}"
            label = member["name"] if member["destination"] == member["name"] else \
                f"{member['name']}\n{member['destination']}"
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
    ltm = corvane.LTM(text)
    outcome.report = _audit_records(_Records(ltm), text, task.source.label)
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
