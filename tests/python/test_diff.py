"""corvane-diff: a table of changes on small configurations (one per kind of change), the findings a
change introduces and resolves, the three output formats (JSON against its schema), folders paired
by name, and the exit statuses."""
import json
import signal
import subprocess
import sys
from pathlib import Path

import jsonschema
import pytest
import referencing

import corvane
import corvane_audit
import corvane_diff

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "examples" / "sample.conf"
SCHEMA = Path(corvane_diff.__file__).with_name("diff-1.schema.json")
AUDIT_SCHEMA = Path(corvane_audit.__file__).with_name("report-2.schema.json")

BASE = """\
# two partitions, a pool in each under one name, a virtual server using the first
auth partition Tenant {
    default-route-domain 2
}
sys global-settings {
    hostname lb.test
}
ltm pool /Common/web {
    members {
        /Common/10.0.0.1:80 {
            address 10.0.0.1
        }
        /Common/2001:db8::1.80 {
            address 2001:db8::1
        }
    }
    monitor http
}
ltm pool /Tenant/web {
    members {
        /Tenant/10.2.0.1:80 {
            address 10.2.0.1
        }
    }
}
ltm virtual /Common/vs {
    destination /Common/10.0.0.9:443
    ip-protocol tcp
    pool /Common/web
    profiles {
        /Common/tcp { }
        /Common/http { }
    }
    vlans { /Common/a /Common/b /Common/c }
    vlans-enabled
}
ltm virtual /Tenant/vs {
    destination /Tenant/10.2.0.9:443
    pool /Tenant/web
}
ltm snatpool /Common/snat {
    members {
        /Common/10.1.0.1
        /Common/10.1.0.2
    }
}
"""


def line_of(text, line):
    return text.splitlines().index(line) + 1


def edited(*replacements, text=BASE):
    for old, new in replacements:
        assert old in text, old
        text = text.replace(old, new, 1)
    return text


def changes(before, after):
    return [(c.kind, c.path, c.change, [(f.field, f.before, f.after, [(i.item, i.change) for i in f.items])
                                        for f in c.fields])
            for c in corvane_diff.diff(before, after).changes]


@pytest.mark.parametrize("after, expected", [
    pytest.param(edited(("    monitor http\n", "    monitor https\n")),
                 [("pool", "/Common/web", "changed", [("monitor", "http", "https", [])])], id="field"),
    pytest.param(edited(("/Common/a /Common/b /Common/c", "/Common/a /Common/c /Common/d")),
                 [("virtual", "/Common/vs", "changed",
                   [("vlans", ["/Common/a", "/Common/b", "/Common/c"], ["/Common/a", "/Common/c", "/Common/d"],
                     [("/Common/b", "removed"), ("/Common/d", "added")])])], id="list-item"),
    pytest.param(edited(("/Common/a /Common/b /Common/c", "/Common/c /Common/a /Common/b")),
                 [("virtual", "/Common/vs", "changed",
                   [("vlans", ["/Common/a", "/Common/b", "/Common/c"], ["/Common/c", "/Common/a", "/Common/b"],
                     [("/Common/c", "moved")])])], id="list-order"),
    pytest.param(edited(("ltm snatpool /Common/snat", "ltm snatpool /Common/snat2")),
                 [("snatpool", "/Common/snat", "removed", []), ("snatpool", "/Common/snat2", "added", [])],
                 id="renamed"),
    pytest.param(BASE + "ltm pool /Tenant/api {\n}\n", [("pool", "/Tenant/api", "added", [])], id="added"),
    pytest.param(edited(("ltm virtual /Tenant/vs {\n    destination /Tenant/10.2.0.9:443\n    pool /Tenant/web\n}\n", "")),
                 [("virtual", "/Tenant/vs", "removed", [])], id="removed"),
    pytest.param(edited(("/Common/10.0.0.1:80 {", "/Common/10.0.0.1:8080 {")),
                 [("pool", "/Common/web", "changed",
                   [("members", None, None, [("10.0.0.1:80", "removed"), ("10.0.0.1:8080", "added")])])],
                 id="member-port"),
    pytest.param(edited(("            address 2001:db8::1\n", "            address 2001:db8::1\n            ratio 4\n")),
                 [("pool", "/Common/web", "changed", [("members", None, None, [("2001:db8::1.80", "changed")])])],
                 id="ipv6-member-field"),
    pytest.param(edited(("        /Common/http { }\n", "        /Common/http {\n            context clientside\n        }\n")),
                 [("virtual", "/Common/vs", "changed", [("profiles", None, None, [("/Common/http", "changed")])])],
                 id="profile"),
    pytest.param(edited(("default-route-domain 2", "default-route-domain 7")),
                 [("partition", "Tenant", "changed", [("default-route-domain", 2, 7, [])])], id="route-domain"),
    pytest.param(edited(("        /Common/10.0.0.1:80 {\n", "        x y z\n        /Common/10.0.0.1:80 {\n")),
                 [("pool", "/Common/web", "broken", [])], id="broken-stanza"),
    pytest.param(edited(("hostname lb.test", "hostname lb2.test"), ("# two partitions", "# 2 partitions")), [],
                 id="skipped-text-and-comments"),
    pytest.param(BASE.replace("\n", "\r\n"), [], id="line-ends"),
])
def test_each_kind_of_change(after, expected):
    found = changes(BASE, after)
    # Lists of records show what happened to their items; the values of a list of records are
    # long, so the table compares only their items.
    for change in found:
        for index, (name, before, after_value, items) in enumerate(change[3]):
            if name in ("members", "profiles") and items:
                change[3][index] = (name, None, None, items)
    assert found == expected


def test_fields_inside_a_changed_member_and_broken_stanzas_say_why():
    after = edited(("            address 10.0.0.1\n", "            address 10.0.0.1\n            ratio 3\n"
                                                      "            state user-down\n"))
    (change,) = corvane_diff.diff(BASE, after).changes
    (members,) = change.fields
    (item,) = members.items
    assert (item.item, item.change, item.before, item.after) == ("10.0.0.1:80", "changed", 0, 0)
    assert [(f.field, f.before, f.after) for f in item.fields] == [("state", "", "user-down"), ("ratio", 1, 3)]
    web = line_of(BASE, "ltm pool /Common/web {")
    assert (change.before_line, change.after_line) == (web, web)

    broken = edited(("        /Tenant/10.2.0.1:80 {\n", "        x y z\n        /Tenant/10.2.0.1:80 {\n"))
    (change,) = corvane_diff.diff(BASE, broken).changes
    tenant_web = line_of(BASE, "ltm pool /Tenant/web {")
    assert (change.kind, change.path, change.change, change.after_line) == ("pool", "/Tenant/web", "broken", tenant_web)
    assert "members" in change.error
    (mended,) = corvane_diff.diff(broken, BASE).changes
    assert (mended.change, mended.before_line, mended.after_line) == ("mended", tenant_web, tenant_web)


def test_the_same_objects_in_another_order_and_form_are_unchanged():
    """Stanzas reordered, and duplicate paths matched in order."""
    stanzas = BASE.split("ltm ")
    reordered = stanzas[0] + "".join("ltm " + stanza for stanza in reversed(stanzas[1:]))
    assert corvane_diff.diff(BASE, reordered).unchanged
    twice = BASE + "ltm pool /Common/web {\n    monitor tcp\n}\n"
    assert changes(twice, twice.replace("monitor tcp", "monitor udp")) == [
        ("pool", "/Common/web", "changed", [("monitor", "tcp", "udp", [])])]


def test_findings_introduced_and_resolved():
    # The pool a virtual server uses is removed; another pool loses its only user.
    removed = edited(("ltm pool /Tenant/web {\n    members {\n        /Tenant/10.2.0.1:80 {\n"
                      "            address 10.2.0.1\n        }\n    }\n}\n", ""),
                     ("    pool /Common/web\n", ""))
    result = corvane_diff.diff(BASE, removed)
    assert [(f.check, f.severity, [o.path for o in f.objects]) for f in result.introduced] == [
        ("missing-pool", "error", ["/Tenant/vs"]), ("unused-pool", "warning", ["/Common/web"])]
    assert result.resolved == []
    back = corvane_diff.diff(removed, BASE)
    assert [f.check for f in back.resolved] == ["missing-pool", "unused-pool"] and back.introduced == []
    assert result.fails("introduced-error") and result.fails("introduced-warning") and not back.fails("introduced-warning")
    assert back.fails("any-change")


def test_a_finding_that_moves_or_changes_its_numbers_is_not_new():
    down = BASE.replace("            address 10.0.0.1\n", "            address 10.0.0.1\n            state down\n")
    down = down.replace("            address 2001:db8::1\n", "            address 2001:db8::1\n            state down\n")
    # Lines above it, and one more member down.
    moved = "# a comment\n" + down.replace("        /Common/2001:db8::1.80 {",
                                             "        /Common/10.0.0.5:80 {\n            state down\n        }\n"
                                             "        /Common/2001:db8::1.80 {")
    result = corvane_diff.diff(down, moved)
    assert [c.change for c in result.changes] == ["changed"]
    assert result.introduced == [] and result.resolved == []


def test_ltms_with_their_texts_or_reports_and_a_missing_side():
    after = BASE + "ltm pool /Tenant/api {\n}\n"
    old, report = corvane.read(BASE)
    new = corvane.LTM(after)
    result = corvane_diff.diff(old, new, before_report=report, after_text=after)
    assert [(c.path, c.change, c.after_line) for c in result.changes] == [
        ("/Tenant/api", "added", line_of(after, "ltm pool /Tenant/api {"))]
    with pytest.raises(TypeError, match="text it was read from"):
        corvane_diff.diff(old, new)
    only_before = corvane_diff.diff(BASE, None, before_source="a.conf", after_source="(none)")
    assert only_before.input_change == "removed"
    assert {c.change for c in only_before.changes} == {"removed"} and len(only_before.changes) == 7
    assert only_before.to_dict()["after"] == {"source": "(none)", "present": False, "counts": None}


def run(*args, stdin=None, env=None):
    return subprocess.run([sys.executable, "-m", "corvane_diff", *map(str, args)], input=stdin,
                          capture_output=True, text=True, timeout=120, env=env)


def sample_changed(tmp_path):
    """The sample with one member's ratio changed, a pool a virtual server uses removed, and a
    virtual server added."""
    text = SAMPLE.read_text(encoding="utf-8")
    text = text.replace("            address 10.10.3.31\n            ratio 3", "            address 10.10.3.31\n            ratio 4")
    start, end = text.index("ltm pool /Payments/refund_pool {"), text.index("ltm pool /Intranet/wiki_pool {")
    text = text[:start] + text[end:]
    text += "ltm virtual /Storefront/www_beta {\n    destination /Storefront/198.51.100.77%10:443\n    ip-protocol tcp\n}\n"
    path = tmp_path / "after.conf"
    path.write_text(text, encoding="utf-8")
    return path


def test_the_sample_changed_three_ways(tmp_path):
    after = sample_changed(tmp_path)
    result = run(SAMPLE, after)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        f"{SAMPLE} -> {after}: 1 added, 1 changed, 1 removed; 1 finding introduced (1 error), none resolved",
        "  virtual servers",
        "    + /Storefront/www_beta (line 515)",
        "  pools",
        "    - /Payments/refund_pool (line 229)",
        "    ~ /Storefront/checkout_pool (line 177)",
        "        members 10.10.3.31:8443: ratio: 3 -> 4",
        "  findings introduced",
        "    + error    missing-pool: virtual server /Payments/refunds (line 405): uses pool "
        "/Payments/refund_pool, which the configuration does not hold",
    ]
    assert run(SAMPLE, after, "--fail-on", "introduced-error").returncode == 1
    same = run(SAMPLE, SAMPLE, "--fail-on", "any-change")
    assert (same.returncode, same.stdout) == (0, f"{SAMPLE} -> {SAMPLE}: nothing changed\n")


def test_json_follows_its_schema_and_markdown_makes_tables(tmp_path):
    after = sample_changed(tmp_path)
    document = json.loads(run(SAMPLE, after, "--format", "json").stdout)
    audit_schema = json.loads(AUDIT_SCHEMA.read_text(encoding="utf-8"))
    registry = referencing.Registry().with_resource(audit_schema["$id"], referencing.Resource.from_contents(audit_schema))
    validator = jsonschema.Draft202012Validator(json.loads(SCHEMA.read_text(encoding="utf-8")), registry=registry)
    validator.validate(document)
    assert document["summary"] == {"added": 1, "removed": 1, "changed": 1, "broken": 0, "mended": 0,
                                   "introduced": {"info": 0, "warning": 0, "error": 1},
                                   "resolved": {"info": 0, "warning": 0, "error": 0}}
    changed = next(c for c in document["changes"] if c["change"] == "changed")
    assert changed["fields"][0]["items"][0]["fields"] == [{"field": "ratio", "before": 3, "after": 4}]
    # A broken stanza and a one-sided input validate too.
    broken = corvane_diff.diff(BASE, edited(("        /Common/10.0.0.1:80 {\n", "        x y z\n        /Common/10.0.0.1:80 {\n")))
    assert [c.change for c in broken.changes] == ["broken"]
    validator.validate(json.loads(json.dumps(broken.to_dict())))
    validator.validate(json.loads(json.dumps(corvane_diff.diff(None, BASE).to_dict())))
    bad = dict(document, changes=[dict(changed, change="renamed")])
    with pytest.raises(jsonschema.ValidationError):
        validator.validate(bad)

    markdown = run(SAMPLE, after, "--format", "markdown").stdout.splitlines()
    assert markdown[0] == f"### `{SAMPLE}` → `{after}`"
    assert "| changed | pool `/Storefront/checkout_pool` | 177 | members 10.10.3.31:8443: ratio: 3 -> 4 |" in markdown
    assert any(line.startswith("| error | `missing-pool` | virtual server /Payments/refunds (line 405) |")
               for line in markdown)


def test_colour_only_on_request_or_a_terminal(tmp_path):
    after = sample_changed(tmp_path)
    assert "\033[" not in run(SAMPLE, after).stdout
    coloured = run(SAMPLE, after, "--color", "always").stdout
    assert "\033[32m    + /Storefront/www_beta (line 515)\033[0m" in coloured


def test_folders_pair_files_by_name(tmp_path):
    before, after = tmp_path / "before", tmp_path / "after"
    for folder in (before, after):
        folder.mkdir()
        (folder / "sub").mkdir()
    (before / "same.conf").write_text(BASE)
    (after / "same.conf").write_text(BASE)
    (before / "edge.conf").write_text(BASE)
    (after / "edge.conf").write_text(BASE + "ltm pool /Tenant/api {\n}\n")
    (before / "gone.conf").write_text(BASE)
    (after / "new.conf").write_text("ltm pool /Common/p {\n}\n")
    result = run(before, after, "--quiet", "-j", "2")
    assert result.returncode == 0, result.stderr
    heads = [line for line in result.stdout.splitlines() if not line.startswith(" ")]
    assert heads == [
        f"{before / 'edge.conf'} -> {after / 'edge.conf'}: 1 added, 0 changed, 0 removed; "
        "2 findings introduced (2 warnings), none resolved",
        f"{before / 'gone.conf'} -> (none): input removed (1 partition, 2 virtual servers, 2 pools, 1 SNAT pool)",
        f"(none) -> {after / 'new.conf'}: input added (0 partitions, 0 virtual servers, 1 pool, 0 SNAT pools)",
    ]
    documents = [json.loads(line) for line in run(before, after, "--format", "json").stdout.splitlines()]
    assert [(d["before"]["present"], d["after"]["present"]) for d in documents] == [
        (True, True), (True, False), (False, True), (True, True)]
    assert run(before, after, "--fail-on", "any-change", "-q").returncode == 1


@pytest.mark.parametrize("arguments, message", [
    (("{tmp}/missing.conf", "{sample}"), "cannot read '{tmp}/missing.conf'"),
    (("{tmp}", "{sample}"), "is a folder and"),
    (("-", "-"), "standard input ('-') can be read only once"),
])
def test_file_problems_are_one_line_with_status_2(tmp_path, arguments, message):
    arguments = [argument.format(tmp=tmp_path, sample=SAMPLE) for argument in arguments]
    result = run(*arguments)
    assert result.returncode == 2
    assert result.stderr.startswith("python -m corvane_diff: ")
    assert message.format(tmp=tmp_path) in result.stderr and len(result.stderr.splitlines()) == 1


def test_standard_input_and_the_conventions(tmp_path):
    result = run("-", SAMPLE, stdin=SAMPLE.read_text(encoding="utf-8"))
    assert (result.returncode, result.stdout) == (0, f"<stdin> -> {SAMPLE}: nothing changed\n")
    version = run("--version")
    assert version.returncode == 0 and version.stdout.startswith("python -m corvane_diff ")
    assert run(SAMPLE, SAMPLE, "-j", "0").returncode == 2


def test_ctrl_c_ends_a_batch_with_130(tmp_path):
    before, after = tmp_path / "before", tmp_path / "after"
    before.mkdir()
    after.mkdir()
    text = SAMPLE.read_text(encoding="utf-8") * 40
    for number in range(60):
        (before / f"{number}.conf").write_text(text)
        (after / f"{number}.conf").write_text(text)
    process = subprocess.Popen([sys.executable, "-m", "corvane_diff", str(before), str(after), "-j", "2"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    # Once the first pair is reported, the batch is under way.
    process.stdout.readline()
    process.send_signal(signal.SIGINT)
    _, _ = process.communicate(timeout=60)
    assert process.returncode == 130
