"""Mistakes a user can make with corvane, each of which `mypy --strict` must report: the error
code it must give is written after "# E:" on the line, and no other line may have an error."""
import corvane
import corvane_audit
import corvane_cli
import corvane_diff
import corvane_fleet

ltm = corvane.LTM("")
vs = corvane.Virtual.new_default()
pool = corvane.Pool("ltm pool /Common/web { }")
member = corvane.PoolMember("10.0.0.1:80")
path = corvane.LtmPath("/Common/vs1:80")

corvane.LTM()  # E: call-arg
corvane.Virtual.from_json(jsn="{}")  # E: call-arg
corvane.Pool.new_default()  # E: attr-defined
corvane.partition.new_default()  # E: attr-defined
corvane.LtmPath(5)  # E: arg-type

# Path fields: a virtual server's take a str, the others an LtmPath.
vs.name = corvane.LtmPath("/Common/vs2")  # E: assignment
pool.name = "web"  # E: assignment
member.name = "10.0.0.2"  # E: assignment

# Reads give values of their own type.
vs.pool.upper()  # E: attr-defined
path.partition.upper()  # E: attr-defined
port: int = path.port()  # E: assignment
rd_plus_one = path.rd() + 1  # E: operator
pool_partition: int = pool.partition  # E: assignment

# Writes are checked.
member.ratio = "5"  # E: assignment
member.port = 80  # E: assignment
vs.vlans_enabled = 1  # E: assignment
vs.policies = [["/Common/asm", ["enabled"]]]  # E: list-item
vs.snat = "automap"  # E: assignment
member.fqdn = corvane.MemberFqdn  # E: assignment
pool.partition = None  # E: assignment
snat = vs.snat
snat.type = "automap"  # E: attr-defined
ltm.pools = [vs]  # E: list-item
ltm.partitions = ltm.pools  # E: assignment
read_ltm, report = corvane.read("")
line: str = report["stanzas"][0]["line"]  # E: assignment
report["refused"][0]["reason"]  # E: typeddict-item
corvane.read(b"ltm pool p { }")  # E: call-overload
by_column = corvane.read("", columns=True)[1]
by_column["stanzas"][0]  # E: literal-required
ltm.table("pool_members")  # E: arg-type
ltm.table("pools").num_rows = 0  # E: misc
ltm.table("pools").to_csv(header="no")  # E: arg-type
ltm.table("pools").to_csv(leading="edge-1")  # E: arg-type
ltm.changes("ltm pool p { }")  # E: arg-type


class MyPool(corvane.Pool):  # E: misc
    pass


# The command packages: their results and arguments are typed too.
finding = corvane_audit.audit("").findings[0]
finding.severity + 1  # E: operator
corvane_audit.audit(ltm, source=None)  # E: arg-type
corvane_audit.audit("").to_dict()["findings"][0]["line"]  # E: typeddict-item
corvane_diff.diff("", "").summary()["moved"]  # E: typeddict-item
corvane_diff.diff("", "").summary()["added"].upper()  # E: attr-defined
corvane_diff.diff(ltm, b"")  # E: arg-type
corvane_cli.csv_tables(ltm, ["pool_members"])  # E: list-item
corvane_cli.convert_on_dask("configs/", "tables/", client=object())  # E: arg-type
corvane_fleet.plural("2", "pool")  # E: arg-type
