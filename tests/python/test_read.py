"""corvane.read(text): the configuration and the report of its reading, and LTM.column(path)."""
import random
import re
from pathlib import Path

import pytest

import corvane
from corvane import LTM

SAMPLE = (Path(__file__).resolve().parents[2] / "examples" / "sample.conf").read_text(encoding="utf-8")

MESSY = (
    "ltm pool a {\n"
    "    members {\n"
    "        /Common/10.0.0.1:80 {\n"
    "            ratio 70000\n"
    "            priority-group abc\n"
    "        }\n"
    "    }\n"
    "    min-active-members 2\n"
    "}\n"
    "ltm virtual-address /Common/10.0.0.1 { }\r\n"
    "ltm virtual bad {\n"
    "    profiles { x }\n"
    "}\n"
    "# café\n"
    "auth partition Tenant {\n"
    "    description d\n"
    "}\n"
    "ltm virtual /Tenant/v {\n"
    "    destination\n"
    "    destination /Tenant/10.0.0.2:80\n"
    "    ip-protocol tcp\n"
    "}\n"
    "ltm snatpool s {\n"
)


def test_the_configuration_is_exactly_what_ltm_reads():
    for text in (SAMPLE, MESSY, ""):
        ltm, _ = corvane.read(text)
        assert type(ltm) is LTM
        assert ltm.to_json() == LTM(text).to_json()


def test_the_report_names_every_stanza_met_and_every_value_refused():
    _, report = corvane.read(MESSY)
    offset_of = MESSY.index
    assert report == {
        "stanzas": [
            {"kind": "pool", "path": "a", "line": 1, "offset": 0, "read": True, "error": None},
            {"kind": "virtual", "path": "bad", "line": 11, "offset": offset_of("ltm virtual bad"), "read": False,
             "error": 'Parsing Error: Error { input: "profiles { x }", code: Tag }'},
            {"kind": "partition", "path": "Tenant", "line": 15, "offset": offset_of("auth partition"), "read": True,
             "error": None},
            {"kind": "virtual", "path": "/Tenant/v", "line": 18, "offset": offset_of("ltm virtual /Tenant"),
             "read": True, "error": None},
            {"kind": "snatpool", "path": "s", "line": 23, "offset": offset_of("ltm snatpool"), "read": False,
             "error": "Parsing requires 1 bytes/chars"},
        ],
        "refused": [
            {"kind": "pool", "path": "a", "line": 4, "key": "ratio", "value": "70000", "kept": 1},
            {"kind": "pool", "path": "a", "line": 5, "key": "priority-group", "value": "abc", "kept": 0},
            {"kind": "virtual", "path": "/Tenant/v", "line": 19, "key": "destination", "value": "",
             "kept": "/Tenant/10.0.0.2:80"},
        ],
        "common_added": True,
    }


def test_the_report_by_column_holds_the_same_entries():
    rng = random.Random(3)
    for text in [MESSY, SAMPLE, ""] + [random_text(rng) for _ in range(100)]:
        _, rows = corvane.read(text)
        ltm, columns = corvane.read(text, columns=True)
        assert ltm.to_json() == LTM(text).to_json()
        assert columns["common_added"] is rows["common_added"]
        for name, keys in (("stanzas", ["kind", "path", "line", "offset", "read", "error"]),
                           ("refused", ["kind", "path", "line", "key", "value", "kept"])):
            assert list(columns[name]) == keys
            assert [dict(zip(keys, values)) for values in zip(*columns[name].values())] == rows[name]
            assert {len(column) for column in columns[name].values()} == {len(rows[name])}


def test_offsets_count_characters_so_the_text_can_be_sliced():
    text = "# é€\U0001f600\nltm pool p { }\n"
    _, report = corvane.read(text)
    [stanza] = report["stanzas"]
    assert text[stanza["offset"]:].startswith("ltm pool p")
    assert stanza["line"] == 2


def test_the_line_of_every_kept_object_is_found_from_the_report():
    ltm, report = corvane.read(SAMPLE)
    read = [stanza for stanza in report["stanzas"] if stanza["read"]]
    lines = SAMPLE.splitlines()
    for kind, records in (("virtual", ltm.virtual_servers), ("pool", ltm.pools), ("snatpool", ltm.snat_pools)):
        stanzas = [stanza for stanza in read if stanza["kind"] == kind]
        assert len(stanzas) == len(records)
        for stanza, record in zip(stanzas, records):
            assert str(record.name).split("/")[-1] in lines[stanza["line"] - 1]
    assert report["common_added"] == ("Common" not in [p["path"] for p in read if p["kind"] == "partition"])


@pytest.mark.parametrize("argument, message", [
    (5, "argument 'text'"),
    (b"ltm pool a { }", "argument 'text'"),
])
def test_read_takes_a_str(argument, message):
    with pytest.raises(TypeError, match=message):
        corvane.read(argument)


def test_read_takes_its_argument_by_name_and_only_one():
    assert corvane.read(text="")[1]["common_added"] is True
    with pytest.raises(TypeError):
        corvane.read()
    with pytest.raises(TypeError):
        corvane.read("", "")


# ---- the report against the single-stanza constructors, on generated and mutated texts -----------

PARSERS = {"partition": corvane.partition, "virtual": corvane.Virtual, "pool": corvane.Pool,
           "snatpool": corvane.SnatPool}
NAMES = ["/Common/a", "b", "/Tenant/app/c", "/T/10.0.0.1:80", "é", "Common"]
# Property lines of each kind of stanza, some of whose values do not convert.
VIRTUAL_LINES = ["destination /Common/1.1.1.1:80", "destination", "pool p", "pool", "ip-protocol tcp", "mask",
                 "profiles {\n        /Common/tcp { }\n    }", "profiles { x }", "disabled", "vlans-enabled",
                 "source-address-translation {\n        type automap\n    }", "rules { r }", "x { y { } }",
                 "description café", "creation-time 2024-01-01:00:00:00", "source 0.0.0.0/0"]
MEMBER_LINES = ["address 10.0.0.1", "ratio 70000", "ratio 3", "ratio", "priority-group x", "priority-group 2",
                "state user-down", "session", "monitor min 1 of { a b }", "fqdn {\n    name x\n}", "metadata { a { } }"]
POOL_LINES = ["monitor /Common/http", "monitor", "min-active-members -1", "min-active-members 1",
              "load-balancing-mode least", "description", "partition T", "slow-ramp-time 10"]
JUNK = ["}", "{", "", "# note", "ltm virtual", "ltm snat", "sys global { }", "x ltm pool q { }", "members {"]


def stanza(rng):
    kind = rng.choice(["virtual", "pool", "pool", "snatpool", "partition", "other"])
    name = rng.choice(NAMES)
    if kind == "virtual":
        body = [rng.choice(VIRTUAL_LINES) for _ in range(rng.randrange(0, 6))]
        return [f"ltm virtual {name} {{"] + ["    " + line for line in body] + ["}"]
    if kind == "pool":
        lines = [f"ltm pool {name} {{", "    members {"]
        for member in range(rng.randrange(0, 4)):
            lines.append(f"        /Common/10.0.0.{member}:80 {{")
            lines += ["            " + rng.choice(MEMBER_LINES) for _ in range(rng.randrange(0, 4))]
            lines.append("        }")
        lines.append("    }")
        lines += ["    " + rng.choice(POOL_LINES) for _ in range(rng.randrange(0, 4))]
        return lines + ["}"]
    if kind == "snatpool":
        return [f"ltm snatpool {name} {{", "    members {", "        /Common/10.0.0.1", "    }", "}"]
    if kind == "partition":
        return [f"auth partition {name} {{", "    " + rng.choice(["description d", "default-route-domain 3",
                                                                  "default-route-domain x", ""]), "}"]
    return [f"ltm monitor {name} {{", "    interval 5", "}"]


def random_text(rng):
    """Stanzas of every kind, then mutated: lines dropped, repeated or put in, the end cut off."""
    lines = [line for _ in range(rng.randrange(1, 8)) for line in stanza(rng)]
    for _ in range(rng.randrange(0, 3)):
        at = rng.randrange(0, len(lines))
        mutation = rng.randrange(3)
        if mutation == 0:
            del lines[at]
        elif mutation == 1:
            lines.insert(at, lines[at])
        else:
            lines.insert(at, rng.choice(JUNK))
    ends = ["\n", "\n", "\n", "\r\n", " "]
    text = "".join(line + rng.choice(ends) for line in lines)
    return text[:rng.randrange(len(text) + 1)] if rng.random() < 0.2 else text


ERROR = re.compile(r'(Parsing (?:Error|Failure): Error \{ input: ")(.*)(", code: \w+ \})', re.S)


def assert_same_error(reported, raised):
    """The report shows the failure's input up to the end of its line; the constructor shows it to
    the end of the text."""
    if reported == raised:
        return
    shown, whole = ERROR.fullmatch(reported), ERROR.fullmatch(raised)
    assert shown and whole, (reported, raised)
    assert (shown[1], shown[3]) == (whole[1], whole[3])
    assert whole[2].startswith(shown[2]) and whole[2][len(shown[2]):][:2] in ("\\n", "\\r"), (reported, raised)


ATTRIBUTES = {"partition": "partitions", "virtual": "virtual_servers", "pool": "pools", "snatpool": "snat_pools"}


def test_the_report_agrees_with_the_single_stanza_constructors_on_random_texts():
    rng = random.Random(21)
    for _ in range(400):
        text = random_text(rng)
        ltm, report = corvane.read(text)
        read = {kind: [] for kind in PARSERS}
        lines = re.split(r"\r\n|\r|\n", text)
        for stanza in report["stanzas"]:
            header = text[stanza["offset"]:]
            assert lines[stanza["line"] - 1].endswith(re.split(r"\r|\n", header)[0]), text
            parse = PARSERS[stanza["kind"]]
            if stanza["read"]:
                read[stanza["kind"]].append(parse(header))
                continue
            with pytest.raises(RuntimeError) as raised:
                parse(header)
            assert_same_error(stanza["error"], str(raised.value))
        # Every stanza called read is a kept object, in order; nothing else is kept.
        for kind, records in read.items():
            kept = getattr(ltm, ATTRIBUTES[kind])
            if kind == "partition" and report["common_added"]:
                assert kept.pop().to_json() == corvane.partition("auth partition Common { }").to_json()
            assert [record.to_json() for record in records] == [record.to_json() for record in kept], text
        # Every refused value ends its line, after its key.
        for refused in report["refused"]:
            pattern = re.escape(refused["key"]) + r"[ \t]*" + re.escape(refused["value"]) + "$"
            assert re.search(pattern, lines[refused["line"] - 1]), text
            assert refused["path"] in [s["path"] for s in report["stanzas"] if s["read"] and s["kind"] == refused["kind"]]


# ---- LTM.column ------------------------------------------------------------------------------

@pytest.mark.parametrize("path, read", [
    ("virtual_servers.name", lambda ltm: [str(v.name) for v in ltm.virtual_servers]),
    ("virtual_servers.snat.pool", lambda ltm: [v.snat.pool for v in ltm.virtual_servers]),
    ("virtual_servers.disabled", lambda ltm: [v.disabled for v in ltm.virtual_servers]),
    ("virtual_servers.profiles.name", lambda ltm: [[p.name for p in v.profiles] for v in ltm.virtual_servers]),
    ("pools.members.ratio", lambda ltm: [[m.ratio for m in p.members] for p in ltm.pools]),
    ("pools.members.fqdn.name", lambda ltm: [[m.fqdn.name for m in p.members] for p in ltm.pools]),
    ("partitions.rd", lambda ltm: [p.rd for p in ltm.partitions]),
    ("snat_pools.members", lambda ltm: [list(s.members) for s in ltm.snat_pools]),
    ("pools.members", lambda ltm: [[m.to_dict() for m in p.members] for p in ltm.pools]),
])
def test_a_column_holds_what_the_attributes_hold(path, read):
    ltm = LTM(SAMPLE)
    assert ltm.column(path) == read(ltm)


def test_columns_read_several_paths_in_one_walk():
    ltm = LTM(SAMPLE)
    paths = ["pools.members.state", "pools.members.session", "pools.members.fqdn"]
    assert ltm.columns(paths) == tuple(map(ltm.column, paths))
    assert ltm.columns(("partitions.name",)) == (ltm.column("partitions.name"),)


@pytest.mark.parametrize("paths, error, message", [
    ([], ValueError, "1 to 8 paths"),
    (["pools.name"] * 9, ValueError, "1 to 8 paths"),
    (["pools.name", "virtual_servers.name"], ValueError, "differ before their last name: virtual_servers.name"),
    (["pools.name", "pools.nope"], AttributeError, "'Pool' object has no attribute 'nope'"),
    ("pools.name", TypeError, "argument 'paths'"),
])
def test_columns_refuses_paths_it_cannot_read_together(paths, error, message):
    with pytest.raises(error, match=re.escape(message)):
        LTM(SAMPLE).columns(paths)


@pytest.mark.parametrize("path, message", [
    ("pools.nope", "'Pool' object has no attribute 'nope'"),
    ("pools.name.x", "'str' object has no attribute 'x'"),
    ("", "'LTM' object has no attribute ''"),
    ("pools..name", "'Pool' object has no attribute ''"),
])
def test_a_path_that_names_no_attribute_is_an_attribute_error(path, message):
    with pytest.raises(AttributeError, match=re.escape(message)):
        LTM(SAMPLE).column(path)
