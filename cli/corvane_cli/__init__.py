"""Command-line converter: configuration files in, their JSON, YAML, TOML or CSV form out.

    corvane-convert CONFIG... [--format json|yaml|toml|csv] [--output FILE | --output-dir DIR]
                    [--table NAME] [-j N] [--strict] [--quiet]
    python -m corvane_cli ...

One input is written to standard output or to --output; several (or a directory of them) are
written one file each into --output-dir. CSV is the module's flat tables (corvane.TABLES), a file
each; --table picks one.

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
are still converted. Ctrl-C exits with status 130.
"""
import argparse
import os
import sys
from dataclasses import dataclass, field
from typing import List, Optional

import corvane
from corvane_fleet import (
    EXIT_FILE_ERROR,
    EXIT_FINDINGS,
    FileProblem,
    describe_os_error,
    expand_inputs,
    read_input,
    run_with_progress,
    run_command,
    tally,
    version,
    write_atomically,
    write_standard_output,
)

__all__ = ["convert", "csv_tables", "main"]

FORMATS = ("json", "yaml", "toml", "csv")


def write_output(text, path, follow_links=True):
    """Writes `text` to the file `path` whole, or to standard output when `path` is None; see
    write_atomically for `follow_links`."""
    data = text.encode("utf-8")
    if path is None:
        write_standard_output(data)
    else:
        write_atomically(path, data, follow_links=follow_links)


def convert(text, output_format):
    """The configuration `text` in `output_format` (json, yaml or toml), ending in a line break."""
    return _converted(corvane.LTM(text), output_format)


def _converted(ltm, output_format):
    converted = getattr(ltm, "to_" + output_format)()
    # Compact JSON has no line break of its own; a text file and a terminal both want one.
    return converted if converted.endswith("\n") else converted + "\n"


# ---- CSV: the module's flat tables, a file each ----------------------------------------------------

def csv_tables(ltm, names=corvane.TABLES):
    """table name -> its CSV text, for each of `names`, from an LTM."""
    return {name: ltm.table(name).to_csv() for name in names}


# ---- one input ---------------------------------------------------------------------------------

@dataclass
class Task:
    source: object  # corvane_fleet.Input
    text: Optional[str]  # standard input, read before the workers start
    targets: dict  # table or format -> output path, None for standard output
    output_format: str
    # The user named the output (--output), which is then written through a link as a shell
    # would; the names in --output-dir are the command's, and a link found there is replaced.
    follow_links: bool


@dataclass
class Outcome:
    label: str
    problem: Optional[str] = None
    report: List[str] = field(default_factory=list)
    unread: int = 0  # stanzas not read
    nothing_recognised: bool = False
    refused: int = 0  # values refused
    output: Optional[str] = None  # for standard output

    @property
    def flagged(self):
        """Whether --strict makes this input an error."""
        return bool(self.unread or self.refused or self.nothing_recognised)


def convert_one(task):
    """Converts one input and writes its files; runs in a worker process for batches."""
    outcome = Outcome(task.source.label)
    try:
        text = task.text if task.text is not None else read_input(task.source)
        ltm, report = corvane.read(text)
        tallied = tally(report)
        outcome.report = tallied.lines(task.source.label)
        outcome.unread, outcome.refused = len(tallied.unread), len(tallied.refused)
        outcome.nothing_recognised = tallied.nothing_recognised
        if task.output_format == "csv":
            outputs = csv_tables(ltm, task.targets)
        else:
            outputs = {task.output_format: _converted(ltm, task.output_format)}
        for name, path in task.targets.items():
            if path is None:
                outcome.output = outputs[name]
            else:
                write_output(outputs[name], path, task.follow_links)
    except FileProblem as problem:
        outcome.problem = str(problem)
    except MemoryError:
        # This input needs more memory than there is; what it took is freed as this returns,
        # and the other inputs go on.
        outcome.problem = f"cannot convert {task.source.label!r}: out of memory"
    return outcome


# ---- planning the outputs ------------------------------------------------------------------------

def _identity(path):
    """(device, inode) of the file at `path`, or None when there is none."""
    try:
        status = os.stat(path)
    except OSError:
        return None
    return status.st_dev, status.st_ino


def plan_targets(inputs, args):
    """table or format -> output path for each input; names in --output-dir come from the input's
    name, numbered when two would meet, and never name an input."""
    input_paths = {os.path.realpath(source.path) for source in inputs if not source.is_stdin}
    # An input may also be reached under another name: a hard link is the same file.
    input_files = {_identity(source.path) for source in inputs if not source.is_stdin} - {None}

    def is_input(path):
        return os.path.realpath(path) in input_paths or _identity(path) in input_files

    if args.output_dir is None:
        if args.output is not None and is_input(args.output):
            raise FileProblem(f"{args.output!r} is an input; it would be overwritten")
        name = args.table if args.format == "csv" else args.format
        return [{name: args.output}]
    try:
        os.makedirs(args.output_dir, exist_ok=True)
    except OSError as error:
        raise FileProblem(f"cannot write into {args.output_dir!r}: {describe_os_error(error)}") from None
    names = [args.table] if args.table else list(corvane.TABLES) if args.format == "csv" else [args.format]
    taken = set(input_paths)
    plans = []
    for source in inputs:
        stem = "stdin" if source.is_stdin else os.path.splitext(os.path.basename(source.path))[0]
        number = 1
        while True:
            base = stem if number == 1 else f"{stem}-{number}"
            suffixes = [f".{name}.csv" if args.format == "csv" else f".{name}" for name in names]
            paths = [os.path.join(args.output_dir, base + suffix) for suffix in suffixes]
            if not any(os.path.realpath(path) in taken or _identity(path) in input_files for path in paths):
                break
            number += 1
        taken.update(os.path.realpath(path) for path in paths)
        plans.append(dict(zip(names, paths)))
    return plans


# ---- the command -----------------------------------------------------------------------------------

def argument_parser(prog):
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Convert load-balancer configuration files to JSON, YAML, TOML or CSV, and "
                    "report on standard error what was read, every stanza that was not, and every "
                    "value refused.",
    )
    parser.add_argument("config", metavar="CONFIG", nargs="+",
                        help="configuration text files (UTF-8), directories of them, or - for "
                             "standard input")
    parser.add_argument("--format", choices=FORMATS, default="json", help="output format (default: json)")
    parser.add_argument("--output", metavar="FILE", help="write the one input's result to FILE instead of "
                                                         "standard output")
    parser.add_argument("--output-dir", metavar="DIR",
                        help="write one file per input (per table for CSV) into DIR")
    parser.add_argument("--table", choices=corvane.TABLES,
                        help="with --format csv: write only this table (to standard output for one input)")
    parser.add_argument("-j", "--jobs", type=int, default=1, metavar="N",
                        help="convert in N processes (default: 1; no more than the CPUs this process may use)")
    parser.add_argument("--strict", action="store_true",
                        help="exit with status 1 when a stanza was not read, a value was refused, or "
                             "an input holds nothing recognised")
    parser.add_argument("-q", "--quiet", action="store_true", help="no report, progress bar or summary")
    parser.add_argument("--version", action="version", version=f"%(prog)s {version()}")
    return parser


def check_arguments(parser, args):
    if args.jobs < 1:
        parser.error("-j needs a number of processes of at least 1")
    if args.output and args.output_dir:
        parser.error("--output and --output-dir exclude each other")
    if args.table and args.format != "csv":
        parser.error("--table is for --format csv")
    if args.format == "csv" and not args.table and not args.output_dir:
        parser.error(f"--format csv writes {len(corvane.TABLES)} tables: give --output-dir, or --table for one of them")


def main(argv=None, prog="corvane-convert"):
    """Runs the converter; returns the exit status."""
    parser = argument_parser(prog)
    args = parser.parse_args(argv)
    check_arguments(parser, args)
    return run_command(lambda: _run(parser, args, prog))


def _run(parser, args, prog):
    try:
        inputs = expand_inputs(args.config)
        if len(inputs) > 1 and args.output_dir is None:
            parser.error(f"{len(inputs)} inputs: give --output-dir to write one file for each")
        plans = plan_targets(inputs, args)
        tasks = [
            Task(source, read_input(source) if source.is_stdin else None, targets, args.format,
                 follow_links=args.output_dir is None)
            for source, targets in zip(inputs, plans)
        ]
    except FileProblem as problem:
        print(f"{prog}: {problem}", file=sys.stderr)
        return EXIT_FILE_ERROR

    def handle(outcome):
        status = 0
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

    return run_with_progress(convert_one, tasks, args.jobs, args.quiet, prog, handle,
                             verb="convert", done_word="converted")
