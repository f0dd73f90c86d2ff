#!/usr/bin/env python3
"""Prints one table from Google Benchmark JSON files: measure, ours, anchor, ratio, goal, and the
other counters our side reports (jitter, peak memory).

Benchmarks are named "<measure>/ours" and "<measure>/anchor" (the anchor's label names its
library); our side may carry the counter goal_ratio (at most that many times the anchor's time)
and goal_ms (at most that many milliseconds), and for any of its counters NAME a counter goal_NAME
(NAME at most that much); a measure with several goals must meet them all. Times are the medians
of the repetitions. A measure with goals is marked "PASS" when it meets them, else "MISSED".
"""
import json
import re
import sys

TO_MILLISECONDS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# Keys of a benchmark's JSON entry that are not counters of its own.
STANDARD_KEYS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "aggregate_name", "aggregate_unit", "iterations", "real_time",
    "cpu_time", "time_unit", "label", "error_occurred", "error_message", "goal_ratio", "goal_ms",
}


def medians(paths):
    rows = {}
    for path in paths:
        with open(path, encoding="utf-8") as file:
            report = json.load(file)
        for entry in report.get("benchmarks", []):
            if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
                continue
            name = entry.get("run_name", entry["name"])
            rows[name] = {
                "ms": entry["real_time"] * TO_MILLISECONDS[entry["time_unit"]],
                "label": entry.get("label", ""),
                "goal_ratio": entry.get("goal_ratio"),
                "goal_ms": entry.get("goal_ms"),
                "counters": {key: value for key, value in entry.items()
                             if key not in STANDARD_KEYS and isinstance(value, (int, float))},
            }
    return rows


def duration(milliseconds):
    """A time in the unit that shows it best."""
    if milliseconds is None:
        return ""
    for unit, scale in (("s", 1e3), ("ms", 1.0), ("us", 1e-3)):
        if milliseconds >= scale:
            return f"{milliseconds / scale:.3f} {unit}"
    return f"{milliseconds * 1e6:.1f} ns"


def side(name):
    # Measures timed by the wall clock carry "/real_time" after the side, and measures with a
    # fixed iteration count "/iterations:N" before that.
    name = re.sub(r"(/iterations:\d+)?(/(real|manual)_time)?$", "", name)
    measure, _, which = name.rpartition("/")
    return (measure, which) if which in ("ours", "anchor") else (name, "ours")


def main(paths):
    rows = medians(paths)
    measures = {}
    for name, row in rows.items():
        measure, which = side(name)
        measures.setdefault(measure, {})[which] = row
    print(f"{'measure':48} {'ours':>12} {'anchor':>12} {'anchor is':16} {'ratio':>6}  goal")
    for measure, sides in measures.items():
        ours, anchor = sides.get("ours"), sides.get("anchor")
        ratio = ours["ms"] / anchor["ms"] if ours and anchor and anchor["ms"] > 0 else None
        goals, missed = [], False
        if ours and ours["goal_ratio"]:
            goals.append(f"<= {ours['goal_ratio']:g} x")
            missed = ratio is not None and ratio > ours["goal_ratio"]
        if ours and ours["goal_ms"]:
            goals.append(f"<= {ours['goal_ms']:.4g} ms")
            missed = missed or ours["ms"] > ours["goal_ms"]
        # A counter "goal_NAME" is the most the counter NAME may reach.
        for key, limit in (ours["counters"].items() if ours else ()):
            name = key[len("goal_"):]
            if key.startswith("goal_") and name in ours["counters"]:
                goals.append(f"{name} <= {limit:.4g}")
                missed = missed or ours["counters"][name] > limit
        goal = ", ".join(goals)
        verdict = ("  MISSED" if missed else "  PASS") if goals else ""
        counters = " ".join(f"{key}={value:.4g}" for key, value in
                            (ours["counters"].items() if ours else ()))
        print(f"{measure:48} "
              f"{duration(ours['ms'] if ours else None):>12} "
              f"{duration(anchor['ms'] if anchor else None):>12} "
              f"{(anchor['label'] if anchor else ''):16} "
              f"{(f'{ratio:.2f}' if ratio is not None else ''):>6}  "
              f"{goal}{verdict}"
              f"{'  ' + counters if counters else ''}")

if __name__ == "__main__":
    main(sys.argv[1:])
