"""What `corvane-convert` and `corvane-audit` share: the four stanza kinds, naming and reading
inputs, the report of what `corvane.read` read and refused, writing outputs whole, running a batch
in several processes with a progress bar and a closing summary, and the version.

Inputs are files, directories and `-` (standard input). A directory stands for the files directly
inside it whose names do not begin with a dot, in name order; sub-directories are not entered, so
an output folder inside an input folder is never read back. Of the files found in a folder only
regular ones are read: a named pipe, a socket or a device there is a problem of its own, and is
never opened.
"""
from __future__ import annotations

import argparse
import os
import secrets
import signal
import stat
import sys
import time
from contextlib import suppress
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Callable, ClassVar, Dict, Final, List, Optional, TypeVar, Union, cast

import corvane

if TYPE_CHECKING:
    from collections import deque
    from collections.abc import Iterable, Iterator, Mapping, Sequence
    from multiprocessing import Process
    from multiprocessing.connection import Connection

    from _typeshed import ReadableBuffer
    from typing import Protocol

    from corvane import MetStanza, ReadReport, RefusedValue

    class _Source(Protocol):
        @property
        def label(self) -> str: ...

    class BatchTask(Protocol):
        """What run_with_progress needs of a task: the input it names."""

        @property
        def source(self) -> _Source: ...

    class BatchOutcome(Protocol):
        """What run_with_progress needs of an outcome: its problem, or what the reader made of it."""

        @property
        def problem(self) -> Optional[str]: ...
        @property
        def unread(self) -> int: ...
        @property
        def nothing_recognised(self) -> bool: ...

_Item = TypeVar("_Item")
_Result = TypeVar("_Result")
_Task = TypeVar("_Task", bound="BatchTask")
_Outcome = TypeVar("_Outcome", bound="BatchOutcome")

__all__ = [
    "EXIT_FINDINGS",
    "EXIT_FILE_ERROR",
    "EXIT_INTERRUPTED",
    "KINDS",
    "FileProblem",
    "Input",
    "Kind",
    "Progress",
    "Tally",
    "ItemLost",
    "add_batch_options",
    "counts_phrase",
    "describe_os_error",
    "expand_inputs",
    "folder_inputs",
    "plural",
    "pool_path",
    "pool_paths",
    "read_input",
    "report_lines",
    "run_batch",
    "run_with_progress",
    "run_command",
    "shorten",
    "tally",
    "version",
    "write_atomically",
    "write_standard_output",
]

# 1 for a result the user asked to be told about (--strict, --fail-on), 2 as argparse gives for a
# usage error (problems with the files the user named), 130 as a shell reports a Ctrl-C.
EXIT_FINDINGS: Final = 1
EXIT_FILE_ERROR: Final = 2
EXIT_INTERRUPTED: Final = 130

STDIN: Final = "-"


@dataclass(frozen=True)
class Kind:
    title: str  # for people
    attribute: str  # the LTM list the stanzas land in
    parser: Callable[[str], object]  # the single-stanza constructor


# The keys are the kinds' stable names, as the reader's report and machine-readable output give
# them.
KINDS: Final[Dict[str, Kind]] = {
    "partition": Kind("partition", "partitions", corvane.partition),
    "virtual": Kind("virtual server", "virtual_servers", corvane.Virtual),
    "pool": Kind("pool", "pools", corvane.Pool),
    "snatpool": Kind("SNAT pool", "snat_pools", corvane.SnatPool),
}


def pool_path(pool: Union[corvane.Pool, dict[str, Any]]) -> str:
    """The full path of a pool, a `corvane.Pool` or its dict form. A pool read from a stanza holds
    its name without the partition (or its whole path when it lies in a folder), and its partition
    apart; the dict form leaves the partition out when it is Common."""
    if isinstance(pool, dict):
        return pool_paths([pool["name"]], [pool.get("partition", "Common")])[0]
    return pool_paths([str(pool)], [pool.partition])[0]


def pool_paths(names: Iterable[str], partitions: Iterable[str]) -> list[str]:
    """The full paths of pools with these names and stored partitions (as `LTM.columns` gives
    "pools.name" and "pools.partition"): "/partition/name", each partition's prefix made once, or
    the name itself when it is a whole path (its pool lies in a folder)."""
    prefixes = {partition: f"/{partition}/" for partition in set(partitions)}
    return [name if name.startswith("/") else prefixes[partition] + name for name, partition in zip(names, partitions)]


class FileProblem(Exception):
    """A file the user named cannot be used; the message is one line."""


def describe_os_error(error: OSError) -> str:
    return error.strerror or str(error)


def version() -> str:
    """The installed package's version; running from a source tree has none to report."""
    from importlib.metadata import PackageNotFoundError, version as installed_version

    try:
        return installed_version("corvane")
    except PackageNotFoundError:
        return "unknown (not installed)"


@dataclass(frozen=True)
class Input:
    """One configuration to read: `label` names it in reports, `path` is None for standard input.
    A file named on the command line is read whatever it is (`<(zcat edge.conf.gz)` is a pipe);
    one found in a folder (`from_folder`) only when it is a regular file: opening a named pipe
    nobody writes to would wait for ever."""

    label: str
    path: Optional[str]
    from_folder: bool = False

    @property
    def is_stdin(self) -> bool:
        return self.path is None


def expand_inputs(arguments: Iterable[str]) -> list[Input]:
    """The inputs named on the command line, directories expanded, in the order given."""
    inputs: list[Input] = []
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
        except OSError:
            # Reading it says what is wrong, as a problem of this input alone: the others are
            # still read.
            is_directory = False
        if not is_directory:
            inputs.append(Input(argument, argument))
            continue
        files = folder_inputs(argument)
        if not files:
            raise FileProblem(f"{argument!r} holds no configuration file")
        inputs.extend(files)
    return inputs


def folder_inputs(folder: str) -> list[Input]:
    """The inputs of the files in `folder`, by name; sub-folders and hidden files are passed over."""
    try:
        entries = sorted(os.scandir(folder), key=lambda entry: entry.name)
    except OSError as error:
        raise FileProblem(f"cannot read {folder!r}: {describe_os_error(error)}") from None
    return [Input(entry.path, entry.path, from_folder=True)
            for entry in entries if not entry.name.startswith(".") and not _is_folder(entry)]


# The signals that end a run (Ctrl-C; SIGTERM, with which a batch also stops its workers; SIGHUP)
# are held back while an output is written, so that the run ends either before the new file exists
# or after it has taken the output's place, and standard output ends on a whole piece.
_ENDING_SIGNALS: Final = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}


def write_standard_output(data: ReadableBuffer) -> None:
    """Writes `data` (bytes), one piece of output such as a line of JSON Lines, to standard output
    and flushes it. An interrupt that comes meanwhile ends the run once the piece is written
    whole, so that a reader never gets a cut line; a reader that stops reading holds that end
    back until it reads on or goes away. A reader that went away raises BrokenPipeError
    (run_command ends the run quietly); any other OSError (a full disk) becomes a FileProblem."""
    held = signal.pthread_sigmask(signal.SIG_BLOCK, _ENDING_SIGNALS)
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
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, held)


def _is_folder(entry: os.DirEntry[str]) -> bool:
    """Whether a folder's entry is a folder. One that cannot be looked at (a link in a loop, say)
    is taken for a file, an input whose reading says what is wrong."""
    try:
        return entry.is_dir(follow_symlinks=True)
    except OSError:
        return False


def decode(data: bytes, label: str) -> str:
    """The text of `data`. A leading byte-order mark is dropped: it is not part of the text."""
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError as error:
        line = data.count(b"\n", 0, error.start) + 1
        raise FileProblem(
            f"{label!r} is not UTF-8 text: byte 0x{data[error.start]:02x} on line {line} "
            f"(offset {error.start})"
        ) from None


def read_input(source: Input) -> str:
    """The text of an `Input` (standard input is read to its end)."""
    try:
        if source.is_stdin:
            data = sys.stdin.buffer.read()
        else:
            path = cast(str, source.path)  # not None: the input is not standard input
            if source.from_folder and not stat.S_ISREG(os.stat(path).st_mode):
                raise FileProblem(f"{source.label!r} is not a regular file")
            with open(path, "rb") as stream:
                data = stream.read()
        return decode(data, source.label)
    except OSError as error:
        raise FileProblem(f"cannot read {source.label!r}: {describe_os_error(error)}") from None
    except MemoryError:
        # The bytes, then their text, are held whole.
        raise FileProblem(f"cannot read {source.label!r}: too large to read into memory") from None


def write_atomically(path: str, data: ReadableBuffer, *, follow_links: bool = True) -> None:
    """Writes `data` (bytes) to `path` so that nobody ever finds it half-written there: the bytes
    go to a new file beside the output, which then replaces it. The new file gets the permissions
    a plain `open(path, "wb")` would leave: those of the file it replaces, else 0o666 less the
    umask. On any failure the new file is removed; an OSError becomes a FileProblem.

    A path the user named (`follow_links`) is written as a shell redirection writes it: a symbolic
    link is written through, and a path that is no regular file (a device, a named pipe) is
    written to as it is. A name the command made itself (not `follow_links`) is taken as it is:
    whatever is found there, a symbolic link included, is replaced by the new file, and what a
    link points to is left alone."""
    held = signal.pthread_sigmask(signal.SIG_BLOCK, _ENDING_SIGNALS)
    try:
        _write_and_replace(path, data, follow_links)
    except OSError as error:
        raise FileProblem(f"cannot write {path!r}: {describe_os_error(error)}") from None
    finally:
        # An interrupt that came meanwhile is raised here, with the output whole.
        signal.pthread_sigmask(signal.SIG_SETMASK, held)


def _write_and_replace(path: str, data: ReadableBuffer, follow_links: bool) -> None:
    # Looked at through the kernel, not by the link's text: /dev/stdout leads to a pipe through
    # /proc/self/fd/1, whose text ("pipe:[...]") names no file.
    try:
        status: Optional[os.stat_result] = os.stat(path, follow_symlinks=follow_links)
    except FileNotFoundError:
        status = None
    if status is not None and not stat.S_ISREG(status.st_mode):
        if follow_links:
            with open(path, "wb") as stream:
                stream.write(data)
            return
        status = None  # the new file gets the permissions of a new file, not a link's or a pipe's
    # A link the user named: the file it leads to is replaced, not the link.
    target = os.path.realpath(path) if follow_links else path
    folder, name = os.path.split(target)
    descriptor, temporary = _create_beside(folder, name)
    try:
        with open(descriptor, "wb") as stream:
            if status is not None:
                # The permission bits only: a set-user-ID bit would now be the writer's.
                os.fchmod(stream.fileno(), status.st_mode & 0o777)
            stream.write(data)
        os.replace(temporary, target)
    except BaseException:
        with suppress(OSError):
            os.unlink(temporary)
        raise


def _create_beside(folder: str, name: str) -> tuple[int, str]:
    """(descriptor, path) of a new empty file in `folder`, hidden, unique and named after `name`.
    It is created with mode 0o666, which the kernel cuts by the umask as it does for `open`."""
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
    while True:
        temporary = os.path.join(folder, f".{name}.{secrets.token_hex(4)}.tmp")
        try:
            return os.open(temporary, flags, 0o666), temporary
        except FileExistsError:
            continue


class Progress:
    """A one-line bar on standard error, drawn only for batches and only on a terminal."""

    WIDTH: ClassVar[int] = 30

    def __init__(self, total: int, enabled: bool) -> None:
        self.total = total
        self.done = 0
        self.enabled = enabled and total > 1 and sys.stderr.isatty()
        self.shown = False

    def _draw(self) -> None:
        filled = self.WIDTH * self.done // self.total
        bar = "#" * filled + "-" * (self.WIDTH - filled)
        sys.stderr.write(f"\r[{bar}] {self.done}/{self.total}")
        sys.stderr.flush()
        self.shown = True

    def clear(self) -> None:
        """Removes the bar so that a report line can take its place."""
        if self.shown:
            sys.stderr.write("\r" + " " * (self.WIDTH + 4 + 2 * len(str(self.total))) + "\r")
            sys.stderr.flush()
            self.shown = False

    def start(self) -> None:
        if self.enabled:
            self._draw()

    def advance(self) -> None:
        self.done += 1
        if self.enabled:
            self._draw()

    def finish(self) -> None:
        if self.enabled:
            self.clear()


def run_command(run: Callable[[], int]) -> int:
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


# How long a batch waits for the next result before it looks for a Ctrl-C again: one that comes
# just before a wait begins is noticed only when the wait ends.
INTERRUPT_CHECK_SECONDS: Final = 0.1


@dataclass(frozen=True)
class ItemLost:
    """run_batch's result for an item whose result never came back: its worker process ended
    before it was done, or the result did not fit in memory on its way back."""

    reason: str

    @classmethod
    def worker_ended(cls, exitcode: int) -> ItemLost:
        """`exitcode` as multiprocessing gives it: minus the signal's number when a signal ended it."""
        if exitcode < 0:
            return cls(f"the worker process was killed by signal {-exitcode}")
        return cls(f"the worker process ended with status {exitcode}")

    def __str__(self) -> str:
        return self.reason


_OUT_OF_MEMORY: Final = ItemLost("out of memory")


def run_batch(work: Callable[[_Item], _Result], items: Sequence[_Item],
              jobs: int) -> Iterator[Union[_Result, ItemLost]]:
    """Yields `work(item)` for every item, in the order of `items`. With `jobs` above 1 and more
    than one item, the calls run in that many worker processes, each handed one item at a time;
    `work` must then be a module-level function and its argument and result picklable. An
    exception in `work` is raised here. A worker that dies (killed, out of memory) takes only the
    item it had in hand with it: that item's result is an ItemLost, and a new worker takes the
    dead one's place for the items left. Leaving the loop early (an interrupt, an error) stops the
    workers at once."""
    if jobs <= 1 or len(items) <= 1:
        for item in items:
            yield work(item)
        return
    from collections import deque
    from multiprocessing.connection import wait

    # Each worker has a pipe of its own and shares no lock with any other process: a worker
    # stopped at any moment holds up nobody.
    workers: dict[Connection, Process] = {}  # the parent's end of a worker's pipe -> the worker
    in_hand: dict[Connection, int] = {}  # the parent's end of a busy worker's pipe -> the index of its item
    pending = deque(enumerate(items))
    try:
        for _ in range(min(jobs, len(items))):
            _hand(_start(work, workers), pending, in_hand)
        # index -> result, for the items done before those ahead of them
        finished: dict[int, Union[_Result, ItemLost]] = {}
        for index in range(len(items)):
            while index not in finished:
                connection: Optional[Connection]
                for connection in cast("list[Connection]", wait(list(in_hand), INTERRUPT_CHECK_SECONDS)):
                    try:
                        done, succeeded, result = connection.recv()
                        del in_hand[connection]
                    except (EOFError, ConnectionError, MemoryError) as error:
                        # The worker has died with its item in hand, or its result did not fit
                        # here, which leaves its pipe in an unknown state. The item may be what
                        # killed it, so it is not tried again; the items left go to a new worker.
                        done = in_hand.pop(connection)
                        worker = workers.pop(connection)
                        connection.close()
                        if isinstance(error, MemoryError):
                            worker.terminate()
                        worker.join()
                        succeeded = True
                        result = _OUT_OF_MEMORY if isinstance(error, MemoryError) else \
                            ItemLost.worker_ended(cast(int, worker.exitcode))  # joined: it has one
                        connection = _start(work, workers) if pending else None
                    if connection is not None:
                        _hand(connection, pending, in_hand)
                    if not succeeded:
                        raise result
                    finished[done] = result
            yield finished.pop(index)
    except BaseException:
        # An interrupt or an error: nothing the workers still do is wanted.
        for worker in workers.values():
            worker.terminate()
        raise
    finally:
        # Closed first, so that a worker still waiting for its next item learns there is none.
        for connection in workers:
            connection.close()
        for worker in workers.values():
            worker.join()


def _start(work: Callable[[Any], object], workers: dict[Connection, Process]) -> Connection:
    """Starts a worker, adds it to `workers` and returns the parent's end of its pipe."""
    import multiprocessing

    connection, worker_end = multiprocessing.Pipe()
    # A forked worker holds copies of the parent's ends of its pipe and of the other workers',
    # which it closes: a pipe must end when the parent lets go of it.
    parent_ends = [*workers, connection]
    worker = multiprocessing.Process(target=_serve, args=(work, worker_end, parent_ends), daemon=True)
    worker.start()
    worker_end.close()
    workers[connection] = worker
    return connection


def _hand(connection: Connection, pending: deque[tuple[int, Any]], in_hand: dict[Connection, int]) -> None:
    """Sends a worker the next (index, item) of `pending`, or None to end it when none is left."""
    task = pending.popleft() if pending else None
    if task is not None:
        in_hand[connection] = task[0]
    # A worker that has died is found out by waiting for its result, which ends at once; the item
    # sent, if any, is then lost with it.
    with suppress(ConnectionError):
        connection.send(task)


def _serve(work: Callable[[Any], object], connection: Connection, parent_ends: list[Connection]) -> None:
    """A worker's life: `work` on each (index, item) that comes, until None comes."""
    for end in parent_ends:
        end.close()
    # Ctrl-C at a terminal reaches every process of the group; the parent alone decides what
    # happens (it stops the workers), so none of them prints a traceback of its own.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        for index, item in iter(connection.recv, None):
            try:
                result = work(item)
            except Exception as error:
                connection.send((index, False, error))
                continue
            try:
                connection.send((index, True, result))
            except MemoryError:
                # A message is written only once it is whole, so the pipe is still sound.
                del result
                connection.send((index, True, _OUT_OF_MEMORY))
    except (EOFError, ConnectionError):
        # The parent has gone, and with it whoever wanted the rest. Its end is reset rather than
        # closed when it left results unread.
        pass


def run_with_progress(work: Callable[[_Task], _Outcome], tasks: Sequence[_Task], jobs: int, quiet: bool, prog: str,
                      handle: Callable[[_Outcome], int], *, verb: str, done_word: str) -> int:
    """Runs `work` over `tasks` (see run_batch) under the progress bar and returns the exit status.
    An outcome with a file problem (its `problem`) is one line on standard error and status 2, and
    so is a task whose worker process was lost ("cannot `verb` 'label': ...", from the task's
    `source.label`); any other outcome goes to `handle(outcome)`, with the bar cleared, which
    returns the status it asks for (0 for none). A file problem's 2 wins over findings' 1. A batch
    of several inputs ends, unless `quiet`, with a line that sums it up from the outcomes' `unread`
    (stanzas not read) and `nothing_recognised`, saying they were `done_word` ("converted") and
    how many were not, for a problem of their own."""
    started = time.monotonic()
    cpus = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
    if jobs > cpus and len(tasks) > 1:
        if not quiet:
            print(f"{prog}: -j {jobs} is more than the {plural(cpus, 'CPU')} this process may use; "
                  f"running {cpus}", file=sys.stderr)
        jobs = cpus
    status = 0
    done = with_unread = with_nothing = not_done = 0
    progress = Progress(len(tasks), enabled=not quiet)
    progress.start()
    # The batch first, so that it runs to its end (its workers let go) before the zip stops.
    for outcome, task in zip(run_batch(work, tasks, jobs), tasks):
        progress.clear()
        lost = isinstance(outcome, ItemLost)
        problem = f"cannot {verb} {task.source.label!r}: {outcome}" if lost else cast(_Outcome, outcome).problem
        if problem is not None:
            print(f"{prog}: {problem}", file=sys.stderr)
            status = EXIT_FILE_ERROR
            not_done += 1
        else:
            outcome = cast(_Outcome, outcome)  # an ItemLost has a problem
            status = max(status, handle(outcome))
            done += 1
            with_unread += outcome.unread > 0
            with_nothing += outcome.nothing_recognised
        progress.advance()
    progress.finish()
    if not quiet and len(tasks) > 1:
        said = f"{plural(done, 'input')} {done_word}"
        counted = [(with_unread, "stanzas not read"), (with_nothing, "nothing recognised")]
        details = [f"{count} with {what}" for count, what in counted if count]
        if details:
            said += f" ({', '.join(details)})"
        if not_done:
            said += f", {not_done} not {done_word},"
        print(f"{prog}: {said} in {time.monotonic() - started:.1f} s", file=sys.stderr)
    return status


def _process_count(text: str) -> int:
    """-j's value: a whole number of processes, at least 1."""
    try:
        count = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number of processes") from None
    if count < 1:
        raise argparse.ArgumentTypeError("a number of processes of at least 1 is needed")
    return count


def add_batch_options(parser: argparse.ArgumentParser, verb: str, quiet_help: str) -> None:
    """The options the commands share: -j N (the processes `verb` the inputs: "convert", ...),
    -q/--quiet (`quiet_help`) and --version."""
    parser.add_argument("-j", "--jobs", type=_process_count, default=1, metavar="N",
                        help=f"{verb} in N processes (default: 1; no more than the CPUs this process may use)")
    parser.add_argument("-q", "--quiet", action="store_true", help=quiet_help)
    parser.add_argument("--version", action="version", version=f"%(prog)s {version()}")


def plural(count: int, word: str, words: Optional[str] = None) -> str:
    return f"{count} {word if count == 1 else (words or word + 's')}"


def counts_phrase(counts: Mapping[str, int]) -> str:
    """'4 partitions, 12 virtual servers, 7 pools, 3 SNAT pools' for counts by kind."""
    return ", ".join([
        plural(counts["partition"], "partition"),
        plural(counts["virtual"], "virtual server"),
        plural(counts["pool"], "pool"),
        plural(counts["snatpool"], "SNAT pool"),
    ])


NOTHING_RECOGNISED: Final = "nothing recognised: no partition, virtual server, pool or SNAT pool was read"

# A reason quotes the rest of its stanza's line from where reading failed, which can be long; the
# terminal report shows its start.
REASON_SHOWN: Final = 160


def shorten(reason: str) -> str:
    return reason if len(reason) <= REASON_SHOWN else reason[:REASON_SHOWN - 3] + "..."


@dataclass(frozen=True)
class Tally:
    """What the report of `corvane.read` says of one input."""

    counts: Dict[str, int]  # kind -> stanzas read; the Common partition the reader appends has no stanza
    unread: List[MetStanza]  # the report's entries of the stanzas not read, in text order
    refused: List[RefusedValue]  # the report's entries of the values refused, in text order

    @property
    def nothing_recognised(self) -> bool:
        return not any(self.counts.values())

    def lines(self, label: str) -> list[str]:
        """The report of the input named `label`: a line of counts, then, in text order, a line
        per stanza not read and per value refused."""
        head = f"{label}: {counts_phrase(self.counts)}"
        if self.unread:
            head += f"; {plural(len(self.unread), 'stanza')} not read"
        if self.refused:
            head += f"; {plural(len(self.refused), 'value')} refused"
        if self.nothing_recognised:
            head += f"; {NOTHING_RECOGNISED}"
        notes: list[tuple[int, str]] = [
            (stanza["line"], f"  line {stanza['line']}: {KINDS[stanza['kind']].title} "
                             f"{stanza['path']!r} not read: {shorten(cast(str, stanza['error']))}")
            for stanza in self.unread
        ] + [
            (value["line"], f"  line {value['line']}: {KINDS[value['kind']].title} "
                            f"{value['path']!r}: {value['key']} {value['value']!r} refused, "
                            f"kept {value['kept']!r}")
            for value in self.refused
        ]
        notes.sort(key=lambda note: note[0])
        return [head] + [line for _, line in notes]


def tally(report: ReadReport) -> Tally:
    """The Tally of a `corvane.read` report."""
    counts = dict.fromkeys(KINDS, 0)
    unread: list[MetStanza] = []
    for stanza in report["stanzas"]:
        if stanza["read"]:
            counts[stanza["kind"]] += 1
        else:
            unread.append(stanza)
    return Tally(counts, unread, report["refused"])


def report_lines(label: str, report: ReadReport) -> list[str]:
    """The report of one input from its `corvane.read` report (see Tally.lines)."""
    return tally(report).lines(label)
