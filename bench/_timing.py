"""The clock the Python benchmarks share: best CPU time of repeated calls (the machine is shared,
so wall-clock time would count other processes' work), and, for work that spreads over threads,
its best wall-clock time too."""
import gc
import os
import time


def best_seconds(call, min_seconds, min_calls=3):
    """Calls `call` until the calls add up to `min_seconds` and at least `min_calls` times;
    returns the best single call's CPU time, with the garbage collector paused."""
    best, spent, calls = float("inf"), 0.0, 0
    gc.disable()
    try:
        while calls < min_calls or spent < min_seconds:
            start = time.process_time()
            call()
            elapsed = time.process_time() - start
            best, spent, calls = min(best, elapsed), spent + elapsed, calls + 1
    finally:
        gc.enable()
    return best


def best_cpu_and_wall(call, min_seconds, min_calls=5):
    """(best CPU time, best wall-clock time) of repeated calls, as `best_seconds` repeats them. The
    CPU time counts every thread of the process, so for work spread over threads the wall-clock
    time is what a user waits; the best of several runs is the one least disturbed by other
    processes."""
    best_cpu = best_wall = float("inf")
    spent, calls = 0.0, 0
    gc.disable()
    try:
        while calls < min_calls or spent < min_seconds:
            wall, cpu = time.perf_counter(), time.process_time()
            call()
            cpu, wall = time.process_time() - cpu, time.perf_counter() - wall
            best_cpu, best_wall = min(best_cpu, cpu), min(best_wall, wall)
            spent, calls = spent + wall, calls + 1
    finally:
        gc.enable()
    return best_cpu, best_wall


def load_phrase():
    """The machine's load, for the reader of figures taken on a shared machine."""
    one, five, _ = os.getloadavg()
    return f"load average {one:.2f} (1 min), {five:.2f} (5 min) on {os.cpu_count()} CPUs"
