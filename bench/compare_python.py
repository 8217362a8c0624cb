#!/usr/bin/env python3
"""Times urllib.parse.unquote_plus on the inputs that bench_decode wrote, reads
bench_decode's own timings from its JSON report, prints both side by side and
checks the targets: the decode rule at least twice as fast as unquote_plus on
every input, and 10 MiB costing at most 11 times what 1 MiB costs.

  compare_python.py INPUT_DIR BENCHMARK_JSON
"""
import gc
import json
import statistics
import sys
import time
import urllib.parse
from pathlib import Path

KINDS = ["plain", "mixed", "dense"]
SIZES = ["1MiB", "10MiB"]
MIN_SPEEDUP = 2.0
MAX_GROWTH = 11.0


def time_unquote_plus(text, budget=1.0, least=5, most=200):
    """Median seconds of one call, over at least `least` calls and about `budget` seconds."""
    runs = []
    gc.disable()
    try:
        started = time.perf_counter()
        while len(runs) < least or (time.perf_counter() - started < budget and len(runs) < most):
            begin = time.perf_counter()
            urllib.parse.unquote_plus(text)
            runs.append(time.perf_counter() - begin)
    finally:
        gc.enable()
    return statistics.median(runs)


def ours_ms(report, name):
    for entry in report["benchmarks"]:
        if entry.get("run_name", entry["name"]).startswith(name) and entry.get("aggregate_name", "median") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
            return entry["real_time"] * scale
    sys.exit(f"compare_python: no timing for {name} in the benchmark report")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    inputs = Path(sys.argv[1])
    report = json.loads(Path(sys.argv[2]).read_text())

    failures = []
    ours = {}
    print(f"{'input':<14}{'vornelix ms':>14}{'unquote_plus ms':>18}{'speed-up':>10}  target")
    for size in SIZES:
        for kind in KINDS:
            name = f"{kind}/{size}"
            raw = (inputs / f"{kind}-{size}.in").read_bytes()
            expected = (inputs / f"{kind}-{size}.out").read_bytes()
            text = raw.decode("utf-8")
            # Same bytes in, same text out: otherwise the two would not do the same work.
            if urllib.parse.unquote_plus(text).encode("utf-8") != expected:
                failures.append(f"{name}: unquote_plus and the decode rule disagree on this input")
            python_ms = time_unquote_plus(text) * 1e3
            ours[name] = ours_ms(report, f"decode/{name}/")
            speedup = python_ms / ours[name]
            verdict = "ok" if speedup >= MIN_SPEEDUP else "MISSED"
            if speedup < MIN_SPEEDUP:
                failures.append(f"{name}: {speedup:.2f}x faster than unquote_plus, below {MIN_SPEEDUP}x")
            print(f"{name:<14}{ours[name]:>14.3f}{python_ms:>18.3f}{speedup:>9.2f}x  >= {MIN_SPEEDUP}x {verdict}")

    print()
    print(f"{'kind':<14}{'10 MiB / 1 MiB':>16}  target")
    for kind in KINDS:
        growth = ours[f"{kind}/10MiB"] / ours[f"{kind}/1MiB"]
        verdict = "ok" if growth <= MAX_GROWTH else "MISSED"
        if growth > MAX_GROWTH:
            failures.append(f"{kind}: 10 MiB costs {growth:.1f}x the 1 MiB time, above {MAX_GROWTH}x")
        print(f"{kind:<14}{growth:>15.2f}x  <= {MAX_GROWTH}x {verdict}")

    if failures:
        print()
        for failure in failures:
            print(f"target missed: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
