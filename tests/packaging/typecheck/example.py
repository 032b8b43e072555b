"""A typed script that reads, checks, changes and converts a configuration through every class,
attribute and method of corvane. `mypy --strict` must accept it, and it runs: each assert states
what the module does."""
from __future__ import annotations

import copy
import pickle
from collections.abc import Callable
from typing import Any, Protocol

import corvane


class Convertible(Protocol):
    def to_json(self) -> str: ...
    def to_yaml(self) -> str: ...
    def to_toml(self) -> str: ...


Reader = Callable[[str], Convertible]

CONFIG = """\
auth partition Tenant {
    default-route-domain 7
    description "A tenant"
}
ltm pool /Tenant/web_pool {
    members {
        /Tenant/10.0.0.1:80 {
            address 10.0.0.1
        }
        /Tenant/app.example:443 {
            fqdn {
                autopopulate enabled
                name app.example
            }
        }
    }
    monitor /Common/http
}
ltm snatpool /Tenant/outbound {
    members {
        /Tenant/192.0.2.1
    }
    partition Tenant
}
ltm virtual /Tenant/web_vs {
    destination /Tenant/192.0.2.10%7:https
    ip-protocol tcp
    mask 255.255.255.255
    pool /Tenant/web_pool
    profiles {
        /Common/tcp {
            context clientside
        }
    }
    source-address-translation {
        type automap
    }
}
"""


def check_path() -> None:
    path = corvane.LtmPath(" /Tenant/192.0.2.10%7:https ")
    assert path.val() == "/Tenant/192.0.2.10%7:https"
    assert path.name() == "192.0.2.10"
    assert path.partition() == "Tenant"
    assert path.partition(default_partition="Other") == "Tenant"
    assert path.rd() == 7
    port = path.port()
    assert port is not None and port + 1 == 444
    assert path.address() == "192.0.2.10"
    assert path.full_path() == "/Tenant/192.0.2.10%7:https"
    assert corvane.LtmPath("vs1").full_path("Common") == "/Common/vs1"
    assert path == corvane.LtmPath("/Tenant/192.0.2.10%7:https")
    assert path.__eq__(corvane.LtmPath("/Tenant/192.0.2.10%7:https"))
    assert hash(path) == hash(corvane.LtmPath(path.val()))
    assert len(path) == 26 and bool(path) and not corvane.LtmPath("")


def check_partition(ltm: corvane.LTM) -> corvane.partition:
    tenant = next(p for p in ltm.partitions if p.name == "Tenant")
    # Values are kept as written, quotes included.
    assert (tenant.rd, tenant.description) == (7, '"A tenant"')
    tenant.rd = 8
    tenant.description = "Moved"
    tenant.name = "Tenant2"
    assert str(tenant) == "name=Tenant2, rd=8"
    assert repr(tenant).startswith("Partition: 0x")
    return tenant


def check_virtual(ltm: corvane.LTM) -> corvane.Virtual:
    vs = ltm.virtual_servers[0]
    assert str(vs.name) == "/Tenant/web_vs" and vs.destination.port() == 443
    assert vs.pool.name() == "web_pool"
    profile = vs.profiles[0]
    assert (profile.name, profile.context) == ("/Common/tcp", "clientside")
    # Profile is not a module attribute: new profiles come from the class of one read.
    extra = type(profile)()
    extra.name = "/Common/http"
    extra.context = None
    vs.profiles = [profile, extra]
    snat = vs.snat
    snat.type_ = "snat"
    snat.pool = "/Tenant/outbound"
    vs.snat = snat
    vs.name = "/Tenant/web_vs2"
    vs.destination = "/Tenant/192.0.2.11:443"
    vs.pool = "/Tenant/other_pool"
    vs.description = "Web"
    vs.partition = "Tenant"
    vs.ip_protocol = "udp"
    vs.creation_time = "2026-01-01:00:00:00"
    vs.last_modified_time = None
    vs.mask = "255.255.255.0"
    vs.translate_address = "enabled"
    vs.translate_port = "disabled"
    vs.vlans = ("/Common/outside",)
    vs.vlans_enabled = True
    vs.source = "0.0.0.0/0"
    vs.disabled = False
    vs.rules = ["/Common/redirect"]
    vs.policies = [("/Common/asm", ["enabled"])]
    vs.fw_enforced_policy = "/Common/fw"
    vs.security_log_profiles = ["/Common/log"]
    assert vs.snat.pool == "/Tenant/outbound" and [p.context for p in vs.profiles] == ["clientside", None]
    assert (vs.description, vs.partition, vs.ip_protocol, vs.mask) == ("Web", "Tenant", "udp", "255.255.255.0")
    assert (vs.creation_time, vs.last_modified_time, vs.fw_enforced_policy) == (
        "2026-01-01:00:00:00", None, "/Common/fw")
    assert (vs.translate_address, vs.translate_port, vs.source) == ("enabled", "disabled", "0.0.0.0/0")
    assert vs.vlans == ["/Common/outside"] and vs.vlans_enabled and not vs.disabled
    assert vs.rules == ["/Common/redirect"] and vs.policies == [("/Common/asm", ["enabled"])]
    assert vs.security_log_profiles == ["/Common/log"] and str(vs.pool) == "/Tenant/other_pool"
    assert str(vs) == "VS: /Tenant/web_vs2 , destination: /Tenant/192.0.2.11:443"
    assert repr(vs).startswith("VS: 0x") and str(extra) == "name: /Common/http, context: None"
    assert repr(extra).startswith("Profile: 0x") and str(snat) == "type: snat, pool: /Tenant/outbound"
    assert snat.__repr_().startswith("Snat 0x")
    assert corvane.Snat.new_default().type_ == "" and corvane.Snat().pool == ""
    assert type(profile).new_default().context is None
    return vs


def check_pool(ltm: corvane.LTM) -> corvane.Pool:
    pool = ltm.pools[0]
    assert str(pool.name) == "web_pool" and pool.get_partition() == pool.partition == "Tenant"
    assert pool.get_full_path() == pool.get_full_path("Other") == "/Tenant/web_pool"
    assert (pool.monitor, pool.lb_mode, pool.min_active_members) == ("/Common/http", "round-robin", 0)
    members = pool.members
    by_address, by_name = members
    assert by_address.get_dest_ip() == "10.0.0.1" and str(by_address.name) == "10.0.0.1"
    port: str = by_address.port
    assert port == "80"
    by_address.port = "8080"
    fqdn = by_name.fqdn
    assert (fqdn.autopopulate, fqdn.name, str(fqdn)) == ("enabled", "app.example", "app.example")
    fqdn.autopopulate = "disabled"
    fqdn.name = "app2.example"
    by_name.fqdn = fqdn
    by_name.name = corvane.LtmPath("app2")
    by_name.destination = "/Tenant/10.0.0.2%7:8080"
    by_name.priority_group = 2
    by_name.session = "user-enabled"
    by_name.state = "user-up"
    by_name.monitor = "/Common/tcp"
    by_name.ratio = 3
    assert by_name.get_dest_ip() == "10.0.0.2"
    assert (by_name.priority_group, by_name.ratio, by_name.session, by_name.state, by_name.monitor) == (
        2, 3, "user-enabled", "user-up", "/Common/tcp")
    assert by_name.fqdn.name == "app2.example" and repr(by_name.fqdn).startswith("MemberFqdn: 0x")
    assert str(by_name) == "app2" and repr(by_name).startswith("PoolMember: 0x")
    added = corvane.PoolMember("10.0.0.3")
    added.fqdn = corvane.MemberFqdn("none")
    assert corvane.PoolMember.new_default().monitor == "default"
    pool.members = [by_address, by_name, added]
    pool.name = corvane.LtmPath("/Tenant/web_pool")
    pool.monitor = "/Common/https"
    pool.description = "Web servers"
    pool.min_active_members = 1
    pool.lb_mode = "least-connections-member"
    pool.partition = "Tenant"
    assert len(pool.members) == 3 and pool.get_full_path() == "/Tenant/web_pool"
    assert (pool.monitor, pool.description, pool.min_active_members, pool.lb_mode) == (
        "/Common/https", "Web servers", 1, "least-connections-member")
    assert str(pool) == "/Tenant/web_pool" and repr(pool).startswith("Pool: 0x")
    return pool


def check_snat_pool(ltm: corvane.LTM) -> corvane.SnatPool:
    snat_pool = ltm.snat_pools[0]
    assert (str(snat_pool.name), snat_pool.members, snat_pool.partition) == (
        "/Tenant/outbound", ["/Tenant/192.0.2.1"], "Tenant")
    snat_pool.members = [*snat_pool.members, "/Tenant/192.0.2.2"]
    snat_pool.name = corvane.LtmPath("/Tenant/outbound2")
    snat_pool.partition = ""
    assert str(snat_pool) == "/Tenant/outbound2" and repr(snat_pool).startswith("SnatPool 0x")
    assert corvane.SnatPool.new_default().members == []
    return snat_pool


def check_formats(ltm: corvane.LTM, tenant: corvane.partition, vs: corvane.Virtual, pool: corvane.Pool,
                  snat_pool: corvane.SnatPool) -> None:
    # The same round trip for every record class: each format's reader gives back what its
    # writer wrote.
    cases: list[tuple[Convertible, Reader, Reader, Reader]] = [
        (ltm, corvane.LTM.from_json, corvane.LTM.from_yaml, corvane.LTM.from_toml),
        (tenant, corvane.partition.from_json, corvane.partition.from_yaml, corvane.partition.from_toml),
        (vs, corvane.Virtual.from_json, corvane.Virtual.from_yaml, corvane.Virtual.from_toml),
        (pool, corvane.Pool.from_json, corvane.Pool.from_yaml, corvane.Pool.from_toml),
        (snat_pool, corvane.SnatPool.from_json, corvane.SnatPool.from_yaml, corvane.SnatPool.from_toml),
    ]
    member = pool.members[0]
    cases.append((member, corvane.PoolMember.from_json, corvane.PoolMember.from_yaml,
                  corvane.PoolMember.from_toml))
    fqdn = member.fqdn
    cases.append((fqdn, corvane.MemberFqdn.from_json, corvane.MemberFqdn.from_yaml, corvane.MemberFqdn.from_toml))
    snat = vs.snat
    cases.append((snat, corvane.Snat.from_json, corvane.Snat.from_yaml, corvane.Snat.from_toml))
    profile_class = type(vs.profiles[0])
    cases.append((vs.profiles[0], profile_class.from_json, profile_class.from_yaml, profile_class.from_toml))
    for record, from_json, from_yaml, from_toml in cases:
        text = record.to_json()
        assert from_json(text).to_json() == text
        assert from_yaml(record.to_yaml()).to_json() == text
        assert from_toml(record.to_toml()).to_json() == text
    as_dict: dict[str, Any] = ltm.to_dict()
    assert list(as_dict) == ["partitions", "virtual_servers", "pools", "snat_pools"]
    assert tenant.try_to_csv() == "name,default-route-domain,description\nTenant2,8,Moved\n"
    assert fqdn.try_to_csv().startswith("autopopulate,name\n") and member.try_to_csv().startswith("name,")
    assert snat.try_to_csv().startswith("type,pool\n") and vs.profiles[1].try_to_csv().startswith("name\n")
    for writer in (ltm.try_to_csv, vs.try_to_csv, pool.try_to_csv, snat_pool.try_to_csv):
        try:
            writer()
        except ValueError as error:
            assert str(error).startswith("CSV write error: cannot serialize ")
        else:
            raise AssertionError(f"{writer} wrote lists as CSV")
    for record_dict in (tenant.to_dict(), vs.to_dict(), pool.to_dict(), snat_pool.to_dict(), member.to_dict(),
                        fqdn.to_dict(), snat.to_dict(), vs.profiles[0].to_dict()):
        assert "name" in record_dict or "type" in record_dict


def check_read() -> None:
    """The report of a reading, typed: every stanza met, every value refused."""
    ltm, report = corvane.read(CONFIG + "ltm pool broken {\n    members {\n")
    not_read = [stanza for stanza in report["stanzas"] if not stanza["read"]]
    assert [(stanza["kind"], stanza["path"]) for stanza in not_read] == [("pool", "broken")]
    error: str | None = not_read[0]["error"]
    assert error is not None and error.startswith("Parsing")
    line: int = not_read[0]["line"]
    assert CONFIG.count("\n") < line
    assert report["refused"] == [] and isinstance(report["common_added"], bool)
    _, by_column = corvane.read(CONFIG, columns=True)
    lines: list[int] = by_column["stanzas"]["line"]
    assert lines == [stanza["line"] for stanza in corvane.read(CONFIG)[1]["stanzas"]]
    names: list[str] = ltm.column("pools.name")
    assert names == [str(pool.name) for pool in ltm.pools]


def check_copies(ltm: corvane.LTM, pool: corvane.Pool, path: corvane.LtmPath) -> None:
    """Pickles and copies keep every field; a copy is a new object of its own."""
    same: corvane.LTM = pickle.loads(pickle.dumps(ltm))
    assert same.to_json() == ltm.to_json()
    function, (kind, state) = pool.__reduce__()
    assert kind == "Pool" and isinstance(state, bytes) and function(kind, state).to_json() == pool.to_json()
    pool_copy: corvane.Pool = pool.__copy__()
    pool_copy.description = "changed"
    assert pool.description != "changed"
    assert copy.deepcopy(ltm).to_json() == ltm.to_json()
    path_copy: corvane.LtmPath = path.__deepcopy__({})
    assert path_copy == path


def check_tables(ltm: corvane.LTM) -> None:
    """The flat tables: their names, columns and rows, the capsules Arrow consumers take, CSV."""
    assert len(corvane.TABLES) == 6
    for name in corvane.TABLES:
        assert ltm.table(name).name == name
    members = ltm.table("pool-members")
    columns: list[str] = members.column_names
    assert columns[0] == "pool" and "port_number" in columns
    rows: int = members.num_rows
    assert rows == len(members) == sum(len(pool.members) for pool in ltm.pools)
    csv: str = members.to_csv()
    assert csv.startswith("pool,name,") and csv.count("\r\n") == rows + 1
    rows_alone: str = members.to_csv(header=False, leading=("config", "edge-1"))
    assert rows_alone == "".join("edge-1," + line + "\r\n" for line in csv.split("\r\n")[1:-1])
    stream = members.__arrow_c_stream__(requested_schema=members.__arrow_c_schema__())
    assert type(stream).__name__ == "PyCapsule"


def check_changes(ltm: corvane.LTM) -> None:
    """The records that differ between two configurations, with their places and dict forms."""
    assert ltm.changes(ltm) == []
    after = corvane.LTM(CONFIG + "ltm pool /Common/extra {\n}\n")
    ((kind, action, path, before, place, old, new),) = corvane.LTM(CONFIG).changes(after)
    assert (kind, action, path, before, old) == ("pool", "added", "/Common/extra", None, None)
    assert place == 1 and new is not None and new["members"] == []


def main() -> None:
    check_path()
    ltm = corvane.LTM(CONFIG)
    # A configuration without a Common partition gets one.
    assert str(ltm) == "partitions: 2, virtual_servers: 1, pools: 1, snat_pools: 1"
    tenant = check_partition(ltm)
    vs = check_virtual(ltm)
    pool = check_pool(ltm)
    snat_pool = check_snat_pool(ltm)
    # Reads are copies: the changes above reach the configuration only when assigned back.
    assert ltm.partitions[0].name == "Tenant"
    ltm.partitions = [tenant]
    ltm.virtual_servers = [vs]
    ltm.pools = (pool,)
    ltm.snat_pools = [snat_pool]
    assert ltm.partitions[0].name == "Tenant2" and ltm.pools[0].members[1].ratio == 3
    assert repr(ltm).startswith("LTM at 0x") and str(corvane.LTM.new_default()).startswith("partitions: 0")
    check_formats(ltm, tenant, vs, pool, snat_pool)
    check_read()
    check_copies(ltm, pool, vs.name)
    check_tables(ltm)
    check_changes(ltm)
    print("example: every check passed")


if __name__ == "__main__":
    main()
