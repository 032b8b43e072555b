"""The module object and the properties every registered class shares."""
import inspect
import subprocess
import sys
import textwrap
import weakref

import pytest

import corvane

# The registration order, which is also the order of __all__.
REGISTRY_ORDER = ["LTM", "partition", "PoolMember", "MemberFqdn", "Pool", "Virtual", "Snat", "SnatPool", "LtmPath"]

# One instance of each registered class, for the per-object checks.
SAMPLES = {
    "LtmPath": lambda: corvane.LtmPath("/Common/vs1"),
}

CLASSES = [getattr(corvane, name) for name in corvane.__all__]


def test_docstring_is_empty_not_none():
    assert corvane.__doc__ == ""


def test_all_follows_the_registration_order():
    assert type(corvane.__all__) is list
    assert "LtmPath" in corvane.__all__
    assert corvane.__all__ == [name for name in REGISTRY_ORDER if name in corvane.__all__]
    assert len(set(corvane.__all__)) == len(corvane.__all__)


def test_module_offers_only_its_classes():
    public = {name for name in dir(corvane) if not name.startswith("__")}
    assert public == set(corvane.__all__)
    for name in corvane.__all__:
        assert isinstance(getattr(corvane, name), type)


def test_internal_failure_and_profile_are_not_module_attributes():
    for name in ("InternalFailure", "Profile"):
        with pytest.raises(AttributeError):
            getattr(corvane, name)


@pytest.mark.parametrize("cls", CLASSES, ids=lambda cls: cls.__name__)
def test_class_names_and_docstring(cls):
    name = cls.__name__
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == name
    assert repr(cls) == f"<class 'builtins.{name}'>"
    assert cls.__doc__ is None
    assert cls.__bases__ == (object,)


@pytest.mark.parametrize("cls", CLASSES, ids=lambda cls: cls.__name__)
def test_classes_cannot_be_subclassed(cls):
    with pytest.raises(TypeError, match="is not an acceptable base type"):
        type("Derived", (cls,), {})


@pytest.mark.parametrize("name", sorted(SAMPLES))
def test_objects_have_no_dict_and_refuse_unknown_attributes(name):
    obj = SAMPLES[name]()
    assert not hasattr(obj, "__dict__")
    with pytest.raises(AttributeError):
        obj.no_such_attribute = 1
    with pytest.raises(AttributeError):
        obj.no_such_attribute


def test_objects_do_not_support_weak_references():
    with pytest.raises(TypeError):
        weakref.ref(corvane.LtmPath("x"))


@pytest.mark.parametrize(
    "method, text_signature",
    [
        ("val", "($self)"),
        ("port", "($self)"),
        ("rd", "($self)"),
        ("name", "($self)"),
        ("address", "($self)"),
        ("partition", "($self, default_partition:str=None)"),
        ("full_path", "($self, default_partition:str=None)"),
        ("__eq__", "($self, other)"),
    ],
)
def test_methods_carry_only_a_text_signature(method, text_signature):
    function = getattr(corvane.LtmPath, method)
    assert function.__doc__ is None
    assert function.__text_signature__ == text_signature


@pytest.mark.parametrize(
    "method, parameters",
    [("val", ["self"]), ("port", ["self"]), ("name", ["self"]), ("__eq__", ["self", "other"])],
)
def test_inspect_reads_the_text_signature(method, parameters):
    assert list(inspect.signature(getattr(corvane.LtmPath, method)).parameters) == parameters


def run_python(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, check=False)


def test_second_initialisation_in_one_process_is_refused():
    result = run_python(
        """
        import sys
        import corvane
        del sys.modules["corvane"]
        try:
            import corvane
        except ImportError as error:
            print("ImportError:", error)
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("ImportError: ")
    assert "only once" in result.stdout
