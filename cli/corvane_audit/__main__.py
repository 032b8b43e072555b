"""`python -m corvane_audit CONFIG... [options]`"""
import sys

from corvane_audit import main

sys.exit(main(prog="python -m corvane_audit"))
