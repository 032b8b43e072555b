"""Where the TOML reader asks whether a character is white space, as the module is compiled.

toml++'s Unicode tables are compiled into the module. For characters in several of their blocks
(U+00A1-U+0499, U+2C5E-U+3057, U+FB26-U+FEFE) the library's own code falls through to a point it
marks unreachable; these cases pin down the answer the compiled module gives there: not white
space, while the Unicode spaces of the same blocks are."""
import pytest

import corvane

NOT_WHITE = ["\u00e9", "\u0100", "\u2c60", "\u3001", "\ufc10"]
WHITE = ["\u00a0", "\u3000"]


def read_name(text):
    return corvane.partition.from_toml(text).name


def message(text):
    with pytest.raises(RuntimeError) as error:
        read_name(text)
    return str(error.value).splitlines()[-1]


@pytest.mark.parametrize("char", NOT_WHITE)
def test_characters_that_are_not_white_space(char):
    # Skipping after a line-ending backslash stops at the character and keeps it.
    assert read_name(f'name = """a \\\n   {char}"""\n') == f"a {char}"
    assert message(f'name = """a\\{char}"""\n') == f"Error while parsing string: unknown escape sequence '\\{char}'"
    assert message(f'name = "x" {char}\n') == (
        f"Error while parsing key-value pair: expected a comment or whitespace, saw '{char}'")


@pytest.mark.parametrize("char", WHITE)
def test_unicode_spaces_are_white_space_but_not_toml_white_space(char):
    assert read_name(f'name = """a \\\n   {char}"""\n') == "a "
    seen = f"\\u{ord(char):04X}"
    assert message(f'name = "x" {char}\n') == f"Error while parsing key-value pair: expected space or tab, saw '{seen}'"
