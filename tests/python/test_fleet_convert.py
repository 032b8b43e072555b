"""corvane-convert on fleets: many inputs, CSV tables, the report of what the reader read, did not
read and refused, --strict, the batch summary, and Ctrl-C."""
import csv
import errno
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import time
from contextlib import suppress
from pathlib import Path

import pytest

import corvane
from corvane_fleet import report_lines

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "examples" / "sample.conf"
GENERATOR = ROOT / "bench" / "gen_config.py"

GOOD_POOL = "ltm pool /Common/good {\n    members {\n        /Common/10.0.0.1:80 {\n            address 10.0.0.1\n        }\n    }\n}\n"
# A virtual server whose body is empty: the reader drops it ("IsNot" at the closing brace).
BROKEN_VIRTUAL = "ltm virtual /Common/broken {\n}\n"
# The line that closes a batch's report; the time it took is whatever it was.
SUMMARY = re.compile(r"python -m corvane_cli: (.*) in \d+\.\d s")


def run(*args, stdin=None):
    return subprocess.run([sys.executable, "-m", "corvane_cli", *map(str, args)], input=stdin,
                          capture_output=True, timeout=120)


def report_of(text, label="lb.conf"):
    return report_lines(label, corvane.read(text)[1])


def unread(text):
    """(line, kind, path) of each stanza the reader did not read."""
    return [(stanza["line"], stanza["kind"], stanza["path"])
            for stanza in corvane.read(text)[1]["stanzas"] if not stanza["read"]]


# ---- the report of one input -------------------------------------------------------------------

@pytest.mark.parametrize("line_end", ["\n", "\r\n"])
def test_an_unread_stanza_is_named_with_its_line_kind_path_and_the_readers_reason(line_end):
    text = ("sys global-settings {\n    hostname a\n}\n" + GOOD_POOL + BROKEN_VIRTUAL
            + "ltm virtual /Common/fine {\n    destination /Common/10.0.0.9:80\n}\n").replace("\n", line_end)
    head, *rest = report_of(text)
    assert head == "lb.conf: 0 partitions, 1 virtual server, 1 pool, 0 SNAT pools; 1 stanza not read"
    assert len(rest) == 1
    assert re.fullmatch(r"  line 11: virtual server '/Common/broken' not read: "
                        r"Parsing Error: Error \{ input: \"\}.*\", code: IsNot \}", rest[0])


def test_nested_blocks_and_braces_in_skipped_text_do_not_hide_or_invent_stanzas():
    text = (
        'ltm rule /Common/r {\n    when HTTP_REQUEST { if { $x eq "}" } { log "{{" } }\n}\n'
        "ltm data-group internal /Common/d {\n    records {\n        a { data \"}}\" }\n    }\n}\n"
        "ltm pool /Common/p {\n    members {\n        /Common/10.0.0.1:80 {\n            metadata {\n"
        "                owner { value x }\n            }\n            address 10.0.0.1\n        }\n    }\n}\n"
        "ltm snatpool /Common/s {\n    members { a }\n    description x\n}\n"
    )
    head, line = report_of(text)
    assert head == "lb.conf: 0 partitions, 0 virtual servers, 1 pool, 0 SNAT pools; 1 stanza not read"
    assert line.startswith("  line 19: SNAT pool '/Common/s' not read: Parsing Error: ")
    assert line.endswith("code: Tag }")


def test_of_two_stanzas_with_one_name_the_one_dropped_is_reported():
    text = "ltm virtual /Common/v {\n}\nltm virtual /Common/v {\n    destination /Common/1.1.1.1:80\n}\n"
    assert unread(text) == [(1, "virtual", "/Common/v")]
    swapped = "ltm virtual /Common/v {\n    destination /Common/1.1.1.1:80\n}\nltm virtual /Common/v {\n}\n"
    assert unread(swapped) == [(4, "virtual", "/Common/v")]


@pytest.mark.parametrize("text, expected", [
    # A partition whose route domain does not convert is skipped by the reader.
    ("auth partition Tenant {\n    default-route-domain x\n}\n", [(1, "partition", "Tenant")]),
    # The same, its keyword after blank lines and blanks, with CR LF line ends.
    ("ltm pool /Common/p { }\r\n\r\n  auth partition Tenant {\r\n    default-route-domain x\r\n}\r\n",
     [(3, "partition", "Tenant")]),
    # A SNAT pool cut off at the end of the text.
    ("ltm pool /Common/p { }\nltm snatpool /Common/s {\n    members { a }\n", [(2, "snatpool", "/Common/s")]),
    # Pools written without their partition, or with folder paths, are read.
    ("ltm pool p { }\nltm pool /T/app/p { }\nltm pool /COMMON/q { }\n", []),
    # "ltm virtual-address" is another kind of stanza.
    ("ltm virtual-address /Common/10.0.0.1 {\n    arp enabled\n}\n", []),
    # A stanza after other text on its line is not where the reader looks for one.
    ("# ltm pool /Common/commented {\n", []),
])
def test_which_stanzas_count_as_not_read(text, expected):
    assert unread(text) == expected


def test_lines_are_counted_across_every_kind_of_line_end():
    text = "".join(f"{end}ltm virtual /Common/v{number} {{ }}{end}"
                   for number, end in enumerate(["\n", "\r\n", "\r", "\n", "\r\n"]))
    # The third stanza's carriage return and the fourth's line feed make one line end.
    assert [int(re.match(r"  line (\d+): ", line).group(1)) for line in report_of(text)[1:]] == [2, 4, 6, 7, 9]


@pytest.mark.parametrize("text, partitions", [
    ("", "0 partitions"),
    ("auth partition Common { }\n", "1 partition"),
    ("auth partition Common {\n    bad line\n}\n", "0 partitions"),
])
def test_the_common_partition_the_reader_appends_is_not_counted_as_read(text, partitions):
    ltm, report = corvane.read(text)
    assert [str(partition.name) for partition in ltm.partitions] == ["Common"]
    head = report_lines("lb.conf", report)[0]
    assert head.startswith(f"lb.conf: {partitions}, 0 virtual servers")
    assert ("nothing recognised" in head) == (partitions == "0 partitions")


def stanza(kind, path, line, error=None):
    return {"kind": kind, "path": path, "line": line, "offset": 0, "read": error is None, "error": error}


def refusal(kind, path, line, key, value, kept):
    return {"kind": kind, "path": path, "line": line, "key": key, "value": value, "kept": kept}


def test_refused_values_and_unread_stanzas_are_told_in_text_order():
    long_error = "Parsing Error: Error { input: \"" + "x" * 300 + "\", code: Tag }"
    report = {
        "stanzas": [
            stanza("partition", "Tenant", 1),
            stanza("pool", "p", 10),
            stanza("virtual", "/Tenant/v", 20, long_error),
            stanza("pool", "/Tenant/q", 30),
        ],
        "refused": [
            refusal("pool", "p", 12, "ratio", "70000", 1),
            refusal("pool", "/Tenant/q", 33, "load-balancing-mode", "sideways", "round-robin"),
        ],
        "common_added": True,
    }
    assert report_lines("edge.conf", report) == [
        "edge.conf: 1 partition, 0 virtual servers, 2 pools, 0 SNAT pools; 1 stanza not read; 2 values refused",
        "  line 12: pool 'p': ratio '70000' refused, kept 1",
        "  line 20: virtual server '/Tenant/v' not read: " + long_error[:157] + "...",
        "  line 33: pool '/Tenant/q': load-balancing-mode 'sideways' refused, kept 'round-robin'",
    ]


# ---- the command ---------------------------------------------------------------------------------

def test_a_dropped_stanza_is_reported_and_strict_makes_it_an_error(tmp_path):
    config = tmp_path / "edge.conf"
    config.write_text(GOOD_POOL + BROKEN_VIRTUAL, encoding="utf-8")
    relaxed = run(config)
    assert relaxed.returncode == 0
    report = relaxed.stderr.decode().splitlines()
    assert report[0] == f"{config}: 0 partitions, 0 virtual servers, 1 pool, 0 SNAT pools; 1 stanza not read"
    assert report[1].startswith("  line 8: virtual server '/Common/broken' not read: Parsing Error: ")
    assert run(config, "--strict").returncode == 1
    assert run(config, "--strict", "--quiet").stderr == b""


@pytest.mark.parametrize("content", ["# README\nThese are the edge configurations.\n", "",
                                     "ltm pool /Common/p {\n    members {\n"])
def test_an_input_with_nothing_recognised_gets_a_word_and_fails_under_strict(tmp_path, content):
    config = tmp_path / "notes.conf"
    config.write_text(content, encoding="utf-8")
    result = run(config)
    assert result.returncode == 0
    assert "nothing recognised" in result.stderr.decode().splitlines()[0]
    assert run(config, "--strict").returncode == 1


def test_a_folder_and_standard_input_give_one_output_each_in_input_order(tmp_path):
    fleet = tmp_path / "fleet"
    (fleet / "sub").mkdir(parents=True)
    (fleet / "b.conf").write_text(GOOD_POOL, encoding="utf-8")
    (fleet / "a.conf").write_text(SAMPLE.read_text(encoding="utf-8"), encoding="utf-8")
    (fleet / ".hidden.conf").write_text(GOOD_POOL, encoding="utf-8")
    (fleet / "sub" / "c.conf").write_text(GOOD_POOL, encoding="utf-8")
    out = tmp_path / "out"
    stdin_text = "ltm snatpool /Common/s {\n    members { a }\n}\n"
    result = run(fleet, "-", "--output-dir", out, "--format", "yaml", stdin=stdin_text.encode())
    assert result.returncode == 0, result.stderr.decode()
    assert sorted(os.listdir(out)) == ["a.yaml", "b.yaml", "stdin.yaml"]
    *reports, summary = result.stderr.decode().splitlines()
    assert [line.split(":")[0] for line in reports] == [str(fleet / "a.conf"), str(fleet / "b.conf"), "<stdin>"]
    assert SUMMARY.fullmatch(summary).group(1) == "3 inputs converted"
    assert corvane.LTM.from_yaml((out / "stdin.yaml").read_text()).to_json() == corvane.LTM(stdin_text).to_json()


def test_names_that_meet_are_numbered_and_inputs_are_never_overwritten(tmp_path):
    for folder in ("east", "west"):
        (tmp_path / folder).mkdir()
        (tmp_path / folder / "lb.conf").write_text(GOOD_POOL, encoding="utf-8")
    (tmp_path / "west" / "lb-2.json").write_text(GOOD_POOL, encoding="utf-8")  # an input named like an output
    result = run(tmp_path / "east", tmp_path / "west", "--output-dir", tmp_path / "west")
    assert result.returncode == 0, result.stderr.decode()
    assert (tmp_path / "west" / "lb-2.json").read_text(encoding="utf-8") == GOOD_POOL
    assert sorted(os.listdir(tmp_path / "west")) == ["lb-2-2.json", "lb-2.json", "lb-3.json", "lb.conf", "lb.json"]
    single = run(tmp_path / "east" / "lb.conf", "--output", tmp_path / "east" / "lb.conf")
    assert single.returncode == 2 and (tmp_path / "east" / "lb.conf").read_text(encoding="utf-8") == GOOD_POOL


def test_two_processes_write_what_one_does(tmp_path):
    inputs = []
    for number in range(4):
        config = tmp_path / f"lb{number}.conf"
        config.write_text(SAMPLE.read_text(encoding="utf-8") * (number + 1) + BROKEN_VIRTUAL * number,
                          encoding="utf-8")
        inputs.append(config)
    serial = run(*inputs, "--output-dir", tmp_path / "one")
    parallel = run(*inputs, "--output-dir", tmp_path / "two", "-j", "2")
    assert (serial.returncode, parallel.returncode) == (0, 0)
    *serial_reports, serial_summary = serial.stderr.decode().splitlines()
    *parallel_reports, parallel_summary = parallel.stderr.decode().splitlines()
    assert parallel_reports == serial_reports
    assert SUMMARY.fullmatch(serial_summary).group(1) == SUMMARY.fullmatch(parallel_summary).group(1) \
        == "4 inputs converted (3 with stanzas not read)"
    for number in range(4):
        assert (tmp_path / "two" / f"lb{number}.json").read_bytes() == (tmp_path / "one" / f"lb{number}.json").read_bytes()


def test_csv_tables_read_back_with_one_row_per_object(tmp_path):
    result = run(SAMPLE, "--format", "csv", "--output-dir", tmp_path)
    assert result.returncode == 0, result.stderr.decode()
    ltm = corvane.LTM(SAMPLE.read_text(encoding="utf-8"))
    assert sorted(os.listdir(tmp_path)) == sorted(f"sample.{name}.csv" for name in corvane.TABLES)

    def rows(table):
        with open(tmp_path / f"sample.{table}.csv", newline="", encoding="utf-8") as stream:
            return list(csv.DictReader(stream))

    virtuals, pools, members = rows("virtual-servers"), rows("pools"), rows("pool-members")
    assert [row["name"] for row in virtuals] == [str(v.name) for v in ltm.virtual_servers]
    assert len(pools) == len(ltm.pools)
    assert [row["full_path"] for row in pools][:2] == ["/Storefront/web_pool", "/Storefront/search_pool"]
    assert [(row["pool"], row["name"], row["port"]) for row in members] == [
        (p.get_full_path(), str(m.name), m.port) for p in ltm.pools for m in p.members]
    assert all(row["port"] for row in members)
    checkout = next(row for row in virtuals if row["name"] == "/Storefront/checkout")
    assert checkout["security_log_profiles"] == "/Common/log all requests"
    assert checkout["policies"].splitlines() == ["/Storefront/checkout_paths", "/Common/bot_filter"]
    assert (checkout["address"], checkout["route_domain"], checkout["port"]) == ("198.51.100.11", "10", "443")
    assert len(rows("profiles")) == sum(len(v.profiles) for v in ltm.virtual_servers)
    assert len(rows("snat-pool-members")) == sum(len(p.members) for p in ltm.snat_pools)
    for name in corvane.TABLES:
        assert (tmp_path / f"sample.{name}.csv").read_bytes() == ltm.table(name).to_csv().encode("utf-8")
    one_table = run(SAMPLE, "--format", "csv", "--table", "pool-members")
    assert one_table.stdout == (tmp_path / "sample.pool-members.csv").read_bytes()


@pytest.mark.parametrize("args", [["--format", "csv"], ["--table", "pools", "--format", "json"], [SAMPLE]])
def test_impossible_combinations_are_usage_errors(args):
    result = run(SAMPLE, *args)
    assert result.returncode == 2 and result.stdout == b""
    assert "Traceback" not in result.stderr.decode()


def test_in_a_batch_a_file_problem_is_one_line_and_the_rest_is_converted(tmp_path):
    (tmp_path / "bad.conf").write_bytes(b"ltm pool /Common/p { }\n\xff\n")
    (tmp_path / "good.conf").write_text(GOOD_POOL, encoding="utf-8")
    result = run(tmp_path / "bad.conf", tmp_path / "good.conf", "--output-dir", tmp_path / "out")
    assert result.returncode == 2
    lines = result.stderr.decode().splitlines()
    assert lines[0] == f"python -m corvane_cli: {str(tmp_path / 'bad.conf')!r} is not UTF-8 text: byte 0xff on line 2 (offset 23)"
    assert lines[1].startswith(f"{tmp_path / 'good.conf'}: ")
    assert SUMMARY.fullmatch(lines[2]).group(1) == "1 input converted, 1 not converted,"
    assert len(lines) == 3
    assert os.listdir(tmp_path / "out") == ["good.json"]


@pytest.mark.parametrize("contents, options, summary", [
    ([GOOD_POOL, GOOD_POOL], [], "2 inputs converted"),
    ([GOOD_POOL + BROKEN_VIRTUAL, BROKEN_VIRTUAL, "", b"\xff"], [],
     "3 inputs converted (2 with stanzas not read, 2 with nothing recognised), 1 not converted,"),
    ([GOOD_POOL, b"\xff"], ["--quiet"], None),
])
def test_a_batch_ends_with_a_line_that_sums_it_up(tmp_path, contents, options, summary):
    inputs = tmp_path / "in"
    inputs.mkdir()
    for number, content in enumerate(contents):
        (inputs / f"lb{number}.conf").write_bytes(content if isinstance(content, bytes) else content.encode())
    lines = run(inputs, "--output-dir", tmp_path / "out", *options).stderr.decode().splitlines()
    summaries = [match.group(1) for match in map(SUMMARY.fullmatch, lines) if match]
    assert summaries == ([] if summary is None else [summary])
    if summary is not None:
        assert SUMMARY.fullmatch(lines[-1])


def test_a_refused_value_is_reported_and_strict_makes_it_an_error(tmp_path):
    config, output = tmp_path / "lb.conf", tmp_path / "lb.json"
    # A member's ratio beyond 65535 does not convert: the reader keeps 1.
    text = GOOD_POOL.replace("address 10.0.0.1\n", "address 10.0.0.1\n            ratio 70000\n")
    config.write_text(text, encoding="utf-8")
    relaxed = run(config, "--output", output)
    assert relaxed.returncode == 0
    assert relaxed.stderr.decode().splitlines() == [
        f"{config}: 0 partitions, 0 virtual servers, 1 pool, 0 SNAT pools; 1 value refused",
        "  line 5: pool '/Common/good': ratio '70000' refused, kept 1",
    ]
    [member] = corvane.LTM.from_json(output.read_text(encoding="utf-8")).pools[0].members
    assert member.ratio == 1
    strict = run(config, "--output", output, "--strict", "--quiet")
    assert (strict.returncode, strict.stderr) == (1, b"")


def test_version_names_the_installed_package():
    result = run("--version")
    assert result.returncode == 0
    assert result.stdout.decode().split() == ["python", "-m", "corvane_cli", corvane_version()]


def corvane_version():
    from importlib.metadata import version
    return version("corvane")


def open_once_read(pipe, process):
    """A descriptor writing to the named pipe `pipe` once `process` has opened it for reading, or
    None when the process ends first (opening it in the usual way would then wait for ever)."""
    while process.poll() is None:
        try:
            return os.open(pipe, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as error:
            if error.errno != errno.ENXIO:  # ENXIO: nobody reads it yet
                raise
        time.sleep(0.01)
    return None


def wait_until_reading_a_pipe(process):
    """Returns once `process` sleeps in a read from a pipe. A signal that comes between the
    interpreter's last look for one and the start of the read would go unnoticed until text comes,
    which it never does here."""
    wchan = Path(f"/proc/{process.pid}/wchan")
    # The command has opened the pipe, so it comes to read it; the count of looks only keeps a
    # failure from hanging the suite.
    for _ in range(12_000):
        if process.poll() is not None or "pipe" in wchan.read_text():
            return
        time.sleep(0.01)
    pytest.fail(f"not reading a pipe but waiting in {wchan.read_text()!r}")


@pytest.mark.parametrize("command", ["corvane_cli", "corvane_audit"])
@pytest.mark.parametrize("jobs", ["1", "2"])
def test_ctrl_c_exits_130_without_a_traceback(tmp_path, command, jobs):
    # The inputs are named pipes: the command opens one for reading and then waits for text that
    # never comes, until the interrupt.
    pipes = [tmp_path / "first.conf", tmp_path / "second.conf"]
    for pipe in pipes:
        os.mkfifo(pipe)
    outputs = ["--output-dir", str(tmp_path / "out")] if command == "corvane_cli" else []
    process = subprocess.Popen([sys.executable, "-m", command, *map(str, pipes), "-j", jobs, *outputs],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    writers = [open_once_read(pipe, process) for pipe in pipes[: int(jobs)]]
    try:
        assert None not in writers, process.stderr.read().decode()
        if jobs == "1":
            wait_until_reading_a_pipe(process)
        process.send_signal(signal.SIGINT)
        assert process.wait(timeout=60) == 130
        assert b"Traceback" not in process.stderr.read()
    finally:
        for writer in writers:
            if writer is not None:
                os.close(writer)
        process.stdout.close()
        process.stderr.close()


def children(process):
    """The process ids of the children of `process`."""
    return [int(pid) for listing in Path(f"/proc/{process.pid}/task").glob("*/children")
            for pid in listing.read_text().split()]


def child_holding_open(process, path):
    """The child of `process` that has the file `path` open, once one has. A reader that waits in
    `open` for a writer to come holds the named pipe only once `open` returns."""
    # The count of looks only keeps a failure from hanging the suite.
    for _ in range(12_000):
        for pid in children(process):
            with suppress(FileNotFoundError):  # a worker that has just ended
                if any(os.path.realpath(link) == str(path) for link in Path(f"/proc/{pid}/fd").iterdir()):
                    return pid
        time.sleep(0.01)
    pytest.fail(f"no child of the command opened {path}")


@pytest.mark.skipif(len(os.sched_getaffinity(0)) < 2, reason="-j 2 runs no worker on one CPU")
@pytest.mark.parametrize("command, verb", [("corvane_cli", "convert"), ("corvane_audit", "audit")])
def test_a_worker_killed_mid_batch_loses_its_input_alone(tmp_path, command, verb):
    fleet = tmp_path / "fleet"
    fleet.mkdir()
    for name in ("a", "c", "d"):
        shutil.copy(SAMPLE, fleet / f"{name}.conf")
    # A worker opens the named pipe and waits for text that never comes, until it is killed.
    pipe = fleet / "b.conf"
    os.mkfifo(pipe)
    out = tmp_path / "out"
    outputs = ["--output-dir", str(out)] if command == "corvane_cli" else []
    process = subprocess.Popen([sys.executable, "-m", command, *(fleet / f"{name}.conf" for name in "abcd"),
                                "-j", "2", *outputs],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    writer = open_once_read(pipe, process)
    try:
        assert writer is not None, process.stderr.read().decode()
        os.kill(child_holding_open(process, pipe), signal.SIGKILL)
    finally:
        if writer is not None:
            os.close(writer)
    stdout, stderr = process.communicate(timeout=120)
    assert process.returncode == 2, stderr.decode()
    prog = f"python -m {command}: "
    problems = [line for line in stderr.decode().splitlines() if line.startswith(prog)]
    assert problems[0] == f"{prog}cannot {verb} {str(pipe)!r}: the worker process was killed by signal 9"
    assert re.fullmatch(f"{prog}3 inputs {verb}ed, 1 not {verb}ed, in .* s", problems[1])
    assert len(problems) == 2 and b"Traceback" not in stderr
    if command == "corvane_cli":
        expected = corvane.LTM(SAMPLE.read_text(encoding="utf-8")).to_json()
        assert sorted(os.listdir(out)) == ["a.json", "c.json", "d.json"]
        for name in os.listdir(out):
            assert corvane.LTM.from_json((out / name).read_text(encoding="utf-8")).to_json() == expected, name
    else:
        assert [line.split(":")[0] for line in stdout.decode().splitlines()] == \
            [str(fleet / f"{name}.conf") for name in "acd"]
    with pytest.raises(ProcessLookupError):
        os.killpg(process.pid, 0)  # no worker is left in the command's process group


@pytest.fixture(scope="module")
def generated_fleet(tmp_path_factory):
    """A folder of 16 generated configurations of 2 MB each (one text, copied), and that text."""
    generated = tmp_path_factory.mktemp("generated") / "lb.conf"
    subprocess.run([sys.executable, str(GENERATOR), "--size-mb", "2", "--seed", "7", "--out", str(generated)],
                   check=True, capture_output=True)
    fleet = tmp_path_factory.mktemp("fleet")
    for number in range(16):
        shutil.copyfile(generated, fleet / f"lb{number:02}.conf")
    return fleet, generated.read_text(encoding="utf-8")


def test_ctrl_c_in_a_batch_leaves_only_whole_outputs(tmp_path, generated_fleet):
    fleet, text = generated_fleet
    out = tmp_path / "out"
    process = subprocess.Popen([sys.executable, "-m", "corvane_cli", str(fleet), "-j", "2", "--format", "yaml",
                                "--output-dir", str(out)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # The interrupt comes once the first output is in place. Should the batch be over by then, what
    # it wrote must be whole all the same.
    # The batch ends by itself, so this wait ends too.
    while process.poll() is None and not (out.is_dir() and any(not name.startswith(".") for name in os.listdir(out))):
        time.sleep(0.005)
    process.send_signal(signal.SIGINT)
    _, stderr = process.communicate(timeout=120)
    written = sorted(os.listdir(out))
    assert process.returncode == 130 or (process.returncode == 0 and len(written) == 16), stderr.decode()
    assert b"Traceback" not in stderr
    assert written and set(written) <= {f"lb{number:02}.yaml" for number in range(16)}
    expected = corvane.LTM(text).to_json()
    for name in written:
        assert corvane.LTM.from_yaml((out / name).read_text(encoding="utf-8")).to_json() == expected, name


def terminal_stderr(*args):
    """What the converter writes on standard error when that is a terminal."""
    controller, terminal = pty.openpty()
    process = subprocess.Popen([sys.executable, "-m", "corvane_cli", *map(str, args)],
                               stdout=subprocess.DEVNULL, stderr=terminal)
    os.close(terminal)
    written = b""
    while True:
        try:
            chunk = os.read(controller, 65536)
        except OSError:  # EIO: the converter has exited and closed the terminal
            break
        if not chunk:
            break
        written += chunk
    os.close(controller)
    assert process.wait(timeout=120) == 0
    return written.decode()


def test_a_batch_on_a_terminal_shows_a_progress_bar_and_quiet_hides_it(tmp_path):
    inputs = [SAMPLE, SAMPLE]
    shown = terminal_stderr(*inputs, "--output-dir", tmp_path / "a")
    assert "[" + "#" * 15 + "-" * 15 + "] 1/2" in shown and "[" + "#" * 30 + "] 2/2" in shown
    assert f"{SAMPLE}: 4 partitions" in shown
    assert terminal_stderr(*inputs, "--output-dir", tmp_path / "b", "--quiet") == ""
    assert "] 1/1" not in terminal_stderr(SAMPLE, "--output", tmp_path / "one.json")
