"""A typed script that uses the command packages as Python APIs: the audit, the diff, the
converter's functions and what they share. `mypy --strict` must accept it, and it runs: each assert
states what the packages do."""
from __future__ import annotations

import os
import sys
import tempfile
from collections.abc import Callable, Collection, Iterable
from typing import Any, List, Optional, TypeVar

import corvane
import corvane_audit
import corvane_cli
import corvane_diff
import corvane_fleet

T = TypeVar("T")

BEFORE = """\
ltm pool /Common/web_pool {
    members {
        /Common/10.0.0.1:80 {
            address 10.0.0.1
        }
    }
}
ltm pool /Common/old_pool { }
ltm virtual /Common/web_vs {
    destination /Common/192.0.2.10:443
    pool /Common/web_pool
}
"""

AFTER = """\
ltm pool /Common/web_pool {
    members {
        /Common/10.0.0.1:80 {
            address 10.0.0.1
        }
        /Common/10.0.0.2:80 {
            address 10.0.0.2
        }
    }
}
ltm virtual /Common/web_vs {
    destination /Common/192.0.2.10:443
    pool /Common/api_pool
}
"""


def check_audit() -> corvane_audit.Report:
    report: corvane_audit.Report = corvane_audit.audit(AFTER, source="after.conf")
    findings: List[corvane_audit.Finding] = report.findings
    checks = [finding.check for finding in findings]
    assert checks == ["missing-pool", "unused-pool"], checks
    missing = findings[0]
    assert missing.severity == "error" and missing.details == {"pool": "/Common/api_pool"}
    ref: corvane_audit.ObjectRef = missing.objects[0]
    line: Optional[int] = ref.line
    assert (ref.kind, ref.path, line) == ("virtual", "/Common/web_vs", 11)
    assert report.summary() == {"info": 0, "warning": 1, "error": 1}
    assert report.reaches("error") and report.check_counts() == {"missing-pool": 1, "unused-pool": 1}
    document: corvane_audit.ReportDict = report.to_dict()
    assert document["schema"] == corvane_audit.SCHEMA_ID and document["counts"]["pools"] == 1
    assert document["findings"][1]["objects"][0]["path"] == "/Common/web_pool"
    assert set(corvane_audit.CHECKS) >= set(checks)

    # An LTM with the report corvane.read gave with it, and only some checks.
    ltm, reading = corvane.read(AFTER)
    unused = corvane_audit.audit(ltm, report=reading, checks=["unused-pool"])
    assert [finding.check for finding in unused.findings] == ["unused-pool"] and unused.checks == ("unused-pool",)
    assert corvane_audit.pool_path(ltm.pools[0]) == "/Common/web_pool"
    graph: str = corvane_audit.dot_graph(ltm, only=[("virtual", "/Common/web_vs")])
    assert graph.startswith("digraph corvane {") and "api_pool (missing)" in graph
    return report


def check_diff() -> None:
    result: corvane_diff.Diff = corvane_diff.diff(BEFORE, AFTER, before_source="before.conf",
                                                  after_source="after.conf")
    summary: corvane_diff.SummaryDict = result.summary()
    added_findings: int = summary["introduced"]["error"]
    assert (summary["removed"], summary["changed"], added_findings) == (1, 2, 1), summary
    changes = {(change.kind, change.path): change for change in result.changes}
    removed: corvane_diff.Change = changes["pool", "/Common/old_pool"]
    assert removed.change == "removed" and removed.before_line == 8 and removed.after_line is None
    field: corvane_diff.FieldChange = changes["virtual", "/Common/web_vs"].fields[0]
    assert (field.field, field.before, field.after) == ("pool", "/Common/web_pool", "/Common/api_pool")
    members = changes["pool", "/Common/web_pool"].fields[0]
    item: corvane_diff.ItemChange = members.items[0]
    assert (members.field, item.item, item.change, item.after) == ("members", "10.0.0.2:80", "added", 1)
    introduced: List[corvane_audit.Finding] = result.introduced
    # web_pool is no longer used; old_pool, unused and empty, is gone.
    assert [finding.check for finding in introduced] == ["missing-pool", "unused-pool"]
    assert [finding.check for finding in result.resolved] == ["unused-pool", "empty-pool"]
    assert result.fails("introduced-error") and result.fails("introduced-warning") and result.fails("any-change")
    assert all(action in corvane_diff.ACTIONS for action in summary if action not in ("introduced", "resolved"))
    document: corvane_diff.DiffDict = result.to_dict()
    # The Common partition the reader adds is not counted.
    assert document["before"]["counts"] == {"partitions": 0, "virtual_servers": 1, "pools": 2, "snat_pools": 0}
    assert document["changes"][1]["fields"] == [] and "items" in document["changes"][2]["fields"][0]
    assert "items" not in document["changes"][0]["fields"][0]
    # A side without an input: every object is added.
    assert corvane_diff.diff(None, AFTER).input_change == "added"


def check_converter() -> None:
    assert corvane_cli.convert(BEFORE, "json").endswith("\n")
    ltm = corvane.LTM(BEFORE)
    tables: dict[str, str] = corvane_cli.csv_tables(ltm, ["pools", "pool-members"])
    assert list(tables) == ["pools", "pool-members"] and tables["pool-members"].count("\r\n") == 2
    assert set(corvane_cli.csv_tables(ltm)) == set(corvane.TABLES)
    assert corvane_cli.CONFIG_COLUMN == "config"


class SerialClient:
    """Runs the tasks of convert_on_dask here, one after another, as a Dask client would."""

    def map(self, func: Callable[..., T], *iterables: Collection[Any], pure: bool = True) -> list[T]:
        return [func(*arguments) for arguments in zip(*iterables)]

    def gather(self, futures: list[T]) -> list[T]:
        return futures


def check_fleet_and_commands(folder: str) -> None:
    for name, text in (("before.conf", BEFORE), ("after.conf", AFTER)):
        corvane_fleet.write_atomically(os.path.join(folder, name), text.encode("utf-8"))
    inputs: List[corvane_fleet.Input] = corvane_fleet.expand_inputs([folder])
    assert [source.label for source in inputs] == [os.path.join(folder, name) for name in ("after.conf", "before.conf")]
    assert all(source.from_folder and not source.is_stdin for source in inputs)
    before: str = corvane_fleet.read_input(inputs[1])
    ltm, reading = corvane.read(before)
    lines: List[str] = corvane_fleet.report_lines("before.conf", reading)
    assert lines == ["before.conf: 0 partitions, 1 virtual server, 2 pools, 0 SNAT pools"], lines
    assert corvane_fleet.tally(reading).counts["pool"] == 2 and corvane_fleet.KINDS["pool"].attribute == "pools"
    assert corvane_fleet.plural(2, "pool") == "2 pools"
    sizes: Iterable[object] = corvane_fleet.run_batch(len, ["ab", "c"], jobs=1)
    assert list(sizes) == [2, 1]
    try:
        corvane_fleet.expand_inputs(["-", "-"])
    except corvane_fleet.FileProblem as problem:
        assert "only once" in str(problem)
    else:
        raise AssertionError("standard input named twice")
    # The commands themselves: the audit exits with 1 for the error in after.conf.
    status: int = corvane_audit.main([inputs[0].label, "--quiet", "--fail-on", "error", "--format", "json"])
    assert status == corvane_fleet.EXIT_FINDINGS
    output = os.path.join(folder, "out")
    assert corvane_cli.main([inputs[1].label, "--output-dir", output, "--quiet"]) == 0
    assert os.listdir(output) == ["before.json"]
    assert corvane_diff.main([inputs[1].label, inputs[0].label, "--quiet", "--format", "json"]) == 0
    if _has_pyarrow():  # convert_on_dask writes Parquet
        reports = corvane_cli.convert_on_dask(folder + os.sep, os.path.join(folder, "tables"), SerialClient(),
                                              tables=["pools"])
        assert [report[0].split(":")[0] for report in reports] == [source.label for source in inputs]


def _has_pyarrow() -> bool:
    try:
        import pyarrow  # type: ignore[import-untyped, import-not-found, unused-ignore]  # noqa: F401
    except ImportError:
        return False
    return True


def main() -> None:
    check_audit()
    check_diff()
    check_converter()
    with tempfile.TemporaryDirectory() as folder:
        check_fleet_and_commands(folder)
    print("commands: every check passed", file=sys.stderr)


if __name__ == "__main__":
    main()
