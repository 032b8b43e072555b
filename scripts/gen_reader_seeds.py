"""Writes the seed corpora of the reader fuzz targets: the writers' own output for records of
every type, taken from the sample configuration, in JSON, YAML and TOML; and the configuration
texts the round-trip target starts from (the parser's corpus and the sample configuration).

    python scripts/gen_reader_seeds.py   # with corvane importable; rewrites tests/fuzz-corpus/
"""
import pathlib
import shutil

import corvane

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "tests" / "fuzz-corpus"


def records(ltm):
    """A few records of every type, small enough for the fuzzers' input size."""
    yield "ltm-empty", corvane.LTM.new_default()
    small = corvane.LTM.new_default()
    small.partitions = ltm.partitions[:2]
    small.virtual_servers = ltm.virtual_servers[:1]
    small.pools = ltm.pools[:1]
    small.snat_pools = ltm.snat_pools[:1]
    yield "ltm-small", small
    for i, item in enumerate(ltm.partitions[:2]):
        yield f"partition-{i}", item
    for i, item in enumerate(ltm.virtual_servers[:3]):
        yield f"virtual-{i}", item
        for j, profile in enumerate(item.profiles[:1]):
            yield f"profile-{i}-{j}", profile
        yield f"snat-{i}", item.snat
    for i, item in enumerate(ltm.pools[:3]):
        yield f"pool-{i}", item
        for j, member in enumerate(item.members[:2]):
            yield f"member-{i}-{j}", member
            yield f"fqdn-{i}-{j}", member.fqdn
    for i, item in enumerate(ltm.snat_pools[:2]):
        yield f"snatpool-{i}", item


def main():
    sample = (ROOT / "examples" / "sample.conf").read_text()
    ltm = corvane.LTM(sample)
    for fmt in ("json", "yaml", "toml"):
        folder = CORPUS / f"read_{fmt}"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, record in records(ltm):
            (folder / name).write_text(getattr(record, f"to_{fmt}")())
    folder = CORPUS / "round_trip"
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(CORPUS / "parse_config", folder)
    (folder / "sample.conf").write_text(sample)


if __name__ == "__main__":
    main()
