"""Two threads each parsing a 20 MB configuration (the generator's default mix), against the same
two parses one after the other:

  wall time of the two threads / wall time of the two parses in turn      target: at most 0.6

Parsing runs with the interpreter lock released, so on an idle machine with two cores the threads
overlap. This is the one benchmark that must use wall-clock time; the process's CPU time over the
same runs is printed beside it, so that a machine busy with other work shows itself: CPU time
close to the wall time of the threads means they did not get a core each.

    python bench/parallel_parses.py [DATA_DIR]
"""
import threading
import time

import corvane
from _data import default_mix_text

ROUNDS = 15  # the best of many: on a shared machine a few rounds often all meet other work
TARGET = 0.6


def timed(run):
    """Wall and CPU seconds of `run()`."""
    wall, cpu = time.perf_counter(), time.process_time()
    run()
    return time.perf_counter() - wall, time.process_time() - cpu


def main():
    text = default_mix_text()  # 20 MB

    def one_after_the_other():
        corvane.LTM(text)
        corvane.LTM(text)

    def in_two_threads():
        threads = [threading.Thread(target=corvane.LTM, args=(text,)) for _ in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    corvane.LTM(text)
    best = {"in turn": (float("inf"), 0.0), "threads": (float("inf"), 0.0)}
    for _ in range(ROUNDS):  # alternating, best wall time of each
        for name, run in (("in turn", one_after_the_other), ("threads", in_two_threads)):
            best[name] = min(best[name], timed(run))
    ratio = best["threads"][0] / best["in turn"][0]
    print(f"Two parses of {len(text) / 1e6:.0f} MB, best of {ROUNDS} (wall ms / CPU ms):")
    print(f"  one after the other  {best['in turn'][0] * 1e3:7.1f} / {best['in turn'][1] * 1e3:7.1f}")
    print(f"  in two threads       {best['threads'][0] * 1e3:7.1f} / {best['threads'][1] * 1e3:7.1f}")
    print(f"wall time, threads / in turn: {ratio:.2f}; target at most {TARGET}: {'met' if ratio <= TARGET else 'not met'}")


if __name__ == "__main__":
    main()
