"""Pool members and their FQDN settings."""
import json
import re

import pytest

from corvane import LtmPath, MemberFqdn, Pool, PoolMember


def fqdn(autopopulate, name="n"):
    return MemberFqdn.from_json(f'{{"autopopulate":"{autopopulate}","name":"{name}"}}')


def test_new_default():
    m = PoolMember.new_default()
    assert (m.name.val(), m.destination, m.priority_group, m.session, m.state) == ("", "", 0, "", "")
    assert (m.fqdn.autopopulate, m.fqdn.name, m.monitor, m.ratio, m.port) == ("disabled", "none", "default", 1, "")
    assert m.to_json() == '{"name":""}'


def test_constructor_trims_the_name_and_keeps_the_port_in_it():
    m = PoolMember(" 10.1.1.1:80 ")
    assert type(m.name) is LtmPath and (m.name.val(), m.port) == ("10.1.1.1:80", "")
    assert PoolMember(name="x").name.val() == "x"


def pool_of(*paths, body="address 10.0.0.9"):
    members = "".join(f"        {path} {{\n            {body}\n        }}\n" for path in paths)
    return Pool(f"ltm pool /Common/p {{\n    members {{\n{members}    }}\n}}\n")


@pytest.mark.parametrize(
    "path, name, port",
    [
        ("/Common/10.0.0.1:80", "10.0.0.1", "80"),
        ("/Common/10.0.0.1%2:https", "10.0.0.1", "https"),
        ("/Common/10.0.0.1:0080", "10.0.0.1", "0080"),
        ("/Common/10.0.0.1:any", "10.0.0.1", "any"),
        ("/Common/2001:db8::1%3.80", "2001:db8::1", "80"),
        ("/Common/2001:db8::1.https", "2001:db8::1", "https"),
        ("/Common/::ffff:10.0.0.1.8080", "::ffff:10.0.0.1", "8080"),
        ("2001:db8::1", "2001:db8::1", ""),
        ("/Common/node1", "node1", ""),
        ("node1:ssh", "node1", "ssh"),
    ],
)
def test_member_paths_give_name_and_port(path, name, port):
    (m,) = pool_of(path).members
    assert (m.name.val(), m.port, m.destination) == (name, port, "10.0.0.9")


def test_members_that_differ_by_port_stay_apart_in_every_form():
    p = pool_of("/Common/10.0.0.1:80", "/Common/10.0.0.1:8080", "/Common/2001:db8::1.443")
    expected = [("10.0.0.1", "80"), ("10.0.0.1", "8080"), ("2001:db8::1", "443")]
    assert [(m.name.val(), m.port) for m in p.members] == expected
    for text, reader in ((p.to_json(), Pool.from_json), (p.to_yaml(), Pool.from_yaml), (p.to_toml(), Pool.from_toml)):
        assert [(m.name.val(), m.port) for m in reader(text).members] == expected
    assert [m["port"] for m in p.to_dict()["members"]] == ["80", "8080", "443"]
    assert p.members[0].try_to_csv() == "name,destination,port\n10.0.0.1,10.0.0.9,80\n"


def test_port_is_written_last_and_only_when_not_blank():
    m = PoolMember("m")
    m.ratio = 0
    m.port = "80"
    assert list(m.to_dict()) == ["name", "ratio", "port"]
    m.port = " "
    assert m.to_dict() == {"name": "m", "ratio": 0}


def test_members_written_without_a_port_still_read():
    m = PoolMember.from_json('{"name":"10.0.0.1","ratio":2}')
    assert (m.port, m.ratio) == ("", 2)
    values = ["a", "d", 1, "s", "st", {"autopopulate": "disabled", "name": "none"}, "mon", 3, "8443"]
    m = PoolMember.from_json(json.dumps(values))
    assert (m.name.val(), m.ratio, m.port) == ("a", 3, "8443")
    assert PoolMember.from_json(json.dumps(values[:8])).port == ""


def test_member_fqdn_constructor_and_text_forms():
    f = MemberFqdn(" node-a ")
    assert (f.autopopulate, f.name, str(f)) == ("disabled", " node-a ", " node-a ")
    assert re.fullmatch(r"MemberFqdn: 0x[0-9a-f]+,  node-a", repr(MemberFqdn("node-a")))
    assert MemberFqdn("a").try_to_csv() == "autopopulate,name\ndisabled,a\n"
    assert not hasattr(MemberFqdn, "new_default")


def test_member_text_forms():
    m = PoolMember("web1")
    assert str(m) == "web1"
    assert re.fullmatch(r"PoolMember: 0x[0-9a-f]+,  web1", repr(m))


@pytest.mark.parametrize(
    "changes, written",
    [
        ({}, {"name": "m"}),
        ({"fqdn": fqdn("Disabled")}, {"name": "m"}),
        ({"fqdn": fqdn("enabled")}, {"name": "m", "fqdn": {"autopopulate": "enabled", "name": "n"}}),
        ({"monitor": " Default "}, {"name": "m"}),
        ({"monitor": ""}, {"name": "m", "monitor": ""}),
        ({"ratio": 0, "priority_group": 0}, {"name": "m", "ratio": 0}),
        ({"priority_group": 2, "ratio": 1}, {"name": "m", "priority-group": 2}),
        ({"destination": " ", "session": "\t", "state": "up"}, {"name": "m", "state": "up"}),
    ],
)
def test_omission_rules(changes, written):
    m = PoolMember("m")
    for attribute, value in changes.items():
        setattr(m, attribute, value)
    assert m.to_dict() == written
    assert list(m.to_dict()) == list(written)


def test_reading_restores_the_values_the_writer_leaves_out():
    m = PoolMember.from_json('{"name":"m"}')
    assert (m.monitor, m.ratio, m.fqdn.autopopulate, m.fqdn.name) == ("default", 1, "disabled", "none")
    for empty in ("{}", "[]"):
        m = PoolMember.from_json('{"name":"m","fqdn":%s}' % empty)
        assert (m.fqdn.autopopulate, m.fqdn.name) == ("", "")
    for text in (PoolMember("x").to_json(), PoolMember("x").to_yaml()):
        back = PoolMember.from_yaml(text)
        assert (back.monitor, back.ratio) == ("default", 1)


def test_csv_only_while_fqdn_is_left_out():
    m = PoolMember.new_default()
    assert m.try_to_csv() == 'name\n""\n'
    m.fqdn = fqdn("enabled")
    with pytest.raises(ValueError) as error:
        m.try_to_csv()
    assert str(error.value) == (
        "CSV write error: cannot serialize MemberFqdn container inside struct when writing headers from structs"
    )


def test_fqdn_reads_are_copies():
    m = PoolMember("m")
    a, b = m.fqdn, m.fqdn
    assert a is not b
    a.name = "changed"
    assert m.fqdn.name == "none"


@pytest.mark.parametrize(
    "destination, address",
    [
        ("/Common/10.1.1.1%2:80", "10.1.1.1"),
        ("10.1.1.1:80", "10.1.1.1"),
        ("/Common/999.1.1.1:80", "999.1.1.1"),
        ("10.0.0.5", "10.0.0.5"),
        ("/Common/10.0.0.5%2", "10.0.0.5"),
        ("10.0.0.5 ", "10.0.0.5"),
        ("10.0.0.1.5", ""),
        ("10.0.0.5 x", ""),
        ("10.1.1", ""),
        ("web-server", ""),
        ("2001:db8::1", ""),
        ("", ""),
    ],
)
def test_get_dest_ip(destination, address):
    m = PoolMember("m")
    m.destination = destination
    assert m.get_dest_ip() == address
    assert m.destination == destination


def test_get_dest_ip_of_stanza_members():
    pool = Pool(
        "ltm pool p {\n members {\n  /Common/a:80 {\n   address 10.0.0.5\n  }\n"
        "  /Common/b:80 {\n   fqdn {\n    name b.example\n   }\n  }\n }\n}"
    )
    a, b = pool.members
    assert (a.name.val(), a.get_dest_ip()) == ("a", "10.0.0.5")
    assert (b.destination, b.get_dest_ip()) == ("b.example", "")
    a.destination = "/Common/10.0.0.5:80"
    assert a.get_dest_ip() == "10.0.0.5"


@pytest.mark.parametrize(
    "attribute, value, error, message",
    [
        ("name", "m2", TypeError, "'str' object cannot be converted to 'LtmPath'"),
        ("fqdn", PoolMember("x"), TypeError, "'PoolMember' object cannot be converted to 'MemberFqdn'"),
        ("ratio", 65536, OverflowError, "out of range integral type conversion attempted"),
        ("priority_group", -1, OverflowError, "out of range integral type conversion attempted"),
        ("monitor", 1, TypeError, "'int' object cannot be converted to 'PyString'"),
        ("port", 80, TypeError, "'int' object cannot be converted to 'PyString'"),
    ],
)
def test_refused_writes_keep_the_old_value(attribute, value, error, message):
    m = PoolMember("m")
    before = m.to_json()
    with pytest.raises(error) as raised:
        setattr(m, attribute, value)
    assert str(raised.value) == message
    assert m.to_json() == before


def test_name_write_takes_an_ltm_path_copy():
    m = PoolMember("m")
    m.name = LtmPath(" /P/x ")
    assert m.name.val() == "/P/x"


@pytest.mark.parametrize(
    "text, message",
    [
        ('{"name":"m","ratio":70000}', "invalid value: integer `70000`, expected u16 at line 1 column 25"),
        ('{"name":"m","ratio":"1"}', 'invalid type: string "1", expected u16 at line 1 column 23'),
        ('{"name":"m","fqdn":5}', "invalid type: integer `5`, expected struct MemberFqdn at line 1 column 20"),
    ],
)
def test_reader_values_of_the_wrong_kind(text, message):
    with pytest.raises(RuntimeError) as error:
        PoolMember.from_json(text)
    assert str(error.value) == message
