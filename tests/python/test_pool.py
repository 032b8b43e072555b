"""Pools: the stanza conversion, the path questions, attributes and the serialized form."""
import re

import pytest

from corvane import LtmPath, Pool, PoolMember

MEMBERS = """ltm pool /Common/web {
    members {
        /Common/10.0.0.2:80 {
            address 10.0.0.2
        }
        /Common/10.0.0.1:80 {
            address 10.0.0.1
        }
        /Common/10.0.0.3:443 {
            address 10.0.0.3
        }
    }
}"""


@pytest.mark.parametrize(
    "header, name, partition, json, full_path",
    [
        ("/Common/web_pool", "web_pool", "Common", '{"name":"web_pool"}', "/Common/web_pool"),
        ("/Tenant/web", "web", "Tenant", '{"name":"web","partition":"Tenant"}', "/Tenant/web"),
        ("web", "web", "Common", '{"name":"web"}', "/Common/web"),
        ("/Tenant/app/web", "/Tenant/app/web", "Tenant", '{"name":"/Tenant/app/web","partition":"Tenant"}',
         "/Tenant/app/web"),
    ],
)
def test_stanza_conversion(header, name, partition, json, full_path):
    p = Pool(f"ltm pool {header} {{ }}")
    assert (p.name.val(), p.lb_mode, p.members) == (name, "round-robin", [])
    assert p.to_json() == json
    assert (p.partition, p.get_partition(), p.get_partition("X")) == (partition, partition, partition)
    assert p.get_full_path() == p.get_full_path("X") == full_path


def test_a_name_the_pattern_does_not_match_is_kept_whole():
    p = Pool("ltm pool //x { }")
    assert (p.name.val(), p.partition, p.to_json()) == ("//x", "Common", '{"name":"//x"}')


def test_a_partition_line_does_not_change_the_partition():
    assert Pool("ltm pool /Tenant/web {\n    partition Other\n}").to_dict()["partition"] == "Tenant"


def test_partition_is_readable_and_writable():
    p = Pool("ltm pool web { }")
    assert p.partition == "Common"
    p.partition = "Mine"
    assert (p.partition, p.to_dict()["partition"], p.get_full_path()) == ("Mine", "Mine", "/Mine/web")
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del p.partition


def test_path_questions_use_the_stored_partition():
    p = Pool("ltm pool /Tenant/web { }")
    assert (p.get_partition(), p.get_partition("Other"), p.get_partition(default_partition=None)) == (
        "Tenant", "Tenant", "Tenant")
    assert p.get_full_path() == p.get_full_path("Other") == "/Tenant/web"
    # A name with a partition of its own answers for itself.
    p.name = LtmPath("/P/x")
    assert (p.get_partition(), p.get_full_path()) == ("P", "/P/x")
    with pytest.raises(TypeError, match="^argument 'default_partition': 'int' object cannot be converted to "):
        p.get_partition(5)


@pytest.mark.parametrize("blank", ["", " \t", "\u3000"])
def test_a_blank_stored_partition_leaves_the_default_to_the_caller(blank):
    p = Pool("ltm pool /Tenant/web { }")
    p.partition = blank
    assert (p.get_partition(), p.get_partition("Other"), p.get_full_path("Other")) == ("Common", "Other", "/Other/web")
    with pytest.raises(RuntimeError) as error:
        p.get_full_path()
    assert str(error.value) == "RuntimeError: Invalid partition name!"


def test_a_stored_partition_is_used_as_stored():
    p = Pool("ltm pool web { }")
    p.partition = " Spaced "
    assert (p.get_partition(), p.get_full_path()) == (" Spaced ", "/ Spaced /web")


@pytest.mark.parametrize(
    "document, partition",
    [('{"name":"web"}', "Common"), ('{"name":"web","partition":"T"}', "T")],
)
def test_a_pool_read_from_json_knows_its_partition(document, partition):
    assert Pool.from_json(document).get_full_path() == f"/{partition}/web"


@pytest.mark.parametrize(
    "lb_mode, partition, written",
    [
        ("ROUND-ROBIN ", "COMMON", {}),
        ("", "", {"load-balancing-mode": "", "partition": ""}),
        ("ratio-member", " common ", {"load-balancing-mode": "ratio-member"}),
    ],
)
def test_omission_ignoring_case(lb_mode, partition, written):
    p = Pool("ltm pool web { }")
    p.lb_mode = lb_mode
    p.partition = partition
    assert p.to_dict() == {"name": "web", **written}


def test_reading_restores_the_values_the_writer_leaves_out():
    back = Pool.from_json(Pool("ltm pool /Common/web { }").to_json())
    assert back.lb_mode == "round-robin"
    assert back.to_json() == '{"name":"web"}'


def test_members_keep_their_order_everywhere():
    p = Pool(MEMBERS)
    order = ["10.0.0.2", "10.0.0.1", "10.0.0.3"]
    assert [m.name.val() for m in p.members] == order
    for text, reader in ((p.to_json(), Pool.from_json), (p.to_yaml(), Pool.from_yaml), (p.to_toml(), Pool.from_toml)):
        assert [m.name.val() for m in reader(text).members] == order
    assert [m["name"] for m in p.to_dict()["members"]] == order


def test_members_are_copied_both_ways():
    p = Pool(MEMBERS)
    p.members[0].destination = "x"
    assert p.members[0].destination == "10.0.0.2"
    m = PoolMember("new")
    p.members = (m,)
    m.ratio = 9
    assert p.members[0].ratio == 1


def test_csv_only_without_members():
    assert Pool("ltm pool web { }").try_to_csv() == "name\nweb\n"
    with pytest.raises(ValueError, match="^CSV write error: cannot serialize sequence container"):
        Pool(MEMBERS).try_to_csv()


def test_text_forms():
    p = Pool("ltm pool web { }")
    assert str(p) == "web"
    assert re.fullmatch(r"Pool: 0x[0-9a-f]+,  web", repr(p))
    assert not hasattr(Pool, "new_default")


@pytest.mark.parametrize(
    "attribute, value, message",
    [
        ("name", "web2", "'str' object cannot be converted to 'LtmPath'"),
        ("members", "abc", None),
        ("members", [PoolMember("a"), 5], "'int' object cannot be converted to 'PoolMember'"),
        ("min_active_members", 1.5, None),
    ],
)
def test_refused_writes_keep_the_old_value(attribute, value, message):
    p = Pool(MEMBERS)
    before = p.to_json()
    with pytest.raises(TypeError) as error:
        setattr(p, attribute, value)
    if message is not None:
        assert str(error.value) == message
    assert p.to_json() == before


@pytest.mark.parametrize(
    "text, message",
    [
        ("ltm pool p {\n", 'Parsing Error: Error { input: "", code: Tag }'),
        ("ltm pool p {\n monitor m\n", 'Parsing Error: Error { input: "", code: Tag }'),
    ],
)
def test_constructor_raises_the_parse_failure_display_text(text, message):
    with pytest.raises(RuntimeError) as error:
        Pool(text)
    assert str(error.value) == message


def test_a_folder_path_is_the_pools_whole_name():
    p = Pool("ltm pool /Tenant/app/web_pool {\n}\n")
    assert (p.name.val(), p.get_partition(), p.get_full_path()) == (
        "/Tenant/app/web_pool", "Tenant", "/Tenant/app/web_pool")
    assert p.to_json() == '{"name":"/Tenant/app/web_pool","partition":"Tenant"}'


def test_member_metadata_blocks_keep_every_member_and_later_properties():
    p = Pool("""ltm pool /Common/web {
    members {
        /Common/10.0.0.1:80 {
            address 10.0.0.1
            metadata {
                source {
                    value declaration
                }
            }
            ratio 4
        }
        /Common/10.0.0.2:80 {
            metadata {
                source {
                    value declaration
                }
            }
            address 10.0.0.2
        }
    }
    origins {
        a { b c }
    }
    monitor /Common/http
}""")
    assert [(m.get_dest_ip(), m.ratio) for m in p.members] == [("10.0.0.1", 4), ("10.0.0.2", 1)]
    assert p.monitor == "/Common/http"
