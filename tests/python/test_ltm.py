"""The configuration container: LTM(val), its four list attributes and its formats."""
import re

import pytest

from corvane import LTM, Pool, SnatPool, Virtual, partition

CONFIG = """auth partition Common {
    description "the default"
}
auth partition Tenant {
    default-route-domain 2
}
ltm virtual /Common/vs1 {
    destination /Common/10.1.1.1:80
    ip-protocol tcp
    mask 255.255.255.255
    pool /Common/web
}
sys global-settings {
    hostname lb1
}
ltm virtual /Tenant/vs2 {
    destination /Tenant/10.2.2.2:443
}
ltm pool /Common/web {
    members {
        /Common/10.0.0.1:80 {
            address 10.0.0.1
        }
        /Common/web.example:80 {
            fqdn {
                autopopulate enabled
                name web.example
            }
        }
    }
    monitor /Common/http
}
ltm virtual /Common/vs3 {
    destination /Common/10.3.3.3:80
    vlans {
        /Common/v1
    }
    vlans-enabled
}
ltm pool //odd {
    members {
        //x {
            address 10.9.9.9
        }
    }
}
ltm snatpool /Common/sp {
    members {
        /Common/10.5.5.5
    }
}
"""

EMPTY = "partitions: 0, virtual_servers: 0, pools: 0, snat_pools: 0"


@pytest.mark.parametrize("text", ["", "nothing to see\n", "ltm node /Common/n1 {\n address 1.1.1.1\n}\n"])
def test_text_without_stanzas_gives_the_default_partition(text):
    ltm = LTM(text)
    assert str(ltm) == "partitions: 1, virtual_servers: 0, pools: 0, snat_pools: 0"
    (common,) = ltm.partitions
    assert (common.name, common.rd, common.description) == ("Common", 0, "")


def test_lists_keep_the_stanza_order():
    ltm = LTM(CONFIG)
    assert str(ltm) == "partitions: 2, virtual_servers: 3, pools: 2, snat_pools: 1"
    assert [p.name for p in ltm.partitions] == ["Common", "Tenant"]
    assert [v.name.val() for v in ltm.virtual_servers] == ["/Common/vs1", "/Tenant/vs2", "/Common/vs3"]
    assert [p.name.val() for p in ltm.pools] == ["web", "//odd"]
    assert [m.name.val() for m in ltm.pools[1].members] == ["//x"]
    assert ltm.pools[0].members[1].destination == "web.example"


def test_reads_back_equal_through_every_format():
    ltm = LTM(CONFIG)
    text = ltm.to_json()
    for back in (LTM.from_json(text), LTM.from_yaml(ltm.to_yaml()), LTM.from_toml(ltm.to_toml())):
        assert back.to_json() == text


def test_new_default_in_every_format():
    ltm = LTM.new_default()
    assert str(ltm) == EMPTY
    assert re.fullmatch(r"LTM at 0x[0-9a-f]+, " + EMPTY, repr(ltm))
    assert ltm.to_json() == '{"partitions":[],"virtual_servers":[],"pools":[],"snat_pools":[]}'
    assert ltm.to_yaml() == "partitions: []\nvirtual_servers: []\npools: []\nsnat_pools: []\n"
    assert ltm.to_toml() == "partitions = []\nvirtual_servers = []\npools = []\nsnat_pools = []\n"
    assert list(ltm.to_dict().items()) == [("partitions", []), ("virtual_servers", []), ("pools", []),
                                           ("snat_pools", [])]
    for reader, writer in ((LTM.from_json, ltm.to_json), (LTM.from_yaml, ltm.to_yaml), (LTM.from_toml, ltm.to_toml)):
        assert str(reader(writer())) == EMPTY


@pytest.mark.parametrize("ltm", [LTM.new_default(), LTM(CONFIG)], ids=["empty", "full"])
def test_csv_always_fails(ltm):
    with pytest.raises(ValueError) as error:
        ltm.try_to_csv()
    assert str(error.value) == (
        "CSV write error: cannot serialize sequence container inside struct when writing headers from structs"
    )


def test_toml_headers_are_dotted_paths():
    toml = LTM(CONFIG).to_toml()
    headers = [line for line in toml.splitlines() if line.startswith("[")]
    assert headers[:3] == ["[[partitions]]", "[[partitions]]", "[[virtual_servers]]"]
    assert "[[pools.members]]" in headers and "[pools.members.fqdn]" in headers
    assert "\n\n[[pools]]\n" in toml


def test_reads_are_copies():
    ltm = LTM(CONFIG)
    assert ltm.pools is not ltm.pools
    ltm.pools[0].description = "x"
    assert ltm.pools[0].description == ""


def test_writes_store_copies():
    ltm = LTM(CONFIG)
    p1, p2 = ltm.pools
    ltm.pools = (p2, p1)
    assert [p.name.val() for p in ltm.pools] == ["//odd", "web"]
    assert ltm.pools[0] is not p2
    p2.description = "later"
    assert ltm.pools[0].description == ""
    ltm.partitions = ltm.partitions
    assert [p.name for p in ltm.partitions] == ["Common", "Tenant"]
    ltm.partitions = []
    assert ltm.partitions == []


@pytest.mark.parametrize(
    "attribute, value, message",
    [
        ("virtual_servers", lambda ltm: [ltm.pools[0]], "'Pool' object cannot be converted to 'Virtual'"),
        ("pools", lambda ltm: 5, "'int' object cannot be converted to 'Sequence'"),
        ("pools", lambda ltm: [5], "'int' object cannot be converted to 'Pool'"),
        ("pools", lambda ltm: "abc", None),
        ("partitions", lambda ltm: [ltm.pools[0].members[0]], "'PoolMember' object cannot be converted to 'partition'"),
        ("snat_pools", lambda ltm: [SnatPool.new_default(), Virtual.new_default()],
         "'Virtual' object cannot be converted to 'SnatPool'"),
    ],
)
def test_refused_list_writes_leave_the_list_unchanged(attribute, value, message):
    ltm = LTM(CONFIG)
    before = ltm.to_json()
    with pytest.raises(TypeError) as error:
        setattr(ltm, attribute, value(ltm))
    if message is not None:
        assert str(error.value) == message
    assert ltm.to_json() == before


def test_list_attributes_cannot_be_deleted():
    ltm = LTM(CONFIG)
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del ltm.pools
    assert len(ltm.pools) == 2


def test_a_sequence_reading_the_object_being_written():
    ltm = LTM(CONFIG)

    class Sneaky:
        def __len__(self):
            return 1

        def __getitem__(self, index):
            if index:
                raise IndexError
            return ltm.pools[0]

    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        ltm.pools = Sneaky()
    assert len(ltm.pools) == 2


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: LTM(), "LTM.__new__() missing 1 required positional argument: 'val'"),
        (lambda: LTM("a", "b"), "LTM.__new__() takes 1 positional arguments but 2 were given"),
    ],
)
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as error:
        call()
    assert str(error.value) == message


def test_constructor_by_keyword_and_argument_type():
    assert str(LTM(val="")) == "partitions: 1, virtual_servers: 0, pools: 0, snat_pools: 0"
    with pytest.raises(TypeError, match="^argument 'val': 'int' object cannot be converted to "):
        LTM(val=5)


def test_an_unconvertible_route_domain_skips_only_that_partition():
    ltm = LTM("auth partition Bad {\n    default-route-domain x\n}\nauth partition Good { }\n")
    assert [p.name for p in ltm.partitions] == ["Good", "Common"]


@pytest.mark.parametrize(
    "text, message",
    [
        ("{}", "missing field `partitions` at line 1 column 2"),
        ("[]", "invalid length 0, expected struct LTM with 4 elements at line 1 column 2"),
        ('{"partitions":[]}', "missing field `virtual_servers` at line 1 column 17"),
        ('{"partitions":[{"name":"a"}],"virtual_servers":[1]}',
         "invalid type: integer `1`, expected struct Virtual at line 1 column 49"),
    ],
)
def test_reader_errors(text, message):
    with pytest.raises(RuntimeError) as error:
        LTM.from_json(text)
    assert str(error.value) == message


def test_elements_are_objects_of_their_classes():
    ltm = LTM(CONFIG)
    for attribute, cls in (("partitions", partition), ("virtual_servers", Virtual), ("pools", Pool),
                           ("snat_pools", SnatPool)):
        assert all(type(item) is cls for item in getattr(ltm, attribute))


def test_pools_of_two_folders_stay_apart():
    ltm = LTM("""ltm pool /Tenant/app/web_pool {
}
ltm pool /Tenant/other/web_pool {
}
ltm virtual /Tenant/app/vs {
    destination /Tenant/10.0.0.1:80
    pool /Tenant/app/web_pool
}
""")
    vs = ltm.virtual_servers[0]
    assert [p.get_full_path() for p in ltm.pools if p.get_full_path() == str(vs.pool)] == ["/Tenant/app/web_pool"]


def test_four_threads_parsing_and_converting_shared_inputs_get_the_same_results():
    # Long texts are parsed and read with the interpreter lock released, so these threads overlap;
    # each must find exactly what a parse on its own finds.
    import pathlib
    from concurrent.futures import ThreadPoolExecutor

    sample = (pathlib.Path(__file__).resolve().parents[2] / "examples" / "sample.conf").read_text()
    text = sample * 40
    ltm = LTM(text)
    expected = (ltm.to_json(), ltm.to_dict())
    texts = {"json": expected[0], "yaml": ltm.to_yaml(), "toml": ltm.to_toml()}
    readers = {"json": LTM.from_json, "yaml": LTM.from_yaml, "toml": LTM.from_toml}

    def work(task):
        built = LTM(text) if task == "text" else readers[task](texts[task])
        return built.to_json(), built.to_dict()

    tasks = ["text", "json", "yaml", "toml"] * 4
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(work, tasks))
    assert results == [expected] * len(tasks)


INTERRUPTED_PARSES = """
import os, signal, sys, threading
import corvane
text = open(sys.argv[1]).read() * 200
try:
    threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT)).start()
    while True:
        corvane.LTM(text)
except KeyboardInterrupt:
    sys.exit(0)
"""


def test_ctrl_c_during_long_parses_is_delivered():
    # The parse runs with the interpreter lock released; the interrupt must still reach Python when
    # it returns (a lost one would loop until the hang guard).
    import pathlib
    import subprocess
    import sys

    sample = pathlib.Path(__file__).resolve().parents[2] / "examples" / "sample.conf"
    finished = subprocess.run([sys.executable, "-c", INTERRUPTED_PARSES, str(sample)], capture_output=True,
                              text=True, timeout=120)
    assert finished.returncode == 0, finished.stderr


DAEMON_PARSES_AT_EXIT = """
import sys, threading, time
import corvane
text = open(sys.argv[1]).read() * 10  # above the size parsed with the lock released
def parse_forever():
    while True:
        corvane.LTM(text)
for _ in range(2):
    threading.Thread(target=parse_forever, daemon=True).start()
time.sleep(0.1)
"""


def test_daemon_threads_parsing_while_the_interpreter_exits_let_it_exit_cleanly():
    # A thread that asks for the lock back during shutdown is ended by the interpreter; that must
    # not abort the process. Short parses make the threads ask for it often, so most runs of a
    # faulty build abort.
    import pathlib
    import subprocess
    import sys

    sample = pathlib.Path(__file__).resolve().parents[2] / "examples" / "sample.conf"
    for _ in range(10):
        finished = subprocess.run([sys.executable, "-c", DAEMON_PARSES_AT_EXIT, str(sample)], capture_output=True,
                                  text=True, timeout=120)
        assert (finished.returncode, finished.stderr) == (0, "")


TENANTS = """auth partition TenantA { }\r
auth partition TenantB { }\r
ltm pool /TenantA/web_pool {\r
    members {\r
        /TenantA/10.0.0.1:80 {\r
            address 10.0.0.1\r
            metadata {\r
                source {\r
                    value declaration\r
                }\r
            }\r
        }\r
        /TenantA/10.0.0.1:8080 {\r
            address 10.0.0.1\r
        }\r
    }\r
    monitor /Common/http\r
}\r
# a comment between stanzas\r
ltm pool /TenantB/web_pool {\r
    members {\r
        /TenantB/2001:db8::1%3.443 { }\r
        /TenantB/2001:db8::2.https {\r
            address 2001:db8::2\r
        }\r
    }\r
}\r
ltm pool /TenantB/broken_pool {\r
    members {\r
        # a note where a member should be\r
        /TenantB/10.9.9.9:80 {\r
            address 10.9.9.9\r
        }\r
    }\r
    monitor /Common/tcp\r
}\r
ltm virtual /TenantA/vs {\r
    destination /TenantA/192.0.2.1:80\r
    pool web_pool\r
}\r
ltm virtual /TenantB/vs {\r
    destination /TenantB/192.0.2.2:443\r
    profiles {\r
        /Common/tcp { }\r
    }\r
    pool /TenantB/web_pool\r
}\r
ltm virtual /TenantB/broken_vs {\r
    profiles {\r
        /Common/tcp { context all }\r
        /Common/http { }\r
    }\r
    pool /TenantB/web_pool\r
}\r
"""


def test_each_virtual_server_finds_exactly_its_own_pool():
    ltm = LTM(TENANTS)
    pools = {pool.get_full_path(): pool for pool in ltm.pools}
    # The blocks that cannot be read leave their stanzas out, never half-read.
    assert list(pools) == ["/TenantA/web_pool", "/TenantB/web_pool"]
    assert [str(v.name) for v in ltm.virtual_servers] == ["/TenantA/vs", "/TenantB/vs"]
    found = {str(v.name): pools[v.pool.full_path(v.name.partition())] for v in ltm.virtual_servers}
    assert {name: pool.partition for name, pool in found.items()} == {"/TenantA/vs": "TenantA", "/TenantB/vs": "TenantB"}
    members = {path: [(str(m.name), m.port, m.destination) for m in pool.members] for path, pool in pools.items()}
    assert members == {
        "/TenantA/web_pool": [("10.0.0.1", "80", "10.0.0.1"), ("10.0.0.1", "8080", "10.0.0.1")],
        "/TenantB/web_pool": [("2001:db8::1", "443", "none"), ("2001:db8::2", "https", "2001:db8::2")],
    }
    assert pools["/TenantA/web_pool"].monitor == "/Common/http"
    for text, reader in ((ltm.to_json(), LTM.from_json), (ltm.to_yaml(), LTM.from_yaml), (ltm.to_toml(), LTM.from_toml)):
        back = reader(text)
        assert [(p.get_full_path(), [m.port for m in p.members]) for p in back.pools] == [
            ("/TenantA/web_pool", ["80", "8080"]), ("/TenantB/web_pool", ["443", "https"])]


@pytest.mark.parametrize("text", ["smile \U0001F600", "\U0001F600\n\U00010000", "a\tb\U0001F600", "\ue400\ue000\ue001"])
def test_yaml_writes_characters_above_the_basic_plane_as_they_are(text):
    p = Pool("ltm pool web { }")
    p.description = text
    written = p.to_yaml()
    assert "\\U" not in written and all(c in written for c in text if c not in "\t")
    assert Pool.from_yaml(written).description == text
