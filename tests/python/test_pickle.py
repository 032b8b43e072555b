"""Pickling and copying: every class pickles with every protocol, and copies, keeping every field as
it was, blank texts and usual values included (which the JSON form leaves out); a state that is
not one raises."""
import copy
import multiprocessing
import pickle
import random
import re
import subprocess
import sys
import types
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

import pytest

import corvane
from corvane import LTM, LtmPath, MemberFqdn, Pool, PoolMember, Snat, SnatPool, Virtual, partition

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = (ROOT / "examples" / "sample.conf").read_text(encoding="utf-8")
GENERATOR = ROOT / "bench" / "gen_config.py"
PROTOCOLS = list(range(pickle.HIGHEST_PROTOCOL + 1))

Profile = type(Virtual("ltm virtual v {\n destination d\n profiles {\n /Common/tcp { }\n }\n}").profiles[0])


def fields(cls):
    return [name for name, member in vars(cls).items() if isinstance(member, types.GetSetDescriptorType)]


def complete(value):
    """Every field, at every depth, with the class of every object: what an exact copy keeps."""
    if isinstance(value, LtmPath):
        return ("LtmPath", value.val())
    if isinstance(value, list):
        return [complete(item) for item in value]
    if isinstance(value, tuple):
        return tuple(complete(item) for item in value)
    if value is None or isinstance(value, (str, int)):
        return (type(value).__name__, value)
    return (type(value).__name__, {name: complete(getattr(value, name)) for name in fields(type(value))})


# ---- one object of each kind with every field set, blank, or as it comes -----------------------

def made(obj, **values):
    for name, value in values.items():
        setattr(obj, name, value)
    return obj


def profile(name, context):
    return made(Profile(), name=name, context=context)


def blank_member():
    # Each of these values is left out of JSON, or written so that reading brings back another.
    return made(PoolMember(" 10.0.0.1:80 "), destination=" ", priority_group=0, session="", state="\t",
                fqdn=made(MemberFqdn("kept.example"), autopopulate="DISABLED"), monitor=" Default ", ratio=1,
                port=" ")


def full_member():
    return made(PoolMember("/Zürich/10.0.0.2:https"), destination="10.0.0.2", priority_group=65535,
                session="user-enabled", state="user-up", fqdn=made(MemberFqdn("名前.example"), autopopulate="enabled"),
                monitor="/Common/http and /Common/tcp", ratio=65535, port="https")


def every_field_virtual():
    return made(Virtual.new_default(), name="/Tenant/vs ☃", destination="/Tenant/10.1.1.1%2:443", description=" ",
                ip_protocol="tcp", creation_time="", last_modified_time=None,
                profiles=[profile("/Common/tcp", None), profile("", ""), profile("/Common/http", "clientside")],
                mask="255.255.255.255", pool="", snat=made(Snat(), type_=" ", pool="\n"), translate_address="",
                translate_port="disabled", vlans=["", "/Common/vlan é"], vlans_enabled=False, source="0.0.0.0/0",
                disabled=True, rules=[], policies=[("/Common/p", []), ("/Common/ü", ["", "a line", "  "])],
                fw_enforced_policy="", security_log_profiles=["/Common/Log all requests"])


def blank_pool():
    return made(Pool("ltm pool /Tenant/web {\n}\n"), members=[blank_member(), PoolMember.new_default(), full_member()],
                monitor=" ", description="", min_active_members=0, lb_mode=" Round-Robin ", partition="common")


def assembled_ltm():
    return made(LTM.new_default(),
                partitions=[made(partition("auth partition P {\n}\n"), description="  ", rd=65535)],
                virtual_servers=[every_field_virtual(), Virtual.new_default()],
                pools=[blank_pool(), Pool("ltm pool empty {\n}\n")],
                snat_pools=[made(SnatPool.new_default(), members=["", " ", "ü"], partition=" ")])


def sample_ltm():
    return LTM(SAMPLE)


# (id, factory, whether JSON loses some of it)
CASES = [
    ("partition-parsed", lambda: sample_ltm().partitions[1], False),
    ("partition-blank", lambda: made(partition("auth partition P {\n}\n"), name="Zürich ☃", rd=65535,
                                     description=" \t "), True),
    ("partition-empty", lambda: made(partition("auth partition P {\n}\n"), name=""), False),
    ("virtual-parsed", lambda: sample_ltm().virtual_servers[0], False),
    ("virtual-default", Virtual.new_default, False),
    ("virtual-every-field", every_field_virtual, True),
    ("virtual-untrimmed-paths", lambda: Virtual.from_json(
        '{"name":" /Common/vs ","destination":"\\t/Common/d:80","pool":" /Common/p ","ip-protocol":"",'
        '"mask":""}'), False),
    ("profile-no-context", lambda: profile("/Common/tcp", None), False),
    ("profile-blank", lambda: profile("", ""), False),
    ("snat-default", Snat, False),
    ("snat-blank", lambda: made(Snat(), type_="  ", pool="\n"), True),
    ("pool-parsed", lambda: sample_ltm().pools[0], False),
    ("pool-blank", blank_pool, True),
    ("pool-no-members", lambda: Pool("ltm pool /Tenant/p {\n}\n"), False),
    ("member-default", PoolMember.new_default, False),
    ("member-blank", blank_member, True),
    ("member-full", full_member, False),
    ("fqdn-empty", lambda: MemberFqdn(""), False),
    ("fqdn-disabled-named", lambda: made(MemberFqdn("ä.example"), autopopulate="Disabled"), False),
    ("snatpool-default", SnatPool.new_default, False),
    ("snatpool-blank", lambda: made(SnatPool.new_default(), members=["", " ", "ü"], partition=" "), False),
    ("snatpool-parsed", lambda: sample_ltm().snat_pools[0], False),
    ("ltm-default", LTM.new_default, False),
    ("ltm-sample", sample_ltm, False),
    ("ltm-assembled", assembled_ltm, True),
    ("path-empty", lambda: LtmPath(""), False),
    ("path-full", lambda: LtmPath("/Common/10.1.1.1%2:https"), False),
    ("path-non-ascii", lambda: LtmPath("/Zürich/東京:80"), False),
    ("path-untrimmed", lambda: Pool.from_json('{"name":" /Common/p "}').name, False),
]
IDS = [case_id for case_id, _, _ in CASES]
FACTORIES = [factory for _, factory, _ in CASES]


def test_every_class_has_cases():
    # Tables are made again from their LTM rather than pickled (test_tables.py).
    public = {getattr(corvane, name) for name in corvane.__all__} - {corvane.Table}
    assert {type(make()) for make in FACTORIES} == public | {Profile}


def test_the_untrimmed_cases_are_untrimmed():
    # Paths made in Python are trimmed; these come from JSON, which keeps them as written.
    factories = dict(zip(IDS, FACTORIES))
    assert factories["path-untrimmed"]().val() == " /Common/p "
    assert factories["virtual-untrimmed-paths"]().destination.val() == "\t/Common/d:80"


# ---- pickling ----------------------------------------------------------------------------------

@pytest.mark.parametrize("protocol", PROTOCOLS)
@pytest.mark.parametrize("make", FACTORIES, ids=IDS)
def test_pickling_keeps_every_field(make, protocol):
    original = make()
    back = pickle.loads(pickle.dumps(original, protocol=protocol))
    assert type(back) is type(original) and back is not original
    assert complete(back) == complete(original)
    if hasattr(original, "to_json"):
        assert back.to_json() == original.to_json()
    else:
        assert back == original


@pytest.mark.parametrize("make", [factory for _, factory, lossy in CASES if lossy],
                         ids=[case_id for case_id, _, lossy in CASES if lossy])
def test_pickling_keeps_what_json_leaves_out(make):
    original = make()
    assert complete(type(original).from_json(original.to_json())) != complete(original)
    assert complete(pickle.loads(pickle.dumps(original))) == complete(original)


def generated_config(tmp_path_factory):
    out = tmp_path_factory.mktemp("generated") / "config.txt"
    subprocess.run([sys.executable, str(GENERATOR), "--size-mb", "0.3", "--seed", "7", "--out", str(out)], check=True)
    return out.read_text(encoding="utf-8")


@pytest.fixture(scope="module")
def generated_ltm(tmp_path_factory):
    return LTM(generated_config(tmp_path_factory))


@pytest.mark.parametrize("protocol", [0, 2, pickle.HIGHEST_PROTOCOL])
def test_a_generated_configuration_comes_back_whole(generated_ltm, protocol):
    assert len(generated_ltm.pools) > 50 and any(pool.members for pool in generated_ltm.pools)
    back = pickle.loads(pickle.dumps(generated_ltm, protocol=protocol))
    assert back.to_json() == generated_ltm.to_json()
    assert complete(back) == complete(generated_ltm)


def test_a_record_pickled_among_other_objects_keeps_its_place():
    pool = blank_pool()
    path = LtmPath("/Common/x")
    back = pickle.loads(pickle.dumps({"pools": [pool, pool], "path": path, "n": 1}))
    assert back["n"] == 1 and back["path"] == path
    # Pickle writes an object once and refers to it after: one object comes back, as with any other.
    assert back["pools"][0] is back["pools"][1]
    assert complete(back["pools"][0]) == complete(pool)


# ---- across processes --------------------------------------------------------------------------

def parse_config(text):
    return LTM(text)


def mark_members(pool):
    members = pool.members
    for member in members:
        member.state += " (checked)"
    pool.members = members
    return pool


def test_records_travel_to_other_processes_and_back():
    # A new interpreter for each worker, so nothing reaches it but what was pickled.
    with ProcessPoolExecutor(max_workers=2, mp_context=multiprocessing.get_context("spawn")) as pool_of_workers:
        parsed = pool_of_workers.submit(parse_config, SAMPLE)
        pools = list(pool_of_workers.map(mark_members, [blank_pool(), *sample_ltm().pools]))
        ltm = parsed.result()
    assert ltm.to_json() == sample_ltm().to_json()
    assert complete(ltm) == complete(sample_ltm())
    expected = [mark_members(pool) for pool in [blank_pool(), *sample_ltm().pools]]
    assert [complete(pool) for pool in pools] == [complete(pool) for pool in expected]


# ---- copying -----------------------------------------------------------------------------------

def changed(value):
    """A different value of the same kind, or None when there is none to give."""
    if isinstance(value, bool):
        return not value
    if isinstance(value, int):
        return (value + 1) % 65536
    if isinstance(value, str) or value is None:
        return (value or "") + "·"
    if isinstance(value, LtmPath):
        return LtmPath(value.val() + "·")
    if isinstance(value, list):
        return value[1:] if value else None
    return None


def change_every_field(obj):
    """Changes every field that can be changed; returns how many were."""
    count = 0
    for name in fields(type(obj)):
        value = getattr(obj, name)
        if type(value) in (Snat, MemberFqdn):
            count += change_every_field(value)
            setattr(obj, name, value)
            continue
        new = changed(value)
        if new is None:
            continue
        try:
            setattr(obj, name, new)
        except TypeError:  # a path attribute that is set from a str
            setattr(obj, name, new.val())
        count += 1
    return count


@pytest.mark.parametrize("copier", [copy.copy, copy.deepcopy], ids=["copy", "deepcopy"])
@pytest.mark.parametrize("make", FACTORIES, ids=IDS)
def test_a_copy_is_equal_and_independent(make, copier):
    original = make()
    before = complete(original)
    duplicate = copier(original)
    assert type(duplicate) is type(original) and duplicate is not original
    assert complete(duplicate) == before
    if isinstance(original, LtmPath):
        assert duplicate == original
        return
    if change_every_field(duplicate):
        assert complete(duplicate) != before
    assert complete(original) == before


@pytest.mark.parametrize("copier", [copy.copy, copy.deepcopy], ids=["copy", "deepcopy"])
def test_a_copied_configuration_shares_no_member_with_its_original(copier):
    original = sample_ltm()
    before = complete(original)
    duplicate = copier(original)
    pools = duplicate.pools
    members = pools[0].members
    members[0].ratio = 77
    members.reverse()
    pools[0].members = members
    duplicate.pools = pools
    assert duplicate.pools[0].members[-1].ratio == 77
    assert complete(original) == before


# ---- states that are not one -------------------------------------------------------------------

def state_of(obj):
    function, (kind, state) = obj.__reduce__()
    assert function is corvane._from_state and kind == type(obj).__name__
    return state


def test_restoring_what_is_not_a_state_raises():
    pool_state = state_of(blank_pool())
    ltm_header = state_of(LTM.new_default())[:4]
    cases = [
        (("Pool", b""), ValueError, "cannot restore Pool: the state was not written for this layout"),
        (("Virtual", pool_state), ValueError, "cannot restore Virtual: the state was not written for this layout"),
        (("Pool", pool_state + b"\0"), ValueError, "cannot restore Pool: the state has 1 bytes after its value"),
        (("Pool", pool_state[:-1]), ValueError, "cannot restore Pool: the state ends inside a value"),
        # A list of 2**56 - 1 items in a few bytes: refused before any is made.
        (("LTM", ltm_header + b"\xff" * 7 + b"\x7f"), ValueError, "the state ends inside a value"),
        (("Builtins", pool_state), ValueError, "no class of corvane is named 'Builtins'"),
        (("pool", pool_state), ValueError, "no class of corvane is named 'pool'"),
        ((5, pool_state), TypeError, "'int' object cannot be converted to 'PyString'"),
        (("Pool", pool_state.decode("latin-1")), TypeError, "'str' object cannot be converted to 'PyBytes'"),
        (("Pool", bytearray(pool_state)), TypeError, "'bytearray' object cannot be converted to 'PyBytes'"),
        (("Pool",), TypeError, "missing 1 required positional argument: 'state'"),
    ]
    for arguments, error, message in cases:
        with pytest.raises(error, match=re.escape(message)):
            corvane._from_state(*arguments)


def test_a_text_that_is_not_utf8_is_refused():
    state = bytearray(state_of(made(partition("auth partition P {\n}\n"), name="é")))
    assert state[4:7] == b"\x02\xc3\xa9"  # the name's length, then its two bytes
    state[5:7] = b"\xed\xa0"  # half a surrogate
    with pytest.raises(ValueError, match="the state holds a text that is not UTF-8"):
        corvane._from_state("partition", bytes(state))


class Planted:
    """Pickles as a call to the module's reconstructor with the arguments given."""

    def __init__(self, *arguments):
        self.arguments = arguments

    def __reduce__(self):
        return corvane._from_state, self.arguments


@pytest.mark.parametrize("protocol", [0, pickle.HIGHEST_PROTOCOL])
def test_unpickling_a_planted_state_raises(protocol):
    for arguments, error in [(("LTM", b"\0" * 64), ValueError), (("LTM", None), TypeError), (("LTM",), TypeError)]:
        data = pickle.dumps(Planted(*arguments), protocol=protocol)
        with pytest.raises(error):
            pickle.loads(data)


def test_every_cut_short_state_raises():
    state = state_of(assembled_ltm())
    for size in range(len(state)):
        with pytest.raises(ValueError):
            corvane._from_state("LTM", state[:size])


@pytest.mark.parametrize("make", [assembled_ltm, every_field_virtual, full_member], ids=["ltm", "virtual", "member"])
def test_a_changed_state_is_refused_or_read_exactly(make):
    original = make()
    kind, state = type(original).__name__, state_of(original)
    rng = random.Random(1)
    read = 0
    for _ in range(1500):
        changed_state = bytearray(state)
        for _ in range(rng.randint(1, 3)):
            changed_state[rng.randrange(len(state))] = rng.randrange(256)
        try:
            back = corvane._from_state(kind, bytes(changed_state))
        except ValueError:
            continue
        read += 1
        # Every value has one state: what reads writes back the same bytes.
        assert state_of(back) == changed_state
    assert read > 0
