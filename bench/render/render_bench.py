#!/usr/bin/env python3
"""Render benchmark: `vantor render --list 100` in each layout at 1x, 2x and 3x against the local
service (wall time median and peak memory), next to curl fetching the same 100 photo addresses at
the same sizes sequentially over one connection in the same run: the limit of a sequential
download; and `vantor --help`, what loading the program costs before it does anything.

usage: render_bench.py VANTOR VANTOR_SERVICE [--runs N]"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "cli"))
import harness  # noqa: E402

# The photo size table: (last index, side) per layout.
SIZES = {1: [(0, 200), (4, 98), (14, 75), (99, 38)], 2: [(3, 200), (9, 130), (49, 75), (99, 38)],
         3: [(99, 38)], 4: [(99, 75)]}
NAMES = {1: "Tall", 2: "Showcase", 3: "Small", 4: "Big"}
SCALES = (1, 2, 3)
# Peak memory goals by scale, in MB.
MEMORY_GOAL = {1: 60, 2: 150, 3: 150}


def side(layout, index):
    return next(s for last, s in SIZES[layout] if index <= last)


# Lines of `vantor render` on standard error that mark its phases.
MARKS = {"start-up": "Processing..", "download": "Photos: 100%", "compose+write": "Collage written"}


def timed(argv, env, cwd, marks=None):
    """Wall time in seconds and peak resident memory in MB of one process; with `marks`, the
    time at which each marked line of its standard error arrived is stored there, and the
    collage's size ("1233 x 5133") under "size"."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    lines = []
    for line in proc.stderr:
        lines.append(line.decode(errors="replace"))
        if marks is not None:
            for name, prefix in MARKS.items():
                if lines[-1].startswith(prefix) and name not in marks:
                    marks[name] = time.perf_counter() - start
            if lines[-1].startswith("Collage written") and "(" in lines[-1]:
                marks["size"] = lines[-1].rsplit("(", 1)[1].split(")")[0]
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    err = "".join(lines)
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError("%s failed (%d):\n%s" % (argv[0], proc.returncode, err))
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vantor")
    parser.add_argument("service")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    harness.VANTOR = os.path.abspath(args.vantor)
    harness.SERVICE = os.path.abspath(args.service)

    box = harness.Sandbox(keyring=True)
    try:
        service = harness.LocalService(box)
        result, _ = harness.run_interactive(box, "login", "--config", service.config)
        if result.returncode != 0:
            raise RuntimeError("login failed:\n" + result.stderr.decode())
        people = service.people()[:100]
        bases = [p["image"]["url"].replace("?sz=50", "", 1) for p in people]
        print("%d people; %d runs per figure; medians\n" % (len(people), args.runs))
        print("%-9s %5s %5s %12s %9s %9s %12s %8s %10s %6s  %s" % (
            "layout", "scale", "style", "render ms", "peak MB", "goal MB", "curl ms", "ratio", "goal ms", "met",
            "collage"))
        phases = {}
        missed = []
        # Every layout at every scale in the default style (1, the banner: 190 rows of art), then
        # at 3x the Showcase without art (style 3: its body alone, 1233 x 4563) and the largest
        # canvas of all (Big in style 10, whose bands are the tallest: 1233 x 6396).
        cases = [(layout, scale, 1) for layout in (1, 2, 3, 4) for scale in SCALES] + [(2, 3, 3), (4, 3, 10)]
        for layout, scale, style in cases:
            argv = [harness.VANTOR, "render", "--list", "100", "--layout", str(layout), "--scale", str(scale),
                    "--style", str(style), "--config", service.config, "--out", box.path("bench.png")]
            urls = ["%s?sz=%d" % (base, scale * side(layout, i)) for i, base in enumerate(bases)]
            curl_config = box.path("curl-%d-%d.txt" % (layout, scale))
            with open(curl_config, "w") as f:
                for url in urls:
                    f.write('url = "%s"\noutput = "/dev/null"\n' % url)
            curl = ["curl", "--silent", "--fail", "--config", curl_config]
            timed(argv, box.env, box.root)  # warm: the layout is stored, the service has made its photos
            timed(curl, box.env, box.root)
            renders, peaks, curls = [], [], []
            for _ in range(args.runs):
                marks = {}
                seconds, peak = timed(argv, box.env, box.root, marks)
                marks["exit"] = seconds
                phases.setdefault((layout, scale, style), []).append(marks)
                renders.append(seconds * 1000)
                peaks.append(peak)
                curls.append(timed(curl, box.env, box.root)[0] * 1000)
            render_ms, curl_ms = statistics.median(renders), statistics.median(curls)
            goal_ms = 1.5 * curl_ms + 50
            met = ("" if render_ms <= goal_ms else "time ") + ("" if max(peaks) < MEMORY_GOAL[scale] else "memory")
            if met:
                missed.append("%s %dx style %d: %s" % (NAMES[layout], scale, style, met.strip()))
            print("%-9s %4dx %5d %12.1f %9.1f %9d %12.1f %8.2f %10.1f %6s  %s" % (
                NAMES[layout], scale, style, render_ms, max(peaks), MEMORY_GOAL[scale], curl_ms, render_ms / curl_ms,
                goal_ms, "no" if met else "yes", phases[(layout, scale, style)][-1].get("size", "?")))
        helps = [timed([harness.VANTOR, "--help"], box.env, box.root)[0] * 1000 for _ in range(args.runs)]
        print("%-21s %12.1f" % ("--help", statistics.median(helps)))
        print("\nratio = render / curl; goal: render <= 1.5 x curl + 50 ms; peak memory under its goal")
        print("%d of %d cases meet both goals%s" % (len(cases) - len(missed), len(cases),
                                                   "; missed: " + ", ".join(missed) if missed else ""))
        print("\nWhere a render's time goes (medians, ms): start-up to the first message, the people and")
        print("the 100 photos, composing and writing the PNG, and the exit")
        print("%-9s %5s %5s %10s %10s %14s %8s" % (
            "layout", "scale", "style", "start-up", "download", "compose+write", "exit"))
        for (layout, scale, style), runs in phases.items():
            def median_of(name, before):
                return statistics.median((r[name] - (r[before] if before else 0)) * 1000 for r in runs)
            print("%-9s %4dx %5d %10.1f %10.1f %14.1f %8.1f" % (
                NAMES[layout], scale, style, median_of("start-up", None), median_of("download", "start-up"),
                median_of("compose+write", "download"), median_of("exit", "compose+write")))
    finally:
        box.close()


if __name__ == "__main__":
    main()
