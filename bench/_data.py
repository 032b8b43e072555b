"""The generated configurations the Python benchmarks share."""
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent


def data_dir():
    """The data folder given as the first argument, build/bench-data by default."""
    return Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parent / "build" / "bench-data"


def default_mix_text(copies=2):
    """The generator's default 10 MB mix, `copies` times over (20 MB by default), from the data
    folder."""
    path = data_dir() / "config-10mb.txt"
    if not path.exists():
        sys.exit(f"{path} is missing: bench/run-all.sh writes it")
    return path.read_text(encoding="utf-8") * copies


def sized_config_text(default_mb="100"):
    """The text of config-SIZEmb.txt in the data folder, SIZE the second argument (`default_mb` by
    default)."""
    size = sys.argv[2] if len(sys.argv) > 2 else default_mb
    path = data_dir() / f"config-{size}mb.txt"
    if not path.exists():
        sys.exit(f"{path} is missing: bench/run-all.sh writes it")
    return path.read_text(encoding="utf-8")
