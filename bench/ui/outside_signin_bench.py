#!/usr/bin/env python3
"""The screen's interactive sign-in against an outside provider, measured from outside: the real
`vantor-screen` with a configuration file naming `vantor-service` (a process of its own, not
counted), on a virtual X display, driven as a person does (tests/ui/desktop_user.py: Top 25 over
the accessibility bus, the consent page's Allow from the keyboard). Each launch in a desktop
session of its own (a11y-session.sh: fresh keyring, display and folders); memory of the app and
every process it started from /proc: idle before any sign-in; a first sign-in whose helper is
killed (its message shows and the app lives on); then a sign-in done on the consent page: memory
while it shows and 5 s after the collage showed with the helper gone. Medians of N launches.

usage: outside_signin_bench.py VANTOR_SCREEN VANTOR_SERVICE [--launches N]"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing of the run left in the source tree

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS_UI = os.path.join(HERE, "..", "..", "tests", "ui")


def one_launch(screen, service):
    sys.path.insert(0, TESTS_UI)
    from desktop_user import ScreenUser, memory

    user = ScreenUser(screen, service)
    try:
        user.close_welcome()
        time.sleep(2)
        idle = memory(user.app.pid)
        # A helper killed during a sign-in: its message, and the app goes on.
        user.press("Top 10")
        killed = user.consent_page()
        user.kill(killed)
        user.label("Sign-in Failed")
        user.no_helper_left()
        survived = user.app.poll() is None
        user.press("Tap to Close")
        # The sign-in done on the provider's page.
        pressed = time.monotonic()
        user.press("Top 25")
        helper = user.consent_page()
        consent_ms = (time.monotonic() - pressed) * 1e3
        time.sleep(1)
        during = memory(user.app.pid)
        user.allow(helper)
        user.collage(25)
        user.no_helper_left()
        time.sleep(5)
        after = memory(user.app.pid)
        return {"consent_ms": consent_ms, "idle_pss": idle["pss_mb"], "idle_rss": idle["rss_mb"],
                "during_pss": during["pss_mb"], "during_rss": during["rss_mb"],
                "during_processes": during["processes"], "after_pss": after["pss_mb"],
                "after_rss": after["rss_mb"], "after_processes": after["processes"],
                "helpers_after": len(user.helpers()), "killed_message_and_alive": 1 if survived else 0}
    finally:
        user.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("screen")
    parser.add_argument("service")
    parser.add_argument("--launches", type=int, default=3)
    parser.add_argument("--one", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.one:
        print(json.dumps(one_launch(args.screen, args.service)))
        return 0
    rows = []
    for i in range(args.launches):
        out = subprocess.run([os.path.join(TESTS_UI, "a11y-session.sh"), sys.executable, os.path.abspath(__file__),
                              args.screen, args.service, "--one"], stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=300)
        if out.returncode != 0:
            sys.stderr.write(out.stderr.decode(errors="replace")[-4000:])
            raise RuntimeError("launch %d failed" % (i + 1))
        rows.append(json.loads(out.stdout.decode().strip().splitlines()[-1]))

    def m(key):
        return statistics.median(r[key] for r in rows)

    print("sign-in against an outside provider (vantor-service through its configuration file), from outside,"
          " median of %d launches (xcb on Xvfb; the app and every process it started, the provider not counted):"
          % len(rows))
    print("  press Top 25 to the consent page   %7.1f ms" % m("consent_ms"))
    print("  idle before the sign-in            %7.1f MB PSS  %7.1f MB RSS" % (m("idle_pss"), m("idle_rss")))
    print("  while the consent page shows       %7.1f MB PSS  %7.1f MB RSS   (%d processes)"
          % (m("during_pss"), m("during_rss"), m("during_processes")))
    print("  5 s after, the collage shown       %7.1f MB PSS  %7.1f MB RSS   (%d processes, %d helpers;"
          " %+.1f MB PSS from idle; goal: within 20 MB, no helper left)"
          % (m("after_pss"), m("after_rss"), m("after_processes"), max(r["helpers_after"] for r in rows),
             m("after_pss") - m("idle_pss")))
    print("  helper killed during a sign-in     'Sign-in Failed' shown and the app alive in %d of %d launches"
          % (sum(r["killed_message_and_alive"] for r in rows), len(rows)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
