"""What `corvane-convert` and `corvane-audit` share: naming and reading inputs, running a batch in
several processes with a progress bar, the version, and the finder of stanzas the configuration
reader did not keep (`corvane_fleet.stanzas`).

Inputs are files, directories and `-` (standard input). A directory stands for the regular files
directly inside it whose names do not begin with a dot, in name order; sub-directories are not
entered, so an output folder inside an input folder is never read back.
"""
import os
import signal
import stat
import sys
from dataclasses import dataclass
from typing import Optional

from .stanzas import KINDS

__all__ = [
    "EXIT_FINDINGS",
    "EXIT_FILE_ERROR",
    "EXIT_INTERRUPTED",
    "FileProblem",
    "Input",
    "Progress",
    "counts_phrase",
    "describe_os_error",
    "expand_inputs",
    "plural",
    "read_input",
    "report_lines",
    "run_batch",
    "run_with_progress",
    "run_command",
    "shorten",
    "version",
]

# 1 for a result the user asked to be told about (--strict, --fail-on), 2 as argparse gives for a
# usage error (problems with the files the user named), 130 as a shell reports a Ctrl-C.
EXIT_FINDINGS = 1
EXIT_FILE_ERROR = 2
EXIT_INTERRUPTED = 130

STDIN = "-"


class FileProblem(Exception):
    """A file the user named cannot be used; the message is one line."""


def describe_os_error(error):
    return error.strerror or str(error)


def version():
    """The installed package's version; running from a source tree has none to report."""
    from importlib.metadata import PackageNotFoundError, version as installed_version

    try:
        return installed_version("corvane")
    except PackageNotFoundError:
        return "unknown (not installed)"


@dataclass(frozen=True)
class Input:
    """One configuration to read: `label` names it in reports, `path` is None for standard input."""

    label: str
    path: Optional[str]

    @property
    def is_stdin(self):
        return self.path is None


def expand_inputs(arguments):
    """The inputs named on the command line, directories expanded, in the order given."""
    inputs = []
    stdin_seen = False
    for argument in arguments:
        if argument == STDIN:
            if stdin_seen:
                raise FileProblem("standard input ('-') can be read only once")
            stdin_seen = True
            inputs.append(Input("<stdin>", None))
            continue
        try:
            is_directory = stat.S_ISDIR(os.stat(argument).st_mode)
        except OSError as error:
            raise FileProblem(f"cannot read {argument!r}: {describe_os_error(error)}") from None
        if not is_directory:
            inputs.append(Input(argument, argument))
            continue
        try:
            entries = sorted(os.scandir(argument), key=lambda entry: entry.name)
        except OSError as error:
            raise FileProblem(f"cannot read {argument!r}: {describe_os_error(error)}") from None
        files = [
            entry for entry in entries
            if not entry.name.startswith(".") and entry.is_file(follow_symlinks=True)
        ]
        if not files:
            raise FileProblem(f"{argument!r} holds no configuration file")
        inputs.extend(Input(entry.path, entry.path) for entry in files)
    return inputs


def decode(data, label):
    """The text of `data`. A leading byte-order mark is dropped: it is not part of the text."""
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError as error:
        line = data.count(b"\n", 0, error.start) + 1
        raise FileProblem(
            f"{label!r} is not UTF-8 text: byte 0x{data[error.start]:02x} on line {line} "
            f"(offset {error.start})"
        ) from None


def read_input(source):
    """The text of an `Input` (standard input is read to its end)."""
    try:
        if source.is_stdin:
            data = sys.stdin.buffer.read()
        else:
            with open(source.path, "rb") as stream:
                data = stream.read()
    except OSError as error:
        raise FileProblem(f"cannot read {source.label!r}: {describe_os_error(error)}") from None
    return decode(data, source.label)


class Progress:
    """A one-line bar on standard error, drawn only for batches and only on a terminal."""

    WIDTH = 30

    def __init__(self, total, enabled):
        self.total = total
        self.done = 0
        self.enabled = enabled and total > 1 and sys.stderr.isatty()
        self.shown = False

    def _draw(self):
        filled = self.WIDTH * self.done // self.total
        bar = "#" * filled + "-" * (self.WIDTH - filled)
        sys.stderr.write(f"\r[{bar}] {self.done}/{self.total}")
        sys.stderr.flush()
        self.shown = True

    def clear(self):
        """Removes the bar so that a report line can take its place."""
        if self.shown:
            sys.stderr.write("\r" + " " * (self.WIDTH + 4 + 2 * len(str(self.total))) + "\r")
            sys.stderr.flush()
            self.shown = False

    def start(self):
        if self.enabled:
            self._draw()

    def advance(self):
        self.done += 1
        if self.enabled:
            self._draw()

    def finish(self):
        if self.enabled:
            self.clear()


def run_command(run):
    """The exit status of `run()`, a command's work. Ctrl-C gives 130 and a reader that went away
    (`... | head`) gives 1, neither with a traceback."""
    try:
        return run()
    except KeyboardInterrupt:
        return EXIT_INTERRUPTED
    except BrokenPipeError:
        # Nothing is left to tell anyone. Standard output goes to the null device so that the
        # interpreter's final flush does not complain either.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1


def _ignore_interrupts():
    # Ctrl-C at a terminal reaches every process of the group; the parent alone decides what
    # happens (it stops the workers), so none of them prints a traceback of its own.
    signal.signal(signal.SIGINT, signal.SIG_IGN)


# How long a batch waits for the next result before it looks for a Ctrl-C again.
INTERRUPT_CHECK_SECONDS = 0.1


def run_batch(work, items, jobs):
    """Yields `work(item)` for every item, in the order of `items`. With `jobs` above 1 and more
    than one item, the calls run in that many processes; `work` must then be a module-level
    function and its argument and result picklable. An interrupt stops the workers at once."""
    if jobs <= 1 or len(items) <= 1:
        for item in items:
            yield work(item)
        return
    import multiprocessing

    pool = multiprocessing.Pool(min(jobs, len(items)), initializer=_ignore_interrupts)
    try:
        # One item per task keeps the results flowing in order as soon as each is ready.
        results = pool.imap(work, items, chunksize=1)
        while True:
            # The wait is cut into short ones: the kernel may hand a Ctrl-C to one of the pool's
            # threads, and then only a return to the interpreter's loop lets it raise here.
            try:
                yield results.next(timeout=INTERRUPT_CHECK_SECONDS)
            except multiprocessing.TimeoutError:
                continue
            except StopIteration:
                break
        pool.close()
    except BaseException:
        # An interrupt or an error in the parent: nothing the workers still do is wanted.
        pool.terminate()
        raise
    finally:
        pool.join()


def run_with_progress(work, tasks, jobs, quiet, prog, handle):
    """Runs `work` over `tasks` (see run_batch) under the progress bar and returns the exit status.
    An outcome with a file problem (its `problem`) is one line on standard error and status 2; any
    other goes to `handle(outcome)`, with the bar cleared, which returns the status it asks for
    (0 for none). A file problem's 2 wins over findings' 1."""
    status = 0
    progress = Progress(len(tasks), enabled=not quiet)
    progress.start()
    for outcome in run_batch(work, tasks, jobs):
        progress.clear()
        if outcome.problem is not None:
            print(f"{prog}: {outcome.problem}", file=sys.stderr)
            status = EXIT_FILE_ERROR
        else:
            status = max(status, handle(outcome))
        progress.advance()
    progress.finish()
    return status


def plural(count, word, words=None):
    return f"{count} {word if count == 1 else (words or word + 's')}"


def counts_phrase(counts):
    """'4 partitions, 12 virtual servers, 7 pools, 3 SNAT pools' for a Reading's counts."""
    return ", ".join([
        plural(counts["partition"], "partition"),
        plural(counts["virtual"], "virtual server"),
        plural(counts["pool"], "pool"),
        plural(counts["snatpool"], "SNAT pool"),
    ])


NOTHING_RECOGNISED = "nothing recognised: no partition, virtual server, pool or SNAT pool was read"

# A reason quotes the rest of its stanza from where reading failed, which can be long; the terminal
# report shows its start.
REASON_SHOWN = 160


def shorten(reason):
    return reason if len(reason) <= REASON_SHOWN else reason[:REASON_SHOWN - 3] + "..."


def report_lines(label, reading):
    """The report of one input: a line of counts, then a line per stanza not read."""
    head = f"{label}: {counts_phrase(reading.counts)}"
    if reading.unread:
        head += f"; {plural(len(reading.unread), 'stanza')} not read"
    if reading.nothing_recognised:
        head += f"; {NOTHING_RECOGNISED}"
    lines = [head]
    for stanza in reading.unread:
        lines.append(f"  line {stanza.line}: {KINDS[stanza.kind].title} {stanza.name!r} not read: "
                     f"{shorten(stanza.reason)}")
    return lines
