"""A guard against reference leaks: the main paths, run many times, must not keep memory."""
import copy
import gc
import pickle
import sys

import pytest

import corvane
from corvane import TABLES, LTM, LtmPath, MemberFqdn, Pool, PoolMember, Snat, SnatPool, Table, Virtual, partition

CONFIG = """auth partition Tenant {
    default-route-domain 2
}
ltm virtual /Tenant/vs {
    destination /Tenant/10.1.1.1:80
    profiles {
        /Common/tcp {
            context clientside
        }
    }
    policies {
        /Common/p {
            a
        }
    }
    source-address-translation {
        type automap
    }
}
ltm pool /Tenant/web {
    members {
        /Tenant/10.0.0.1:80 {
            address 10.0.0.1
        }
        /Tenant/n:80 {
            fqdn {
                autopopulate enabled
                name n.example
            }
        }
    }
}
ltm snatpool /Tenant/sp {
    members { /Tenant/10.5.5.5 }
}
"""


def exercise():
    path = LtmPath("  /Common/10.1.1.1%2:https\n")
    path.val(), path.name(), path.partition(), path.partition("Other"), path.rd(), path.port()
    path.address(), path.full_path(), path.full_path(default_partition="Other")
    repr(path), str(path), len(path), bool(path), hash(path)
    path == LtmPath("/Common/x"), path != "x", path.__eq__(path)
    pickle.loads(pickle.dumps(path)), copy.copy(path), copy.deepcopy(path)
    bare = LtmPath("vs1")
    bare.partition(None), bare.full_path("P"), bare.address()
    {path: 1}
    for failing in (
        lambda: LtmPath(),
        lambda: LtmPath(5),
        lambda: LtmPath("a", "b"),
        lambda: LtmPath(path="a", other=1),
        lambda: LtmPath("\udc80"),
        lambda: bare.full_path(),
        lambda: LtmPath("a b").name(),
        lambda: path.__eq__("x"),
        lambda: path.partition(1),
        lambda: path.full_path("a", default_partition="b"),
    ):
        try:
            failing()
        except (TypeError, RuntimeError, UnicodeEncodeError):
            pass


def exercise_records():
    ltm = LTM(CONFIG)
    str(ltm), repr(ltm)
    for obj in (ltm, *ltm.partitions, *ltm.virtual_servers, *ltm.pools, *ltm.snat_pools):
        cls = type(obj)
        str(obj), repr(obj), obj.to_dict()
        pickle.loads(pickle.dumps(obj)), copy.copy(obj), copy.deepcopy(obj)
        cls.from_json(obj.to_json()), cls.from_yaml(obj.to_yaml()), cls.from_toml(obj.to_toml())
        try:
            obj.try_to_csv()
        except ValueError:
            pass
    for name in TABLES:
        table = ltm.table(name)
        table.name, table.column_names, table.num_rows, len(table), repr(table), table.to_csv()
        table.__arrow_c_schema__(), table.__arrow_c_stream__(), table.__arrow_c_stream__(table.__arrow_c_schema__())
    virtual = ltm.virtual_servers[0]
    profile = virtual.profiles[0]
    str(profile), repr(profile), profile.to_dict(), type(profile).from_json(profile.to_json())
    snat = virtual.snat
    snat.__repr_(), snat.try_to_csv(), Snat.new_default()
    virtual.name, virtual.policies, virtual.vlans, virtual.creation_time
    virtual.name = " /Other/vs "
    virtual.policies = [("p", ["x", "y"])]
    virtual.profiles = [profile, profile]
    virtual.snat = snat
    pool = ltm.pools[0]
    pool.partition, pool.get_partition(), pool.get_partition("P"), pool.get_full_path("P")
    member = pool.members[1]
    member.get_dest_ip(), member.fqdn, member.name, member.port, str(member.fqdn), repr(member.fqdn)
    for obj in (profile, snat, member, member.fqdn):
        pickle.loads(pickle.dumps(obj)), copy.copy(obj), copy.deepcopy(obj)
    member.fqdn = MemberFqdn("x")
    member.ratio = 3
    pool.members = [member, PoolMember("m"), PoolMember.new_default()]
    pool.name = LtmPath("/P/x")
    ltm.pools = [pool, Pool("ltm pool p { }")]
    ltm.virtual_servers = (virtual, Virtual.new_default())
    ltm.snat_pools = [SnatPool.new_default(), SnatPool("ltm snatpool s { members { a } }")]
    ltm.partitions = [partition("auth partition P { }")]
    LTM.new_default().to_json()
    for failing in (
        lambda: Virtual("hello"),
        lambda: SnatPool("ltm snat"),
        lambda: Pool("ltm pool p {"),
        lambda: partition("auth partition{ }"),
        lambda: LTM.from_json("{}"),
        lambda: LTM.from_yaml("[1"),
        lambda: LTM.from_toml("a = = 1"),
        lambda: LTM.from_json("[" * 200 + "]" * 200),
        lambda: Virtual.from_json('{"name":"\udc80"}'),
        lambda: Pool.from_json('{"name":"p","partition":""}').get_full_path(),
        lambda: setattr(ltm, "pools", [pool, 5]),
        lambda: setattr(ltm, "pools", 5),
        lambda: setattr(virtual, "policies", [("p",)]),
        lambda: setattr(virtual, "policies", [["p", []]]),
        lambda: setattr(member, "ratio", 70000),
        lambda: setattr(member, "name", "x"),
        lambda: LTM(val=5),
        lambda: corvane._from_state("Pool", pickle.dumps(pool)),
        lambda: corvane._from_state("Pool", pool.__reduce__()[1][1][:-1]),
        lambda: corvane._from_state("Nope", b""),
        lambda: corvane._from_state(b"Pool", b""),
        lambda: ltm.table("nope"),
        lambda: ltm.table(5),
        lambda: Table(),
    ):
        try:
            failing()
        except (TypeError, ValueError, OverflowError, RuntimeError, AttributeError, UnicodeEncodeError):
            pass


def allocated_blocks_after(rounds):
    for _ in range(rounds):
        exercise()
    gc.collect()
    return sys.getallocatedblocks()


@pytest.mark.skipif(not hasattr(sys, "getallocatedblocks"), reason="needs sys.getallocatedblocks")
def test_main_paths_keep_no_memory():
    allocated_blocks_after(200)  # warm caches: interned strings, method caches, the compiled pattern
    before = allocated_blocks_after(100)
    after = allocated_blocks_after(3000)
    # One leaked object per round would show as thousands of blocks.
    assert after - before < 200, f"{after - before} blocks kept over 3000 rounds"


@pytest.mark.skipif(not hasattr(sys, "getallocatedblocks"), reason="needs sys.getallocatedblocks")
def test_record_classes_keep_no_memory():
    def blocks_after(rounds):
        for _ in range(rounds):
            exercise_records()
        gc.collect()
        return sys.getallocatedblocks()

    blocks_after(50)  # warm caches: class objects, interned names, method caches
    before = blocks_after(20)
    after = blocks_after(1000)
    assert after - before < 200, f"{after - before} blocks kept over 1000 rounds"
