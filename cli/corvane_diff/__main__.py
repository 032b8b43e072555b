"""`python -m corvane_diff BEFORE AFTER [options]`"""
import sys

from corvane_diff import main

sys.exit(main(prog="python -m corvane_diff"))
