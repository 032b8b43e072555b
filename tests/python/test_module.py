"""The module object and the properties every registered class shares."""
import inspect
import subprocess
import sys
import textwrap
import weakref

import pytest

import corvane

# The registration order, which is also the order of __all__.
REGISTRY_ORDER = ["LTM", "partition", "PoolMember", "MemberFqdn", "Pool", "Virtual", "Snat", "SnatPool", "LtmPath",
                  "Table"]

# One instance of each registered class, for the per-object checks.
SAMPLES = {
    "LTM": lambda: corvane.LTM.new_default(),
    "partition": lambda: corvane.partition("auth partition Common { }"),
    "PoolMember": lambda: corvane.PoolMember("m1"),
    "MemberFqdn": lambda: corvane.MemberFqdn("node-a"),
    "Pool": lambda: corvane.Pool("ltm pool /Common/p { }"),
    "Virtual": lambda: corvane.Virtual.new_default(),
    "Snat": lambda: corvane.Snat(),
    "SnatPool": lambda: corvane.SnatPool.new_default(),
    "LtmPath": lambda: corvane.LtmPath("/Common/vs1"),
    "Table": lambda: corvane.LTM.new_default().table("pools"),
    "Profile": lambda: profile_class()(),
}


def profile_class():
    text = "ltm virtual v {\n destination d\n profiles {\n /Common/tcp { }\n }\n}"
    return type(corvane.Virtual(text).profiles[0])

CLASSES = [getattr(corvane, name) for name in corvane.__all__]


def test_docstring_is_empty_not_none():
    assert corvane.__doc__ == ""


def test_all_is_the_registration_order():
    assert type(corvane.__all__) is list
    assert corvane.__all__ == REGISTRY_ORDER


def test_module_offers_its_classes_read_the_table_names_and_the_reconstructor_pickle_names():
    public = {name for name in dir(corvane) if not name.startswith("__")}
    assert public == set(corvane.__all__) | {"read", "TABLES", "_from_state"}
    assert type(corvane.TABLES) is tuple
    for name in corvane.__all__:
        assert isinstance(getattr(corvane, name), type)
    for function in (corvane.read, corvane._from_state):
        assert callable(function) and not isinstance(function, type)
    assert corvane._from_state.__module__ == "corvane"


def test_internal_failure_and_profile_are_not_module_attributes():
    for name in ("InternalFailure", "Profile"):
        with pytest.raises(AttributeError):
            getattr(corvane, name)


def test_profile_class_is_reached_through_its_objects():
    cls = profile_class()
    assert cls.__name__ == "Profile"
    assert cls.__module__ == "builtins"
    assert cls.__doc__ is None
    with pytest.raises(TypeError, match="is not an acceptable base type"):
        type("Derived", (cls,), {})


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


RECORD_CLASSES = ["LTM", "partition", "PoolMember", "MemberFqdn", "Pool", "Virtual", "Snat", "SnatPool"]
CONVERSIONS = {
    "to_json": "($self)",
    "to_yaml": "($self)",
    "to_toml": "($self)",
    "try_to_csv": "($self)",
    "to_dict": "($self)",
    "from_json": "(json)",
    "from_yaml": "(yaml)",
    "from_toml": "(toml)",
}
# Only the classes with an empty record offer new_default.
WITH_NEW_DEFAULT = {"LTM", "PoolMember", "Virtual", "Snat", "SnatPool"}


@pytest.mark.parametrize("name", RECORD_CLASSES + ["Profile"])
def test_record_classes_share_the_conversions(name):
    cls = profile_class() if name == "Profile" else getattr(corvane, name)
    for method, text_signature in CONVERSIONS.items():
        function = getattr(cls, method)
        assert function.__doc__ is None
        assert function.__text_signature__ == text_signature
    assert hasattr(cls, "new_default") == (name in WITH_NEW_DEFAULT or name == "Profile")
    if hasattr(cls, "new_default"):
        assert cls.new_default.__text_signature__ == "()"


@pytest.mark.parametrize("name", RECORD_CLASSES + ["Profile", "LtmPath"])
def test_every_class_pickles_and_copies_by_its_own_methods(name):
    cls = profile_class() if name == "Profile" else getattr(corvane, name)
    for method, parameters in [("__reduce__", ["self"]), ("__copy__", ["self"]), ("__deepcopy__", ["self", "memo"])]:
        function = vars(cls)[method]
        assert function.__doc__ is None
        assert list(inspect.signature(function).parameters) == parameters


@pytest.mark.parametrize(
    "cls, method, text_signature",
    [
        ("Pool", "get_full_path", "($self, default_partition=None)"),
        ("Pool", "get_partition", "($self, default_partition=None)"),
        ("PoolMember", "get_dest_ip", "($self)"),
        ("Snat", "__repr_", "($self)"),
        ("LTM", "table", "($self, name)"),
        ("Table", "__arrow_c_schema__", "($self)"),
        ("Table", "__arrow_c_stream__", "($self, requested_schema=None)"),
        ("Table", "to_csv", "($self, *, header=True, leading=None)"),
    ],
)
def test_class_methods_carry_their_text_signature(cls, method, text_signature):
    assert getattr(getattr(corvane, cls), method).__text_signature__ == text_signature


def test_inspect_reads_the_parameter_names():
    assert list(inspect.signature(corvane.LTM.from_json).parameters) == ["json"]
    parameter = inspect.signature(corvane.Pool.get_full_path).parameters["default_partition"]
    assert parameter.default is None


@pytest.mark.parametrize("name", sorted(set(SAMPLES) - {"LtmPath"}))  # paths compare by text
def test_objects_compare_and_hash_by_identity(name):
    a, b = SAMPLES[name](), SAMPLES[name]()
    assert a == a and a != b
    assert hash(a) == hash(a)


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
