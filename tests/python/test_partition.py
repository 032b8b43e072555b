"""The partition class: one "auth partition" stanza, its attributes, text forms and formats."""
import re

import pytest

from corvane import partition

P5 = "auth partition P {\n    default-route-domain 5\n}"


@pytest.mark.parametrize(
    "text, name, rd, description",
    [
        ("auth partition Common { }", "Common", 0, ""),
        (P5, "P", 5, ""),
        ('auth partition T {\n description "first"\n description "second"\n default-route-domain 1\n'
         " default-route-domain 2\n}", "T", 2, '"second"'),
        # Whatever follows the stanza is not looked at.
        ("auth partition A { }\nauth partition B { }\nnot a stanza", "A", 0, ""),
    ],
)
def test_constructor_reads_one_stanza(text, name, rd, description):
    p = partition(text)
    assert (p.name, p.rd, p.description) == (name, rd, description)


def test_constructor_takes_its_text_by_keyword():
    assert partition(input="auth partition K { }").name == "K"


@pytest.mark.parametrize(
    "text, message",
    [
        ("auth partition{ }", 'Parsing Error: Error { input: "{ }", code: MultiSpace }'),
        ("hello", 'Parsing Error: Error { input: "hello", code: Tag }'),
        # An unconvertible route domain fails the stanza at its closing brace test.
        ("auth partition P {\n default-route-domain x\n}",
         'Parsing Error: Error { input: "default-route-domain x\\n}", code: Tag }'),
    ],
)
def test_constructor_raises_the_parse_failure_display_text(text, message):
    with pytest.raises(RuntimeError) as error:
        partition(text)
    assert str(error.value) == message


def test_text_forms():
    p = partition("auth partition Common {\n description \"ignored\"\n}")
    assert str(p) == "name=Common, rd=0"
    assert re.fullmatch(r"Partition: 0x[0-9a-f]+ , name=Common, rd=0\)", repr(p))


def test_has_no_new_default():
    assert not hasattr(partition, "new_default")


def test_every_format_of_a_stanza_partition():
    p = partition(P5)
    assert p.to_json() == '{"name":"P","default-route-domain":5}'
    assert p.to_yaml() == "name: P\ndefault-route-domain: 5\n"
    assert p.to_toml() == 'name = "P"\ndefault-route-domain = 5\n'
    assert p.try_to_csv() == "name,default-route-domain\nP,5\n"
    d = p.to_dict()
    assert list(d.items()) == [("name", "P"), ("default-route-domain", 5)]
    for back in (partition.from_json(p.to_json()), partition.from_yaml(p.to_yaml()), partition.from_toml(p.to_toml())):
        assert (back.name, back.rd, back.description) == ("P", 5, "")


@pytest.mark.parametrize("description, written", [("", False), ("   ", False), ("\u3000", False), (" x ", True)])
def test_description_left_out_when_blank(description, written):
    p = partition("auth partition P { }")
    p.description = description
    assert ("description" in p.to_dict()) is written
    assert p.try_to_csv().splitlines()[0] == ("name,default-route-domain,description" if written
                                              else "name,default-route-domain")
    back = partition.from_json(p.to_json())
    assert back.description == (description if written else "")


@pytest.mark.parametrize(
    "json, expected",
    [
        ('{"name":"P"}', ("P", 0, "")),
        ('["P1", 5]', ("P1", 5, "")),
        ('["P1", 5, "d"]', ("P1", 5, "d")),
        ('{"description":"d","name":"N","default-route-domain":65535,"extra":[{"x":1}]}', ("N", 65535, "d")),
    ],
)
def test_reading_fills_defaults(json, expected):
    p = partition.from_json(json)
    assert (p.name, p.rd, p.description) == expected


@pytest.mark.parametrize(
    "json, message",
    [
        ("{}", "missing field `name` at line 1 column 2"),
        ("[]", "invalid length 0, expected struct Partition with 3 elements at line 1 column 2"),
        ('{"name":"a","name":"b"}', "duplicate field `name` at line 1 column 18"),
        ('{"name":"a","default-route-domain":65536}', "invalid value: integer `65536`, expected u16 at line 1 column 40"),
        ('{"name":"a","default-route-domain":-1}', "invalid value: integer `-1`, expected u16 at line 1 column 37"),
        ('{"name":5}', "invalid type: integer `5`, expected a string at line 1 column 9"),
    ],
)
def test_reader_errors(json, message):
    with pytest.raises(RuntimeError) as error:
        partition.from_json(json)
    assert str(error.value) == message


@pytest.mark.parametrize("value", [0, 65535, True])
def test_rd_accepts_u16(value):
    p = partition("auth partition P { }")
    p.rd = value
    assert p.rd == int(value)


@pytest.mark.parametrize(
    "attribute, value, error, message",
    [
        ("rd", 65536, OverflowError, "out of range integral type conversion attempted"),
        ("rd", -1, OverflowError, "out of range integral type conversion attempted"),
        ("rd", 1.5, TypeError, None),
        ("name", 5, TypeError, "'int' object cannot be converted to 'PyString'"),
        ("description", None, TypeError, "'NoneType' object cannot be converted to 'PyString'"),
    ],
)
def test_refused_writes_keep_the_old_value(attribute, value, error, message):
    p = partition(P5)
    before = getattr(p, attribute)
    with pytest.raises(error) as raised:
        setattr(p, attribute, value)
    if message is not None:
        assert str(raised.value) == message
    assert getattr(p, attribute) == before


def test_attributes_cannot_be_deleted():
    p = partition(P5)
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del p.name
    assert p.name == "P"
