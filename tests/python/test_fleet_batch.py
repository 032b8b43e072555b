"""Batches in several processes: corvane_fleet.run_batch, and run_with_progress around it."""
import multiprocessing
import os
import select
import signal
import subprocess
import sys
import time
from pathlib import Path
from types import SimpleNamespace

import pytest

from corvane_fleet import ItemLost, run_batch, run_with_progress

# Set by an item's work to let another item's work finish; the workers are forked from this
# process, so they share it.
gate = None


@pytest.fixture
def fresh_gate():
    global gate
    gate = multiprocessing.get_context("fork").Event()
    yield gate
    gate = None


def tenfold_when_the_gate_opens(number):
    """Item 0 waits for the gate, which item 2 opens; item 2 is handed out only once item 1's
    result is in, so item 1 is done before item 0."""
    if number == 0:
        assert gate.wait(60)
    if number == 2:
        gate.set()
    return number * 10


def test_results_come_in_the_order_of_the_items_whatever_finishes_first(fresh_gate):
    assert list(run_batch(tenfold_when_the_gate_opens, [0, 1, 2, 3], 2)) == [0, 10, 20, 30]
    assert multiprocessing.active_children() == []


@pytest.fixture
def hang_guard():
    """Fails a test that would otherwise hang for ever; the bound says nothing of how fast it is."""
    def expire(signum, frame):
        raise TimeoutError("the batch hangs")

    previous = signal.signal(signal.SIGALRM, expire)
    signal.alarm(HANG_GUARD_MS // 1000)
    yield
    signal.alarm(0)
    signal.signal(signal.SIGALRM, previous)


def fail_on_one(number):
    if number == 1:
        raise ValueError(f"item {number}")
    return number


def test_an_error_in_the_work_is_raised_and_the_workers_stop():
    results = run_batch(fail_on_one, [0, 1, 2], 2)
    with pytest.raises(ValueError, match="item 1"):
        list(results)
    assert multiprocessing.active_children() == []


def end_as_told(item):
    """An item is (number, how its worker ends): None for not at all."""
    number, end = item
    if end == "exit":
        os._exit(3)
    if end == "kill":
        os.kill(os.getpid(), signal.SIGKILL)
    return number


@pytest.mark.parametrize("ends", [
    [None, "exit", None, None, None],
    [None, None, None, "kill"],  # no item is left for a new worker
    ["kill", "exit", "kill", "kill", None],  # every worker dies: only new ones go on
], ids=["one-of-several", "the-last", "all-but-one"])
def test_a_worker_that_dies_loses_its_item_alone_and_a_new_one_does_the_rest(ends, hang_guard):
    lost = {"exit": ItemLost.worker_ended(3), "kill": ItemLost.worker_ended(-signal.SIGKILL)}
    results = list(run_batch(end_as_told, list(enumerate(ends)), 2))
    assert results == [lost[end] if end else number for number, end in enumerate(ends)]
    assert multiprocessing.active_children() == []


@pytest.mark.parametrize("exitcode, said", [
    (-signal.SIGKILL, "the worker process was killed by signal 9"),
    (3, "the worker process ended with status 3"),
])
def test_a_lost_worker_says_how_it_ended(exitcode, said):
    assert str(ItemLost.worker_ended(exitcode)) == said


def out_of_memory():
    raise MemoryError


class TooLargeToSend:
    def __reduce__(self):
        raise MemoryError


class TooLargeToReceive:
    def __reduce__(self):
        return out_of_memory, ()


def result_too_large(number):
    """Item 1's result cannot be sent back, item 2's cannot be taken in; the others come back."""
    return {1: TooLargeToSend(), 2: TooLargeToReceive()}.get(number, number)


def test_a_result_that_does_not_fit_in_memory_on_its_way_back_loses_its_item_alone(hang_guard):
    lost = ItemLost("out of memory")
    assert list(run_batch(result_too_large, [0, 1, 2, 3, 4], 2)) == [0, lost, lost, 3, 4]
    assert multiprocessing.active_children() == []


def outcome_of(task):
    return SimpleNamespace(problem=None, unread=0, nothing_recognised=False)


def test_a_batch_run_to_its_end_lets_its_workers_end_by_themselves(monkeypatch):
    terminated = []
    monkeypatch.setattr(multiprocessing.Process, "terminate", lambda worker: terminated.append(worker.pid))
    tasks = [SimpleNamespace(source=SimpleNamespace(label=f"lb{number}.conf")) for number in range(4)]
    assert run_with_progress(outcome_of, tasks, 2, True, "prog", lambda outcome: 0, verb="convert",
                             done_word="converted") == 0
    assert terminated == []
    assert multiprocessing.active_children() == []


def first_or_never(number):
    """Item 0 is done at once; the others wait for a gate that stays shut."""
    return number if number == 0 else gate.wait(60)


def test_leaving_a_batch_early_stops_the_workers_at_once(fresh_gate):
    results = run_batch(first_or_never, [0, 1, 2], 2)
    assert next(results) == 0
    workers = multiprocessing.active_children()
    assert len(workers) == 2
    results.close()
    assert [worker.exitcode for worker in workers] == [-signal.SIGTERM] * 2


# A parent that hands out two items, each waiting for a file to appear, and prints its workers'
# process ids once both have started.
ORPHANING_PARENT = """
import os, sys, time
from corvane_fleet import run_batch

def wait_for_the_file(number):
    os.write(1, b"%d\\n" % os.getpid())  # one write, so that the two workers' lines never mix
    while not os.path.exists(sys.argv[1]):
        time.sleep(0.01)
    return number

for _ in run_batch(wait_for_the_file, [0, 1], 2):
    pass
"""


def wait_until_ended(pids):
    """Waits for the processes `pids`, which are not this process's children, to end: a process
    descriptor becomes readable once its process has ended. Whether they end is what is tested; the
    bound on the wait only keeps a failure from hanging the suite."""
    descriptors = []
    try:
        for pid in pids:
            try:
                descriptors.append(os.pidfd_open(pid))
            except ProcessLookupError:  # already gone
                pass
        for descriptor in descriptors:
            poller = select.poll()
            poller.register(descriptor, select.POLLIN)
            assert poller.poll(HANG_GUARD_MS), "the workers are still there"
    finally:
        for descriptor in descriptors:
            os.close(descriptor)


# Only for a test that would otherwise hang for ever when it fails.
HANG_GUARD_MS = 120_000


def wait_until_reading_a_socket(pids):
    """Returns once the processes `pids` sleep in a read from a socket; the count of looks only
    keeps a failure from hanging the suite."""
    for _ in range(12_000):
        if all("unix_stream_read" in Path(f"/proc/{pid}/wchan").read_text() for pid in pids):
            return
        time.sleep(0.01)
    pytest.fail("the workers do not wait for their next item")


# Killed at work, the parent has no result of theirs: each finds the parent gone as it sends.
# Stopped, then killed once they sent their results and wait for the next item: the results
# unread make the parent's end reset, not merely closed.
@pytest.mark.parametrize("results_sent", [False, True], ids=["killed-at-work", "killed-with-results-unread"])
def test_workers_whose_parent_is_killed_finish_their_item_and_end_quietly(tmp_path, results_sent):
    flag = tmp_path / "go"
    parent = subprocess.Popen([sys.executable, "-c", ORPHANING_PARENT, str(flag)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        workers = [int(parent.stdout.readline()) for _ in range(2)]
        if results_sent:
            parent.send_signal(signal.SIGSTOP)
            flag.touch()
            wait_until_reading_a_socket(workers)
        parent.kill()
        parent.wait()
        flag.touch(exist_ok=True)
        wait_until_ended(workers)
        assert parent.stderr.read() == b""
    finally:
        parent.stdout.close()
        parent.stderr.close()
