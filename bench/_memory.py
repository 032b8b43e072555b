"""Peak resident memory of building an LTM, measured in a child process (the extension allocates
outside the interpreter's tracing)."""
import subprocess
import sys

# Run in a child: read the text, reset the peak that reading left, optionally build the LTM, and
# print the peak resident memory in KiB. The peak is the process's own high-water mark (VmHWM),
# which Linux resets through clear_refs; ru_maxrss would not do, as it also carries the resident
# size of the parent that forked the child.
CHILD = r"""
import resource, sys
import corvane
with open(sys.argv[1], encoding="utf-8") as source:
    text = source.read()
try:
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")
    own_peak = True
except OSError:
    own_peak = False
if sys.argv[2] == "build":
    ltm = corvane.LTM(text)
if own_peak:
    with open("/proc/self/status") as status:
        peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
else:
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(peak, int(own_peak))
"""


def peak_kib(path, mode):
    result = subprocess.run([sys.executable, "-c", CHILD, str(path), mode],
                            check=True, capture_output=True, text=True)
    peak, reset = result.stdout.split()
    return int(peak), reset == "1"
