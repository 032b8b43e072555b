"""corvane-convert's tables over fleets: Parquet of one input, --table alone, the one table of several
inputs with the column naming each row's input (CSV and Parquet), the dataset partitioned by input
as DuckDB, polars, pyarrow and Dask read it, the Dask recipe, and Parquet without pyarrow."""
import csv
import io
import json
import math
import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import corvane
from corvane_cli import CONFIG_COLUMN
from corvane_fleet import report_lines

# The readers of tables (pyarrow, polars, duckdb, Dask, and numpy and pandas beneath) are imported
# inside the functions that use them: they start threads of their own on import, which would then
# be in every fork() of the tests collected with these (the converter's batches).

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "examples" / "sample.conf"

# A virtual server with a source address of its own (a column of its table named "source"), a
# member, a profile, a SNAT pool and a partition: a row in every table.
LAB = """\
auth partition Lab { }
ltm pool /Lab/web {
    members {
        /Lab/10.1.0.1:80 {
            address 10.1.0.1
        }
    }
}
ltm snatpool /Lab/out {
    members { /Lab/203.0.113.7 }
}
ltm virtual /Lab/www {
    destination /Lab/10.1.0.10:443
    source 192.0.2.0/24
    pool /Lab/web
    profiles {
        /Common/tcp { }
    }
}
"""


# `python -m corvane_cli ARGS`. Under the sanitizers (make sanitize) pyarrow, which the converter
# imports for Parquet (and pyarrow.compute, which it imports when first used), keeps objects from
# its import that it never frees: as in conftest.py, it is imported first with LeakSanitizer
# paused, and everything the converter does afterwards is checked.
CONVERTER = """\
import ctypes, runpy
process = ctypes.CDLL(None)
if hasattr(process, "__lsan_disable"):
    getattr(process, "__lsan_disable")()
    try:
        import pyarrow.compute, pyarrow.parquet
    finally:
        getattr(process, "__lsan_enable")()
runpy.run_module("corvane_cli", run_name="__main__", alter_sys=True)
"""


def run(*args, stdin=None):
    return subprocess.run([sys.executable, "-c", CONVERTER, *map(str, args)], input=stdin,
                          capture_output=True, timeout=120)


def generated(folder, seed, size_mb):
    """A configuration from the benchmarks' generator, written in `folder` (beside its counts)."""
    out = folder / "generated.conf"
    subprocess.run([sys.executable, str(ROOT / "bench" / "gen_config.py"), "--size-mb", str(size_mb), "--seed", str(seed),
                    "--out", str(out)], check=True, capture_output=True, timeout=120)
    return out.read_text(encoding="utf-8")


@pytest.fixture(scope="module")
def fleet(tmp_path_factory):
    """(the inputs as given on the command line, [(name, text)] of each configuration in input
    order): a folder of two, then a file whose name meets the first's."""
    root = tmp_path_factory.mktemp("fleet")
    text = generated(tmp_path_factory.mktemp("generated"), seed=3, size_mb=0.06)
    (root / "dc").mkdir()
    (root / "lab").mkdir()
    configurations = [
        # A name the dataset's folder holds percent-encoded; a folder's files come in name order.
        (root / "dc" / "edge 2=b%.conf", "edge 2=b%", text),
        (root / "dc" / "edge-1.conf", "edge-1", SAMPLE.read_text(encoding="utf-8")),
        (root / "lab" / "edge-1.conf", "edge-1-2", LAB),
    ]
    for path, _, text in configurations:
        path.write_text(text, encoding="utf-8")
    return [root / "dc", root / "lab" / "edge-1.conf"], [(name, text) for _, name, text in configurations]


def rows_of(text, table):
    import pyarrow
    return pyarrow.table(corvane.read(text)[0].table(table)).to_pylist()


def fleet_rows(configurations, table):
    """The rows of `table` of every configuration, each with its input's name, in input order."""
    return [{CONFIG_COLUMN: name, **row} for name, text in configurations for row in rows_of(text, table)]


def csv_rows(text):
    return list(csv.reader(io.StringIO(text, newline="")))


# ---- one input ---------------------------------------------------------------------------------------

def test_parquet_of_one_input_is_a_file_per_table_or_the_one_named(tmp_path):
    import pyarrow
    import pyarrow.parquet
    ltm = corvane.LTM(SAMPLE.read_text(encoding="utf-8"))
    result = run(SAMPLE, "--format", "parquet", "--output-dir", tmp_path / "out")
    assert result.returncode == 0, result.stderr.decode()
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == sorted(f"sample.{n}.parquet" for n in corvane.TABLES)
    for name in corvane.TABLES:
        assert pyarrow.parquet.read_table(tmp_path / "out" / f"sample.{name}.parquet").equals(pyarrow.table(ltm.table(name)))
    one = run(SAMPLE, "--table", "pool-members", "--format", "parquet", "--output", tmp_path / "members.parquet")
    assert one.returncode == 0, one.stderr.decode()
    assert pyarrow.parquet.read_table(tmp_path / "members.parquet").equals(pyarrow.table(ltm.table("pool-members")))


def test_table_alone_is_csv():
    result = run(SAMPLE, "--table", "pools")
    assert result.returncode == 0, result.stderr.decode()
    assert result.stdout.decode("utf-8") == corvane.LTM(SAMPLE.read_text(encoding="utf-8")).table("pools").to_csv()


@pytest.mark.parametrize("args, said", [
    (["--table", "pools", "--format", "yaml"], "--table is for --format csv or parquet"),
    (["--table", "pools", "--format", "parquet"], "--format parquet is binary: give --output FILE or --output-dir DIR"),
    (["--format", "parquet", "--output", "x.parquet"],
     f"--format parquet writes {len(corvane.TABLES)} tables: give --output-dir, or --table"),
    ([SAMPLE, "--format", "json"], "2 inputs: give --output-dir to write one file for each, or --table for one"),
])
def test_table_options_that_do_not_go_together_are_usage_errors(args, said):
    result = run(SAMPLE, *args)
    assert result.returncode == 2 and result.stdout == b""
    assert said in result.stderr.decode().splitlines()[-1]


def test_without_pyarrow_parquet_is_one_line_and_every_other_format_works(tmp_path):
    """pyarrow hidden as if not installed, in a process of its own."""
    script = textwrap.dedent(f"""\
        import sys
        sys.modules["pyarrow"] = None
        import corvane_cli
        for args in (["--format", "parquet", "--output-dir", {str(tmp_path / "p")!r}],
                     ["--table", "pools", "--format", "parquet", "--output", {str(tmp_path / "p.parquet")!r}],
                     ["--format", "csv", "--output-dir", {str(tmp_path / "csv")!r}],
                     ["--table", "pools", "--output", {str(tmp_path / "pools.csv")!r}],
                     ["--format", "toml", "--output", {str(tmp_path / "lb.toml")!r}]):
            print(corvane_cli.main([{str(SAMPLE)!r}, "-q", *args], prog="corvane-convert"))
    """)
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, timeout=120)
    assert result.stdout.decode().split() == ["2", "2", "0", "0", "0"], result.stderr.decode()
    assert result.stderr.decode() == "corvane-convert: --format parquet needs pyarrow: pip install 'corvane[parquet]'\n" * 2
    assert not (tmp_path / "p").exists() and not (tmp_path / "p.parquet").exists()
    assert (tmp_path / "pools.csv").read_bytes() == run(SAMPLE, "--table", "pools").stdout


# ---- one table of several inputs ---------------------------------------------------------------

@pytest.mark.parametrize("jobs", ["1", "2"])
@pytest.mark.parametrize("table", corvane.TABLES)
def test_a_csv_table_of_several_inputs_has_each_inputs_rows_under_its_name(tmp_path, fleet, table, jobs):
    inputs, configurations = fleet
    result = run(*inputs, "--table", table, "-j", jobs, "--output", tmp_path / "fleet.csv")
    assert result.returncode == 0, result.stderr.decode()
    header, *rows = csv_rows((tmp_path / "fleet.csv").read_text(encoding="utf-8"))
    singles = {name: csv_rows(corvane.LTM(text).table(table).to_csv()) for name, text in configurations}
    assert header == [CONFIG_COLUMN, *singles["edge-1"][0]]
    assert rows == [[name, *row] for name, _ in configurations for row in singles[name][1:]]
    assert {row[0] for row in rows} == {name for name, _ in configurations}, "every input has rows (guards the fleet)"


@pytest.mark.parametrize("jobs", ["1", "2"])
@pytest.mark.parametrize("table", corvane.TABLES)
def test_a_parquet_table_of_several_inputs_has_each_inputs_rows_under_its_name(tmp_path, fleet, table, jobs):
    import pyarrow
    import pyarrow.parquet
    inputs, configurations = fleet
    result = run(*inputs, "--table", table, "--format", "parquet", "-j", jobs, "--output", tmp_path / "fleet.parquet")
    assert result.returncode == 0, result.stderr.decode()
    written = pyarrow.parquet.read_table(tmp_path / "fleet.parquet")
    single = pyarrow.table(corvane.LTM.new_default().table(table))
    assert written.schema.field(0) == pyarrow.field(CONFIG_COLUMN, pyarrow.string())
    assert written.schema.remove(0) == single.schema
    assert written.to_pylist() == fleet_rows(configurations, table)


@pytest.mark.parametrize("output_format", ["csv", "parquet"])
def test_an_input_with_a_problem_is_left_out_of_the_table_with_status_2(tmp_path, output_format):
    import pyarrow.parquet
    (tmp_path / "a.conf").write_text(LAB, encoding="utf-8")
    (tmp_path / "b.conf").write_bytes(b"ltm pool /Common/p { }\n\xff\n")
    output = tmp_path / f"members.{output_format}"
    result = run(tmp_path / "a.conf", tmp_path / "b.conf", "-", "--table", "pool-members", "--format", output_format,
                 "--output", output, stdin=LAB.encode())
    assert result.returncode == 2
    problems = [line for line in result.stderr.decode().splitlines() if "not UTF-8" in line]
    assert problems == [f"python -m corvane_cli: {str(tmp_path / 'b.conf')!r} is not UTF-8 text: byte 0xff on line 2 "
                        "(offset 23)"]
    expected = fleet_rows([("a", LAB), ("stdin", LAB)], "pool-members")
    if output_format == "parquet":
        assert pyarrow.parquet.read_table(output).to_pylist() == expected
    else:
        assert [row[:3] for row in csv_rows(output.read_text(encoding="utf-8"))[1:]] == [
            [row[CONFIG_COLUMN], row["pool"], row["name"]] for row in expected]


def test_a_table_of_several_inputs_in_csv_can_go_to_standard_output(fleet):
    inputs, configurations = fleet
    result = run(*inputs, "--table", "partitions", "-q")
    assert result.returncode == 0 and result.stderr == b""
    assert [row[0] for row in csv_rows(result.stdout.decode("utf-8"))[1:]] == [
        name for name, text in configurations for _ in rows_of(text, "partitions")]


# ---- the dataset partitioned by input ----------------------------------------------------------------

def plain(value):
    """A pandas value as Python writes it: arrays as lists, a null as None, numbers as ints."""
    import numpy
    import pandas
    if isinstance(value, numpy.ndarray):
        return [plain(item) for item in value]
    if isinstance(value, numpy.generic):
        value = value.item()
    if value is pandas.NA or value is None:
        return None
    if isinstance(value, float):
        return None if math.isnan(value) else int(value)
    return value


def read_with_duckdb(folder):
    import duckdb
    relation = duckdb.sql(f"select * from read_parquet('{folder}/*/*.parquet', hive_partitioning = true)")
    return [dict(zip(relation.columns, row)) for row in relation.fetchall()]


def read_with_dask(folder):
    import dask.dataframe
    frame = dask.dataframe.read_parquet(str(folder)).compute()
    return [{name: plain(value) for name, value in row.items()} for row in frame.to_dict("records")]


def read_with_polars(folder):
    import polars
    return polars.scan_parquet(folder / "*" / "*.parquet", hive_partitioning=True).collect().to_dicts()


def read_with_pyarrow(folder):
    import pyarrow.dataset
    return pyarrow.dataset.dataset(folder, partitioning="hive").to_table().to_pylist()


READERS = {"duckdb": read_with_duckdb, "polars": read_with_polars, "pyarrow": read_with_pyarrow, "dask": read_with_dask}


def same_rows(read, expected):
    """Whether two lists of rows hold the same rows, whatever their order: a dataset's parts may come
    in any order."""
    def key(row):
        return repr(sorted(row.items()))
    return sorted(read, key=key) == sorted(expected, key=key)


@pytest.fixture(scope="module")
def dataset(fleet, tmp_path_factory):
    inputs, _ = fleet
    out = tmp_path_factory.mktemp("dataset")
    result = run(*inputs, "--format", "parquet", "--output-dir", out, "-j", "2")
    assert result.returncode == 0, result.stderr.decode()
    return out


def test_the_dataset_is_a_folder_per_table_and_a_file_per_input(fleet, dataset):
    _, configurations = fleet
    files = sorted(str(path.relative_to(dataset)) for path in dataset.rglob("*") if path.is_file())
    folders = {"edge-1": "edge-1", "edge 2=b%": "edge%202%3Db%25", "edge-1-2": "edge-1-2"}
    assert files == sorted(f"{table}/{CONFIG_COLUMN}={folders[name]}/part-0.parquet"
                           for table in corvane.TABLES for name, _ in configurations)


@pytest.mark.parametrize("reader", READERS)
@pytest.mark.parametrize("table", corvane.TABLES)
def test_readers_of_the_dataset_read_one_table_of_every_input(fleet, dataset, table, reader):
    _, configurations = fleet
    assert same_rows(READERS[reader](dataset / table), fleet_rows(configurations, table))


def test_the_dask_recipe_writes_the_dataset_the_converter_writes(fleet, dataset, tmp_path):
    """On a cluster of two worker processes, started by a process of its own: the threads a Dask
    client leaves behind must not be in the process the other tests fork."""
    inputs, configurations = fleet
    out = tmp_path / "out"
    script = textwrap.dedent(f"""\
        import json
        from dask.distributed import Client, LocalCluster
        from corvane_cli import convert_on_dask

        with LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=None) as cluster, \\
                Client(cluster) as client:
            reports = convert_on_dask({[str(path) for path in inputs]!r}, {str(out)!r}, client,
                                      tables=["pool-members", "virtual-servers"])
        print(json.dumps(reports))
    """)
    # A Dask client and scheduler keep objects for the life of their process: under the sanitizers
    # this process's leaks are not looked for (the converter's are, in the tests above).
    environment = dict(os.environ)
    if "ASAN_OPTIONS" in environment:
        environment["ASAN_OPTIONS"] += ":detect_leaks=0"
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, timeout=300, env=environment)
    assert result.returncode == 0, result.stderr.decode()
    labels = [str(inputs[0] / "edge 2=b%.conf"), str(inputs[0] / "edge-1.conf"), str(inputs[1])]
    assert json.loads(result.stdout) == [report_lines(label, corvane.read(text)[1])
                                         for label, (_, text) in zip(labels, configurations)]
    assert sorted(path.name for path in out.iterdir()) == ["pool-members", "virtual-servers"]
    for table in ("pool-members", "virtual-servers"):
        assert same_rows(READERS["pyarrow"](out / table), READERS["pyarrow"](dataset / table))
