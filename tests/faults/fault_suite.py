#!/usr/bin/env python3
"""The fault suite: `vantor render` against `vantor-service`'s fault switches, first each switch
in turn, then mixed at random from a fixed seed. Every run must end with a collage (exit 0 and
an opaque PNG 411 pixels wide) or a clear message (exit 1 with the message on standard error),
within a time limit, and the one that its faults call for. Across the runs it samples the open
file descriptors and the resident memory of each long-lived service after every run, and each
render's peak (descriptors polled while it runs, memory from the kernel's peak), and reports them.

usage: fault_suite.py VANTOR VANTOR_SERVICE [--runs N] [--seed S] [--report FILE]
Exit status 1 when a run ends any other way or the service grows without bound."""
import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
import harness  # noqa: E402

PHOTO_KINDS = ("404", "500", "reset", "stall", "not-image", "oversized")
PEOPLE_KINDS = ("not-json", "no-items", "empty")
# A stalled photo waits for the transfer time-out; short here so a run with stalls stays short.
TIMEOUT_MS = 1500
RUN_LIMIT = 120  # seconds; a run that takes longer is a hang


class Scenario:
    """One long-lived service with its switches, in its own sandbox (keychain) with a sign-in."""

    def __init__(self, name, flags):
        self.name = name
        self.flags = flags
        self.expect = "message" if any(f.startswith(("--fault-people", "--fault-refresh")) for f in flags) \
            else "collage"
        self.box = None
        self.service = None
        self.samples = []  # (run number, open descriptors, resident kB) after each run

    def start(self):
        self.box = harness.Sandbox(keyring=True)
        self.service = harness.LocalService(self.box, *self.flags)
        result, _ = harness.run_interactive(self.box, "login", "--config", self.service.config)
        if result.returncode != 0:
            raise RuntimeError("%s: login failed:\n%s" % (self.name, result.stderr.decode(errors="replace")))

    def sample(self, run):
        pid = self.service.proc.pid
        fds = len(os.listdir("/proc/%d/fd" % pid))
        rss = 0
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        self.samples.append((run, fds, rss))

    def close(self):
        if self.box:
            self.box.close()


def single_scenarios():
    """Each switch on its own; the photo switches at a photo every layout shows."""
    out = [Scenario("no fault", [])]
    out += [Scenario("photo 3 %s" % k, ["--fault-photo", "3:%s" % k]) for k in PHOTO_KINDS]
    out += [Scenario("people %s" % k, ["--fault-people", k]) for k in PEOPLE_KINDS]
    out.append(Scenario("refresh invalid-grant", ["--fault-refresh", "invalid-grant"]))
    out.append(Scenario("delay 5 ms", ["--fault-delay", "5"]))
    return out


def mixed_scenarios(rng, count):
    """Several photo switches at random places, sometimes a delay or a people switch."""
    out = []
    for n in range(count):
        flags = []
        for index in sorted(rng.sample(range(100), rng.randint(2, 6))):
            flags += ["--fault-photo", "%d:%s" % (index, rng.choice(PHOTO_KINDS))]
        if rng.random() < 0.3:
            flags += ["--fault-delay", str(rng.choice((1, 3, 8)))]
        if rng.random() < 0.15:
            flags += ["--fault-people", rng.choice(PEOPLE_KINDS)]
        out.append(Scenario("mixed %d" % n, flags))
    return out


def peak_of_descriptors(pid, stop, peak):
    while not stop.is_set():
        try:
            peak[0] = max(peak[0], len(os.listdir("/proc/%d/fd" % pid)))
        except OSError:
            return
        stop.wait(0.02)


def render(scenario, args, out):
    """One render: (ending, seconds, peak resident MB, peak descriptors, standard error)."""
    argv = [harness.VANTOR, "render", "--config", scenario.service.config, "--out", out, *args]
    env = dict(scenario.box.env, VANTOR_HTTP_TIMEOUT_MS=str(TIMEOUT_MS))
    if os.path.exists(out):
        os.remove(out)
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, cwd=scenario.box.root, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    stop, peak = threading.Event(), [0]
    watcher = threading.Thread(target=peak_of_descriptors, args=(proc.pid, stop, peak), daemon=True)
    watcher.start()
    timer = threading.Timer(RUN_LIMIT, proc.kill)
    timer.start()
    err = proc.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(proc.pid, 0)
    timer.cancel()
    stop.set()
    watcher.join()
    proc.stderr.close()
    seconds = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if seconds >= RUN_LIMIT:
        ending = "hang"
    elif code == 0 and os.path.exists(out) and collage_ok(out):
        ending = "collage"
    elif code == 1 and err.strip() and not os.path.exists(out):
        ending = "message"
    else:
        ending = "exit %d" % code
    return ending, seconds, usage.ru_maxrss / 1024.0, peak[0], err


def collage_ok(path):
    try:
        image = harness.open_png(path)
    except Exception:  # noqa: BLE001 - any unreadable file is a broken collage
        return False
    return image.width == 411 and harness.is_opaque(image)


def offered_choices(vantor):
    """The list sizes and the numbers of layouts and styles that `vantor render --help` offers
    (the app's tables), so a new row of a table is rendered here too."""
    usage = subprocess.run([vantor, "render", "--help"], capture_output=True, text=True, check=True).stdout

    def line(option):
        found = re.search(r"^\s*%s N\s+(.*)$" % re.escape(option), usage, re.M)
        if not found:
            sys.exit("fault_suite: %s is not in `vantor render --help`" % option)
        return found.group(1)

    def last(option):
        found = re.search(r"\b1 to (\d+)\b", line(option))
        if not found:
            sys.exit("fault_suite: no range for %s in `vantor render --help`" % option)
        return int(found.group(1))

    lists = tuple(int(n) for n in re.findall(r"\d+", line("--list").split("(")[0]))
    return {"lists": lists, "layouts": last("--layout"), "styles": last("--style")}


def random_args(rng, offered):
    return ["--list", str(rng.choice(offered["lists"])), "--layout", str(rng.randint(1, offered["layouts"])),
            "--style", str(rng.randint(1, offered["styles"]))]


def growth(values):
    """What the last quarter of the samples adds to the first quarter after warm-up (medians)."""
    if len(values) < 8:
        return 0
    quarter = len(values) // 4
    return statistics.median(values[-quarter:]) - statistics.median(values[quarter:2 * quarter])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vantor")
    parser.add_argument("service")
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=13)
    parser.add_argument("--mixed", type=int, default=8, help="mixed services, each with its own switches")
    parser.add_argument("--report", help="also write the report to this file")
    args = parser.parse_args()
    harness.VANTOR = os.path.abspath(args.vantor)
    harness.SERVICE = os.path.abspath(args.service)
    rng = random.Random(args.seed)
    offered = offered_choices(harness.VANTOR)

    singles = single_scenarios()
    scenarios = singles + mixed_scenarios(rng, args.mixed)
    lines = []

    def say(text):
        print(text, flush=True)
        lines.append(text)

    failures = []
    renders = []  # (scenario, ending, seconds, peak MB, peak descriptors, render arguments)
    started = time.monotonic()
    try:
        for s in scenarios:
            s.start()
            s.sample(0)
        say("fault suite: %d runs, seed %d, %d services (%d single switches, %d mixed)" % (
            args.runs, args.seed, len(scenarios), len(singles), len(scenarios) - len(singles)))
        for run in range(1, args.runs + 1):
            # First every switch in turn, then any service with any list, layout and style.
            if run <= len(singles):
                scenario, render_args = singles[run - 1], ["--list", "100", "--layout", "1"]
            else:
                scenario, render_args = rng.choice(scenarios), random_args(rng, offered)
            if scenario.name == "refresh invalid-grant" and run > len(singles) and rng.random() < 0.5:
                # Sign in again now and then, so both the refused refresh and the prompt are seen.
                harness.run_interactive(scenario.box, "login", "--config", scenario.service.config)
            out = scenario.box.path("collage.png")
            ending, seconds, peak_mb, peak_fds, err = render(scenario, render_args, out)
            scenario.sample(run)
            renders.append((scenario, ending, seconds, peak_mb, peak_fds, render_args))
            if ending != scenario.expect:
                failures.append("run %d (%s %s): expected a %s, got %s\n%s" % (
                    run, scenario.name, " ".join(render_args), scenario.expect, ending, err[-2000:]))
                say("FAILED " + failures[-1].splitlines()[0])
            if run % 50 == 0 or run == args.runs:
                print("%d/%d runs, %.0f s" % (run, args.runs, time.monotonic() - started), flush=True)

        say("")
        say("%d runs in %.0f s: %d collages, %d messages, %d other endings" % (
            len(renders), time.monotonic() - started, sum(r[1] == "collage" for r in renders),
            sum(r[1] == "message" for r in renders), sum(r[1] not in ("collage", "message") for r in renders)))
        seconds = [r[2] for r in renders]
        peaks = [r[3] for r in renders]
        fds = [r[4] for r in renders]
        say("render wall time: median %.2f s, max %.2f s" % (statistics.median(seconds), max(seconds)))
        say("render peak memory: median %.1f MB, max %.1f MB; first tenth %.1f MB, last tenth %.1f MB (medians)" % (
            statistics.median(peaks), max(peaks), statistics.median(peaks[:max(1, len(peaks) // 10)]),
            statistics.median(peaks[-max(1, len(peaks) // 10):])))
        say("render peak descriptors: median %d, max %d" % (statistics.median(fds), max(fds)))
        # A render starts afresh each time: its peak depends on what it draws, so compare like with like.
        collages = [r for r in renders if r[1] == "collage"]
        for layout in ("1", "2", "3", "4"):
            same = [r[3] for r in collages if r[5][r[5].index("--layout") + 1:][:1] == [layout]]
            if len(same) >= 2:
                tenth = max(1, len(same) // 10)
                say("  collages in layout %s: %d, peak memory median %.1f MB, max %.1f MB; first tenth %.1f MB, "
                    "last tenth %.1f MB" % (layout, len(same), statistics.median(same), max(same),
                                            statistics.median(same[:tenth]), statistics.median(same[-tenth:])))
        say("")
        say("%-24s %5s %15s %21s %12s %14s" % ("service", "runs", "fds start/end", "RSS MB start/max/end",
                                                "fd growth", "RSS growth MB"))
        for s in scenarios:
            runs = len(s.samples) - 1
            fd_values = [f for _, f, _ in s.samples[1:]] or [s.samples[0][1]]
            rss_values = [r / 1024.0 for _, _, r in s.samples[1:]] or [s.samples[0][2] / 1024.0]
            fd_growth, rss_growth = growth(fd_values), growth(rss_values)
            say("%-24s %5d %7d/%-7d %6.1f/%6.1f/%6.1f %12g %14.1f" % (
                s.name, runs, s.samples[0][1], s.samples[-1][1], s.samples[0][2] / 1024.0, max(rss_values),
                rss_values[-1], fd_growth, rss_growth))
            # Descriptors are counted after each run ended: none may be left behind by a run.
            if runs >= 8 and fd_growth > 0:
                failures.append("%s: open descriptors grew by %g across its runs" % (s.name, fd_growth))
        say("")
        say("rss growth: median of the last quarter of samples minus that of the second quarter")
        for f in failures:
            say("FAILURE: " + f.splitlines()[0])
        say("PASSED" if not failures else "FAILED (%d)" % len(failures))
    finally:
        for s in scenarios:
            s.close()
        if args.report:
            with open(args.report, "w") as f:
                f.write("\n".join(lines) + "\n")
    if failures:
        for f in failures:
            print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
