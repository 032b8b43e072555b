"""The clock the Python benchmarks share: best CPU time of repeated calls (the machine is shared,
so wall-clock time would count other processes' work)."""
import gc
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
