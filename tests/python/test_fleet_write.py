"""Outputs written whole: corvane_fleet.write_atomically."""
import os
import signal
import stat
import threading

import pytest

from corvane_fleet import FileProblem, write_atomically

OLD = b"ltm pool /Common/old { }\n"
NEW = b"ltm pool /Common/new {\n    members { }\n}\n" * 1000


@pytest.fixture
def umask_027():
    previous = os.umask(0o027)
    yield
    os.umask(previous)


def test_the_output_changes_only_once_the_new_file_is_complete(tmp_path, monkeypatch):
    target = tmp_path / "lb.json"
    target.write_bytes(OLD)
    seen = []
    replace = os.replace

    def watching_replace(source, destination):
        seen.append((os.path.dirname(source), open(source, "rb").read(), open(destination, "rb").read()))
        replace(source, destination)

    monkeypatch.setattr(os, "replace", watching_replace)
    write_atomically(str(target), NEW)
    assert seen == [(str(tmp_path), NEW, OLD)]
    assert target.read_bytes() == NEW
    assert os.listdir(tmp_path) == ["lb.json"]


def raising(error):
    def call(*args):
        raise error
    return call


# Each case: what fails (`os.replace` raising, or data the file cannot take, found out as it is
# written), and the exception the caller gets.
@pytest.mark.parametrize("replace_error, data, expected", [
    (OSError(28, "No space left on device"), NEW, FileProblem),
    (KeyboardInterrupt(), NEW, KeyboardInterrupt),
    (None, "text, not bytes", TypeError),
], ids=["disk full", "interrupt", "bad data"])
@pytest.mark.parametrize("existing", [True, False], ids=["replacing", "new"])
def test_a_failure_leaves_the_previous_file_and_no_temporary_file(tmp_path, monkeypatch, replace_error, data,
                                                                  expected, existing):
    target = tmp_path / "lb.json"
    if existing:
        target.write_bytes(OLD)
    if replace_error is not None:
        monkeypatch.setattr(os, "replace", raising(replace_error))
    with pytest.raises(expected) as raised:
        write_atomically(str(target), data)
    if expected is FileProblem:
        assert str(raised.value) == f"cannot write {str(target)!r}: No space left on device"
    assert os.listdir(tmp_path) == (["lb.json"] if existing else [])
    if existing:
        assert target.read_bytes() == OLD


def test_a_new_file_gets_the_permissions_a_plain_open_gives(tmp_path, umask_027):
    write_atomically(str(tmp_path / "atomic.json"), NEW)
    with open(tmp_path / "plain.json", "wb"):
        pass
    mode = stat.S_IMODE(os.stat(tmp_path / "atomic.json").st_mode)
    assert mode == stat.S_IMODE(os.stat(tmp_path / "plain.json").st_mode) == 0o640


@pytest.mark.parametrize("old_mode, new_mode", [(0o604, 0o604), (0o4755, 0o755)])
def test_a_replaced_file_keeps_its_permission_bits(tmp_path, umask_027, old_mode, new_mode):
    target = tmp_path / "lb.json"
    target.write_bytes(OLD)
    target.chmod(old_mode)
    write_atomically(str(target), NEW)
    assert stat.S_IMODE(os.stat(target).st_mode) == new_mode


def test_a_symbolic_link_is_written_through(tmp_path):
    (tmp_path / "real").mkdir()
    real = tmp_path / "real" / "lb.json"
    real.write_bytes(OLD)
    link = tmp_path / "lb.json"
    link.symlink_to(real)
    write_atomically(str(link), NEW)
    assert link.is_symlink() and real.read_bytes() == NEW
    assert sorted(os.listdir(tmp_path)) == ["lb.json", "real"]
    assert os.listdir(tmp_path / "real") == ["lb.json"]


def a_link_to_a_file_elsewhere(place, elsewhere):
    elsewhere.write_bytes(OLD)
    elsewhere.chmod(0o604)
    place.symlink_to(elsewhere)


def a_link_to_nothing(place, elsewhere):
    place.symlink_to(elsewhere)


def a_named_pipe(place, elsewhere):
    os.mkfifo(place)
    # Read without waiting: a pipe wrongly written to would otherwise hold the test up for ever.
    return os.open(place, os.O_RDONLY | os.O_NONBLOCK)


@pytest.mark.parametrize("found", [a_link_to_a_file_elsewhere, a_link_to_nothing, a_named_pipe])
def test_a_name_the_command_made_is_replaced_whatever_is_found_there(tmp_path, umask_027, found):
    (tmp_path / "out").mkdir()
    place, elsewhere = tmp_path / "out" / "lb.json", tmp_path / "elsewhere.json"
    reader = found(place, elsewhere)
    try:
        write_atomically(str(place), NEW, follow_links=False)
        if reader is not None:
            assert os.read(reader, len(NEW)) == b"", "nothing was written into the pipe"
    finally:
        if reader is not None:
            os.close(reader)
    assert not place.is_symlink() and place.read_bytes() == NEW
    assert stat.S_IMODE(os.stat(place).st_mode) == 0o640, "the permissions of a new file"
    assert os.listdir(tmp_path / "out") == ["lb.json"]
    if found is a_link_to_a_file_elsewhere:
        assert elsewhere.read_bytes() == OLD and stat.S_IMODE(os.stat(elsewhere).st_mode) == 0o604
    else:
        assert not elsewhere.exists()


def test_a_path_that_is_no_regular_file_is_written_to_not_replaced(tmp_path):
    pipe = tmp_path / "pipe"
    os.mkfifo(pipe)
    reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)  # the pipe holds all of NEW
    try:
        write_atomically(str(pipe), NEW)
        assert os.read(reader, 2 * len(NEW)) == NEW
    finally:
        os.close(reader)
    assert stat.S_ISFIFO(os.stat(pipe).st_mode)
    assert os.listdir(tmp_path) == ["pipe"]


@pytest.mark.parametrize("where", ["missing/lb.json", ""])
def test_a_place_that_cannot_be_written_is_a_one_line_file_problem(tmp_path, where):
    path = str(tmp_path / where) if where else str(tmp_path)
    with pytest.raises(FileProblem) as raised:
        write_atomically(path, NEW)
    message = str(raised.value)
    assert message.startswith(f"cannot write {path!r}: ") and "\n" not in message
    assert os.listdir(tmp_path) == []


def test_an_interrupt_during_the_write_comes_after_the_file_is_in_place(tmp_path, monkeypatch):
    target = tmp_path / "lb.json"
    target.write_bytes(OLD)
    replace = os.replace

    def interrupted_replace(source, destination):
        signal.pthread_kill(threading.get_ident(), signal.SIGINT)
        replace(source, destination)

    monkeypatch.setattr(os, "replace", interrupted_replace)
    with pytest.raises(KeyboardInterrupt):
        write_atomically(str(target), NEW)
    assert target.read_bytes() == NEW
    assert os.listdir(tmp_path) == ["lb.json"]
    assert signal.pthread_sigmask(signal.SIG_BLOCK, []) == set(), "the signals are let through again"
