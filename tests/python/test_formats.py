"""The conversions every record class shares: layouts, quoting, read-back through independent
readers, reader errors and the refusal of bad input."""
import json

import pytest
import yaml

try:
    import tomllib
except ImportError:  # before 3.11
    import tomli as tomllib

from corvane import LTM, MemberFqdn, Pool, PoolMember, Snat, SnatPool, Virtual, partition


def named_partition(name="P", description=""):
    p = partition("auth partition P { }")
    p.name = name
    p.description = description
    return p


# Texts that a YAML reader would take for something other than the same string, and texts with
# characters each format must escape or quote.
AWKWARD_TEXTS = [
    "true", "False", "yes", "No", "on", "OFF", "y", "n", "null", "Null", "~", "", "42", "-7", "0x1F", "0o17",
    "1e3", "1_000", ".5", ".inf", "12:30", "2024-01-02", "=", "<<", "- item", "key: value", "#comment",
    "a # b", "[x]", "{y}", "&anchor", "*alias", "!tag", "%directive", "@at", "`tick", "'single'",
    '"double"', " leading", "trailing ", "line\nbreak", "two\n\nbreaks\n", "ends with break\n",
    "\ttab", "back\\slash", "nul\x00byte", "bell\x07", "del\x7f", "é ü 漢字", "emoji 🎉",
    "next\u0085line", "line\u2028sep", "para\u2029sep", "nbsp\u00a0", "comma, quote\"", "cr\rlf",
    # a non-ASCII character after a whole eight-byte word, and within the first one
    "8 bytes é", "é then eight", "sixteen ascii ok",
]


@pytest.mark.parametrize("text", AWKWARD_TEXTS, ids=repr)
def test_awkward_texts_read_back_through_independent_readers(text):
    p = named_partition(text, description=text)
    expected = {"name": text, "default-route-domain": 0}
    if text.strip(" \t\n\r\x85\u2028\u2029\u00a0"):
        expected["description"] = text
    assert json.loads(p.to_json()) == expected
    assert yaml.safe_load(p.to_yaml()) == expected
    assert tomllib.loads(p.to_toml()) == expected
    assert p.to_dict() == expected
    for reader in (partition.from_json, partition.from_yaml, partition.from_toml):
        back = reader(getattr(p, "to_" + reader.__name__[5:])())
        assert (back.name, back.description) == (text, expected.get("description", ""))


@pytest.mark.parametrize(
    "text, line",
    [
        ("true", "name: 'true'"),
        ("null", "name: 'null'"),
        ("~", "name: '~'"),
        ("42", "name: '42'"),
        ("", "name: ''"),
        ("plain text", "name: plain text"),
    ],
)
def test_yaml_quotes_only_what_reads_as_another_type(text, line):
    assert named_partition(text).to_yaml().splitlines()[0] == line


def test_yaml_writes_multi_line_text_as_a_literal_block():
    assert named_partition("a\nb").to_yaml() == "name: |-\n  a\n  b\ndefault-route-domain: 0\n"


def test_json_escapes_only_what_it_must():
    assert named_partition('q"b\\c\n\x01é').to_json() == '{"name":"q\\"b\\\\c\\n\\u0001é","default-route-domain":0}'


@pytest.mark.parametrize(
    "text, field",
    [
        ("a,b", '"a,b"'),
        ('say "hi"', '"say ""hi"""'),
        ("two\nlines", '"two\nlines"'),
        ("cr\rhere", '"cr\rhere"'),
        ("plain", "plain"),
        (" spaced ", " spaced "),
    ],
)
def test_csv_quotes_only_fields_that_need_it(text, field):
    assert named_partition(text).try_to_csv() == f"name,default-route-domain\n{field},0\n"


def test_csv_of_one_empty_field_is_quoted():
    assert Snat().try_to_csv() == 'type\n""\n'


# ---- reading --------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "cls, text, check",
    [
        (LTM, "[[],[],[],[]]", lambda o: str(o) == "partitions: 0, virtual_servers: 0, pools: 0, snat_pools: 0"),
        (LTM, '{"partitions":[],"virtual_servers":[],"pools":[],"snat_pools":[],"comment":"x"}',
         lambda o: o.pools == []),
        (PoolMember, '["m", "10.0.0.1"]', lambda o: (o.destination, o.monitor, o.ratio) == ("10.0.0.1", "default", 1)),
        (Pool, '["p"]', lambda o: (o.to_dict(), o.lb_mode) == ({"name": "p"}, "round-robin")),
        (SnatPool, '["s", ["a", "b"]]', lambda o: o.members == ["a", "b"]),
        (MemberFqdn, "[]", lambda o: (o.autopopulate, o.name) == ("", "")),
        (MemberFqdn, '{"name":"n"}', lambda o: (o.autopopulate, o.name) == ("", "n")),
    ],
)
def test_sequence_form_and_defaults(cls, text, check):
    assert check(cls.from_json(text))


@pytest.mark.parametrize(
    "cls, text, message",
    [
        (LTM, "{}", "missing field `partitions` at line 1 column 2"),
        (LTM, "[]", "invalid length 0, expected struct LTM with 4 elements at line 1 column 2"),
        (LTM, '{"partitions":[]}', "missing field `virtual_servers` at line 1 column 17"),
        (LTM, "[[],[],[],[]] x", "trailing characters at line 1 column 15"),
        (Virtual, '["a","b"]', "invalid length 2, expected struct Virtual with 21 elements at line 1 column 9"),
        (PoolMember, "[]", "invalid length 0, expected struct PoolMember with 9 elements at line 1 column 2"),
        (SnatPool, '{"name":"s","members":"a"}', "invalid type: string \"a\", expected a sequence at line 1 column 25"),
        (Virtual, '{"name":"v","policies":[["p"]]}',
         "invalid length 1, expected a tuple of size 2 at line 1 column 29"),
    ],
)
def test_json_reader_errors(cls, text, message):
    with pytest.raises(RuntimeError) as error:
        cls.from_json(text)
    assert str(error.value) == message


def test_toml_reader_error_shows_the_line_and_a_marker():
    with pytest.raises(RuntimeError) as error:
        partition.from_toml('name = "P"\nrd = = 1\n')
    assert str(error.value).startswith("TOML parse error at line 2, column ")


def test_yaml_reader_error_names_the_field():
    with pytest.raises(RuntimeError, match="missing field `name`"):
        partition.from_yaml("description: x\n")


DEPTH = 100_000


@pytest.mark.parametrize(
    "reader, text",
    [
        (LTM.from_json, "[" * DEPTH + "]" * DEPTH),
        (LTM.from_json, "[" + '{"a":' * DEPTH + "1" + "}" * DEPTH + "]"),
        (LTM.from_yaml, "[" * DEPTH + "]" * DEPTH),
        (LTM.from_yaml, "[" + "{a: " * DEPTH + "1" + "}" * DEPTH + "]"),
        (LTM.from_toml, "a = " + "[" * DEPTH + "]" * DEPTH),
        (LTM.from_toml, "a = " + "{b = " * DEPTH + "1" + "}" * DEPTH),
    ],
    ids=["json-arrays", "json-objects", "yaml-sequences", "yaml-mappings", "toml-arrays", "toml-tables"],
)
def test_deep_nesting_is_refused(reader, text):
    # Objects sit where a list is expected: a value that is read (not skipped under an unknown key).
    with pytest.raises(RuntimeError, match="recursion limit exceeded"):
        reader(text)


@pytest.mark.parametrize("reader", [LTM.from_json, LTM.from_yaml, LTM.from_toml, partition.from_json])
def test_lone_surrogates_are_refused_by_the_interpreter(reader):
    with pytest.raises(UnicodeEncodeError):
        reader('{"name":"\udc80"}')


@pytest.mark.parametrize("reader", [LTM.from_json, LTM.from_yaml, LTM.from_toml])
def test_reader_argument_must_be_a_str(reader):
    with pytest.raises(TypeError, match=r"^argument '(json|yaml|toml)': 'int' object cannot be converted to "):
        reader(5)


def test_reader_keyword_is_checked():
    with pytest.raises(TypeError) as error:
        Virtual.from_json(jsn="{}")
    assert str(error.value) == "Virtual.from_json() got an unexpected keyword argument 'jsn'"
    assert LTM.from_json(json="[[],[],[],[]]").pools == []


def test_to_dict_builds_new_objects_every_call():
    v = Virtual("ltm virtual v {\n destination d\n vlans {\n a\n }\n policies {\n p {\n x\n }\n }\n}")
    first, second = v.to_dict(), v.to_dict()
    assert first == second
    assert first is not second and first["vlans"] is not second["vlans"]
    assert first["policies"] == [("p", ["x"])]
    first["vlans"].append("changed")
    assert v.vlans == ["a"]


def test_to_dict_of_a_large_configuration_is_its_json():
    # Thousands of short texts, some repeated and many not, as in real configurations: each value
    # must come out as its own text, whatever other texts were converted before it.
    states = ["up", "down", "user-up", "user-down", "enabled", "disabled"]
    stanzas = []
    for i in range(3000):
        members = "".join(
            f"  /Common/10.{i % 256}.{j}.{i // 256}:{80 + j} {{\n   address 10.{i % 256}.{j}.{i // 256}\n"
            f"   state {states[(i + j) % len(states)]}\n   monitor m{(i * j) % 700}\n  }}\n"
            for j in range(3))
        stanzas.append(f"ltm pool /Common/p{i} {{\n members {{\n{members} }}\n monitor h{i % 97}\n}}\n")
        stanzas.append(f"ltm virtual /Common/v{i} {{\n destination /Common/10.1.{i % 256}.{i // 256}:443\n"
                       f" ip-protocol {'tcp' if i % 2 else 'udp'}\n pool /Common/p{i}\n"
                       f" policies {{\n q{i % 13} {{\n r{i % 5}\n }}\n }}\n}}\n")
    ltm = LTM("".join(stanzas))
    converted = ltm.to_dict()
    for server in converted["virtual_servers"]:
        server["policies"] = [list(policy) for policy in server["policies"]]
    assert converted == json.loads(ltm.to_json())
    assert len(converted["pools"]) == 3000


def test_to_dict_of_nested_records():
    m = PoolMember("m")
    m.fqdn = MemberFqdn("n")
    m.fqdn = type(m.fqdn).from_json('{"autopopulate":"enabled","name":"n"}')
    p = Pool("ltm pool /Common/p { }")
    p.members = [m]
    assert p.to_dict() == {"name": "p", "members": [{"name": "m", "fqdn": {"autopopulate": "enabled", "name": "n"}}]}
    assert type(p.to_dict()["members"][0]["name"]) is str


def test_values_under_unknown_keys_are_skipped_at_any_depth():
    deep = "[" * DEPTH + "]" * DEPTH
    ltm = LTM.from_json('{"x":' + deep + ',"partitions":[],"virtual_servers":[],"pools":[],"snat_pools":[]}')
    assert ltm.partitions == []


def test_yaml_reads_apostrophe_runs_exactly():
    for run in range(8):
        text = "\"Shop " + "'" * run + "front, pl"
        quoted = "'" + text.replace("'", "''") + "'"
        assert str(SnatPool.from_yaml(f"name: {quoted}\nmembers: []\n").name) == text
        assert partition.from_yaml(named_partition(text).to_yaml()).name == text


@pytest.mark.parametrize(
    "text, message",
    [
        ("name: a\x00b\nmembers: [x]\n", "control characters are not allowed (#x0) at line 1 column 8"),
        ("name: a\x7fb\nmembers: [x]\n", "control characters are not allowed (#x7F) at line 1 column 8"),
        ("name: x\nmembers: []\nq: 1\nq: 2\n", "duplicate key `q` at line 4 column 1"),
        ("name: *n\nmembers: []\n", "unknown anchor `n` at line 1 column 7"),
    ],
)
def test_yaml_refuses_what_it_cannot_read_exactly(text, message):
    with pytest.raises(RuntimeError) as caught:
        SnatPool.from_yaml(text)
    assert str(caught.value) == message


def test_yaml_aliases_are_read():
    pool = SnatPool.from_yaml("m: &m [/Common/a, /Common/b]\nname: x\nmembers: *m\n")
    assert pool.members == ["/Common/a", "/Common/b"]
