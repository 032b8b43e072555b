"""Failing reads give their memory back: a read that fails, many times over, leaves the process's
memory where it was. Leaks of a few hundred bytes a call show as megabytes here."""
import pytest

from corvane import LTM, MemberFqdn, SnatPool, partition

CALLS = 20_000
ALLOWED_GROWTH = 4 * 2**20


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096


FAILING_READS = [
    (MemberFqdn.from_yaml, "{'" + "''" * 42 + "x' y"),  # an unclosed flow mapping after a long quoted key
    (SnatPool.from_yaml, "name: a\x00b\nmembers: [x]\n"),  # a forbidden character
    (SnatPool.from_yaml, "m: &m [a]\nname: x\nmembers: *m\nq: 1\nq: 2\n"),  # a repeated key after an alias
    (LTM.from_yaml, "partitions: [" * 200),  # nesting beyond the limit
    (partition.from_json, '{"name": "P", "default-route-domain": 70000}'),
    (LTM.from_json, '{"partitions": [[[' + '{"a": 1},' * 50),
    (partition.from_toml, 'name = "P"\nrd = = 1\n'),
    (LTM.from_toml, "partitions = [" + "{a = 1}, " * 50),
]


@pytest.mark.parametrize("read, text", FAILING_READS)
def test_failing_reads_leave_memory_flat(read, text):
    def fail_many(times):
        for _ in range(times):
            with pytest.raises(RuntimeError):
                read(text)

    fail_many(CALLS // 10)  # allocator pools and caches reach their size first
    before = resident_bytes()
    fail_many(CALLS)
    assert resident_bytes() - before < ALLOWED_GROWTH
