"""A short tour of corvane: a whole configuration, one virtual server resolved to its pool and
members, a few object paths, and the configuration as YAML: an excerpt here, the whole of it in a
file.

    python examples/demo.py [YAML_FILE]     (default: build/demo/sample.yaml)
"""
import sys
from pathlib import Path

import corvane

SAMPLE = Path(__file__).with_name("sample.conf")
YAML_FILE = Path(__file__).resolve().parents[1] / "build" / "demo" / "sample.yaml"
EXCERPT_LINES = 12
SHOWN_VIRTUAL = "/Storefront/www_https"
PATHS = ["/Common/10.1.1.1%2:https", "10.1.1.1:80", "/Tenant/web_vs"]


def pool_partition(pool):
    # A pool's partition can be written but not read; its serialized form leaves out "Common".
    return pool.to_dict().get("partition", "Common")


def find_pool(ltm, path, default_partition):
    """The pool that the object path `path` names, or None."""
    partition = path.partition(default_partition)
    for pool in ltm.pools:
        if str(pool.name) == path.name() and pool_partition(pool) == partition:
            return pool
    return None


def show_virtual(ltm, full_path):
    virtual = next(v for v in ltm.virtual_servers if v.name.full_path("Common") == full_path)
    partition = virtual.partition or virtual.name.partition("Common")
    destination = virtual.destination
    print(f"Virtual server {virtual.name.full_path(partition)}")
    print(f"  partition    {partition}")
    print(f"  destination  {destination}  (address {destination.address()}, "
          f"route domain {destination.rd()}, port {destination.port()})")
    profiles = ", ".join(p.name if p.context is None else f"{p.name} ({p.context})" for p in virtual.profiles)
    print(f"  profiles     {profiles}")
    print(f"  translation  {virtual.snat.type_ or 'none'}, vlans {', '.join(virtual.vlans) or 'all'}")

    pool = find_pool(ltm, virtual.pool, partition)
    if pool is None:
        print(f"  pool         {virtual.pool or 'none'} (not in this configuration)")
        return
    home = pool_partition(pool)
    print(f"  pool         {pool.get_full_path(home)}: {pool.lb_mode}, "
          f"{len(pool.members)} members, monitor {pool.monitor or 'none'}")
    print(f"    {'member':<26} {'destination':<26} {'get_dest_ip':<13} {'partition':<11} full path")
    for member in pool.members:
        print(f"    {member.name!s:<26} {member.destination:<26} {member.get_dest_ip() or '-':<13} "
              f"{member.name.partition(home):<11} {member.name.full_path(home)}")


def show_yaml(ltm, virtual_path, yaml_file):
    virtual = next(v for v in ltm.virtual_servers if v.name.full_path("Common") == virtual_path)
    lines = virtual.to_yaml().splitlines()
    print(f"Virtual server {virtual_path} as YAML (first {EXCERPT_LINES} of {len(lines)} lines):")
    for line in lines[:EXCERPT_LINES]:
        print(f"  {line}")
    text = ltm.to_yaml()
    yaml_file.parent.mkdir(parents=True, exist_ok=True)
    yaml_file.write_text(text, encoding="utf-8")
    print(f"The whole configuration as YAML ({text.count(chr(10))} lines): {yaml_file}")


def main():
    yaml_file = Path(sys.argv[1]) if len(sys.argv) > 1 else YAML_FILE
    ltm = corvane.LTM(SAMPLE.read_text(encoding="utf-8"))
    print(f"{SAMPLE.name}: {ltm}")
    print()
    show_virtual(ltm, SHOWN_VIRTUAL)
    print()
    for text in PATHS:
        path = corvane.LtmPath(text)
        print(f"LtmPath {text!r}: partition={path.partition()!r} name={path.name()!r} "
              f"rd={path.rd()!r} port={path.port()!r} full_path('Common')={path.full_path('Common')!r}")
    print()
    show_yaml(ltm, SHOWN_VIRTUAL, yaml_file)


if __name__ == "__main__":
    main()
