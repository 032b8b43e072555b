"""Argument matching and conversion errors of the common call frame, seen through LtmPath."""
import os
import subprocess
import sys

import pytest

from corvane import LtmPath

PATH = LtmPath("/Common/vs1")


class Text(str):
    pass


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: LtmPath(), "LtmPath.__new__() missing 1 required positional argument: 'path'"),
        (lambda: LtmPath("a", "b"), "LtmPath.__new__() takes 1 positional arguments but 2 were given"),
        (lambda: LtmPath("a", "b", "c"), "LtmPath.__new__() takes 1 positional arguments but 3 were given"),
        (lambda: LtmPath(pth="a"), "LtmPath.__new__() got an unexpected keyword argument 'pth'"),
        (lambda: LtmPath("a", path="b"), "LtmPath.__new__() got multiple values for argument 'path'"),
        # Too many positional arguments is reported before any keyword is looked at.
        (lambda: LtmPath("a", "b", nope=1), "LtmPath.__new__() takes 1 positional arguments but 2 were given"),
        (lambda: PATH.partition("a", "b"), "LtmPath.partition() takes from 0 to 1 positional arguments but 2 were given"),
        (lambda: PATH.full_path(x="a"), "LtmPath.full_path() got an unexpected keyword argument 'x'"),
        (lambda: PATH.full_path("a", default_partition="b"), "LtmPath.full_path() got multiple values for argument 'default_partition'"),
        (lambda: PATH.__eq__(), "LtmPath.__eq__() missing 1 required positional argument: 'other'"),
        (lambda: PATH.__eq__(PATH, PATH), "LtmPath.__eq__() takes 1 positional arguments but 2 were given"),
    ],
)
def test_parameter_matching_errors(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: LtmPath(5), "argument 'path': 'int' object cannot be converted to 'PyString'"),
        (lambda: LtmPath(path=None), "argument 'path': 'NoneType' object cannot be converted to 'PyString'"),
        (lambda: LtmPath(b"/Common/vs1"), "argument 'path': 'bytes' object cannot be converted to 'PyString'"),
        (lambda: LtmPath(PATH), "argument 'path': 'LtmPath' object cannot be converted to 'PyString'"),
        (lambda: PATH.partition(1.5), "argument 'default_partition': 'float' object cannot be converted to 'PyString'"),
        (lambda: PATH.full_path(default_partition=["Common"]), "argument 'default_partition': 'list' object cannot be converted to 'PyString'"),
        (lambda: PATH.__eq__("/Common/vs1"), "argument 'other': 'str' object cannot be converted to 'LtmPath'"),
        (lambda: PATH.__eq__(other=None), "argument 'other': 'NoneType' object cannot be converted to 'LtmPath'"),
    ],
)
def test_conversion_errors_name_their_argument(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message


def test_type_names_in_messages_are_the_short_class_names():
    class Local:
        pass

    with pytest.raises(TypeError, match=r"^argument 'path': 'Local' object cannot be converted to 'PyString'$"):
        LtmPath(Local())


def test_str_subclass_is_accepted_as_text():
    assert LtmPath(Text(" /P/x ")).val() == "/P/x"
    assert PATH.full_path(Text("X")) == "/Common/vs1"
    assert LtmPath("vs1").full_path(Text("X")) == "/X/vs1"


def test_none_for_an_optional_parameter_counts_as_not_given():
    bare = LtmPath("vs1")
    assert bare.partition(None) is None
    assert bare.partition(default_partition=None) is None
    with pytest.raises(RuntimeError, match=r"^Invalid partition name!$"):
        bare.full_path(None)


@pytest.mark.parametrize(
    "call",
    [
        lambda: LtmPath("/Common/\udc80"),
        lambda: LtmPath(path="\ud800"),
        lambda: LtmPath("vs1").full_path("\udfff"),
        lambda: LtmPath("vs1").partition(default_partition="a\udc00"),
    ],
)
def test_lone_surrogates_fail_with_the_interpreters_error_unprefixed(call):
    with pytest.raises(UnicodeEncodeError) as caught:
        call()
    assert "argument" not in str(caught.value)


def test_methods_without_parameters_refuse_arguments_with_the_interpreters_text():
    with pytest.raises(TypeError, match=r"val\(\) takes no arguments \(1 given\)"):
        PATH.val(1)


def test_unbound_method_on_a_foreign_object_is_refused():
    with pytest.raises(TypeError):
        LtmPath.val("/Common/vs1")
    with pytest.raises(TypeError):
        LtmPath.__len__("/Common/vs1")


class LengthLiar:
    """A sequence that claims to hold far more items than it yields."""

    def __len__(self):
        return 2**62

    def __getitem__(self, index):
        if index < 3:
            return f"/Common/vlan{index}"
        raise IndexError


def test_list_attributes_take_the_items_given_not_the_length_claimed():
    from corvane import Virtual

    virtual = Virtual.new_default()
    virtual.vlans = LengthLiar()
    assert virtual.vlans == ["/Common/vlan0", "/Common/vlan1", "/Common/vlan2"]
    with pytest.raises(TypeError):
        virtual.vlans = range(2**40)


# Run apart: the address-space limit would otherwise hold for the rest of the suite.
OUT_OF_MEMORY = """
import resource, sys
import corvane
block = "ltm pool /Common/p%d {\\n    members {\\n        /Common/10.0.0.1:80 {\\n            address 10.0.0.1\\n        }\\n    }\\n}\\n"
text = "".join(block % i for i in range(400_000))
in_use = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (in_use + 64 * 2**20, resource.RLIM_INFINITY))
try:
    corvane.LTM(text)
except MemoryError:
    sys.exit(0)
sys.exit(3)
"""


@pytest.mark.skipif(sys.platform != "linux", reason="reads /proc")
@pytest.mark.skipif("ASAN_OPTIONS" in os.environ, reason="the sanitizers reserve address space of their own")
def test_running_out_of_memory_raises_memory_error_instead_of_ending_the_process():
    finished = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY], capture_output=True, text=True, timeout=600)
    assert finished.returncode == 0, finished.stderr
