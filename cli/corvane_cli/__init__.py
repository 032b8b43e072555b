"""Command-line converter: a configuration file in, its JSON, YAML or TOML form out.

    corvane-convert CONFIG [--format json|yaml|toml] [--output FILE]
    python -m corvane_cli CONFIG [--format json|yaml|toml] [--output FILE]

Problems with the files themselves (missing, unreadable, not UTF-8, output not writable) are
reported on one line of standard error with exit status 2, the status argparse gives for a
usage error; they are the user's to fix, so no traceback is shown.
"""
import argparse
import os
import sys

import corvane

__all__ = ["main"]

EXIT_FILE_ERROR = 2

FORMATS = ("json", "yaml", "toml")


class FileProblem(Exception):
    """A file the user named cannot be used; the message is one line."""


def describe_os_error(error):
    return error.strerror or str(error)


def read_config(path):
    """The file's text. A leading byte-order mark is dropped: it is not part of the text."""
    try:
        with open(path, "rb") as source:
            data = source.read()
    except OSError as error:
        raise FileProblem(f"cannot read {path!r}: {describe_os_error(error)}") from None
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError as error:
        line = data.count(b"\n", 0, error.start) + 1
        raise FileProblem(
            f"{path!r} is not UTF-8 text: byte 0x{data[error.start]:02x} on line {line} "
            f"(offset {error.start})"
        ) from None


def write_output(text, path):
    data = text.encode("utf-8")
    if path is None:
        try:
            # A buffered write can report a short count instead of an error when the reader has
            # gone away mid-write; the next write then raises.
            rest = memoryview(data)
            while rest:
                rest = rest[sys.stdout.buffer.write(rest):]
            sys.stdout.buffer.flush()
        except BrokenPipeError:
            raise
        except OSError as error:
            raise FileProblem(f"cannot write standard output: {describe_os_error(error)}") from None
        return
    try:
        with open(path, "wb") as target:
            target.write(data)
    except OSError as error:
        raise FileProblem(f"cannot write {path!r}: {describe_os_error(error)}") from None


def convert(text, output_format):
    """The configuration `text` in `output_format`, ending in a line break."""
    converted = getattr(corvane.LTM(text), "to_" + output_format)()
    # Compact JSON has no line break of its own; a text file and a terminal both want one.
    return converted if converted.endswith("\n") else converted + "\n"


def argument_parser(prog):
    parser = argparse.ArgumentParser(
        prog=prog,
        description="Convert a load-balancer configuration file to JSON, YAML or TOML.",
    )
    parser.add_argument("config", metavar="CONFIG", help="the configuration text file (UTF-8)")
    parser.add_argument(
        "--format", choices=FORMATS, default="json", help="output format (default: json)"
    )
    parser.add_argument("--output", metavar="FILE", help="write to FILE instead of standard output")
    return parser


def main(argv=None, prog="corvane-convert"):
    """Runs the converter; returns the exit status."""
    args = argument_parser(prog).parse_args(argv)
    try:
        text = read_config(args.config)
        write_output(convert(text, args.format), args.output)
    except FileProblem as problem:
        print(f"{prog}: {problem}", file=sys.stderr)
        return EXIT_FILE_ERROR
    except BrokenPipeError:
        # The reader went away (`... | head`): nothing left to tell anyone. Point standard output
        # at the null device so that the interpreter's final flush does not complain either.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    return 0
