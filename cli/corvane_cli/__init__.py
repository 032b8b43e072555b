"""Command-line converter: configuration files in, their JSON, YAML, TOML, CSV or Parquet form out.

    corvane-convert CONFIG... [--format json|yaml|toml|csv|parquet] [--output FILE | --output-dir DIR]
                    [--table NAME] [-j N] [--strict] [--quiet]
    python -m corvane_cli ...

One input is written to standard output or to --output; several (or a directory of them) are
written one file each into --output-dir. CSV and Parquet are the module's flat tables
(corvane.TABLES), a file each; --table picks one, and implies CSV when no format is given.

Over several inputs the tables of all of them are one table: --table NAME writes it (to --output,
or as CSV to standard output), with a first column CONFIG_COLUMN naming the input each row comes
from; Parquet into --output-dir is a dataset partitioned by that column,
DIR/TABLE/config=NAME/part-0.parquet. NAME is the input's name as its output file would be named
(its file name less the extension, numbered when two meet; "stdin" for standard input),
percent-encoded in the folder's name. Parquet needs pyarrow (`pip install
'corvane[parquet]'`); nothing else does. `convert_on_dask` writes the same dataset with the inputs
converted as tasks on a Dask cluster.

Each input is read once, by `corvane.read`, whose report gives what goes to standard error: how
many partitions, virtual servers, pools and SNAT pools were read, every stanza of those kinds that
was not, with its line, kind, name and the reason, and every value the reader refused, with what it
kept instead. A batch ends with a line that sums it up. --strict makes a stanza not read, a value
refused, or an input with nothing recognised, an error (exit status 1).

An output file is written beside its place and then put there whole, so that neither a failure
nor Ctrl-C leaves one half-written. Problems of one input (a file missing, unreadable, not UTF-8
or too large for memory; a conversion out of memory; an output not writable; a worker process
lost) are reported on one line of standard error with exit status 2, the status argparse gives for
a usage error; they are the user's to fix, so no traceback is shown. In a batch the other inputs
are still converted, and a table of all inputs is written without it. Ctrl-C exits with status 130.
"""
from __future__ import annotations

import argparse
import csv
import io
import os
import sys
import urllib.parse
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Callable, Final, List, Optional, Union, cast

import corvane
from corvane_fleet import (
    EXIT_FILE_ERROR,
    EXIT_FINDINGS,
    FileProblem,
    add_batch_options,
    describe_os_error,
    expand_inputs,
    read_input,
    run_with_progress,
    run_command,
    tally,
    write_atomically,
    write_standard_output,
)

if TYPE_CHECKING:
    from collections.abc import Collection, Iterable, Mapping, Sequence

    # pyarrow comes without type information: it is Any here and where the functions import it.
    import pyarrow  # type: ignore[import-untyped, import-not-found, unused-ignore]
    import pyarrow.parquet  # type: ignore[import-untyped, import-not-found, unused-ignore]
    from _typeshed import ReadableBuffer
    from typing import Protocol

    from corvane import _TableName
    from corvane_fleet import Input

    class DaskClient(Protocol):
        """What convert_on_dask needs of a `dask.distributed.Client`."""

        def map(self, func: Callable[..., Any], *iterables: Collection[Any], pure: bool = ...) -> Any: ...
        def gather(self, futures: Any) -> Any: ...

__all__ = ["CONFIG_COLUMN", "convert", "convert_on_dask", "csv_tables", "main"]

TABLE_FORMATS: Final = ("csv", "parquet")
FORMATS: Final = ("json", "yaml", "toml", *TABLE_FORMATS)

# The column, and the dataset's partition key, naming the input a row comes from in a table of
# several. Not "source": the virtual servers' table has a column of that name, their source address.
CONFIG_COLUMN: Final = "config"

PARQUET_NEEDS: Final = "--format parquet needs pyarrow: pip install 'corvane[parquet]'"


def write_output(output: Union[str, ReadableBuffer], path: Optional[str], follow_links: bool = True) -> None:
    """Writes `output`, a str or bytes (or a pyarrow.Buffer), to the file `path` whole, or to
    standard output when `path` is None; see write_atomically for `follow_links`."""
    data = output.encode("utf-8") if isinstance(output, str) else output
    if path is None:
        write_standard_output(data)
    else:
        write_atomically(path, data, follow_links=follow_links)


def convert(text: str, output_format: str) -> str:
    """The configuration `text` in `output_format` (json, yaml or toml), ending in a line break."""
    return _converted(corvane.LTM(text), output_format)


def _converted(ltm: corvane.LTM, output_format: str) -> str:
    converted: str = getattr(ltm, "to_" + output_format)()
    # Compact JSON has no line break of its own; a text file and a terminal both want one.
    return converted if converted.endswith("\n") else converted + "\n"


# ---- the tables: CSV, and Parquet through pyarrow ---------------------------------------------------

def csv_tables(ltm: corvane.LTM, names: Iterable[_TableName] = corvane.TABLES) -> dict[str, str]:
    """table name -> its CSV text, for each of `names`, from an LTM."""
    return {name: ltm.table(name).to_csv() for name in names}


def arrow_table(table: corvane.Table, config: Optional[str] = None) -> pyarrow.Table:
    """A corvane.Table as a pyarrow.Table; with `config`, CONFIG_COLUMN holding it comes first."""
    import pyarrow

    arrow = pyarrow.table(table)
    if config is None:
        return arrow
    return arrow.add_column(0, CONFIG_COLUMN, pyarrow.repeat(pyarrow.scalar(config, pyarrow.string()), len(arrow)))


def parquet_bytes(arrow: pyarrow.Table) -> pyarrow.Buffer:
    """A pyarrow.Table as a Parquet file's content (a pyarrow.Buffer), made in memory so that the
    file is written whole."""
    import pyarrow
    import pyarrow.parquet

    sink = pyarrow.BufferOutputStream()
    pyarrow.parquet.write_table(arrow, sink)
    return sink.getvalue()


def _table_outputs(ltm: corvane.LTM, output_format: str,
                   names: Iterable[str]) -> Mapping[str, Union[str, pyarrow.Buffer]]:
    tables = cast("Iterable[_TableName]", names)  # the names of tables the command took
    if output_format == "csv":
        return csv_tables(ltm, tables)
    return {name: parquet_bytes(arrow_table(ltm.table(name))) for name in tables}


# The table of several inputs: each input's rows, with CONFIG_COLUMN, go back to the parent, which
# writes them one after another under one header.

def _gathered_rows(ltm: corvane.LTM, output_format: str, name: _TableName, config: str) -> Union[str, pyarrow.Table]:
    table = ltm.table(name)
    if output_format == "csv":
        return table.to_csv(header=False, leading=(CONFIG_COLUMN, config))
    return arrow_table(table, config)


def gathered_output(output_format: str, name: _TableName,
                    pieces: Sequence[Union[str, pyarrow.Table]]) -> Union[str, pyarrow.Buffer]:
    """The table `name` of several inputs (CSV text or Parquet content) from their rows as
    _gathered_rows gives them, in input order; with no pieces, the header or schema alone."""
    empty = corvane.LTM.new_default().table(name)
    if output_format == "csv":
        header = io.StringIO()
        csv.writer(header, lineterminator="\r\n").writerow([CONFIG_COLUMN, *empty.column_names])
        return header.getvalue() + "".join(pieces)
    import pyarrow

    schema = arrow_table(empty, "").schema
    return parquet_bytes(pyarrow.concat_tables(pieces) if pieces else schema.empty_table())


# ---- one input ---------------------------------------------------------------------------------

@dataclass
class Task:
    source: Input
    text: Optional[str]  # standard input, read before the workers start
    targets: Mapping[str, Optional[str]]  # table or format -> output path, None for standard output
    output_format: str
    # The user named the output (--output), which is then written through a link as a shell
    # would; the names in --output-dir are the command's, and a link found there is replaced,
    # and the folders of a name are made.
    follow_links: bool
    # In a table of several inputs: the table whose rows go back to the parent to be written with
    # those of the others (targets is then empty), and the name in their CONFIG_COLUMN.
    gathered: Optional[_TableName] = None
    config: Optional[str] = None


@dataclass
class Outcome:
    label: str
    problem: Optional[str] = None
    report: List[str] = field(default_factory=list)
    unread: int = 0  # stanzas not read
    nothing_recognised: bool = False
    refused: int = 0  # values refused
    output: Optional[str] = None  # for standard output
    rows: Union[str, pyarrow.Table, None] = None  # for the table of several inputs (see _gathered_rows)

    @property
    def flagged(self) -> bool:
        """Whether --strict makes this input an error."""
        return bool(self.unread or self.refused or self.nothing_recognised)


def convert_one(task: Task) -> Outcome:
    """Converts one input and writes its files; runs in a worker process for batches."""
    outcome = Outcome(task.source.label)
    try:
        text = task.text if task.text is not None else read_input(task.source)
        ltm, report = corvane.read(text)
        tallied = tally(report)
        outcome.report = tallied.lines(task.source.label)
        outcome.unread, outcome.refused = len(tallied.unread), len(tallied.refused)
        outcome.nothing_recognised = tallied.nothing_recognised
        if task.gathered is not None:
            # A task of the table of several inputs names its input.
            outcome.rows = _gathered_rows(ltm, task.output_format, task.gathered, cast(str, task.config))
            return outcome
        if task.output_format in TABLE_FORMATS:
            outputs = _table_outputs(ltm, task.output_format, task.targets)
        else:
            outputs = {task.output_format: _converted(ltm, task.output_format)}
        for name, path in task.targets.items():
            if path is None:
                outcome.output = outputs[name]
                continue
            if not task.follow_links:
                _make_folder(os.path.dirname(path))
            write_output(outputs[name], path, task.follow_links)
    except FileProblem as problem:
        outcome.problem = str(problem)
    except MemoryError:
        # This input needs more memory than there is; what it took is freed as this returns,
        # and the other inputs go on.
        outcome.problem = f"cannot convert {task.source.label!r}: out of memory"
    return outcome


def _make_folder(path: str) -> None:
    try:
        os.makedirs(path, exist_ok=True)
    except OSError as error:
        raise FileProblem(f"cannot write into {path!r}: {describe_os_error(error)}") from None


# ---- planning the outputs ------------------------------------------------------------------------

def _identity(path: str) -> Optional[tuple[int, int]]:
    """(device, inode) of the file at `path`, or None when there is none."""
    try:
        status = os.stat(path)
    except OSError:
        return None
    return status.st_dev, status.st_ino


def output_stem(source: Input) -> str:
    """The name an input's outputs are named after: its file name less the extension."""
    return "stdin" if source.is_stdin else os.path.splitext(os.path.basename(cast(str, source.path)))[0]


def _numbered(stem: str, taken: Callable[[str], bool]) -> str:
    """`stem`, or the first of stem-2, stem-3, ... for which `taken(name)` is false."""
    number = 1
    while True:
        name = stem if number == 1 else f"{stem}-{number}"
        if not taken(name):
            return name
        number += 1


def input_names(inputs: Iterable[Input]) -> list[str]:
    """The name of each input in a table of several (CONFIG_COLUMN): its output stem, numbered
    when two meet."""
    names: list[str] = []
    for source in inputs:
        names.append(_numbered(output_stem(source), names.__contains__))
    return names


def _output_paths(output_dir: str, output_format: str, tables: Iterable[str], name: str,
                  dataset: bool) -> dict[str, str]:
    """table or format -> path of the outputs of the input called `name` in `output_dir`."""
    if dataset:
        # The readers of such datasets take the name from the folder's percent-encoded as in a URL:
        # an "=" or a "%" in it would otherwise be read wrong.
        folder = f"{CONFIG_COLUMN}={urllib.parse.quote(name, safe='')}"
        return {table: os.path.join(output_dir, table, folder, "part-0.parquet") for table in tables}
    if output_format in TABLE_FORMATS:
        return {table: os.path.join(output_dir, f"{name}.{table}.{output_format}") for table in tables}
    return {output_format: os.path.join(output_dir, f"{name}.{output_format}")}


def plan_outputs(inputs: Sequence[Input], output_dir: str, output_format: str, tables: Sequence[str],
                 dataset: bool = False) -> list[dict[str, str]]:
    """table or format -> output path, for each input into `output_dir`: names come from the
    input's name, numbered when two would meet, and never name an input. Parquet of several inputs
    is a `dataset`, partitioned by CONFIG_COLUMN."""
    input_paths = {os.path.realpath(cast(str, source.path)) for source in inputs if not source.is_stdin}
    # An input may also be reached under another name: a hard link is the same file.
    input_files = {_identity(cast(str, source.path)) for source in inputs if not source.is_stdin} - {None}
    try:
        os.makedirs(output_dir, exist_ok=True)
    except OSError as error:
        raise FileProblem(f"cannot write into {output_dir!r}: {describe_os_error(error)}") from None
    taken = set(input_paths)

    def is_taken(name: str) -> bool:
        paths = _output_paths(output_dir, output_format, tables, name, dataset).values()
        return any(os.path.realpath(path) in taken or _identity(path) in input_files for path in paths)

    plans = []
    for source in inputs:
        name = _numbered(output_stem(source), is_taken)
        targets = _output_paths(output_dir, output_format, tables, name, dataset)
        taken.update(os.path.realpath(path) for path in targets.values())
        plans.append(targets)
    return plans


def _is_input(inputs: Iterable[Input], path: str) -> bool:
    """Whether writing `path` would overwrite an input, under its name or another."""
    files = cast("list[str]", [source.path for source in inputs if not source.is_stdin])
    identity = _identity(path)
    return any(os.path.realpath(path) == os.path.realpath(file) or
               (identity is not None and identity == _identity(file)) for file in files)


def plan_tasks(inputs: Sequence[Input], args: argparse.Namespace) -> list[Task]:
    """The Tasks of a run of the converter."""
    tables = [args.table] if args.table else list(corvane.TABLES)

    def task(source: Input, targets: Mapping[str, Optional[str]], **gathering: Any) -> Task:
        # Standard input is read before the workers start: they cannot share it.
        text = read_input(source) if source.is_stdin else None
        return Task(source, text, targets, args.format, follow_links=args.output_dir is None, **gathering)

    if args.output_dir is not None:
        dataset = args.format == "parquet" and len(inputs) > 1
        plans = plan_outputs(inputs, args.output_dir, args.format, tables, dataset)
        return [task(source, targets) for source, targets in zip(inputs, plans)]
    if args.output is not None and _is_input(inputs, args.output):
        raise FileProblem(f"{args.output!r} is an input; it would be overwritten")
    if len(inputs) > 1:
        return [task(source, {}, gathered=args.table, config=name)
                for source, name in zip(inputs, input_names(inputs))]
    return [task(inputs[0], {args.table if args.table else args.format: args.output})]


# ---- the Dask recipe --------------------------------------------------------------------------------

def convert_on_dask(inputs: Union[str, os.PathLike[str], Iterable[Union[str, os.PathLike[str]]]],
                    output_dir: Union[str, os.PathLike[str]], client: DaskClient,
                    tables: Iterable[_TableName] = corvane.TABLES) -> list[list[str]]:
    """Converts configurations as tasks on a Dask cluster into the Parquet dataset that
    `corvane-convert INPUTS --format parquet --output-dir OUTPUT_DIR` writes of several inputs: one
    task per input, each writing its files OUTPUT_DIR/TABLE/config=NAME/part-0.parquet, whole, for
    each of `tables`.

    `inputs` are paths of files or folders (a folder stands for the files in it, as on the command
    line), a str or a list; `output_dir` must be a folder every worker can write (a shared file
    system); `client` is a `dask.distributed.Client`. Returns the reports, a list of lines per
    input in input order: the reader's report (see corvane.read), or the one line of a problem of
    that input, which is then left out. FileProblem when the inputs cannot be listed.

        from dask.distributed import Client
        from corvane_cli import convert_on_dask

        with Client("scheduler:8786") as client:
            for lines in convert_on_dask("configs/", "tables/", client):
                print("\\n".join(lines))
    """
    # A path-like input is kept as it is: the os functions that read it take either.
    sources = expand_inputs(cast("list[str]", [inputs] if isinstance(inputs, (str, os.PathLike)) else list(inputs)))
    plans = plan_outputs(sources, os.fspath(output_dir), "parquet", list(tables), dataset=True)
    # Standard input ("-") is read here: a worker's is not this process's.
    tasks = [Task(source, read_input(source) if source.is_stdin else None, targets, "parquet", follow_links=False)
             for source, targets in zip(sources, plans)]
    outcomes: list[Outcome] = client.gather(client.map(convert_one, tasks, pure=False))
    return [[outcome.problem] if outcome.problem is not None else outcome.report for outcome in outcomes]


# ---- the command -----------------------------------------------------------------------------------

def argument_parser(prog: str) -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Convert load-balancer configuration files to JSON, YAML, TOML, CSV or Parquet, "
                    "and report on standard error what was read, every stanza that was not, and "
                    "every value refused.",
    )
    parser.add_argument("config", metavar="CONFIG", nargs="+",
                        help="configuration text files (UTF-8), directories of them, or - for "
                             "standard input")
    parser.add_argument("--format", choices=FORMATS,
                        help="output format (default: json, or csv with --table); parquet needs pyarrow")
    parser.add_argument("--output", metavar="FILE", help="write the result to FILE instead of standard output: "
                                                         "of one input, or one table of several")
    parser.add_argument("--output-dir", metavar="DIR",
                        help="write one file per input (per table for CSV and Parquet) into DIR; "
                             f"Parquet of several inputs: DIR/TABLE/{CONFIG_COLUMN}=NAME/part-0.parquet")
    parser.add_argument("--table", choices=corvane.TABLES,
                        help="write only this table (CSV unless --format parquet); of several inputs without "
                             f"--output-dir, one table of them all, its first column {CONFIG_COLUMN!r} naming each "
                             "row's input")
    parser.add_argument("--strict", action="store_true",
                        help="exit with status 1 when a stanza was not read, a value was refused, or "
                             "an input holds nothing recognised")
    add_batch_options(parser, "convert", "no report, progress bar or summary")
    return parser


def check_arguments(parser: argparse.ArgumentParser, args: argparse.Namespace) -> None:
    if args.format is None:
        args.format = "csv" if args.table else "json"
    if args.output and args.output_dir:
        parser.error("--output and --output-dir exclude each other")
    if args.table and args.format not in TABLE_FORMATS:
        parser.error(f"--table is for --format {' or '.join(TABLE_FORMATS)}")
    if args.format in TABLE_FORMATS and not args.table and not args.output_dir:
        parser.error(f"--format {args.format} writes {len(corvane.TABLES)} tables: give --output-dir, "
                     "or --table for one of them")
    if args.format == "parquet" and not args.output and not args.output_dir:
        parser.error("--format parquet is binary: give --output FILE or --output-dir DIR")


def main(argv: Optional[Sequence[str]] = None, prog: str = "corvane-convert") -> int:
    """Runs the converter; returns the exit status."""
    parser = argument_parser(prog)
    args = parser.parse_args(argv)
    check_arguments(parser, args)
    if args.format == "parquet":
        try:
            import pyarrow.parquet  # noqa: F401
        except ImportError:
            print(f"{prog}: {PARQUET_NEEDS}", file=sys.stderr)
            return EXIT_FILE_ERROR
    return run_command(lambda: _run(parser, args, prog))


def _run(parser: argparse.ArgumentParser, args: argparse.Namespace, prog: str) -> int:
    try:
        inputs = expand_inputs(args.config)
        if len(inputs) > 1 and args.output_dir is None and not args.table:
            parser.error(f"{len(inputs)} inputs: give --output-dir to write one file for each, "
                         "or --table for one table of them all")
        tasks = plan_tasks(inputs, args)
    except FileProblem as problem:
        print(f"{prog}: {problem}", file=sys.stderr)
        return EXIT_FILE_ERROR

    gathered: list[Union[str, pyarrow.Table]] = []  # the rows of each input in the table of several, in input order

    def handle(outcome: Outcome) -> int:
        status = 0
        if outcome.rows is not None:
            gathered.append(outcome.rows)
        if outcome.output is not None:
            # Written before the report: a reader that went away ends the run without a word.
            try:
                write_output(outcome.output, None)
            except FileProblem as problem:
                print(f"{prog}: {problem}", file=sys.stderr)
                status = EXIT_FILE_ERROR
        if not args.quiet:
            print("\n".join(outcome.report), file=sys.stderr)
        return max(status, EXIT_FINDINGS if outcome.flagged and args.strict else 0)

    status = run_with_progress(convert_one, tasks, args.jobs, args.quiet, prog, handle,
                               verb="convert", done_word="converted")
    if not any(task.gathered for task in tasks):
        return status
    # The table of several inputs holds those that were converted; one with a problem of its own
    # has said so, and left the status at 2.
    try:
        write_output(gathered_output(args.format, args.table, gathered), args.output)
    except FileProblem as problem:
        print(f"{prog}: {problem}", file=sys.stderr)
        return EXIT_FILE_ERROR
    return status
