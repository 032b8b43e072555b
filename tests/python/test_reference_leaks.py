"""A guard against reference leaks: the main paths, run many times, must not keep memory."""
import gc
import sys

import pytest

from corvane import LtmPath


def exercise():
    path = LtmPath("  /Common/10.1.1.1%2:https\n")
    path.val(), path.name(), path.partition(), path.partition("Other"), path.rd(), path.port()
    path.address(), path.full_path(), path.full_path(default_partition="Other")
    repr(path), str(path), len(path), bool(path), hash(path)
    path == LtmPath("/Common/x"), path != "x", path.__eq__(path)
    bare = LtmPath("vs1")
    bare.partition(None), bare.full_path("P"), bare.address()
    {path: 1}
    for failing in (
        lambda: LtmPath(),
        lambda: LtmPath(5),
        lambda: LtmPath("a", "b"),
        lambda: LtmPath(path="a", other=1),
        lambda: LtmPath("\udc80"),
        lambda: bare.full_path(),
        lambda: LtmPath("a b").name(),
        lambda: path.__eq__("x"),
        lambda: path.partition(1),
        lambda: path.full_path("a", default_partition="b"),
    ):
        try:
            failing()
        except (TypeError, RuntimeError, UnicodeEncodeError):
            pass


def allocated_blocks_after(rounds):
    for _ in range(rounds):
        exercise()
    gc.collect()
    return sys.getallocatedblocks()


@pytest.mark.skipif(not hasattr(sys, "getallocatedblocks"), reason="needs sys.getallocatedblocks")
def test_main_paths_keep_no_memory():
    allocated_blocks_after(200)  # warm caches: interned strings, method caches, the compiled pattern
    before = allocated_blocks_after(100)
    after = allocated_blocks_after(3000)
    # One leaked object per round would show as thousands of blocks.
    assert after - before < 200, f"{after - before} blocks kept over 3000 rounds"
