"""corvane-audit: each check on a small configuration that holds its fault and on one that does not,
the reader's own findings, the JSON form against its schema, the options, and the graph."""
import html
import json
import os
import re
import shutil
import signal
import subprocess
import sys
from pathlib import Path

import jsonschema
import pytest

import corvane
import corvane_audit
from corvane_fleet import Input

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "examples" / "sample.conf"
FAULTS = ROOT / "examples" / "audit-faults.conf"
SCHEMA = Path(corvane_audit.__file__).with_name("report-2.schema.json")


def virtual(name, destination="/Common/198.51.100.1:80", pool="/Common/web", snat_pool=None,
            protocol="tcp", disabled=False, mask="255.255.255.255", source=None):
    lines = [f"ltm virtual {name} {{", f"    destination {destination}", f"    ip-protocol {protocol}"]
    if mask:
        lines.append(f"    mask {mask}")
    if source:
        lines.append(f"    source {source}")
    if pool:
        lines.append(f"    pool {pool}")
    if snat_pool:
        lines += ["    source-address-translation {", f"        pool {snat_pool}", "        type snat", "    }"]
    if disabled:
        lines.append("    disabled")
    return "\n".join(lines + ["}", ""])


def pool(name, *members):
    """members: (state, session) pairs."""
    lines = [f"ltm pool {name} {{"]
    if members:
        lines.append("    members {")
        for number, (state, session) in enumerate(members, 1):
            lines += [f"        /Common/10.0.0.{number}:80 {{", f"            address 10.0.0.{number}"]
            lines += [f"            state {state}"] if state else []
            lines += [f"            session {session}"] if session else []
            lines.append("        }")
        lines.append("    }")
    return "\n".join(lines + ["}", ""])


def snat(name):
    return f"ltm snatpool {name} {{\n    members {{ /Common/192.0.2.1 }}\n}}\n"


PARTITIONS = "auth partition Tenant {\n    default-route-domain 5\n}\n"
UP = ("up", "monitor-enabled")
CLEAN = PARTITIONS + pool("/Common/web", UP) + snat("/Common/sn") + virtual("/Common/vs", snat_pool="/Common/sn")


def findings(text):
    return sorted((f.check, f.severity, tuple((o.kind, o.path) for o in f.objects))
                  for f in corvane_audit.audit(text).findings)


def test_a_clean_configuration_has_no_findings():
    assert findings(CLEAN) == []


@pytest.mark.parametrize("text, expected", [
    # A reference without a partition lies in Common; one with a partition is taken as written.
    (pool("web", UP) + virtual("/Common/vs", pool="web"), []),
    (PARTITIONS + pool("/Common/web", UP) + virtual("/Tenant/vs", pool="web"), []),
    (pool("/Common/web", UP) + virtual("/Common/vs", pool="/Tenant/web"),
     [("missing-pool", "error", (("virtual", "/Common/vs"),)), ("unused-pool", "warning", (("pool", "/Common/web"),))]),
    # A pool in a folder is found by its whole path, and only by it.
    (PARTITIONS + pool("/Tenant/app/web", UP) + virtual("/Tenant/vs", pool="/Tenant/app/web"), []),
    (PARTITIONS + pool("/Tenant/app/web", UP) + virtual("/Tenant/vs", pool="/Tenant/web"),
     [("missing-pool", "error", (("virtual", "/Tenant/vs"),)),
      ("unused-pool", "warning", (("pool", "/Tenant/app/web"),))]),
    # A pool read from "/Tenant/web" keeps "web" as its name and Tenant apart.
    (PARTITIONS + pool("/Tenant/web", UP) + virtual("/Tenant/vs", pool="/Tenant/web"), []),
    (PARTITIONS + pool("/Tenant/web", UP) + virtual("/Tenant/vs", pool="web"),
     [("missing-pool", "error", (("virtual", "/Tenant/vs"),)), ("unused-pool", "warning", (("pool", "/Tenant/web"),))]),
    (pool("/Common/web", UP) + virtual("/Common/vs", pool=None), [("unused-pool", "warning", (("pool", "/Common/web"),))]),
    # A bare name that sorts before the whole paths beside it.
    (pool("/Common/-web", UP) + pool("/Common/web", UP) + virtual("/Common/vs", pool="-web")
     + virtual("/Common/vs2", destination="/Common/198.51.100.2:80", pool="/Common/web"), []),
], ids=["bare-name", "bare-name-from-another-partition", "wrong-partition", "folder", "folder-by-partition",
        "partition-apart", "partition-apart-not-by-bare-name", "no-pool", "bare-name-among-paths"])
def test_pool_references_resolve_by_partition_and_folder(text, expected):
    assert findings(text) == sorted(expected)


@pytest.mark.parametrize("text, expected", [
    # The reader drops /A/x and takes /C/x from a line it shares with /B/x: the headers that begin
    # lines are not the pools read, though their names agree.
    ("ltm pool /A/x {\n    { odd\n}\nltm pool /B/x { } ltm pool /C/x { }\n", ["/B/x", "/C/x"]),
    # A partition is named as written, whatever its case.
    ("ltm pool /COMMON/x { }\nltm pool /common/y { }\nltm pool /Common/z { }\n", ["/COMMON/x", "/common/y", "/Common/z"]),
    ("ltm pool x { }\nltm pool /T/y { }\nltm pool T/z { }\n", ["/Common/x", "/T/y", "/T/z"]),
    ("ltm pool /T/app/x { }\nltm pool /T/x%2 { }\nltm pool /T/y:80 { }\nltm pool /T/x\u00a0y { }\n",
     ["/T/app/x", "/T/x", "/T/y", "/T/x\u00a0y"]),
    ("auth partition T { }\nltm pool /T/x { }\nltm pool /Common/y { }\n", ["/T/x", "/Common/y"]),
    ("ltm pool /TenantA/web_pool { }\nltm pool /TenantB/web_pool { }\n", ["/TenantA/web_pool", "/TenantB/web_pool"]),
], ids=["dropped-and-shared-line", "common-in-other-cases", "without-leading-slash", "odd-paths", "plain",
        "same-name-in-two-partitions"])
def test_every_pool_is_named_by_its_own_full_path(text, expected):
    # No virtual server uses them: each pool is named once, in order, as unused.
    named = [o.path for f in corvane_audit.audit(text).findings if f.check == "unused-pool" for o in f.objects]
    assert named == expected


UNREAD_POOL = "ltm pool /Common/odd {\n    { odd\n}\n"


@pytest.mark.parametrize("text, expected", [
    (UNREAD_POOL + pool("/Common/p") + snat("/Common/s"), [("/Common/p", 4), ("/Common/s", 6)]),
    (pool("/Common/p") + UNREAD_POOL + "ltm virtual /Common/v {\n}\n" + snat("/Common/s") + pool("/Common/q"),
     [("/Common/p", 1), ("/Common/q", 11), ("/Common/s", 8)]),
    ("auth partition T {\n    default-route-domain x\n}\n" + snat("/Common/s") + UNREAD_POOL + pool("/Common/p"),
     [("/Common/p", 10), ("/Common/s", 4)]),
], ids=["unread-first", "unread-between", "partition-unread"])
def test_objects_keep_their_stanzas_lines_past_stanzas_not_read(text, expected):
    found = [(o.path, o.line) for f in corvane_audit.audit(text).findings
             if f.check in ("unused-pool", "unused-snat-pool") for o in f.objects]
    assert found == expected


def test_a_record_changed_after_reading_is_named_as_it_is_now_with_its_stanzas_line():
    text = "auth partition T { }\nltm pool /T/x { }\nltm pool /T/y { }\n"
    ltm, report = corvane.read(text)
    first, second = ltm.pools
    first.partition = "Other"
    ltm.pools = [first, second]
    unused = [(o.path, o.line) for f in corvane_audit.audit(ltm, report=report).findings
              if f.check == "unused-pool" for o in f.objects]
    # Records are matched to the stanzas read by place, so the changed pool keeps its line.
    assert unused == [("/Other/x", 2), ("/T/y", 3)]
    # With a record fewer than stanzas read, places no longer match: no line is guessed.
    ltm.pools = [second]
    unused = [(o.path, o.line) for f in corvane_audit.audit(ltm, report=report).findings
              if f.check == "unused-pool" for o in f.objects]
    assert unused == [("/T/y", None)]


@pytest.mark.parametrize("text, expected", [
    (pool("/Common/web", UP) + virtual("/Common/vs", snat_pool="/Common/gone"),
     [("missing-snat-pool", "error", (("virtual", "/Common/vs"),))]),
    (pool("/Common/web", UP) + snat("sn") + virtual("/Common/vs", snat_pool="sn"), []),
    (pool("/Common/web", UP) + snat("-sn") + snat("/Common/sn") + virtual("/Common/vs", snat_pool="/Common/-sn")
     + virtual("/Common/vs2", destination="/Common/198.51.100.2:80", snat_pool="/Common/sn"), []),
    (pool("/Common/web", UP) + snat("/Common/spare") + virtual("/Common/vs"),
     [("unused-snat-pool", "warning", (("snatpool", "/Common/spare"),))]),
    (pool("/Common/web", UP) + pool("/Common/spare", UP) + virtual("/Common/vs"),
     [("unused-pool", "warning", (("pool", "/Common/spare"),))]),
    (pool("/Common/web") + virtual("/Common/vs"), [("empty-pool", "warning", (("pool", "/Common/web"),))]),
    (pool("/Common/web", ("down", ""), ("up", "user-disabled"), ("user-down", "user-disabled"))
     + virtual("/Common/vs"), [("pool-members-down", "warning", (("pool", "/Common/web"),))]),
    (pool("/Common/web", ("down", ""), ("", "")) + virtual("/Common/vs"), []),
    (pool("/Common/web", ("down", ""), ("up", "monitor-enabled")) + virtual("/Common/vs"), []),
], ids=["missing-snat-pool", "snat-pool-bare-name", "snat-pool-bare-name-among-paths", "unused-snat-pool",
        "unused-pool", "empty-pool", "all-members-down", "unknown-state-counts-as-able", "one-member-up"])
def test_snat_pool_references_and_pool_health(text, expected):
    assert findings(text) == sorted(expected)


DOWN, DISABLED = ("down", ""), ("up", "user-disabled")


@pytest.mark.parametrize("pools, down, empty", [
    ([("a", [DOWN]), ("b", [UP]), ("c", [DOWN, DISABLED])], ["a", "c"], []),
    ([("a", []), ("b", [DOWN]), ("c", []), ("d", [UP, DOWN]), ("e", [DISABLED])], ["b", "e"], ["a", "c"]),
    ([("a", [UP, DOWN]), ("b", [DOWN, UP]), ("c", [DOWN, DOWN, DOWN])], ["c"], []),
    ([("a", [DOWN, DOWN]), ("b", [UP]), ("c", [])], ["a"], ["c"]),
    ([("a", [UP]), ("b", []), ("c", [UP, UP])], [], ["b"]),
    # A path that repeats is judged by its first record.
    ([("a", [UP]), ("a", [DOWN]), ("b", [UP]), ("c", [DOWN])], ["c"], []),
    ([("a", [UP]), ("a", []), ("b", [UP]), ("c", [])], [], ["c"]),
], ids=["first-and-last", "between-empty-pools", "up-first-or-last", "last-empty", "none", "repeated-path-down",
        "repeated-path-empty"])
def test_whether_a_pools_members_are_all_down_is_judged_apart_from_its_neighbours(pools, down, empty):
    report = corvane_audit.audit("".join(pool(f"/Common/{name}", *members) for name, members in pools))
    sizes = {}
    for name, members in pools:
        sizes.setdefault(name, len(members))
    assert [(f.objects[0].path, f.details["members"]) for f in report.findings if f.check == "pool-members-down"] \
        == [(f"/Common/{name}", sizes[name]) for name in down]
    assert [f.objects[0].path for f in report.findings if f.check == "empty-pool"] \
        == [f"/Common/{name}" for name in empty]


def test_findings_made_by_their_constructors_hold_their_own_empty_objects_and_details():
    first = corvane_audit.Finding("unused-pool", "warning", "no virtual server uses it")
    second = corvane_audit.Finding("unused-pool", "warning", "no virtual server uses it")
    assert first == second and (first.objects, first.details) == ([], {})
    first.objects.append(corvane_audit.ObjectRef("pool", "/Common/p"))
    first.details["members"] = 1
    assert (second.objects, second.details) == ([], {}) and first.objects[0].line is None


def pair(first, second, **second_options):
    return PARTITIONS + pool("/Common/web", UP) + virtual("/Common/a", destination=first) + \
        virtual("/Tenant/b", destination=second, **second_options)


DUPLICATE = [("duplicate-destination", "error", (("virtual", "/Common/a"), ("virtual", "/Tenant/b")))]


@pytest.mark.parametrize("text, expected", [
    (pair("/Common/10.0.0.9:80", "/Common/10.0.0.9:80"), DUPLICATE),
    (pair("/Common/10.0.0.9:443", "/Common/10.0.0.9:https"), DUPLICATE),
    (pair("/Common/10.0.0.9:80", "10.0.0.9:80"), DUPLICATE),
    (pair("/Common/2001:db8::1.80", "/Common/2001:db8:0::1.80"), DUPLICATE),
    # Tenant's default route domain is 5: its destination without one is in 5.
    (pair("/Common/10.0.0.9%5:80", "/Tenant/10.0.0.9:80"), DUPLICATE),
    (pair("/Common/10.0.0.9:80", "/Tenant/10.0.0.9:80"), []),
    (pair("/Common/10.0.0.9:80", "/Common/10.0.0.9:80", protocol="udp"), []),
    (pair("/Common/10.0.0.9:80", "/Common/10.0.0.9:80", disabled=True), []),
    (pair("/Common/10.0.0.9:80", "/Common/10.0.0.9:81"), []),
    (pair("/Common/10.0.0.9%0:80", "/Common/10.0.0.9:080"), DUPLICATE),
    (pair("//10.0.0.9:80", "/Common/10.0.0.9:80"), DUPLICATE),
    (pair("/Tenant/10.0.0.9%0:80", "/Common/10.0.0.9:80"), DUPLICATE),
    # Virtual servers that differ only in mask or source listen for other traffic.
    (pair("/Common/10.0.0.9:80", "/Common/10.0.0.9:80", mask="255.255.255.0"), []),
    (pair("/Common/10.0.0.9:80", "/Common/10.0.0.9:80", source="10.0.0.0/8"), []),
    # One that writes no mask has the host mask, and one that writes no source takes any.
    (pair("/Common/10.0.0.9:80", "/Common/10.0.0.9:80", mask=None), DUPLICATE),
    (pair("/Common/10.0.0.9:80", "/Common/10.0.0.9:80", source="0.0.0.0/0"), DUPLICATE),
    (pair("/Common/2001:db8::1.80", "/Common/2001:db8::1.80", mask=None), []),  # the first writes an IPv4 mask
    (PARTITIONS + pool("/Common/web", UP)
     + virtual("/Common/a", destination="/Common/2001:db8::1.80", mask="ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")
     + virtual("/Tenant/b", destination="/Common/2001:0db8::1.80", mask=None, source="::/0"), DUPLICATE),
    (pair("/Common/2001:db8::1.80", "/Common/2001:db8::1.80", source="2001:db8::/32"), []),
    (pair("/Common/2001:db8::1%5.80", "/Tenant/2001:0db8::1.80"), DUPLICATE),
    (pair("/Common/2001:db8::1.80", "2001:db8:0:0::1.80"), DUPLICATE),
    (pair("/Common/2001:db8::1.http", "/Common/2001:db8::1.80"), DUPLICATE),
    (pair("/Common/2001:db8::1%1.80", "/Common/2001:db8::1%2.80"), []),
    (pair("/Common/10.0.0.9%1:80", "/Common/10.0.0.9%2:80"), []),
    (pair("/Common/10.0.0.9:0", "/Common/10.0.0.9:any"), DUPLICATE),
    (pair("//2001:db8::1%0.80", "/Common/2001:0db8::1.80"), DUPLICATE),
], ids=["same", "service-name", "no-partition", "ipv6-spelling", "default-route-domain",
        "other-route-domain", "other-protocol", "one-disabled", "other-port", "written-route-domain",
        "empty-partition", "written-route-domain-over-default", "other-mask", "other-source",
        "unwritten-mask-is-host-mask", "unwritten-source-is-any", "ipv6-against-ipv4-mask",
        "ipv6-unwritten-mask-and-spellings", "ipv6-other-source", "ipv6-default-route-domain",
        "ipv6-no-partition", "ipv6-service-name", "ipv6-other-route-domains", "other-route-domains",
        "any-port", "ipv6-empty-partition"])
def test_duplicate_destinations(text, expected):
    assert findings(text) == sorted(expected)


def test_a_destination_set_with_a_line_break_keeps_the_others_in_their_places():
    ltm = corvane.LTM(pool("/Common/web", UP) + "".join(virtual(f"/Common/v{n}", destination="/Common/10.0.0.9:80")
                                                         for n in range(3)))
    servers = ltm.virtual_servers
    servers[1].destination = "/Common/x\n10.0.0.8:80"
    ltm.virtual_servers = servers
    (finding,) = corvane_audit.audit(ltm).findings
    assert [o.path for o in finding.objects] == ["/Common/v0", "/Common/v2"]
    assert finding.details["address"] == "10.0.0.9"


def details(text, check):
    return [f.details for f in corvane_audit.audit(text).findings if f.check == check]


@pytest.mark.parametrize("text, check, expected", [
    (pool("/Common/web", UP) + virtual("/Common/vs", pool="gone"), "missing-pool", [{"pool": "/Common/gone"}]),
    (pool("/Common/web", UP) + virtual("/Common/vs", snat_pool="/T/app/sn"), "missing-snat-pool",
     [{"snat_pool": "/T/app/sn"}]),
    (pool("/Common/web", ("down", ""), ("up", "user-disabled")) + virtual("/Common/vs"), "pool-members-down",
     [{"members": 2}]),
    (pool("/Shop/web", UP) + virtual("/Shop/vs", pool="/Shop/web"), "undeclared-partition", [{"partition": "Shop"}]),
    (pair("/Common/10.0.0.9%5:https", "/Tenant/10.0.0.9:443", mask=None), "duplicate-destination",
     [{"address": "10.0.0.9", "route_domain": 5, "port": 443, "protocol": "tcp", "mask": "255.255.255.255",
       "source": "0.0.0.0/0"}]),
    (pair("/Common/2001:0db8:0::1.80", "/Common/2001:db8::1.80", mask="ffff:ffff:ffff:ffff:0:0:0:0", protocol="udp"),
     "duplicate-destination", []),
    (PARTITIONS + pool("/Common/web", UP)
     + virtual("/Common/a", destination="/Common/2001:0db8:0::1.80", mask="ffff:ffff:ffff:ffff:0:0:0:0")
     + virtual("/Common/b", destination="/Common/2001:db8::1.80", mask="ffff:ffff:ffff:ffff::"),
     "duplicate-destination",
     [{"address": "2001:db8::1", "route_domain": 0, "port": 80, "protocol": "tcp", "mask": "ffff:ffff:ffff:ffff::",
       "source": "::/0"}]),
], ids=["missing-pool", "missing-snat-pool", "members-down", "undeclared-partition", "destination",
        "destination-other-protocol", "destination-ipv6-in-one-spelling"])
def test_findings_name_what_they_refer_to_in_their_details(text, check, expected):
    assert details(text, check) == expected


@pytest.mark.parametrize("text, expected", [
    # The stanza of T is met but not read: its objects are in a partition the text does declare.
    ("auth partition T {\n    default-route-domain x\n}\n" + pool("/T/web", UP) + virtual("/T/vs", pool="/T/web"),
     [("partition-not-read", {"partition": "T", "line": 1}, [("virtual", "/T/vs"), ("pool", "/T/web")]),
      ("unread-stanza", None, [("partition", "T")])]),
    # A partition read from another stanza of it is declared.
    ("auth partition T {\n    default-route-domain x\n}\nauth partition T { }\n" + pool("/T/web", UP)
     + virtual("/T/vs", pool="/T/web"), [("unread-stanza", None, [("partition", "T")])]),
    # Each partition by what became of it.
    ("auth partition T {\n    default-route-domain x\n}\n" + pool("/T/web", UP) + pool("/U/web", UP)
     + virtual("/T/vs", pool="/T/web") + virtual("/U/vs", pool="/U/web", destination="/U/10.0.0.2:80"),
     [("undeclared-partition", {"partition": "U"}, [("virtual", "/U/vs"), ("pool", "/U/web")]),
      ("partition-not-read", {"partition": "T", "line": 1}, [("virtual", "/T/vs"), ("pool", "/T/web")]),
      ("unread-stanza", None, [("partition", "T")])]),
    # Common always exists, read or not.
    ("auth partition Common {\n    default-route-domain x\n}\n" + pool("web", UP) + virtual("vs", pool="web"),
     [("unread-stanza", None, [("partition", "Common")])]),
], ids=["not-read", "read-from-another-stanza", "one-of-each", "common"])
def test_objects_in_a_partition_whose_stanza_was_not_read(text, expected):
    found = [(f.check, f.details if f.check != "unread-stanza" else None, [(o.kind, o.path) for o in f.objects])
             for f in corvane_audit.audit(text).findings]
    assert found == expected


def test_objects_in_an_undeclared_partition_are_information():
    text = pool("/Shop/web", UP) + virtual("/Shop/vs", pool="/Shop/web") + snat("/Shop/sn") \
        + virtual("/Common/vs2", destination="/Common/198.51.100.2:80", pool="/Shop/web", snat_pool="/Shop/sn")
    assert findings(text) == [("undeclared-partition", "info",
                               (("virtual", "/Shop/vs"), ("pool", "/Shop/web"), ("snatpool", "/Shop/sn")))]
    declared = "auth partition Shop { }\n" + text
    assert findings(declared) == []


@pytest.mark.parametrize("pools, held, expected", [
    (["/Shop/web"], {}, ["/Shop/web"]),
    (["/Common/web", "/Shop/app/web"], {}, ["/Shop/app/web"]),
    (["/Common/app/web", "/Shop/web", "/Tenant/web"], {}, ["/Shop/web"]),
    (["web", "/Common/app/web", "/Tenant/web"], {}, []),
    # A pool in a folder lies in its path's partition, whatever partition it holds.
    (["/Shop/app/web", "/Common/web"], {0: "Tenant"}, ["/Shop/app/web"]),
], ids=["one-pool", "in-a-folder", "beside-a-folder", "all-declared", "folder-holding-another-partition"])
def test_pools_alone_in_an_undeclared_partition_are_named(pools, held, expected):
    ltm = corvane.LTM(PARTITIONS + "".join(pool(path, UP) for path in pools)
                      + virtual("/Common/vs", pool="/Common/web"))
    records = ltm.pools
    for index, partition in held.items():
        records[index].partition = partition
    ltm.pools = records
    undeclared = [[o.path for o in f.objects] for f in corvane_audit.audit(ltm).findings
                  if f.check == "undeclared-partition"]
    assert undeclared == ([expected] if expected else [])


@pytest.mark.parametrize("text, expected", [
    (pool("/Shop/app/web", UP) + virtual("/Shop/app/vs", pool="/Shop/app/web"),
     [("undeclared-partition", "info", (("virtual", "/Shop/app/vs"), ("pool", "/Shop/app/web")))]),
    # Names without a partition lie in Common, however many parts they have.
    (pool("web", UP) + virtual("vs", pool="web") + virtual("a/vs2", destination="/Common/198.51.100.2:80", pool="web"),
     []),
], ids=["folder", "no-partition"])
def test_the_partition_of_a_path_is_its_first_part(text, expected):
    assert findings(text) == expected


def test_the_text_an_ltm_with_its_report_and_an_ltm_with_its_text_audit_alike():
    text = FAULTS.read_text(encoding="utf-8") + "ltm pool /Shop/odd {\n    members {\n        /Shop/10.7.9.9:80 {\n" \
        "            ratio 70000\n        }\n    }\n}\n"
    from_text = corvane_audit.audit(text).to_dict()
    assert any(f["check"] == "refused-value" for f in from_text["findings"])
    for by_column in (False, True):
        ltm, report = corvane.read(text, columns=by_column)
        assert corvane_audit.audit(ltm, report=report).to_dict() == from_text
    assert corvane_audit.audit(corvane.LTM(text), text=text).to_dict() == from_text


def test_an_unread_stanza_is_an_error_with_the_readers_reason_and_its_line():
    text = CLEAN + "ltm virtual /Common/broken {\n}\n"
    report = corvane_audit.audit(text)
    (finding,) = report.findings
    assert (finding.check, finding.severity) == ("unread-stanza", "error")
    assert [(o.kind, o.path, o.line) for o in finding.objects] == [("virtual", "/Common/broken", CLEAN.count("\n") + 1)]
    (stanza,) = [s for s in corvane.read(text)[1]["stanzas"] if not s["read"]]
    assert stanza["error"].startswith("Parsing Error")
    assert finding.message == stanza["error"] and finding.details == {"error": stanza["error"]}


def test_objects_carry_the_line_of_their_stanza_and_none_without_the_text():
    text = "\n\n" + pool("/Common/spare", UP) + "\r\n" + snat("/Common/sn")
    report = corvane_audit.audit(text)
    assert [(f.check, [(o.path, o.line) for o in f.objects]) for f in report.findings] == [
        ("unused-pool", [("/Common/spare", 3)]), ("unused-snat-pool", [("/Common/sn", 13)])]
    without_text = corvane_audit.audit(corvane.LTM(text))
    assert [o.line for f in without_text.findings for o in f.objects] == [None, None]
    assert without_text.counts == {"partition": 1, "virtual": 0, "pool": 1, "snatpool": 1}


MEMBER = "ltm pool /Common/web {{\n    members {{\n        /Common/10.0.0.1:80 {{\n{}        }}\n    }}\n}}\n"


@pytest.mark.parametrize("text, expected", [
    (MEMBER.format("            ratio 70000\n"), [("pool", "/Common/web", 4, "ratio", "70000", 1)]),
    (MEMBER.format("            priority-group abc\n            ratio 70000\n"),
     [("pool", "/Common/web", 4, "priority-group", "abc", 0), ("pool", "/Common/web", 5, "ratio", "70000", 1)]),
    ("ltm virtual vs {\n    pool web\n    destination\n}\n", [("virtual", "/Common/vs", 3, "destination", "", "")]),
    (MEMBER.format("            ratio 7\n"), []),
    # A stanza not read refuses nothing: it is one unread-stanza finding.
    (MEMBER.format("            ratio 70000\n").replace("    }\n}", "    }\n    { odd\n}"), []),
], ids=["ratio", "two-in-one-member", "empty-destination", "valid", "in-a-stanza-not-read"])
def test_each_refused_value_is_a_warning_naming_its_object_line_key_value_and_what_was_kept(text, expected):
    found = [f for f in corvane_audit.audit(text).findings if f.check == "refused-value"]
    assert [(o.kind, o.path, o.line, f.details["key"], f.details["value"], f.details["kept"])
            for f in found for o in f.objects] == expected
    assert all(f.severity == "warning" and len(f.objects) == 1 for f in found)
    assert all(f.details["key"] in f.message for f in found)
    # Without the reader's report there is nothing to tell.
    assert [f for f in corvane_audit.audit(corvane.LTM(text)).findings if f.check == "refused-value"] == []


def test_a_refused_value_message_says_what_was_written_and_what_is_kept():
    (finding,) = [f for f in corvane_audit.audit("ltm virtual vs {\n    destination\n}\n").findings
                  if f.check == "refused-value"]
    assert finding.message == 'destination "" is not a valid value; it reads as ""'
    (finding,) = [f for f in corvane_audit.audit(MEMBER.format("            ratio 70000\n")).findings
                  if f.check == "refused-value"]
    assert finding.message == "ratio 70000 is not a valid value; it reads as 1"


@pytest.mark.parametrize("text, nothing", [
    ("", True),
    ("# Release notes\nNothing here is a configuration.\n", True),
    ("ltm virtual-address /Common/10.0.0.1 {\n    address 10.0.0.1\n}\nltm node /Common/n { }\n", True),
    ("see the ltm pool stanzas\n", True),
    # A stanza met but not read is not nothing: the reader names it.
    ("ltm pool /Common/p {\n    { odd\n}\n", False),
    (pool("/Common/web"), False),
], ids=["empty", "prose", "other-kinds", "keyword-inside-a-line", "unread", "a-pool"])
def test_an_input_without_any_stanza_of_the_four_kinds_is_an_error(text, nothing):
    report = corvane_audit.audit(text)
    nothing_read = [f for f in report.findings if f.check == "nothing-read"]
    assert [(f.severity, f.objects, f.details) for f in nothing_read] == ([("error", [], {})] if nothing else [])
    assert report.reaches("error") or not nothing
    # An LTM alone does not tell what its text held.
    assert [f for f in corvane_audit.audit(corvane.LTM(text)).findings if f.check == "nothing-read"] == []


@pytest.mark.parametrize("text, unread, nothing", [
    ("", 0, True),
    (CLEAN, 0, False),
    (CLEAN + "ltm pool /Common/p {\n    { odd\n}\nltm virtual /Common/v{\n}\n", 2, False),
], ids=["nothing", "clean", "two-unread"])
def test_an_outcome_carries_the_stanzas_not_read_and_whether_anything_was_recognised(tmp_path, text, unread, nothing):
    config = tmp_path / "lb.conf"
    config.write_text(text, encoding="utf-8")
    task = corvane_audit.Task(Input(str(config), str(config)), None, tuple(corvane_audit.CHECKS), False, False)
    outcome = corvane_audit.audit_one(task)
    assert (outcome.unread, outcome.nothing_recognised) == (unread, nothing)
    # With a check chosen that finds nothing, the outcome still tells what was read.
    task.checks = ("unused-pool",)
    outcome = corvane_audit.audit_one(task)
    assert (outcome.unread, outcome.nothing_recognised) == (unread, nothing)


def test_the_sample_audits_clean_and_the_faults_example_holds_a_fault_of_each_check_on_objects():
    assert corvane_audit.audit(SAMPLE.read_text(encoding="utf-8")).findings == []
    report = corvane_audit.audit(FAULTS.read_text(encoding="utf-8"))
    # The example is a configuration whose partitions all read and whose values all convert.
    assert sorted({finding.check for finding in report.findings}) == \
        sorted(set(corvane_audit.CHECKS) - {"partition-not-read", "refused-value", "nothing-read"})


# ---- the command ---------------------------------------------------------------------------------

def run(*args, stdin=None):
    return subprocess.run([sys.executable, "-m", "corvane_audit", *map(str, args)], input=stdin,
                          capture_output=True, timeout=120)


def validate(document):
    jsonschema.validate(document, json.loads(SCHEMA.read_text(encoding="utf-8")))


def test_json_output_is_one_document_per_input_that_the_schema_accepts(tmp_path):
    (tmp_path / "a.conf").write_text(CLEAN, encoding="utf-8")
    (tmp_path / "b.conf").write_text(FAULTS.read_text(encoding="utf-8"), encoding="utf-8")
    result = run(tmp_path, "-", "--format", "json", "-j", "2", stdin=b"")
    assert result.returncode == 0, result.stderr.decode()
    documents = [json.loads(line) for line in result.stdout.decode().splitlines()]
    for document in documents:
        validate(document)
    assert [d["source"] for d in documents] == [str(tmp_path / "a.conf"), str(tmp_path / "b.conf"), "<stdin>"]
    assert all(d["schema"] == "corvane-audit/2" and d["checks"] == list(corvane_audit.CHECKS) for d in documents)
    assert documents[0]["findings"] == [] and documents[1]["summary"]["error"] > 0
    assert documents[2]["counts"] == {"partitions": 0, "virtual_servers": 0, "pools": 0, "snat_pools": 0}
    assert [(f["check"], f["objects"], f["details"]) for f in documents[2]["findings"]] == [("nothing-read", [], {})]


def test_ctrl_c_leaves_json_lines_whole(tmp_path):
    # Each document (two findings on each of 10,000 pools) is far more than a pipe holds, so the
    # audit is in the middle of writing the first one when the interrupt comes.
    config = tmp_path / "lb.conf"
    config.write_text("".join(pool(f"/Common/spare{number}") for number in range(10_000)), encoding="utf-8")
    process = subprocess.Popen([sys.executable, "-m", "corvane_audit", "--format", "json", *[config] * 3],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = os.read(process.stdout.fileno(), 4096)
    process.send_signal(signal.SIGINT)
    rest, stderr = process.communicate(timeout=120)
    assert process.returncode == 130 and b"Traceback" not in stderr, stderr.decode()
    written = (first + rest).decode()
    assert written.endswith("\n")
    for line in written.splitlines():
        assert json.loads(line)["source"] == str(config)


# Every check finds something in one of these two.
EVERY_FAULT = (FAULTS.read_text(encoding="utf-8") + MEMBER.format("            ratio 70000\n")
               + "auth partition Gone {\n    default-route-domain x\n}\nltm pool /Gone/p { }\n")


def test_every_check_writes_details_the_schema_knows():
    documents = [corvane_audit.audit(EVERY_FAULT).to_dict(), corvane_audit.audit("").to_dict()]
    assert {f["check"] for d in documents for f in d["findings"]} == set(corvane_audit.CHECKS)
    for document in documents:
        validate(document)


@pytest.mark.parametrize("check, change", [
    ("missing-pool", lambda f: f["details"].pop("pool")),
    ("duplicate-destination", lambda f: f["details"].update(port=None)),
    ("refused-value", lambda f: f["details"].update(kept=[1])),
    ("unused-pool", lambda f: f["details"].update(pool="/Common/x")),
    ("partition-not-read", lambda f: f["details"].pop("line")),
    ("undeclared-partition", lambda f: f["objects"].clear()),
    ("unread-stanza", lambda f: f.update(check="stanza-not-read")),
    ("pool-members-down", lambda f: f.pop("details")),
], ids=lambda value: value if isinstance(value, str) else "")
def test_the_schema_holds_each_finding_to_its_checks_fields(check, change):
    document = corvane_audit.audit(EVERY_FAULT).to_dict()
    change(next(f for f in document["findings"] if f["check"] == check))
    with pytest.raises(jsonschema.ValidationError):
        validate(document)


def test_the_schema_of_nothing_read_allows_no_object_and_both_schemas_ship():
    document = corvane_audit.audit("").to_dict()
    document["findings"][0]["objects"].append({"kind": "pool", "path": "/Common/p", "line": 1})
    with pytest.raises(jsonschema.ValidationError):
        validate(document)
    first = json.loads(SCHEMA.with_name("report.schema.json").read_text(encoding="utf-8"))
    assert first["properties"]["schema"] == {"const": "corvane-audit/1"}


@pytest.mark.parametrize("text, fail_on, status", [
    (CLEAN, "warning", 0),
    (CLEAN + pool("/Common/spare", UP), "warning", 1),
    (CLEAN + pool("/Common/spare", UP), "error", 0),
    (CLEAN + virtual("/Common/vs2", destination="/Common/198.51.100.2:80", pool="/Common/gone"), "error", 1),
    (CLEAN + virtual("/Other/vs2", destination="/Common/198.51.100.2:80"), "warning", 0),  # info only
    ("# a README\n", "error", 1),
    (PARTITIONS + MEMBER.format("            ratio 70000\n") + snat("/Common/sn")
     + virtual("/Common/vs", snat_pool="/Common/sn"), "warning", 1),  # a refused value alone
])
def test_fail_on_sets_the_exit_status(tmp_path, text, fail_on, status):
    config = tmp_path / "lb.conf"
    config.write_text(text, encoding="utf-8")
    assert run(config, "--fail-on", fail_on).returncode == status
    assert run(config).returncode == 0


def test_the_table_groups_findings_by_check_with_counts(tmp_path):
    config = tmp_path / "lb.conf"
    config.write_text(CLEAN + pool("/Common/spare1", UP) + pool("/Common/spare2"), encoding="utf-8")
    lines = run(config).stdout.decode().splitlines()
    assert lines[0] == f"{config}: 1 partition, 1 virtual server, 3 pools, 1 SNAT pool; 3 warnings"
    assert lines[1].split() == ["warning", "unused-pool", "(2)"]
    assert lines[2].startswith("    pool /Common/spare1 (line ")
    assert lines[4].split() == ["warning", "empty-pool", "(1)"]


def test_file_problems_are_one_line_with_status_2(tmp_path):
    result = run(tmp_path / "absent.conf")
    assert result.returncode == 2 and result.stdout == b""
    assert result.stderr.decode().count("\n") == 1 and "absent.conf" in result.stderr.decode()


@pytest.mark.parametrize("checks, expected", [
    (["unused-pool"], ["unused-pool"]),
    (["duplicate-destination", "missing-pool", "duplicate-destination"], ["missing-pool", "duplicate-destination"]),
    (["nothing-read"], []),
], ids=["one", "repeated-in-report-order", "none-found"])
def test_check_keeps_only_the_checks_named(tmp_path, checks, expected):
    config = tmp_path / "lb.conf"
    config.write_text(FAULTS.read_text(encoding="utf-8"), encoding="utf-8")
    options = [option for check in checks for option in ("--check", check)]
    result = run(config, "--format", "json", "--fail-on", "warning", *options)
    (document,) = map(json.loads, result.stdout.decode().splitlines())
    validate(document)
    assert document["checks"] == [check for check in corvane_audit.CHECKS if check in checks]
    assert sorted({f["check"] for f in document["findings"]}) == sorted(expected)
    # --fail-on weighs only what was looked for.
    assert result.returncode == (1 if expected else 0)
    assert {f.check for f in corvane_audit.audit(FAULTS.read_text(encoding="utf-8"), checks=checks).findings} \
        == set(expected)


def test_an_unknown_check_is_a_usage_error_naming_the_checks(tmp_path):
    result = run(SAMPLE, "--check", "unused-pool", "--check", "unused-pools")
    assert result.returncode == 2 and result.stdout == b""
    message = result.stderr.decode().splitlines()[-1]
    assert "'unused-pools'" in message and all(check in message for check in corvane_audit.CHECKS)
    with pytest.raises(ValueError):
        corvane_audit.audit("", checks=["unused-pools"])


def test_summary_is_a_line_per_input_and_one_for_all(tmp_path):
    (tmp_path / "a.conf").write_text(CLEAN, encoding="utf-8")
    (tmp_path / "b.conf").write_text(CLEAN + pool("/Common/spare1", UP) + pool("/Common/spare2"), encoding="utf-8")
    (tmp_path / "c.txt").write_text("notes\n", encoding="utf-8")
    lines = run(tmp_path, "--summary").stdout.decode().splitlines()
    assert lines == [f"{tmp_path / 'a.conf'}: no findings",
                     f"{tmp_path / 'b.conf'}: 3 warnings; unused-pool 2, empty-pool 1",
                     f"{tmp_path / 'c.txt'}: 1 error; nothing-read 1",
                     "3 inputs in all: 1 error, 3 warnings; unused-pool 2, empty-pool 1, nothing-read 1"]
    quiet = run(tmp_path, "--summary", "--quiet", "--check", "empty-pool").stdout.decode().splitlines()
    assert quiet == [f"{tmp_path / 'b.conf'}: 1 warning; empty-pool 1", "3 inputs in all: 1 warning; empty-pool 1"]


@pytest.mark.parametrize("args", [
    ["--summary", "--format", "json"],
    ["--graph-all"],
], ids=["summary-json", "graph-all-without-graph"])
def test_options_that_do_not_go_together_are_usage_errors(args):
    result = run(SAMPLE, *args)
    assert result.returncode == 2 and result.stdout == b"" and "error:" in result.stderr.decode()


# ---- the graph -----------------------------------------------------------------------------------

def test_the_graph_names_every_object_and_draws_missing_references_in_red():
    sample = corvane.LTM(SAMPLE.read_text(encoding="utf-8"))
    dot = corvane_audit.dot_graph(sample)
    assert all(f'"virtual:{vs.name}"' in dot for vs in sample.virtual_servers)
    for record in sample.to_dict()["pools"]:
        path = corvane_audit.pool_path(record)
        for number, member in enumerate(record["members"], 1):
            assert f'"pool:{path}" -> "member:{path}#{number}";' in dot
            assert f'"member:{path}#{number}" [label="{member["name"]}' in dot
    assert "red" not in dot
    # Members whose names are alike stay apart.
    twins = corvane.LTM("ltm pool /Common/v6 {\n    members {\n        /Common/2001:db8::1.80 {\n"
                        "            address 2001:db8::1\n        }\n        /Common/2001:db8::2.80 {\n"
                        "            address 2001:db8::2\n        }\n    }\n}\n")
    assert corvane_audit.dot_graph(twins).count(' -> "member:') == 2
    # IPv6 members by their address and port; others by theirs, with a destination that differs.
    assert '"member:/Common/v6#1" [label="2001:db8::1.80", shape=note];' in corvane_audit.dot_graph(twins)
    fqdn = corvane.LTM("ltm pool /Common/f {\n    members {\n        /Common/node:https {\n            fqdn {\n"
                       "                name node.example\n            }\n        }\n    }\n}\n")
    assert '"member:/Common/f#1" [label="node:https\\nnode.example", shape=note];' in corvane_audit.dot_graph(fqdn)
    odd = corvane.LTM(virtual('/Common/odd"name\\', pool="/Common/gone"))
    dot = corvane_audit.dot_graph(odd)
    assert '"pool:/Common/gone" [label="/Common/gone (missing)", shape=ellipse, color=red, fontcolor=red];' in dot
    assert '"virtual:/Common/odd\\"name\\\\" -> "pool:/Common/gone" [color=red];' in dot


@pytest.mark.skipif(shutil.which("dot") is None, reason="Graphviz is not installed")
# Under the sanitized build the sanitizers are preloaded into every process the suite starts, and
# their leak check fails Graphviz's own exit.
@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""), reason="Graphviz would run under the sanitizers")
def test_the_sample_graph_renders_with_dot(tmp_path):
    graph = tmp_path / "sample.dot"
    assert run(SAMPLE, "--graph", graph).returncode == 0
    rendered = subprocess.run(["dot", "-Tsvg", str(graph)], capture_output=True, timeout=120)
    assert rendered.returncode == 0, rendered.stderr.decode()
    svg = html.unescape(rendered.stdout.decode())
    ltm = corvane.LTM(SAMPLE.read_text(encoding="utf-8"))
    names = [str(v.name) for v in ltm.virtual_servers] + [str(m.name) for p in ltm.pools for m in p.members]
    assert all(name in svg for name in names)
    assert run(SAMPLE, "--graph", tmp_path / "direct.svg").returncode == 0
    assert (tmp_path / "direct.svg").read_text(encoding="utf-8").lstrip().startswith("<?xml")


def test_an_svg_graph_without_graphviz_is_a_one_line_error(tmp_path):
    env_path = tmp_path / "bin"
    env_path.mkdir()
    result = subprocess.run([sys.executable, "-m", "corvane_audit", str(SAMPLE), "--graph", str(tmp_path / "g.svg")],
                            capture_output=True, timeout=120, env={**os.environ, "PATH": str(env_path)})
    assert result.returncode == 2
    assert result.stderr.decode().count("\n") == 1 and "'dot' program is not installed" in result.stderr.decode()


def test_the_graph_of_an_ltm_and_of_its_dict_form_agree():
    ltm = corvane.LTM(FAULTS.read_text(encoding="utf-8"))
    assert corvane_audit.dot_graph(ltm.to_dict()) == corvane_audit.dot_graph(ltm)
    named = {("pool", "/Shop/batch_pool")}
    assert corvane_audit.dot_graph(ltm.to_dict(), only=named) == corvane_audit.dot_graph(ltm, only=named)


NODE = re.compile(r'^  "([^"]+)" \[', re.MULTILINE)


def fleet(count):
    """`count` virtual servers on a pool each, and four objects with findings: an unused pool, a pool
    whose members are down with the virtual server that uses it, and a virtual server whose pool is
    missing. Without them, `count` + 2 virtual servers and `count` + 2 pools."""
    healthy = "".join(pool(f"/Common/p{n}", UP)
                      + virtual(f"/Common/v{n}", destination=f"/Common/10.1.{n // 200}.{n % 200}:80", pool=f"/Common/p{n}")
                      for n in range(count))
    return healthy + pool("/Common/spare", UP) + pool("/Common/down", ("down", "")) \
        + virtual("/Common/on_down", destination="/Common/10.9.0.1:80", pool="/Common/down") \
        + virtual("/Common/lost", destination="/Common/10.9.0.2:80", pool="/Common/gone")


NAMED_AND_NEIGHBOURS = {"pool:/Common/spare", "member:/Common/spare#1", "pool:/Common/down", "member:/Common/down#1",
                        "virtual:/Common/on_down", "virtual:/Common/lost", "pool:/Common/gone"}


@pytest.mark.parametrize("count, options, expected", [
    (corvane_audit.GRAPH_ALL_UP_TO - 2, [], "all"),
    (corvane_audit.GRAPH_ALL_UP_TO - 1, [], NAMED_AND_NEIGHBOURS),
    (corvane_audit.GRAPH_ALL_UP_TO - 1, ["--graph-all"], "all"),
    (corvane_audit.GRAPH_ALL_UP_TO - 1, ["--check", "unused-pool"], {"pool:/Common/spare", "member:/Common/spare#1"}),
], ids=["at-the-limit", "above-the-limit", "graph-all", "named-by-the-checks-run"])
def test_a_large_configuration_graph_draws_what_the_findings_name_and_their_neighbours(tmp_path, count, options,
                                                                                        expected):
    config = tmp_path / "lb.conf"
    config.write_text(fleet(count), encoding="utf-8")
    graph = tmp_path / "lb.dot"
    result = run(config, "--graph", graph, *options)
    assert result.returncode == 0, result.stderr.decode()
    dot = graph.read_text(encoding="utf-8")
    if expected == "all":
        assert dot == corvane_audit.dot_graph(corvane.LTM(config.read_text(encoding="utf-8")))
        assert len(set(NODE.findall(dot))) == 3 * (count + 2) + 1 and result.stderr == b""
    else:
        assert set(NODE.findall(dot)) == expected
        assert "their neighbours" in result.stderr.decode() and "--graph-all" in result.stderr.decode()
        assert run(config, "--graph", graph, "--quiet", *options).stderr == b""


FAKE_DOT = """#!/bin/sh
printf '<svg'
{end}
"""


def fake_dot(tmp_path, fails):
    """A `dot` that writes half a picture, and then fails or finishes it."""
    folder = tmp_path / "bin"
    folder.mkdir()
    end = 'echo "dot: out of memory" >&2; exit 1' if fails else "printf '/>'"
    (folder / "dot").write_text(FAKE_DOT.format(end=end), encoding="utf-8")
    (folder / "dot").chmod(0o755)
    return {**os.environ, "PATH": f"{folder}{os.pathsep}{os.environ['PATH']}"}


@pytest.mark.parametrize("fails", [False, True], ids=["renders", "fails"])
def test_an_svg_graph_appears_only_when_complete(tmp_path, fails):
    out = tmp_path / "out"
    out.mkdir()
    target = out / "g.svg"
    target.write_text("earlier picture", encoding="utf-8")
    result = subprocess.run([sys.executable, "-m", "corvane_audit", str(SAMPLE), "--graph", str(target)],
                            capture_output=True, timeout=120, env=fake_dot(tmp_path, fails))
    assert os.listdir(out) == ["g.svg"]
    if fails:
        assert result.returncode == 2 and result.stderr.decode().count("\n") == 1
        assert "dot: out of memory" in result.stderr.decode()
        assert target.read_text(encoding="utf-8") == "earlier picture"
    else:
        assert result.returncode == 0, result.stderr.decode()
        assert target.read_text(encoding="utf-8") == "<svg/>"


def test_a_dot_graph_replaces_its_target_whole_keeping_its_permissions(tmp_path):
    target = tmp_path / "g.dot"
    target.write_text("earlier graph", encoding="utf-8")
    target.chmod(0o600)
    corvane_audit.write_graph("digraph corvane {\n}\n", str(target))
    assert target.read_text(encoding="utf-8") == "digraph corvane {\n}\n"
    assert target.stat().st_mode & 0o777 == 0o600 and os.listdir(tmp_path) == ["g.dot"]


def test_a_graph_that_cannot_be_written_is_a_one_line_error_that_leaves_nothing(tmp_path):
    result = run(SAMPLE, "--graph", tmp_path / "missing" / "g.dot")
    assert result.returncode == 2 and result.stderr.decode().count("\n") == 1
    assert "g.dot" in result.stderr.decode() and os.listdir(tmp_path) == []
