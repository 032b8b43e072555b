"""SNAT pools."""
import re

import pytest

from corvane import LtmPath, SnatPool

SP = "ltm snatpool /Common/sp1 {\n    members {\n        /Common/10.1.1.1\n        /Common/10.1.1.2\n    }\n%s}"


@pytest.mark.parametrize(
    "text, partition",
    [
        (SP % "", ""),
        (SP % "    partition Common\n", "Common"),
        ("ltm snatpool sp1 {\n    members { a }\n    partition Common\n}", ""),
    ],
)
def test_stanza_conversion(text, partition):
    sp = SnatPool(text)
    assert sp.partition == partition


def test_name_keeps_the_whole_path_and_members_their_order():
    sp = SnatPool(SP % "")
    assert (sp.name.val(), sp.members) == ("/Common/sp1", ["/Common/10.1.1.1", "/Common/10.1.1.2"])
    assert str(sp) == "/Common/sp1"
    assert re.fullmatch(r"SnatPool 0x[0-9a-f]+, /Common/sp1", repr(sp))


def test_new_default_and_its_formats():
    sp = SnatPool.new_default()
    assert (sp.name.val(), sp.members, sp.partition) == ("", [], "")
    assert sp.to_json() == '{"name":"","members":[]}'
    assert sp.to_yaml() == "name: ''\nmembers: []\n"
    assert sp.to_toml() == 'name = ""\nmembers = []\n'


def test_partition_of_spaces_is_written():
    sp = SnatPool.new_default()
    sp.partition = "  "
    assert sp.to_dict() == {"name": "", "members": [], "partition": "  "}


def test_csv_always_fails():
    for sp in (SnatPool.new_default(), SnatPool(SP % "")):
        with pytest.raises(ValueError) as error:
            sp.try_to_csv()
        assert str(error.value) == (
            "CSV write error: cannot serialize sequence container inside struct when writing headers from structs"
        )


def test_members_writes():
    sp = SnatPool.new_default()
    sp.members = ("a", "b")
    assert sp.members == ["a", "b"]
    members = sp.members
    members.append("c")
    assert sp.members == ["a", "b"]
    with pytest.raises(TypeError):
        sp.members = "ab"
    with pytest.raises(TypeError):
        sp.name = "x"
    sp.name = LtmPath("x")
    assert sp.members == ["a", "b"] and sp.name.val() == "x"


def test_reading():
    sp = SnatPool.from_json('{"name":" s "}')
    assert (sp.name.val(), sp.members, sp.partition) == (" s ", [], "")
    with pytest.raises(RuntimeError) as error:
        SnatPool.from_json("[]")
    assert str(error.value) == "invalid length 0, expected struct SnatPool with 3 elements at line 1 column 2"


@pytest.mark.parametrize(
    "text, message",
    [
        ("ltm snat", "Parsing requires 4 bytes/chars"),
        ("hello", 'Parsing Error: Error { input: "hello", code: Tag }'),
    ],
)
def test_constructor_raises_the_parse_failure_display_text(text, message):
    with pytest.raises(RuntimeError) as error:
        SnatPool(text)
    assert str(error.value) == message
