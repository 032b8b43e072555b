"""A short tour of corvane: object paths and the questions they answer."""
import corvane

PATHS = [
    "/Common/vs1",
    "/Common/10.1.1.1%2:443",
    "/Common/10.1.1.1:https",
    "10.1.1.1:80",
    "/Tenant/app.app/web_vs",
]


def describe(text: str) -> str:
    path = corvane.LtmPath(text)
    return (
        f"{path!s:28} partition={path.partition()!r:10} name={path.name()!r:14} "
        f"rd={path.rd()!r:5} port={path.port()!r:6} address={path.address()!r:12} "
        f"full_path={path.full_path('Common')!r}"
    )


def main() -> None:
    print(f"corvane exports: {', '.join(corvane.__all__)}")
    for text in PATHS:
        print(describe(text))


if __name__ == "__main__":
    main()
