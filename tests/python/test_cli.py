"""The two commands as a user runs them, each in a process of its own, or in this one where a
stand-in must take part: outputs, one-line problems of an input, standard output, memory."""
import json
import os
import shutil
import socket
import subprocess
import sys
from pathlib import Path

import pytest

import corvane
import corvane_audit
import corvane_cli

SAMPLE = Path(__file__).resolve().parents[2] / "examples" / "sample.conf"
CONSOLE_SCRIPT = Path(sys.executable).parent / "corvane-convert"
# The report every conversion writes on standard error.
SAMPLE_COUNTS = "4 partitions, 12 virtual servers, 7 pools, 3 SNAT pools"


def run(*args, command=(sys.executable, "-m", "corvane_cli")):
    return subprocess.run([*command, *map(str, args)], capture_output=True, timeout=120)


def assert_one_line_error(result):
    """Exit status 2, nothing on standard output, exactly one line on standard error."""
    stderr = result.stderr.decode()
    assert result.returncode == 2, stderr
    assert result.stdout == b""
    assert "Traceback" not in stderr
    assert stderr.endswith("\n") and stderr.count("\n") == 1, stderr
    return stderr


@pytest.fixture(scope="module")
def sample_json():
    return corvane.LTM(SAMPLE.read_text(encoding="utf-8")).to_json()


@pytest.mark.parametrize("output_format", ["json", "yaml", "toml"])
def test_each_format_reads_back_to_the_same_configuration(sample_json, output_format):
    result = run(SAMPLE, "--format", output_format)
    assert result.returncode == 0, result.stderr.decode()
    assert result.stderr.decode() == f"{SAMPLE}: {SAMPLE_COUNTS}\n"
    text = result.stdout.decode("utf-8")
    reader = getattr(corvane.LTM, "from_" + output_format)
    assert reader(text).to_json() == sample_json


def test_default_format_is_json_with_a_final_line_break(sample_json):
    result = run(SAMPLE)
    assert result.returncode == 0, result.stderr.decode()
    assert result.stdout.decode("utf-8") == sample_json + "\n"


def test_output_file_holds_what_standard_output_would(tmp_path):
    target = tmp_path / "sample.yaml"
    result = run(SAMPLE, "--format", "yaml", "--output", target)
    assert result.returncode == 0, result.stderr.decode()
    assert result.stdout == b"" and result.stderr.decode() == f"{SAMPLE}: {SAMPLE_COUNTS}\n"
    assert target.read_bytes() == run(SAMPLE, "--format", "yaml").stdout


def test_a_leading_byte_order_mark_is_not_part_of_the_text(tmp_path, sample_json):
    marked = tmp_path / "marked.conf"
    marked.write_bytes(b"\xef\xbb\xbf" + SAMPLE.read_bytes())
    result = run(marked)
    assert result.returncode == 0, result.stderr.decode()
    assert result.stdout.decode("utf-8") == sample_json + "\n"


def test_the_console_script_is_installed_and_converts(sample_json):
    if not CONSOLE_SCRIPT.exists():
        pytest.skip(f"{CONSOLE_SCRIPT} is not installed next to this interpreter")
    result = run(SAMPLE, command=(CONSOLE_SCRIPT,))
    assert result.returncode == 0, result.stderr.decode()
    assert result.stdout.decode("utf-8") == sample_json + "\n"


# Each case: how to lay out the files in tmp_path, and the arguments that then fail.
def missing_file(tmp):
    return [tmp / "absent.conf"]


def directory_as_config(tmp):
    return [tmp]


def not_utf8(tmp):
    broken = tmp / "latin1.conf"
    broken.write_bytes(b'auth partition Common {\n    description "caf\xe9"\n}\n')
    return [broken]


def output_in_missing_folder(tmp):
    return [SAMPLE, "--output", tmp / "no-such-folder" / "out.json"]


def output_is_a_directory(tmp):
    return [SAMPLE, "--format", "toml", "--output", tmp]


@pytest.mark.parametrize(
    "layout",
    [missing_file, directory_as_config, not_utf8, output_in_missing_folder, output_is_a_directory],
)
def test_file_problems_give_one_line_and_status_2(tmp_path, layout):
    args = layout(tmp_path)
    stderr = assert_one_line_error(run(*args))
    named = args[-1]
    assert repr(str(named)) in stderr, "the message names the file at fault"


def a_missing_file(folder):
    return [folder / "absent.conf"]


def a_link_in_a_loop(folder):
    (folder / "loop.conf").symlink_to("loop.conf")
    return [folder]


def an_unreadable_file(folder):
    locked = folder / "locked.conf"
    locked.write_text("ltm pool p { }\n", encoding="utf-8")
    locked.chmod(0)
    return [locked]


@pytest.mark.parametrize("bad", [a_missing_file, a_link_in_a_loop, an_unreadable_file])
@pytest.mark.parametrize("command", ["corvane_cli", "corvane_audit"])
def test_an_input_that_cannot_be_read_is_one_line_and_the_others_are_still_read(tmp_path, bad, command):
    if bad is an_unreadable_file and os.geteuid() == 0:
        pytest.skip("the superuser reads every file")
    folder = tmp_path / "in"
    folder.mkdir()
    shutil.copy(SAMPLE, folder / "a.conf")
    args = [folder / "a.conf", *bad(folder)] if bad is not a_link_in_a_loop else bad(folder)
    out = tmp_path / "out"
    extra = ["--output-dir", out] if command == "corvane_cli" else []
    result = run(*args, *extra, "-j", "2", command=(sys.executable, "-m", command))
    stderr = result.stderr.decode()
    assert result.returncode == 2 and "Traceback" not in stderr, stderr
    assert len([line for line in stderr.splitlines() if "cannot read" in line]) == 1, stderr
    if command == "corvane_cli":
        assert sorted(os.listdir(out)) == ["a.json"]
    else:
        assert "a.conf: 4 partitions" in result.stdout.decode()


@pytest.mark.parametrize("command, options", [
    ("corvane_cli", ["--format", "json"]),
    ("corvane_audit", ["--format", "json"]),
    ("corvane_audit", ["--summary"]),  # the line for all the inputs too
])
def test_a_full_standard_output_is_one_line_and_status_2(command, options):
    with open("/dev/full", "wb") as full:
        result = subprocess.run([sys.executable, "-m", command, str(SAMPLE), *options], stdout=full,
                                stderr=subprocess.PIPE, timeout=120)
    stderr = result.stderr.decode()
    assert result.returncode == 2 and "Traceback" not in stderr, stderr
    assert "cannot write standard output: No space left on device" in stderr


@pytest.fixture
def small_filesystem(tmp_path):
    """A folder on a filesystem of 64 KB, where the system lets this process make one."""
    place = tmp_path / "small"
    place.mkdir()
    made = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(place)], capture_output=True)
    if made.returncode != 0:
        pytest.skip("no small filesystem can be made here: " + made.stderr.decode().strip())
    try:
        yield place
    finally:
        subprocess.run(["umount", str(place)], check=True)


def test_an_output_that_fills_the_disk_leaves_the_previous_file(tmp_path, small_filesystem, sample_json):
    previous = small_filesystem / "edge.json"
    previous.write_text(sample_json)
    big = tmp_path / "edge.conf"
    big.write_text(SAMPLE.read_text(encoding="utf-8").replace("ltm pool /Common/", "ltm pool /Common/p") * 50)
    result = run(big, "--output-dir", small_filesystem)
    stderr = result.stderr.decode()
    assert result.returncode == 2 and "Traceback" not in stderr, stderr
    assert [line for line in stderr.splitlines() if "cannot write" in line] == [
        f"python -m corvane_cli: cannot write {str(previous)!r}: No space left on device"], stderr
    assert previous.read_text() == sample_json
    assert os.listdir(small_filesystem) == ["edge.json"]


def test_an_output_that_is_an_input_under_another_name_is_refused(tmp_path):
    original = tmp_path / "edge.conf"
    shutil.copy(SAMPLE, original)
    os.link(original, tmp_path / "other-name.json")
    result = run(original, "--output", tmp_path / "other-name.json")
    assert "is an input; it would be overwritten" in assert_one_line_error(result)
    assert original.read_bytes() == SAMPLE.read_bytes()
    # In an output folder, a planted hard link to an input is passed over for a numbered name.
    out = tmp_path / "out"
    out.mkdir()
    os.link(original, out / "edge.json")
    result = run(original, "--output-dir", out)
    assert result.returncode == 0, result.stderr.decode()
    assert original.read_bytes() == SAMPLE.read_bytes()
    assert sorted(os.listdir(out)) == ["edge-2.json", "edge.json"]


def test_a_link_is_written_through_only_when_the_user_named_it(tmp_path):
    outside = tmp_path / "outside.json"
    outside.write_bytes(b"keep\n")
    out = tmp_path / "out"
    out.mkdir()
    (out / "sample.json").symlink_to(outside)
    result = run(SAMPLE, "--output-dir", out)
    assert result.returncode == 0, result.stderr.decode()
    assert outside.read_bytes() == b"keep\n"
    assert os.listdir(out) == ["sample.json"] and not (out / "sample.json").is_symlink()
    assert (out / "sample.json").read_bytes() == run(SAMPLE).stdout
    # --output names the file the user chose, and a link there is written through as by a shell.
    named = tmp_path / "named.json"
    named.symlink_to(outside)
    result = run(SAMPLE, "--output", named)
    assert result.returncode == 0, result.stderr.decode()
    assert named.is_symlink() and outside.read_bytes() == run(SAMPLE).stdout
    # /dev/stdout leads to the pipe this test reads through a link whose text names no file.
    assert run(SAMPLE, "--output", "/dev/stdout").stdout == run(SAMPLE).stdout


COMMANDS = {"corvane_cli": ("convert", corvane_cli.main), "corvane_audit": ("audit", corvane_audit.main)}


def batch_options(command, out):
    """The options that run `command` over several inputs, quietly, writing into `out`."""
    return ["--quiet", *(["--output-dir", str(out)] if command == "corvane_cli" else ["--format", "json"])]


def converted_or_audited(command, out, result_stdout, names):
    """Whether exactly the inputs `names` were converted into `out`, or audited."""
    if command == "corvane_cli":
        return sorted(os.listdir(out)) == [f"{name}.json" for name in names]
    sources = [json.loads(line)["source"] for line in result_stdout.splitlines()]
    return [os.path.basename(source) for source in sources] == [name + ".conf" for name in names]


@pytest.mark.parametrize("jobs", ["1", "2"])
@pytest.mark.parametrize("command", COMMANDS)
def test_running_out_of_memory_on_one_input_is_one_line_and_the_others_go_on(tmp_path, monkeypatch, capsys,
                                                                             command, jobs):
    real_read = corvane.read

    def read_or_run_out(text, **options):
        if "# huge" in text:
            raise MemoryError
        return real_read(text, **options)

    # Workers are forked from this process, so they read through the stand-in too.
    monkeypatch.setattr(corvane, "read", read_or_run_out)
    monkeypatch.chdir(tmp_path)
    sample = SAMPLE.read_text(encoding="utf-8")
    for name, text in [("a", sample), ("b", sample + "# huge\n"), ("c", sample)]:
        Path(f"{name}.conf").write_text(text, encoding="utf-8")
    verb, main = COMMANDS[command]
    status = main(["a.conf", "b.conf", "c.conf", "-j", jobs, *batch_options(command, "out")], prog=command)
    captured = capsys.readouterr()
    assert status == 2
    assert captured.err == f"{command}: cannot {verb} 'b.conf': out of memory\n"
    assert converted_or_audited(command, tmp_path / "out", captured.out, ["a", "c"])


# Runs a command with its address space capped some hundreds of MB above what it holds once loaded.
CAPPED = """
import importlib, re, resource, sys
command = importlib.import_module(sys.argv[1])
with open("/proc/self/status") as status:
    size = int(re.search(r"^VmSize:\\s+(\\d+) kB", status.read(), re.MULTILINE).group(1)) * 1024
resource.setrlimit(resource.RLIMIT_AS, (size + 512 * 2**20, resource.RLIM_INFINITY))
sys.exit(command.main(sys.argv[2:], prog=sys.argv[1]))
"""


@pytest.mark.skipif("ASAN_OPTIONS" in os.environ, reason="the sanitizers reserve address space of their own")
@pytest.mark.parametrize("jobs", ["1", "2"])
@pytest.mark.parametrize("command", COMMANDS)
def test_an_input_too_large_for_memory_is_one_line_and_the_others_go_on(tmp_path, command, jobs):
    for name in ("a", "c"):
        shutil.copy(SAMPLE, tmp_path / f"{name}.conf")
    with open(tmp_path / "b.conf", "wb") as big:
        os.truncate(big.fileno(), 4 * 2**30)  # sparse: it takes no room on disk
    result = subprocess.run([sys.executable, "-c", CAPPED, command, "a.conf", "b.conf", "c.conf", "-j", jobs,
                             *batch_options(command, tmp_path / "out")], cwd=tmp_path, capture_output=True,
                            timeout=120)
    assert result.returncode == 2
    assert result.stderr.decode() == f"{command}: cannot read 'b.conf': too large to read into memory\n"
    assert converted_or_audited(command, tmp_path / "out", result.stdout.decode(), ["a", "c"])


@pytest.mark.parametrize("jobs", ["1", "2"])
@pytest.mark.parametrize("command", COMMANDS)
def test_in_a_folder_what_is_no_regular_file_is_one_line_unopened_and_sub_folders_are_passed_over(
        tmp_path, monkeypatch, command, jobs):
    monkeypatch.chdir(tmp_path)  # a socket's path must be short
    (tmp_path / "in" / "sub").mkdir(parents=True)
    for name in ("in/a.conf", "in/d.conf", "in/sub/c.conf"):
        shutil.copy(SAMPLE, name)
    os.mkfifo("in/b.conf")  # nobody writes to it: opening it would wait for ever
    with socket.socket(socket.AF_UNIX) as listener:
        listener.bind("in/c.sock")
        result = run("in", "-j", jobs, *batch_options(command, "out"), command=(sys.executable, "-m", command))
    assert result.returncode == 2
    assert result.stderr.decode().splitlines() == [f"python -m {command}: 'in/{name}' is not a regular file"
                                                   for name in ("b.conf", "c.sock")]
    assert converted_or_audited(command, tmp_path / "out", result.stdout.decode(), ["a", "d"])


def test_more_processes_than_cpus_are_capped_and_said_so(tmp_path):
    copies = [tmp_path / f"c{number}.conf" for number in range(3)]
    for copy in copies:
        shutil.copy(SAMPLE, copy)
    cpus = len(os.sched_getaffinity(0))
    result = run(*copies, "--output-dir", tmp_path / "out", "-j", cpus + 5)
    assert result.returncode == 0, result.stderr.decode()
    assert f"-j {cpus + 5} is more than the" in result.stderr.decode()
    assert len(os.listdir(tmp_path / "out")) == 3


def test_not_utf8_message_points_at_the_line(tmp_path):
    (broken,) = not_utf8(tmp_path)
    stderr = assert_one_line_error(run(broken))
    assert "line 2" in stderr and "0xe9" in stderr


def test_a_failed_conversion_leaves_no_output_file(tmp_path):
    target = tmp_path / "out.json"
    assert_one_line_error(run(tmp_path / "absent.conf", "--output", target))
    assert not target.exists()


def test_unknown_format_is_a_usage_error():
    result = run(SAMPLE, "--format", "xml")
    assert result.returncode == 2
    assert result.stdout == b""
    assert "Traceback" not in result.stderr.decode()


def test_a_reader_that_stops_early_gets_no_traceback(tmp_path):
    # Far more output than a pipe holds, so the converter is still writing when the pipe closes.
    big = tmp_path / "big.conf"
    big.write_text(SAMPLE.read_text(encoding="utf-8") * 40, encoding="utf-8")
    process = subprocess.Popen([sys.executable, "-m", "corvane_cli", str(big), "--format", "yaml"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    process.stdout.read(10)
    process.stdout.close()
    stderr = process.stderr.read()
    assert process.wait(timeout=120) == 1
    assert stderr == b""
