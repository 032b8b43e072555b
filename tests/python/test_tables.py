"""LTM.table(name): the flat tables, read through the Arrow PyCapsule interface by pyarrow, polars,
duckdb and pandas, and written as CSV. Every cell is checked against what the records say, read
through the dict conversion (`LTM.column`), on a configuration written for the edge cases and on
generated ones."""
import copy
import csv
import gc
import importlib.util
import io
import math
import pickle
from pathlib import Path

import pytest

import corvane

# pyarrow, polars, duckdb and numpy are imported inside the functions that use them: they start
# threads of their own on import, which would then be in every fork() of the tests collected with
# these (the converter's batches).

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "examples" / "sample.conf"

# Every field kind, written and left out; non-ASCII text; an IPv6 destination with a route domain;
# ports as service names, "any" and names the module does not know; pools of one name in three
# partitions, one in a folder; lists empty and not; SNAT pools with and without a partition, one
# without members.
EDGE_CASES = """\
auth partition Tenant_Ä {
    default-route-domain 7
    description "Zürich — 東京"
}
auth partition Lab { }
ltm pool /Tenant_Ä/web {
    members {
        /Tenant_Ä/10.0.0.1:http {
            address 10.0.0.1
            state up
            session user-enabled
        }
        /Tenant_Ä/2001:db8::1.8443 {
            address 2001:db8::1
            ratio 4
            priority-group 2
        }
        /Tenant_Ä/node.example.test:any {
            fqdn {
                autopopulate enabled
                name node.example.test
            }
        }
        /Tenant_Ä/10.0.0.2:strange-svc {
            address 10.0.0.2
            monitor /Common/mon_Ω
        }
    }
    description "serveurs \\"web\\", 1"
}
ltm pool /Lab/web {
    members { }
    monitor /Common/http
    partition Lab
}
ltm pool /Common/web { }
ltm pool /Tenant_Ä/app/in_folder {
    members {
        /Tenant_Ä/10.0.0.9:443 { }
    }
}
ltm snatpool /Tenant_Ä/out {
    members {
        /Tenant_Ä/203.0.113.5
        /Tenant_Ä/203.0.113.6
    }
    partition Tenant_Ä
}
ltm snatpool /Common/out {
    members { /Common/203.0.113.9 }
}
ltm snatpool /Lab/none {
    members { }
}
ltm virtual /Tenant_Ä/v6 {
    description "Ünïcode, \\"quoted\\""
    destination /Tenant_Ä/2001:db8::10%7.https
    ip-protocol tcp
    mask ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff
    pool web
    profiles {
        /Common/tcp { }
        /Common/http {
            context clientside
        }
    }
    policies {
        /Tenant_Ä/p1 { }
        /Common/p2 {
            strategy first-match
        }
    }
    security-log-profiles { "/Common/Log all" }
    fw-enforced-policy /Common/fw
    source-address-translation {
        pool out
        type snat
    }
    disabled
}
ltm virtual /Lab/web {
    destination /Lab/10.1.1.1%3:http
    pool /Lab/web
    vlans { /Common/a /Common/b }
    vlans-enabled
    rules { /Common/r1 /Common/r2 }
    creation-time 2026-01-01:00:00:00
}
ltm virtual /Common/web {
    destination /Common/10.1.1.1:80
    description ""
    source-address-translation {
        type automap
    }
}
ltm virtual /Common/odd {
    destination /Common/10.1.1.2:no-such-port
    vlans { }
    profiles { }
}
"""


def generated(seed, size_bytes):
    """A configuration from the benchmarks' generator."""
    spec = importlib.util.spec_from_file_location("gen_config", ROOT / "bench" / "gen_config.py")
    gen_config = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(gen_config)
    out = io.BytesIO()
    gen_config.generate(size_bytes, seed, out)
    return out.getvalue().decode("utf-8")


@pytest.fixture(scope="module", params=["edge cases", "sample", "generated"])
def ltm(request):
    text = {"edge cases": lambda: EDGE_CASES, "sample": lambda: SAMPLE.read_text(encoding="utf-8"),
            "generated": lambda: generated(seed=5, size_bytes=150_000)}[request.param]()
    return corvane.LTM(text)


# ---- what the records say --------------------------------------------------------------------------

def attributes(cls):
    """A record class's attributes, in the order of its field table."""
    return [name for name, member in vars(cls).items() if type(member).__name__ == "getset_descriptor"]


PROFILE = type(corvane.Virtual("ltm virtual v {\n destination d\n profiles {\n /Common/tcp { }\n }\n}").profiles[0])
# The nested records, whose fields are columns prefixed with the field's name, and the lists of
# records, which are tables of their own.
NESTED = {(corvane.Virtual, "snat"): corvane.Snat, (corvane.PoolMember, "fqdn"): corvane.MemberFqdn}
OWN_TABLES = {(corvane.Virtual, "profiles"), (corvane.Pool, "members")}


def field_columns(ltm, path, cls, prefix=""):
    """column name -> the values at `path` + attribute for each of cls's attributes, as LTM.column
    gives them (a list per record on the way), by the tables' naming rule."""
    columns = {}
    for attribute in attributes(cls):
        if (cls, attribute) in OWN_TABLES:
            continue
        name = prefix + attribute.rstrip("_")
        if (cls, attribute) in NESTED:
            columns.update(field_columns(ltm, f"{path}.{attribute}", NESTED[cls, attribute], name + "_"))
            continue
        columns[name] = ltm.column(f"{path}.{attribute}")
    return columns


def flatten(lists):
    return [item for items in lists for item in items]


def cell(value):
    """A value of the dict form as a table holds it: a policy by its name."""
    if isinstance(value, list):
        return [item[0] if isinstance(item, tuple) else item for item in value]
    return value


def port_number(port):
    if port.isascii() and port.isdigit():
        return int(port) if int(port) <= 65535 else None
    if port == "any":
        return 0
    number = corvane.LtmPath("/Common/x:" + port).port()  # 65535: not in the service table
    return None if number == 65535 else number


def destination_parts(destination):
    """(address, route domain, port): an IPv6 address's port follows its last dot."""
    last = destination.strip().rpartition("/")[2]
    if last.count(":") >= 2:
        address, dot, port = last.rpartition(".")
        address, port = (address, port) if dot else (last, None)
    else:
        address, colon, port = last.partition(":")
        port = port if colon else None
    address, percent, route_domain = address.partition("%")
    return address, port_number(route_domain) if percent else None, None if port is None else port_number(port)


def full_path(name, partition):
    return corvane.LtmPath(name).full_path(partition if partition.strip() else "Common")


def reference(path, name, partition):
    """The full path a virtual server's reference names: in the virtual server's partition unless
    it names its own."""
    if not path.strip():
        return None
    own = corvane.LtmPath(name).partition(partition if partition.strip() else "Common")
    return corvane.LtmPath(path).full_path(own)


def expected_rows(ltm, table):
    """The rows of `table`, column by column, from the records."""
    if table == "virtual-servers":
        fields = field_columns(ltm, "virtual_servers", corvane.Virtual)
        vs = [(v.name.val(), v.partition, v.destination.val(), v.pool.val(), v.snat.pool) for v in ltm.virtual_servers]
        parts = [destination_parts(destination) for _, _, destination, _, _ in vs]
        columns = {"full_path": [full_path(name, partition) for name, partition, *_ in vs], **fields,
                   "address": [p[0] for p in parts], "route_domain": [p[1] for p in parts],
                   "port": [p[2] for p in parts],
                   "pool_full_path": [reference(pool, name, partition) for name, partition, _, pool, _ in vs],
                   "snat_pool_full_path": [reference(snat, name, partition) for name, partition, _, _, snat in vs]}
    elif table == "pools":
        columns = {"full_path": [pool.get_full_path() for pool in ltm.pools],
                   **field_columns(ltm, "pools", corvane.Pool)}
    elif table == "pool-members":
        fields = {name: flatten(values) for name, values in field_columns(ltm, "pools.members", corvane.PoolMember).items()}
        columns = {"pool": [pool.get_full_path() for pool in ltm.pools for _ in pool.members], **fields,
                   "port_number": [port_number(port) for port in fields["port"]]}
    elif table == "snat-pool-members":
        # A row per member, the SNAT pool's fields beside it and its list unnested into `member`.
        members = ltm.column("snat_pools.members")
        columns = {"snat_pool": [full_path(p.name.val(), p.partition) for p in ltm.snat_pools for _ in p.members]}
        for name, values in field_columns(ltm, "snat_pools", corvane.SnatPool).items():
            if name == "members":
                columns["member"] = flatten(members)
            else:
                columns[name] = [value for value, items in zip(values, members) for _ in items]
    elif table == "profiles":
        columns = {"virtual_server": [full_path(v.name.val(), v.partition) for v in ltm.virtual_servers for _ in v.profiles],
                   **{name: flatten(values) for name, values in field_columns(ltm, "virtual_servers.profiles", PROFILE).items()}}
    else:
        columns = field_columns(ltm, "partitions", corvane.partition)
    names = list(columns)
    return [dict(zip(names, map(cell, row))) for row in zip(*columns.values())], names


# ---- each consumer's reading -----------------------------------------------------------------------

def plain(value):
    """A pandas value as Python writes it: arrays as lists, NaN (a null among numbers) as None."""
    import numpy

    if isinstance(value, numpy.ndarray):
        return [plain(item) for item in value]
    if isinstance(value, numpy.generic):
        value = value.item()
    if isinstance(value, float):
        return None if math.isnan(value) else int(value)
    return value


def read_with_pyarrow(t):
    import pyarrow

    return pyarrow.table(t).to_pylist()


def read_with_polars(t):
    import polars

    return polars.DataFrame(t).to_dicts()


def read_with_duckdb(t):
    import duckdb

    relation = duckdb.sql("select * from t")  # duckdb finds the local `t` through the capsule interface
    return [dict(zip(relation.columns, row)) for row in relation.fetchall()]


def read_with_pandas(t):
    import pyarrow

    return [{name: plain(value) for name, value in row.items()} for row in pyarrow.table(t).to_pandas().to_dict("records")]


CONSUMERS = {"pyarrow": read_with_pyarrow, "polars": read_with_polars, "duckdb": read_with_duckdb,
             "pandas": read_with_pandas}


@pytest.mark.parametrize("consumer", CONSUMERS)
@pytest.mark.parametrize("name", corvane.TABLES)
def test_every_consumer_reads_what_the_records_say(ltm, name, consumer):
    table = ltm.table(name)
    rows, columns = expected_rows(ltm, name)
    assert table.column_names == columns
    assert CONSUMERS[consumer](table) == rows


def test_the_tables_hold_each_kind_of_edge(ltm):
    """The configurations reach what the tests are for (guards the fixtures, not the module)."""
    import pyarrow

    tables = {name: pyarrow.table(ltm.table(name)) for name in corvane.TABLES}
    assert tables["virtual-servers"].num_rows and tables["pool-members"].num_rows
    if ltm.column("partitions.name")[0] == "Tenant_Ä":
        virtual = tables["virtual-servers"].to_pylist()
        assert {"2001:db8::10", "10.1.1.1"} <= {row["address"] for row in virtual}
        assert [row["full_path"] for row in tables["pools"].to_pylist()].count("/Lab/web") == 1
        assert {row["port_number"] for row in tables["pool-members"].to_pylist()} >= {0, 80, None}


def test_pool_members_are_a_row_each_for_polars_and_duckdb():
    import duckdb
    import polars

    ltm = corvane.LTM(SAMPLE.read_text(encoding="utf-8"))
    t = ltm.table("pool-members")
    frame = polars.DataFrame(t)
    assert frame.select("pool", "name", "port", "state").rows() == [
        (pool.get_full_path(), str(member.name), member.port, member.state) for pool in ltm.pools for member in pool.members]
    assert duckdb.sql("select count(*) from t").fetchall() == [(frame.height,)]
    assert frame.schema["port_number"] == polars.UInt16 and frame.schema["ratio"] == polars.UInt16


def test_arrow_types_follow_the_field_kinds():
    import pyarrow

    schema = pyarrow.table(corvane.LTM(EDGE_CASES).table("virtual-servers")).schema
    assert schema.field("name").type == pyarrow.utf8() and not schema.field("name").nullable
    assert schema.field("creation_time").type == pyarrow.utf8() and schema.field("creation_time").nullable
    assert schema.field("vlans").type == pyarrow.list_(pyarrow.field("item", pyarrow.utf8(), nullable=False))
    assert schema.field("disabled").type == pyarrow.bool_()
    assert schema.field("route_domain").type == pyarrow.uint16() and schema.field("route_domain").nullable


# ---- CSV ---------------------------------------------------------------------------------------------

def csv_cell(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, list):
        return "\n".join(value)
    return value


@pytest.mark.parametrize("name", corvane.TABLES)
def test_csv_is_what_csv_writer_writes_of_the_cells(ltm, name):
    import pyarrow

    table = ltm.table(name)
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(table.column_names)
    writer.writerows([csv_cell(value) for value in row.values()] for row in pyarrow.table(table).to_pylist())
    assert table.to_csv() == out.getvalue()


@pytest.mark.parametrize("value", ["edge-01", "a, b", 'say "hi"', "two\nlines", ""])
@pytest.mark.parametrize("name", corvane.TABLES)
def test_csv_rows_alone_and_with_a_leading_column(ltm, name, value):
    table = ltm.table(name)
    header, *rows = list(csv.reader(io.StringIO(table.to_csv(), newline="")))
    assert list(csv.reader(io.StringIO(table.to_csv(header=False), newline=""))) == rows
    led = list(csv.reader(io.StringIO(table.to_csv(leading=("config", value)), newline="")))
    assert led == [["config", *header]] + [[value, *row] for row in rows]
    assert table.to_csv(header=False, leading=("config", value)) == table.to_csv(leading=("config", value)).split(
        "\r\n", 1)[1]


@pytest.mark.parametrize("call, error, message", [
    # The table's own columns: a reader going by the header would find two of one name.
    (lambda t: t.to_csv(leading=("source", "edge")), ValueError,
     "table 'virtual-servers' has a column 'source' of its own"),
    (lambda t: t.to_csv(False), TypeError, r"takes 0 positional arguments but 1 was given"),
    (lambda t: t.to_csv(header=1), TypeError, "header"),
    (lambda t: t.to_csv(leading="edge"), TypeError, "leading"),
    (lambda t: t.to_csv(leading=("config",)), ValueError, "length 2"),
])
def test_csv_options_are_checked(call, error, message):
    with pytest.raises(error, match=message):
        call(corvane.LTM.new_default().table("virtual-servers"))


# ---- the Table object ------------------------------------------------------------------------------

def test_a_table_says_its_name_size_and_columns():
    import pyarrow

    ltm = corvane.LTM(SAMPLE.read_text(encoding="utf-8"))
    table = ltm.table("pools")
    assert (table.name, table.num_rows, len(table)) == ("pools", 7, 7)
    assert table.column_names[0] == "full_path" and "lb_mode" in table.column_names
    assert repr(table) == f"Table 'pools': 7 rows, {len(table.column_names)} columns"
    empty = corvane.LTM.new_default().table("pool-members")
    assert (len(empty), bool(empty), pyarrow.table(empty).num_rows) == (0, False, 0)
    assert pyarrow.table(empty).column_names == empty.column_names


@pytest.mark.parametrize("name", ["pool_members", "Pools", "", "pools "])
def test_an_unknown_table_name_is_refused_with_the_names(name):
    with pytest.raises(ValueError) as refused:
        corvane.LTM.new_default().table(name)
    assert str(refused.value) == (f"no table is named '{name}'; the tables are "
                                  "virtual-servers, pools, pool-members, snat-pool-members, profiles, partitions")


def test_tables_are_made_by_ltm_table_only():
    with pytest.raises(TypeError, match=r"LTM\.table\(name\)"):
        corvane.Table()
    with pytest.raises(TypeError):
        corvane.LTM.new_default().table(5)
    assert corvane.TABLES == ("virtual-servers", "pools", "pool-members", "snat-pool-members", "profiles", "partitions")


def test_a_table_is_a_copy_that_outlives_its_ltm():
    import pyarrow

    ltm = corvane.LTM(EDGE_CASES)
    table = ltm.table("partitions")
    before = pyarrow.table(table).to_pylist()
    ltm.partitions = []
    del ltm
    gc.collect()
    assert pyarrow.table(table).to_pylist() == before
    assert len(before) == 3


def test_a_table_copies_but_does_not_pickle():
    import pyarrow

    table = corvane.LTM(EDGE_CASES).table("pool-members")
    for copier in (copy.copy, copy.deepcopy):
        copied = copier(table)
        assert copied is not table and copied.name == table.name
        assert pyarrow.table(copied).equals(pyarrow.table(table))
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        with pytest.raises(TypeError, match=r"pickle the LTM and call table\(\) again"):
            pickle.dumps(table, protocol)


# ---- letting go: run under `make sanitize`, where a release done twice or never is an error ------------

def test_the_schema_alone_is_taken_and_released():
    import pyarrow

    table = corvane.LTM(EDGE_CASES).table("virtual-servers")
    schema = pyarrow.Schema._import_from_c_capsule(table.__arrow_c_schema__())
    assert schema.names == table.column_names
    table.__arrow_c_schema__()  # a capsule nobody takes is released with it
    table.__arrow_c_stream__()


def test_a_stream_read_in_part_or_for_its_schema_only_lets_its_batches_live_on():
    import pyarrow

    ltm = corvane.LTM(EDGE_CASES)
    table = ltm.table("pool-members")
    expected = pyarrow.table(table).to_pylist()
    reader = pyarrow.RecordBatchReader._import_from_c_capsule(table.__arrow_c_stream__())
    assert reader.schema.names == table.column_names
    del reader  # never asked for a batch
    reader = pyarrow.RecordBatchReader._import_from_c_capsule(table.__arrow_c_stream__(table.__arrow_c_schema__()))
    batch = reader.read_next_batch()  # the end is never asked for
    del reader, table, ltm
    gc.collect()
    assert batch.to_pylist() == expected


def test_consumers_dropping_what_they_read_release_it(ltm):
    import duckdb
    import polars

    for name in corvane.TABLES:
        t = ltm.table(name)
        polars.DataFrame(t).head(1)
        duckdb.sql("select * from t limit 1").fetchall()
        del t
    gc.collect()
