#!/usr/bin/env python3
"""The growth table: quillrun-bench at two scales, each operation's cost growth per engine.

    bench/quillrun-bench/growth.py [--bin DIR] [--from full] [--to x10] [--runs N] [--only OP]
                                   [--keep FOLDER]

Runs quillrun-bench at both scales (each run prints its own fair report, kept in FOLDER when
given) and prints, per operation, how much the engine's and SQLite's times grew from the first
scale to the second, the ratio of the two growths (target: at most 1.3) and the engine / SQLite
ratio at the second scale (target: at most 1.15). Exit code 1 when a run failed or disagreed.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

GROWTH_TARGET = 1.3
RATIO_TARGET = 1.15


def run(bench, scale, args, folder):
    report = os.path.join(folder, "bench-%s.json" % scale)
    text = os.path.join(folder, "bench-%s.txt" % scale)
    cmd = [bench, "--scale", scale, "--runs", str(args.runs), "--json", report]
    if args.only:
        cmd += ["--only", args.only]
    print("running: %s" % " ".join(cmd), flush=True)
    with open(text, "w") as out:
        rc = subprocess.run(cmd, stdout=out).returncode
    if not os.path.exists(report):
        raise RuntimeError("quillrun-bench --scale %s wrote no report (exit code %d); see %s" % (scale, rc, text))
    with open(report) as f:
        return json.load(f), rc


def times(report, engine):
    ops = report["engines"].get(engine, {}).get("operations", {})
    return {op: r["median_ms"] for op, r in ops.items() if r.get("median_ms") is not None}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--bin", default=os.path.join(here, "..", "..", "build", "release", "bin"))
    p.add_argument("--from", dest="low", default="full")
    p.add_argument("--to", dest="high", default="x10")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--only")
    p.add_argument("--keep", help="folder for the two reports (kept)")
    args = p.parse_args()
    folder = args.keep or tempfile.mkdtemp(prefix="quillrun-growth-")
    os.makedirs(folder, exist_ok=True)
    bench = os.path.join(args.bin, "quillrun-bench")
    try:
        low, rc_low = run(bench, args.low, args, folder)
        high, rc_high = run(bench, args.high, args, folder)
    except RuntimeError as e:
        print("growth: %s" % e, file=sys.stderr)
        return 1
    e0, e1 = times(low, "engine"), times(high, "engine")
    s0, s1 = times(low, "sqlite"), times(high, "sqlite")
    print("\ngrowth %s -> %s, medians of %d runs (ms)" % (args.low, args.high, args.runs))
    print("%-22s %10s %10s %8s %10s %10s %8s %8s %10s" % ("operation", "engine " + args.low, "engine " + args.high,
                                                          "growth", "SQLite " + args.low, "SQLite " + args.high,
                                                          "growth", "ratio", "/SQLite"))
    short = []
    for op in e0:
        if op not in e1 or op not in s0 or op not in s1 or min(e0[op], s0[op], s1[op]) <= 0:
            continue
        ge, gs = e1[op] / e0[op], s1[op] / s0[op]
        at = e1[op] / s1[op]
        print("%-22s %10.2f %10.2f %7.2fx %10.2f %10.2f %7.2fx %7.2fx %9.2fx" % (op, e0[op], e1[op], ge, s0[op], s1[op],
                                                                              gs, ge / gs, at))
        if ge / gs > GROWTH_TARGET:
            short.append("short of target: %s grows %.2f times as fast as SQLite's > %.2f" % (op, ge / gs, GROWTH_TARGET))
        if at > RATIO_TARGET:
            short.append("short of target: %s engine/SQLite at %s %.2fx > %.2fx" % (op, args.high, at, RATIO_TARGET))
    mem = lambda r, e: r["engines"].get(e, {}).get("maxrss_kb", 0) / 1024
    print("\npeak memory (MB)       " + "  ".join("%s %s %.1f / %s %.1f" % (e, args.low, mem(low, e), args.high, mem(high, e))
                                              for e in ("engine", "sqlite", "sqlcipher")))
    for s in short:
        print(s)
    if not short:
        print("every operation meets its growth and ratio targets")
    print("reports: %s" % folder)
    return 1 if rc_low or rc_high else 0


if __name__ == "__main__":
    sys.exit(main())
