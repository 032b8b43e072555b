"""`python -m corvane_cli CONFIG...`: corvane-convert."""
import sys

from corvane_cli import main

sys.exit(main(prog="python -m corvane_cli"))
