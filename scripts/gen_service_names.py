"""Turn data/service-names.tsv into a C++ initializer list of {name, port} rows.

Usage: gen_service_names.py TABLE.tsv OUTPUT.inc

Lines starting with '#' are comments. Each row is NAME<TAB>PORT; names are ASCII letters and '-'
only, ports 1..65534, and every name occurs once: the build fails on anything else, so a bad edit
of the table cannot reach the lookup.
"""
import re
import sys

NAME = re.compile(r"[A-Za-z-]{1,63}\Z")


def main(source: str, target: str) -> None:
    rows = []
    seen = set()
    with open(source, encoding="ascii") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, _, port = line.partition("\t")
            if not NAME.match(name) or not port.isdigit() or not 0 < int(port) < 65535:
                sys.exit(f"{source}:{number}: bad row {line!r}")
            if name in seen:
                sys.exit(f"{source}:{number}: duplicate name {name!r}")
            seen.add(name)
            rows.append(f'{{"{name}", {int(port)}}},')
    text = "// Generated from data/service-names.tsv by scripts/gen_service_names.py.\n"
    text += "\n".join(rows) + "\n"
    with open(target, "w", encoding="ascii") as out:
        out.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
