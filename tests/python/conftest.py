"""Under `make sanitize` the libraries the tests hand tables to are imported with LeakSanitizer paused:
numpy and duckdb make objects on import that they never free, which would otherwise fail the run at
exit. Everything allocated afterwards, their work on the module's tables included, is checked."""
import ctypes

_process = ctypes.CDLL(None)
if hasattr(_process, "__lsan_disable"):
    getattr(_process, "__lsan_disable")()
    try:
        import dask.dataframe  # noqa: F401
        import duckdb  # noqa: F401
        import pandas  # noqa: F401
        import polars  # noqa: F401
        import pyarrow  # noqa: F401
        import pyarrow.dataset  # noqa: F401
        import pyarrow.parquet  # noqa: F401
    finally:
        getattr(_process, "__lsan_enable")()
