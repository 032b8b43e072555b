"""LtmPath: construction, the component questions, text slots, comparison and hashing."""
import pytest

from corvane import LtmPath

FAILS = "fails"  # name/address on a text the path pattern does not match
NO_PARTITION = "no partition"  # full_path without a known partition

# text, name, partition(), partition("Other"), rd, port, address, full_path(), full_path("Other")
WORKED_EXAMPLES = [
    ("/Common/vs1", "vs1", "Common", "Common", None, None, None, "/Common/vs1", "/Common/vs1"),
    ("vs1", "vs1", None, "Other", None, None, None, NO_PARTITION, "/Other/vs1"),
    ("Common/vs1", "vs1", "Common", "Common", None, None, None, "/Common/vs1", "/Common/vs1"),
    ("/Common/10.1.1.1%2:443", "10.1.1.1", "Common", "Common", 2, 443, "10.1.1.1", "/Common/10.1.1.1%2:443", "/Common/10.1.1.1%2:443"),
    ("/Common/10.1.1.1:https", "10.1.1.1", "Common", "Common", None, 443, "10.1.1.1", "/Common/10.1.1.1:https", "/Common/10.1.1.1:https"),
    ("/P/n:any", "n", "P", "P", None, 65535, None, "/P/n:any", "/P/n:any"),
    ("10.1.1.1:80", "10.1.1.1", None, "Other", None, 80, "10.1.1.1", NO_PARTITION, "/Other/10.1.1.1:80"),
    ("/Common/10.1.1.1%2", "10.1.1.1", "Common", "Common", 2, None, "10.1.1.1", "/Common/10.1.1.1%2", "/Common/10.1.1.1%2"),
    ("", FAILS, None, "Other", None, None, FAILS, NO_PARTITION, "/Other/"),
]


def answer(call):
    try:
        return call()
    except RuntimeError as error:
        if str(error) == "Invalid partition name!":
            return NO_PARTITION
        if str(error).startswith("Invalid object path: "):
            return FAILS
        raise


@pytest.mark.parametrize("row", WORKED_EXAMPLES, ids=lambda row: repr(row[0]))
def test_worked_examples(row):
    text, *expected = row
    path = LtmPath(text)
    got = [
        answer(path.name),
        path.partition(),
        path.partition("Other"),
        path.rd(),
        path.port(),
        answer(path.address),
        answer(path.full_path),
        answer(lambda: path.full_path("Other")),
    ]
    assert got == expected


# text, partition(), name(), rd(), port(), full_path("X")
FURTHER_READINGS = [
    ("/Common/app.app/vs1", "Common", "app.app", None, 65535, "/Common/app.app/vs1"),
    ("a/b/c", "a", "b", None, 65535, "/a/b/c"),
    ("/Common/", None, "Common", None, 65535, "/X/Common/"),
    ("Common/Common/vs1", "Common", "Common", None, 65535, "/Common/vs1"),
    ("Common//vs1", "Common", "vs1", None, None, "/Common//vs1"),
    ("//Common/vs1", None, FAILS, None, None, "/X/Common/vs1"),
    ("/Common/a%b", "Common", "a", None, 65535, "/Common/a%b"),
    ("/Common/vs1:", "Common", "vs1", None, 65535, "/Common/vs1:"),
    ("/Common/vs1%2:", "Common", "vs1", 2, None, "/Common/vs1%2:"),
    ("/Common/vs1:443x", "Common", "vs1", None, 65535, "/Common/vs1:443x"),
    ("/Common/2001:db8::1.80", "Common", "2001", None, 65535, "/Common/2001:db8::1.80"),
    ("a b", None, FAILS, None, None, "/X/a b"),
]


@pytest.mark.parametrize("row", FURTHER_READINGS, ids=lambda row: repr(row[0]))
def test_further_readings(row):
    text, *expected = row
    path = LtmPath(text)
    assert [path.partition(), answer(path.name), path.rd(), path.port(), path.full_path("X")] == expected


def test_full_path_without_partition_needs_a_default():
    assert LtmPath("a/b/c").full_path() == "/a/b/c"
    assert LtmPath("Common/Common/vs1").full_path() == "/Common/vs1"
    with pytest.raises(RuntimeError, match=r"^Invalid partition name!$"):
        LtmPath("/Common/").full_path()


def test_construction_trims_unicode_white_space():
    path = LtmPath("  /Common/vs1\n")
    assert path.val() == repr(path) == str(path) == "/Common/vs1"
    assert len(path) == 11
    assert LtmPath("\u3000\u00a0/P/x\u2029\x85").val() == "/P/x"
    # Inner white space and U+200B (not White_Space) stay.
    assert LtmPath(" a b ").val() == "a b"
    assert LtmPath("\u200b/P/x").val() == "\u200b/P/x"


def test_empty_path():
    path = LtmPath("")
    assert not path
    assert len(path) == 0
    assert repr(path) == str(path) == ""
    assert (path.rd(), path.port(), path.partition()) == (None, None, None)
    assert path.full_path("Common") == "/Common/"
    for question in (path.name, path.address):
        with pytest.raises(RuntimeError, match=r'^Invalid object path: ""$'):
            question()


def test_white_space_only_path_is_empty():
    assert not LtmPath(" \t\n")
    assert LtmPath(" x ")


def test_length_counts_utf8_bytes():
    assert len(LtmPath("/P/\u00e9")) == 5
    assert len(LtmPath("\U0001f600")) == 4


@pytest.mark.parametrize(
    "text, rd, port",
    [
        ("/Common/vs1:70000", None, None),
        ("/Common/vs1:65536", None, None),
        ("/Common/vs1:65535", None, 65535),
        ("/Common/vs1%65536", None, None),
        ("/Common/vs1%65535:1", 65535, 1),
        ("/Common/vs1%0:0", 0, 0),
        ("/Common/vs1:00080", None, 80),
        # Non-ASCII decimal digits fill the numeric groups but do not convert; no service lookup.
        ("/Common/vs1:\u0661\u0662", None, None),
        ("/Common/vs1%\u0661:80", None, 80),
        ("/Common/vs1:HTTP", None, 65535),
        ("/Common/vs1:any", None, 65535),
    ],
)
def test_route_domain_and_port_numbers(text, rd, port):
    path = LtmPath(text)
    assert (path.rd(), path.port()) == (rd, port)


def test_default_partition_never_overrides_the_path():
    assert LtmPath("/Common/vs1").partition("Other") == "Common"
    assert LtmPath("/Common/vs1").full_path("Other") == "/Common/vs1"
    # An empty partition is a known partition.
    assert LtmPath("vs1").full_path("") == "//vs1"
    assert LtmPath("vs1").partition("") == ""


@pytest.mark.parametrize(
    "text, name, address",
    [
        ("/Common/10.1.1.1%2:80", "10.1.1.1", "10.1.1.1"),
        ("/Common/0.0.0.0", "0.0.0.0", "0.0.0.0"),
        ("/Common/255.255.255.255", "255.255.255.255", "255.255.255.255"),
        ("/Common/010.1.1.1", "010.1.1.1", None),
        ("/Common/256.1.1.1", "256.1.1.1", None),
        ("/Common/1.1.1", "1.1.1", None),
        ("/Common/1.1.1.1.1", "1.1.1.1.1", None),
        ("/Common/web", "web", None),
    ],
)
def test_address_is_a_strict_ipv4_name(text, name, address):
    path = LtmPath(text)
    assert (path.name(), path.address()) == (name, address)


@pytest.mark.parametrize(
    "text, message",
    [
        ("//x", 'Invalid object path: "//x"'),
        ("a b", 'Invalid object path: "a b"'),
        ("a\tb", 'Invalid object path: "a\\tb"'),
        ('a "q" b', 'Invalid object path: "a \\"q\\" b"'),
    ],
)
def test_name_and_address_of_a_non_matching_text(text, message):
    path = LtmPath(text)
    for question in (path.name, path.address):
        with pytest.raises(RuntimeError) as caught:
            question()
        assert str(caught.value) == message
    # The other questions answer without failing.
    assert path.rd() is None and path.port() is None and path.partition("D") == "D"


def test_eq_method_compares_path_texts_exactly():
    a = LtmPath("/Common/a")
    assert a.__eq__(LtmPath(" /Common/a ")) is True
    assert a.__eq__(LtmPath("Common/a")) is False
    assert a.__eq__(a) is True


def test_equality_operators_compare_path_texts():
    a, b, c = LtmPath("/Common/a"), LtmPath("/Common/a"), LtmPath("/Common/b")
    assert a == b and not (a != b)
    assert a != c and not (a == c)
    assert LtmPath("/Common/a") != LtmPath("Common/a")


def test_comparison_with_another_type_is_not_implemented():
    a = LtmPath("x")
    assert a.__ne__("x") is NotImplemented
    assert (a == "x") is False
    assert ("x" == a) is False
    assert a != "x"
    for order in (lambda: a < a, lambda: a <= LtmPath("y"), lambda: a > "x"):
        with pytest.raises(TypeError):
            order()


def test_hash_is_the_hash_of_the_text():
    assert hash(LtmPath(" /Common/vs1 ")) == hash("/Common/vs1")
    table = {LtmPath("/P/a"): 1, LtmPath("/P/b"): 2}
    assert table[LtmPath("/P/a")] == 1
    assert len({LtmPath("x"), LtmPath("x"), LtmPath(" x")}) == 1


def test_no_attributes_and_no_conversions():
    path = LtmPath("x")
    for name in ("new_default", "from_json", "to_json", "to_dict", "try_to_csv"):
        assert not hasattr(path, name)
    with pytest.raises(AttributeError):
        path.val = "y"
