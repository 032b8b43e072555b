"""corvane-convert over a folder of ten configurations of 10 MB (the generator's default mix), against
a plain loop over the same files that reads each, converts it with LTM(text).to_json() and writes
the JSON:

  CPU time of corvane_cli.main([FOLDER, "--output-dir", OUT, "--quiet"]) / that of the loop
                                                                          target: at most 1.1

So the ratio is what the converter adds to reading and writing: the reader's report of every
stanza, the report lines, the plans for the outputs and writing each output whole. The converter
runs in this process, in one process, so that its CPU time is all of its work. Each time is the
best of several runs; the time corvane.read and LTM(text) take over the files is printed beside
them, with the converter's time outside reading.

    python bench/convert_fleet.py [DATA_DIR]     (the files are copies of DATA_DIR/config-10mb.txt)
"""
import shutil
import sys
import tempfile
from pathlib import Path

import corvane
import corvane_cli
from _data import data_dir
from _timing import best_seconds, load_phrase

FILES = 10
TARGET = 1.1
MIN_SECONDS = 3.0


def main():
    source = data_dir() / "config-10mb.txt"
    if not source.exists():
        sys.exit(f"{source} is missing: bench/run-all.sh writes it")
    with tempfile.TemporaryDirectory(prefix="convert-fleet-", dir=data_dir()) as work:
        work = Path(work)
        inputs, converted, plain = work / "in", work / "converted", work / "plain"
        for folder in (inputs, converted, plain):
            folder.mkdir()
        paths = [inputs / f"lb{number:02}.conf" for number in range(FILES)]
        for path in paths:
            shutil.copyfile(source, path)

        def convert():
            status = corvane_cli.main([str(inputs), "--output-dir", str(converted), "--quiet"])
            if status != 0:
                sys.exit(f"corvane-convert exited with status {status}")

        def plain_loop():
            for path in paths:
                text = path.read_text(encoding="utf-8")
                (plain / f"{path.stem}.json").write_text(corvane.LTM(text).to_json(), encoding="utf-8")

        convert()
        plain_loop()
        for path in paths:
            written = (converted / f"{path.stem}.json").read_text(encoding="utf-8")
            if written != (plain / f"{path.stem}.json").read_text(encoding="utf-8") + "\n":
                sys.exit(f"the converter and the loop wrote different JSON for {path.name}")

        texts = [path.read_text(encoding="utf-8") for path in paths]

        def each(read):
            def run():
                # One at a time, each result let go before the next, as the converter does.
                for text in texts:
                    read(text)
            return run

        load_before = load_phrase()
        plain_seconds = best_seconds(plain_loop, MIN_SECONDS)
        convert_seconds = best_seconds(convert, MIN_SECONDS)
        read_seconds = best_seconds(each(corvane.read), MIN_SECONDS)
        ltm_seconds = best_seconds(each(corvane.LTM), MIN_SECONDS)

    ratio = convert_seconds / plain_seconds
    outside = convert_seconds - read_seconds
    print(f"{FILES} files of {source.stat().st_size / 1e6:.0f} MB; best CPU time of several runs:")
    print(f"  plain loop (read, LTM(text).to_json(), write)  {plain_seconds * 1e3:8.0f} ms")
    print(f"  corvane-convert                                {convert_seconds * 1e3:8.0f} ms")
    print(f"    of which corvane.read                        {read_seconds * 1e3:8.0f} ms "
          f"(LTM(text) alone: {ltm_seconds * 1e3:.0f} ms)")
    print(f"    outside reading                              {outside * 1e3:8.0f} ms "
          f"({outside / convert_seconds:.0%} of the converter's time)")
    print(f"  {load_before} before, {load_phrase()} after")
    print(f"corvane-convert / plain loop: {ratio:.2f} CPU; target at most {TARGET:g}: "
          f"{'met' if ratio <= TARGET else 'not met'}")


if __name__ == "__main__":
    main()
