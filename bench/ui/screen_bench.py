#!/usr/bin/env python3
"""Screen benchmark: launches of the screen (vantor_bench_screen, the app's own start-up with
a real click on Top 100) next to `vantor render --list 100` in the same run, each launch with
fresh XDG folders against its own embedded local service, and without a session bus (so no
keychain): each signs in through the service's own consent, like a first launch; and launches that
sign in on the service's consent page in the sign-in helper (an interactive sign-in). Medians of N runs.

usage: screen_bench.py SCREEN_BENCH VANTOR VANTOR_SCREEN [--runs N] [--platform offscreen|xcb]"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def fresh_env(platform):
    home = tempfile.mkdtemp(prefix="vantor-bench-")
    env = dict(os.environ)
    for name in ("config", "data", "cache"):
        os.makedirs(os.path.join(home, name))
    env.update(XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), HOME=home, QT_QPA_PLATFORM=platform)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


def screen_run(bench, platform, *args):
    env = fresh_env(platform)
    env["VANTOR_BENCH_T0"] = str(time.monotonic_ns())
    out = subprocess.run([bench, *args], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    if out.returncode != 0:
        raise RuntimeError("screen bench failed:\n" + out.stderr.decode(errors="replace"))
    return json.loads(out.stdout.decode().strip().splitlines()[-1])


def cli_run(vantor, scale=1):
    """Wall time of the whole render at `scale`, its press-to-collage part (from "Processing.." to
    "Collage written") and its peak resident memory."""
    env = fresh_env("offscreen")
    out_file = os.path.join(env["HOME"], "collage.png")
    start = time.perf_counter()
    proc = subprocess.Popen([vantor, "render", "--list", "100", "--scale", str(scale), "--out", out_file], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    marks = {}
    lines = []
    for raw in proc.stderr:
        line = raw.decode(errors="replace")
        lines.append(line)
        if line.startswith("Processing..") and "press" not in marks:
            marks["press"] = time.perf_counter()
        if line.startswith("Collage written"):
            marks["written"] = time.perf_counter()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("vantor render failed:\n" + "".join(lines))
    return {"wall_ms": wall * 1e3, "press_to_collage_ms": (marks["written"] - marks["press"]) * 1e3,
            "peak_rss_mb": usage.ru_maxrss / 1024.0}


def help_run(vantor):
    start = time.perf_counter()
    proc = subprocess.Popen([vantor, "--help"], stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(proc.pid, 0)
    return {"wall_ms": (time.perf_counter() - start) * 1e3, "peak_rss_mb": usage.ru_maxrss / 1024.0}


def median(rows, key):
    return statistics.median(r[key] for r in rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench")
    parser.add_argument("vantor")
    parser.add_argument("screen")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--platform", default="offscreen")
    args = parser.parse_args()
    screens, signed, clis, same, helps = [], [], [], [], []
    for _ in range(args.runs):  # interleaved, so all see the same machine
        screens.append(screen_run(args.bench, args.platform))
        signed.append(screen_run(args.bench, args.platform, "--sign-in-page"))
        clis.append(cli_run(args.vantor))
        # The same collage as the screen's: a desktop screen builds at scale 2 (twice the pixels
        # each way, and its photos at twice the side).
        same.append(cli_run(args.vantor, screens[-1]["scale"]))
        helps.append(help_run(args.vantor))
    print("screen (%s), median of %d:" % (args.platform, args.runs))
    print("  launch to first frame        %7.1f ms   (goal: within 200 ms)" % median(screens, "first_frame_ms"))
    print("  launch to main screen        %7.1f ms   (the splash stays 2000 ms)" % median(screens, "main_screen_ms"))
    sp = median(screens, "press_to_collage_ms")
    scale = screens[0]["scale"]
    cp = median(same, "press_to_collage_ms")
    c1 = median(clis, "press_to_collage_ms")
    print("  press Top 100 to collage     %7.1f ms   at scale %d; the command line's at scale %d: %.1f ms, ratio %.2f"
          " (goal: 1.25)" % (sp, scale, scale, cp, sp / cp))
    print("                                          (the command line's at scale 1: %.1f ms, ratio %.2f)" % (c1, sp / c1))
    print("    of which frames drawn      %7.1f ms   (%d frames, the collage's last; offscreen they are drawn on the app's own thread)"
          % (median(screens, "render_ms_during_run"), median(screens, "frames_during_run")))
    idle = median(screens, "idle_pss_mb")
    after = median(signed, "idle_pss_mb")
    print("  idle with a collage          %7.1f MB PSS, %.1f MB RSS   (%d processes; goal: at most 60 MB PSS)"
          % (idle, median(screens, "idle_rss_mb"), median(screens, "idle_processes")))
    print("  the same after a sign-in in the helper  %7.1f MB PSS   (%+.1f MB from idle, %d processes;"
          " goal: within 20 MB, no helper left)" % (after, after - idle, median(signed, "idle_processes")))
    print("command line, median of %d:" % args.runs)
    print("  vantor render --list 100     %7.1f ms   peak %.1f MB" % (median(clis, "wall_ms"), median(clis, "peak_rss_mb")))
    print("    the same at --scale %d      %7.1f ms   peak %.1f MB" % (scale, median(same, "wall_ms"), median(same, "peak_rss_mb")))
    print("  vantor --help                %7.1f ms   peak %.1f MB" % (median(helps, "wall_ms"), median(helps, "peak_rss_mb")))


if __name__ == "__main__":
    sys.exit(main())
