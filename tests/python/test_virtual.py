"""Virtual servers with their Profile and Snat companions."""
import re

import pytest
import yaml

try:
    import tomllib
except ImportError:  # before 3.11
    import tomli as tomllib

from corvane import LTM, LtmPath, Pool, Snat, Virtual

SAMPLE = """ltm virtual /Common/vs1 {
    destination /Common/10.1.1.1:80
    ip-protocol tcp
    mask 255.255.255.255
    partition Common
    pool /Common/web_pool
    profiles {
        /Common/tcp { }
    }
    source 0.0.0.0/0
    source-address-translation {
        type automap
    }
    translate-address enabled
    translate-port enabled
}"""

SAMPLE_JSON = (
    '{"name":"/Common/vs1","destination":"/Common/10.1.1.1:80","partition":"Common","ip-protocol":"tcp",'
    '"profiles":[{"name":"/Common/tcp"}],"mask":"255.255.255.255","pool":"/Common/web_pool",'
    '"source-address-translation":{"type":"automap"},"translate_address":"enabled","translate_port":"enabled",'
    '"source":"0.0.0.0/0"}'
)

FULL = """ltm virtual /Tenant/vs2 {
    creation-time 2024-01-02:03:04:05
    description "it's \\"quoted\\""
    destination /Tenant/10.2.2.2%3:443
    disabled
    fw-enforced-policy /Tenant/fw
    ip-protocol tcp
    last-modified-time 2024-02-03:04:05:06
    mask 255.255.255.255
    policies {
        /Tenant/pol1 {
            a 1
            b
        }
    }
    profiles {
        /Common/http { }
        /Common/tcp {
            context clientside
        }
    }
    rules {
        /Common/r1
        /Common/r2
    }
    security-log-profiles {
        "Log all"
    }
    source-address-translation {
        pool /Tenant/sp
        type snat
    }
    vlans {
        /Common/v1
    }
    vlans-enabled
}"""


def profile_type():
    return type(Virtual(FULL).profiles[0])


def test_sample_virtual_server_json_line():
    assert Virtual(SAMPLE).to_json() == SAMPLE_JSON


def test_new_default_writes_only_the_always_written_fields():
    assert Virtual.new_default().to_json() == (
        '{"name":"","destination":"","ip-protocol":"","mask":"","translate_address":"","translate_port":"","source":""}'
    )


def test_a_full_stanza_reads_back_through_every_format():
    v = Virtual(FULL)
    assert (v.disabled, v.vlans_enabled, v.fw_enforced_policy) == (True, True, "/Tenant/fw")
    assert v.policies == [("/Tenant/pol1", ["a 1", "b"])]
    assert v.rules == ["/Common/r1", "/Common/r2"]
    assert (v.snat.type_, v.snat.pool) == ("snat", "/Tenant/sp")
    text = v.to_json()
    for back in (Virtual.from_json(text), Virtual.from_yaml(v.to_yaml()), Virtual.from_toml(v.to_toml())):
        assert back.to_json() == text
    assert yaml.safe_load(v.to_yaml()) == v.to_dict() | {"policies": [["/Tenant/pol1", ["a 1", "b"]]]}
    assert tomllib.loads(v.to_toml())["profiles"][1] == {"name": "/Common/tcp", "context": "clientside"}


def test_toml_layout_lines_then_tables():
    v = Virtual(SAMPLE)
    assert v.to_toml() == (
        'name = "/Common/vs1"\ndestination = "/Common/10.1.1.1:80"\npartition = "Common"\nip-protocol = "tcp"\n'
        'mask = "255.255.255.255"\npool = "/Common/web_pool"\ntranslate_address = "enabled"\n'
        'translate_port = "enabled"\nsource = "0.0.0.0/0"\n\n[[profiles]]\nname = "/Common/tcp"\n\n'
        '[source-address-translation]\ntype = "automap"\n'
    )


def test_blank_values_are_not_written_and_come_back_empty():
    v = Virtual(SAMPLE)
    v.description = "  "
    v.partition = "\t"
    v.pool = "x"
    s = Snat()
    s.type_ = " "
    s.pool = "\u3000"
    v.snat = s
    back = Virtual.from_json(v.to_json())
    assert (back.description, back.partition, back.snat.type_, back.snat.pool) == ("", "", "", "")
    assert "source-address-translation" not in v.to_dict()


def test_snat_with_only_a_type_is_written():
    s = Snat.from_json('{"type":"automap"}')
    assert s.to_json() == '{"type":"automap"}'
    v = Virtual.new_default()
    v.snat = s
    assert v.to_dict()["source-address-translation"] == {"type": "automap"}


@pytest.mark.parametrize("flag", ["vlans_enabled", "disabled"])
def test_flags_written_only_when_true(flag):
    v = Virtual.new_default()
    assert flag not in v.to_dict()
    setattr(v, flag, True)
    assert v.to_dict()[flag] is True
    assert f"{flag}: true" in v.to_yaml()


@pytest.mark.parametrize(
    "text, path, partition",
    [(" /Tenant/vs1 ", "/Tenant/vs1", "Tenant"), ("vs1", "vs1", ""), ("/Common/a/b", "/Common/a/b", "Common")],
)
def test_name_setter_sets_the_partition(text, path, partition):
    v = Virtual(SAMPLE)
    v.name = text
    assert type(v.name) is LtmPath
    assert (v.name.val(), v.partition) == (path, partition)


def test_other_path_setters_trim_and_change_only_their_field():
    v = Virtual(SAMPLE)
    v.destination = " /Other/1.1.1.1:80 "
    v.pool = " p "
    assert (v.destination.val(), v.pool.val(), v.partition) == ("/Other/1.1.1.1:80", "p", "Common")
    v.partition = "X"
    assert v.name.val() == "/Common/vs1"


@pytest.mark.parametrize(
    "attribute, value, error, message",
    [
        ("name", LtmPath("x"), TypeError, "'LtmPath' object cannot be converted to 'PyString'"),
        ("pool", None, TypeError, "'NoneType' object cannot be converted to 'PyString'"),
        ("vlans_enabled", 1, TypeError, "'int' object cannot be converted to 'PyBool'"),
        ("vlans", "abc", TypeError, None),
        ("vlans", 5, TypeError, "'int' object cannot be converted to 'Sequence'"),
        ("rules", ["a", 1], TypeError, "'int' object cannot be converted to 'PyString'"),
        ("snat", "automap", TypeError, "'str' object cannot be converted to 'Snat'"),
        ("profiles", [Snat()], TypeError, "'Snat' object cannot be converted to 'Profile'"),
        ("policies", [["p", ["a"]]], TypeError, "'list' object cannot be converted to 'PyTuple'"),
        ("policies", [("p",)], ValueError, "expected tuple of length 2, but got tuple of length 1"),
        ("policies", [("p", ["a"], "x")], ValueError, "expected tuple of length 2, but got tuple of length 3"),
        ("policies", [("p", "a")], TypeError, None),
        ("policies", [(1, ["a"])], TypeError, "'int' object cannot be converted to 'PyString'"),
        ("creation_time", 5, TypeError, "'int' object cannot be converted to 'PyString'"),
    ],
)
def test_refused_writes_keep_the_old_value(attribute, value, error, message):
    v = Virtual(FULL)
    before = v.to_json()
    with pytest.raises(error) as raised:
        setattr(v, attribute, value)
    if message is not None:
        assert str(raised.value) == message
    assert v.to_json() == before


@pytest.mark.parametrize(
    "attribute, value, read",
    [
        ("policies", [("p", ("a", "b")), ("q", [])], [("p", ["a", "b"]), ("q", [])]),
        ("vlans", ("a", "b"), ["a", "b"]),
        ("creation_time", None, None),
        ("fw_enforced_policy", "fw", "fw"),
        ("disabled", True, True),
    ],
)
def test_accepted_writes(attribute, value, read):
    v = Virtual(FULL)
    setattr(v, attribute, value)
    assert getattr(v, attribute) == read


def test_getters_return_copies_and_setters_store_copies():
    v = Virtual(FULL)
    assert v.snat is not v.snat
    snat = v.snat
    snat.pool = "changed"
    assert v.snat.pool == "/Tenant/sp"
    v.snat = snat
    snat.pool = "later"
    assert v.snat.pool == "changed"
    profiles = v.profiles
    profiles[0].name = "changed"
    assert v.profiles[0].name == "/Common/http"


def test_text_forms():
    v = Virtual(SAMPLE)
    assert str(v) == "VS: /Common/vs1 , destination: /Common/10.1.1.1:80"
    assert re.fullmatch(r"VS: 0x[0-9a-f]+, name: /Common/vs1 , destination: /Common/10\.1\.1\.1:80", repr(v))


def test_snat_has_a_repr_method_but_no_repr_slot():
    s = Snat()
    assert re.fullmatch(r"<builtins\.Snat object at 0x[0-9a-f]+>", repr(s))
    assert re.fullmatch(r"Snat 0x[0-9a-f]+, type: , pool: ", s.__repr_())
    s.type_ = "snat"
    s.pool = "p"
    assert str(s) == "type: snat, pool: p"


@pytest.mark.parametrize(
    "context, text",
    [
        (None, "None"),
        ("clientside", 'Some("clientside")'),
        ('q"b\\s', 'Some("q\\"b\\\\s")'),
        ("t\tn\nr\r0\x00", 'Some("t\\tn\\nr\\r0\\0")'),
        ("bell\x07 nbsp\u00a0 it's é", "Some(\"bell\\u{7} nbsp\\u{a0} it's é\")"),
        ("e\u0301", 'Some("e\\u{301}")'),
    ],
)
def test_profile_quoted_context(context, text):
    profile = profile_type()()
    profile.name = "/Common/tcp"
    profile.context = context
    assert str(profile) == "name: /Common/tcp, context: " + text
    assert re.fullmatch(r"Profile: 0x[0-9a-f]+, name: /Common/tcp, context: .*", repr(profile), re.S)


def test_profile_and_snat_defaults():
    profile_class = profile_type()
    assert str(profile_class()) == "name: , context: None"
    assert str(profile_class.new_default()) == "name: , context: None"
    assert profile_class().to_json() == '{"name":""}'
    assert str(Snat.new_default()) == "type: , pool: "
    assert Snat().to_json() == '{"type":""}'


@pytest.mark.parametrize(
    "cls, text, message",
    [
        (Virtual, '{"name":"v","destination":"d","ip-protocol":"tcp"}', "missing field `mask` at line 1 column 50"),
        (Snat, "{}", "missing field `type` at line 1 column 2"),
        ("Profile", '{"context":null}', "missing field `name` at line 1 column 16"),
    ],
)
def test_missing_required_fields(cls, text, message):
    cls = profile_type() if cls == "Profile" else cls
    with pytest.raises(RuntimeError) as error:
        cls.from_json(text)
    assert str(error.value) == message


def test_csv_only_without_lists_or_nested_records():
    v = Virtual.new_default()
    assert v.try_to_csv() == (
        "name,destination,ip-protocol,mask,translate_address,translate_port,source\n,,,,,,\n"
    )
    v.snat = Snat.from_json('{"type":"automap"}')
    with pytest.raises(ValueError) as error:
        v.try_to_csv()
    assert str(error.value) == "CSV write error: cannot serialize Snat container inside struct when writing headers from structs"
    v = Virtual.new_default()
    v.vlans = ["a"]
    with pytest.raises(ValueError, match="^CSV write error: cannot serialize sequence container"):
        v.try_to_csv()


@pytest.mark.parametrize(
    "text, message",
    [
        ("hello", 'Parsing Error: Error { input: "hello", code: Tag }'),
        ("ltm virtual vs {\n}", 'Parsing Error: Error { input: "}", code: IsNot }'),
    ],
)
def test_constructor_raises_the_parse_failure_display_text(text, message):
    with pytest.raises(RuntimeError) as error:
        Virtual(text)
    assert str(error.value) == message


def test_attribute_write_conflict_with_a_reading_sequence():
    v = Virtual(FULL)

    class Reader:
        def __len__(self):
            return 1

        def __getitem__(self, index):
            if index > 0:
                raise IndexError
            return v.rules[0]  # reads the object being written

    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        v.rules = Reader()
    assert v.rules == ["/Common/r1", "/Common/r2"]


def test_pool_object_is_not_a_virtual():
    v = Virtual.new_default()
    with pytest.raises(TypeError):
        v.snat = Pool("ltm pool p { }")


APP_VS = """ltm virtual /Common/app_vs {
    destination /Common/10.0.0.10:443
    ip-protocol tcp
    persist {
        /Common/source_addr {
            default yes
        }
    }
    pool /Common/app_pool
    profiles {
        /Common/http { }
        /Common/tcp { }
    }
    source-address-translation {
        type automap
    }
    translate-address enabled
}
"""


@pytest.mark.parametrize("read", [Virtual, lambda text: LTM(f"sys x {{\n}}\n{text}ltm pool p {{ }}\n").virtual_servers[0]],
                         ids=["alone", "in a configuration"])
def test_properties_after_a_block_holding_blocks_are_kept(read):
    vs = read(APP_VS)
    assert str(vs.pool) == "/Common/app_pool"
    assert [p.name for p in vs.profiles] == ["/Common/http", "/Common/tcp"]
    assert (vs.snat.type_, vs.translate_address) == ("automap", "enabled")
