"""The type stubs installed with the module (corvane-stubs), as mypy and stubtest see them."""
import ast
import inspect
import re
import subprocess
import sys
from pathlib import Path

import pytest

import corvane

TYPECHECK = Path(__file__).resolve().parent / "typecheck"


def mypy(cache, *arguments):
    # Run outside the source tree, so that only the installed module and stubs are found.
    return subprocess.run([sys.executable, "-m", "mypy", "--cache-dir", str(cache), *arguments],
                          capture_output=True, text=True, cwd=cache)


@pytest.fixture(scope="module")
def cache(tmp_path_factory):
    return tmp_path_factory.mktemp("mypy")


# example.py uses every class of the module; commands.py the command packages' Python APIs (typed
# through their py.typed markers).
@pytest.mark.parametrize("script", ["example.py", "commands.py"])
def test_typed_example_passes_strict_and_runs(cache, script):
    checked = mypy(cache, "--strict", str(TYPECHECK / script))
    assert checked.returncode == 0, checked.stdout + checked.stderr
    ran = subprocess.run([sys.executable, str(TYPECHECK / script)], capture_output=True, text=True, cwd=cache)
    assert ran.returncode == 0, ran.stdout + ran.stderr


def test_planted_mistakes_are_each_reported(cache):
    planted = TYPECHECK / "planted.py"
    expected = {(number, match.group(1))
                for number, line in enumerate(planted.read_text().splitlines(), start=1)
                for match in [re.search(r"# E: ([\w-]+)$", line)] if match}
    checked = mypy(cache, "--strict", "--no-error-summary", str(planted))
    reported = {(int(match.group(1)), match.group(2))
                for match in re.finditer(r"^\S*planted\.py:(\d+): error: .*\[([\w-]+)\]$", checked.stdout, re.M)}
    assert checked.returncode == 1
    assert reported == expected, checked.stdout


def test_stubtest_finds_stubs_and_module_agree(cache):
    checked = subprocess.run([sys.executable, "-m", "mypy.stubtest", "corvane", "--mypy-config-file", "/dev/null",
                              "--allowlist", str(TYPECHECK / "stubtest-allowlist.txt")],
                             capture_output=True, text=True, cwd=cache)
    assert checked.returncode == 0, checked.stdout + checked.stderr


def stub_class(name):
    (stubs,) = Path(sys.prefix).glob("lib/python*/site-packages/corvane-stubs/__init__.pyi")
    return next(node for node in ast.parse(stubs.read_text()).body
                if isinstance(node, ast.ClassDef) and node.name == name)


def profile_class():
    text = "ltm virtual v {\n destination d\n profiles {\n /Common/tcp { }\n }\n}"
    return type(corvane.Virtual(text).profiles[0])


# What stubtest cannot check: Profile is not a module attribute, and stubtest looks a name with two
# leading underscores up under its mangled form, as Python stores it for classes written in Python.
@pytest.mark.parametrize("runtime_class, stub_name", [
    (profile_class(), "Profile"),
    (corvane.Snat, "Snat"),
])
def test_members_stubtest_cannot_see_match_the_module(runtime_class, stub_name):
    stub = stub_class(stub_name)
    stub_methods = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}
    runtime_members = {name for name in vars(runtime_class) if not (name.startswith("__") and name.endswith("__"))}
    assert runtime_members == {name for name in stub_methods if not (name.startswith("__") and name.endswith("__"))}
    for name in runtime_members:
        member = getattr(runtime_class, name)
        if callable(member):
            stub_parameters = [arg.arg for arg in stub_methods[name].args.args]
            runtime_parameters = list(inspect.signature(member).parameters)
            assert stub_parameters == runtime_parameters, name
