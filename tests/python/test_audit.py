"""corvane-audit: each check on a small configuration that holds its fault and on one that does not,
the JSON form against its schema, --fail-on, and the graph."""
import html
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import corvane
import corvane_audit
from corvane_fleet import stanzas

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "examples" / "sample.conf"
FAULTS = ROOT / "examples" / "audit-faults.conf"
SCHEMA = Path(corvane_audit.__file__).with_name("report.schema.json")


def virtual(name, destination="/Common/198.51.100.1:80", pool="/Common/web", snat_pool=None,
            protocol="tcp", disabled=False):
    lines = [f"ltm virtual {name} {{", f"    destination {destination}", f"    ip-protocol {protocol}",
             "    mask 255.255.255.255"]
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
], ids=["bare-name", "bare-name-from-another-partition", "wrong-partition", "folder", "folder-by-partition",
        "partition-apart", "partition-apart-not-by-bare-name", "no-pool"])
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


def test_a_pool_changed_after_reading_is_named_as_it_is_now():
    text = "auth partition T { }\nltm pool /T/x { }\n"
    ltm = corvane.LTM(text)
    (pool,) = ltm.pools
    pool.partition = "Other"
    ltm.pools = [pool]
    (finding,) = [f for f in corvane_audit.audit(ltm, text=text).findings if f.check == "unused-pool"]
    assert [(o.path, o.line) for o in finding.objects] == [("/Other/x", None)]


@pytest.mark.parametrize("text, expected", [
    (pool("/Common/web", UP) + virtual("/Common/vs", snat_pool="/Common/gone"),
     [("missing-snat-pool", "error", (("virtual", "/Common/vs"),))]),
    (pool("/Common/web", UP) + snat("sn") + virtual("/Common/vs", snat_pool="sn"), []),
    (pool("/Common/web", UP) + snat("/Common/spare") + virtual("/Common/vs"),
     [("unused-snat-pool", "warning", (("snatpool", "/Common/spare"),))]),
    (pool("/Common/web", UP) + pool("/Common/spare", UP) + virtual("/Common/vs"),
     [("unused-pool", "warning", (("pool", "/Common/spare"),))]),
    (pool("/Common/web") + virtual("/Common/vs"), [("empty-pool", "warning", (("pool", "/Common/web"),))]),
    (pool("/Common/web", ("down", ""), ("up", "user-disabled"), ("user-down", "user-disabled"))
     + virtual("/Common/vs"), [("pool-members-down", "warning", (("pool", "/Common/web"),))]),
    (pool("/Common/web", ("down", ""), ("", "")) + virtual("/Common/vs"), []),
    (pool("/Common/web", ("down", ""), ("up", "monitor-enabled")) + virtual("/Common/vs"), []),
], ids=["missing-snat-pool", "snat-pool-bare-name", "unused-snat-pool", "unused-pool", "empty-pool",
        "all-members-down", "unknown-state-counts-as-able", "one-member-up"])
def test_snat_pool_references_and_pool_health(text, expected):
    assert findings(text) == sorted(expected)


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
], ids=["same", "service-name", "no-partition", "ipv6-spelling", "default-route-domain",
        "other-route-domain", "other-protocol", "one-disabled", "other-port", "written-route-domain",
        "empty-partition", "written-route-domain-over-default"])
def test_duplicate_destinations(text, expected):
    assert findings(text) == sorted(expected)


def test_objects_in_an_undeclared_partition_are_information():
    text = pool("/Shop/web", UP) + virtual("/Shop/vs", pool="/Shop/web") + snat("/Shop/sn") \
        + virtual("/Common/vs2", destination="/Common/198.51.100.2:80", pool="/Shop/web", snat_pool="/Shop/sn")
    assert findings(text) == [("undeclared-partition", "info",
                               (("virtual", "/Shop/vs"), ("pool", "/Shop/web"), ("snatpool", "/Shop/sn")))]
    declared = "auth partition Shop { }\n" + text
    assert findings(declared) == []


@pytest.mark.parametrize("text, expected", [
    (pool("/Shop/app/web", UP) + virtual("/Shop/app/vs", pool="/Shop/app/web"),
     [("undeclared-partition", "info", (("virtual", "/Shop/app/vs"), ("pool", "/Shop/app/web")))]),
    # Names without a partition lie in Common, however many parts they have.
    (pool("web", UP) + virtual("vs", pool="web") + virtual("a/vs2", destination="/Common/198.51.100.2:80", pool="web"),
     []),
], ids=["folder", "no-partition"])
def test_the_partition_of_a_path_is_its_first_part(text, expected):
    assert findings(text) == expected


def test_a_long_text_audits_as_a_short_one(monkeypatch):
    text = FAULTS.read_text(encoding="utf-8")
    in_turn = corvane_audit.audit(text).to_dict()
    # Any text is long enough for the stanzas to be searched for in a thread of their own.
    monkeypatch.setattr(stanzas, "PARALLEL_FROM_CHARACTERS", 0)
    monkeypatch.setattr(stanzas, "CPUS", 2)
    assert corvane_audit.audit(text).to_dict() == in_turn


def test_an_unread_stanza_is_an_error_with_the_readers_reason_and_its_line():
    text = CLEAN + "ltm virtual /Common/broken {\n}\n"
    report = corvane_audit.audit(text)
    (finding,) = report.findings
    assert (finding.check, finding.severity) == ("unread-stanza", "error")
    assert [(o.kind, o.path, o.line) for o in finding.objects] == [("virtual", "/Common/broken", CLEAN.count("\n") + 1)]
    with pytest.raises(RuntimeError) as error:
        corvane.Virtual("ltm virtual /Common/broken {\n}\n")
    assert finding.message == str(error.value)


def test_objects_carry_the_line_of_their_stanza_and_none_without_the_text():
    text = "\n\n" + pool("/Common/spare", UP) + "\r\n" + snat("/Common/sn")
    report = corvane_audit.audit(text)
    assert [(f.check, [(o.path, o.line) for o in f.objects]) for f in report.findings] == [
        ("unused-pool", [("/Common/spare", 3)]), ("unused-snat-pool", [("/Common/sn", 13)])]
    without_text = corvane_audit.audit(corvane.LTM(text))
    assert [o.line for f in without_text.findings for o in f.objects] == [None, None]
    assert without_text.counts == {"partition": 1, "virtual": 0, "pool": 1, "snatpool": 1}


def test_the_sample_audits_clean_and_the_faults_example_holds_one_fault_per_check():
    assert corvane_audit.audit(SAMPLE.read_text(encoding="utf-8")).findings == []
    report = corvane_audit.audit(FAULTS.read_text(encoding="utf-8"))
    assert sorted({finding.check for finding in report.findings}) == sorted(corvane_audit.CHECKS)


# ---- the command ---------------------------------------------------------------------------------

def run(*args, stdin=None):
    return subprocess.run([sys.executable, "-m", "corvane_audit", *map(str, args)], input=stdin,
                          capture_output=True, timeout=120)


def test_json_output_is_one_document_per_input_that_the_schema_accepts(tmp_path):
    jsonschema = pytest.importorskip("jsonschema")
    (tmp_path / "a.conf").write_text(CLEAN, encoding="utf-8")
    (tmp_path / "b.conf").write_text(FAULTS.read_text(encoding="utf-8"), encoding="utf-8")
    result = run(tmp_path, "-", "--format", "json", "-j", "2", stdin=b"")
    assert result.returncode == 0, result.stderr.decode()
    documents = [json.loads(line) for line in result.stdout.decode().splitlines()]
    schema = json.loads(SCHEMA.read_text(encoding="utf-8"))
    for document in documents:
        jsonschema.validate(document, schema)
    assert [d["source"] for d in documents] == [str(tmp_path / "a.conf"), str(tmp_path / "b.conf"), "<stdin>"]
    assert documents[0]["findings"] == [] and documents[1]["summary"]["error"] > 0
    assert documents[2]["counts"] == {"partitions": 0, "virtual_servers": 0, "pools": 0, "snat_pools": 0}


@pytest.mark.parametrize("text, fail_on, status", [
    (CLEAN, "warning", 0),
    (CLEAN + pool("/Common/spare", UP), "warning", 1),
    (CLEAN + pool("/Common/spare", UP), "error", 0),
    (CLEAN + virtual("/Common/vs2", destination="/Common/198.51.100.2:80", pool="/Common/gone"), "error", 1),
    (CLEAN + virtual("/Other/vs2", destination="/Common/198.51.100.2:80"), "warning", 0),  # info only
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
