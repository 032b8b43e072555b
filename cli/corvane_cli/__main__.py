"""`python -m corvane_cli CONFIG [--format json|yaml|toml] [--output FILE]`"""
import sys

from corvane_cli import main

sys.exit(main(prog="python -m corvane_cli"))
