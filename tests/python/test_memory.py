"""Failing reads give their memory back: a read that fails, many times over, leaves the process's
memory where it was. Leaks of a few hundred bytes a call show as megabytes here. And a read that
runs out of memory raises MemoryError, whenever it runs out and in whichever thread."""
import os
import subprocess
import sys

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


# Run apart, since it caps the address space. Each reader is called with the address space capped
# at what is in use plus 0 to 16 MB, in the main thread and in a thread of its own that has never
# called the module, whose thread-local storage the C library makes only on first use (the reserve
# it would otherwise take it from is switched off, as other libraries can use it up).
OUT_OF_MEMORY_PROBE = """
import resource, sys, threading
import corvane
block = "ltm pool /Common/p%d {\\n    members {\\n        /Common/10.0.0.1:80 {\\n            address 10.0.0.1\\n        }\\n    }\\n}\\n"
config = "".join(block % i for i in range(400_000))
reader = sys.argv[1]
text = config if reader == "LTM" else getattr(corvane.LTM(config), "to_" + reader)()
read = corvane.LTM if reader == "LTM" else getattr(corvane.LTM, "from_" + reader)
outcomes = []

def attempt(extra):
    in_use = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
    resource.setrlimit(resource.RLIMIT_AS, (in_use + extra, resource.RLIM_INFINITY))
    try:
        read(text)
        outcomes.append("read")
    except MemoryError:
        outcomes.append("MemoryError")
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

for extra in range(0, 16 * 2**20 + 1, 2**20):
    attempt(extra)
    thread = threading.Thread(target=attempt, args=(extra,))
    thread.start()
    thread.join()
assert read(text).to_json() == corvane.LTM(config).to_json()  # the interpreter carries on
print(" ".join(outcomes))
"""


@pytest.mark.skipif(sys.platform != "linux", reason="reads /proc")
@pytest.mark.skipif("ASAN_OPTIONS" in os.environ, reason="the sanitizers reserve address space of their own")
@pytest.mark.parametrize("reader", ["LTM", "json", "yaml", "toml"])
def test_running_out_of_memory_anywhere_in_any_thread_is_a_memory_error(reader):
    environment = {**os.environ, "GLIBC_TUNABLES": "glibc.rtld.optional_static_tls=0"}
    finished = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY_PROBE, reader], capture_output=True,
                              text=True, env=environment, timeout=600)
    assert finished.returncode == 0, finished.stderr
    assert finished.stdout.split() == ["MemoryError"] * 34
