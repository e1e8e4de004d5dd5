#!/usr/bin/env python3
"""The app against a hostile server: `vantor render --list 100 --share 2` signed in at the local
service, with PEOPLE_URL (and, for the token scenario, TOKEN_URL) pointing at a server of this
script's own on 127.0.0.1 that answers the local service's people with hostile replies. Each
scenario gives the exit code, the wall time, the peak resident memory, whether a collage was
written, whether the share text kept a control character, and the last line the app printed.

A trickling reply sends its head at once and then one byte of its body every 10 to 20 s, so the
30 s silence time-out never falls due and only the whole-reply deadline ends it. One case trickles
the people reply from its status line on: there the app counts only whole header lines as
something received, and the silence time-out ends it first.

usage: hostile_bench.py VANTOR VANTOR_SERVICE [--deadline-ms N] [--only TEXT]"""
import argparse
import http.server
import io
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import threading
import time
import unicodedata
import urllib.request

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "cli"))
import harness  # noqa: E402


def jpeg(width, height, progressive=False):
    out = io.BytesIO()
    Image.new("RGB", (width, height), (200, 90, 40)).save(out, "JPEG", quality=80, progressive=progressive)
    return out.getvalue()


def declaring(data, width, height):
    """The JPEG with its frame header stating width x height instead."""
    for marker in (b"\xff\xc0", b"\xff\xc2"):
        at = data.find(marker)
        if at > 0:
            return data[:at + 5] + struct.pack(">HH", height, width) + data[at + 9:]
    raise ValueError("no frame header")


SMALL = jpeg(16, 16)
TINY_4096 = declaring(SMALL, 4096, 4096)[:SMALL.find(b"\xff\xda") + 20]  # header and a few bytes of data
PROGRESSIVE_4096 = declaring(jpeg(16, 16, progressive=True), 4096, 4096)


def png(width, height):
    out = io.BytesIO()
    Image.new("RGB", (width, height), (20, 90, 200)).save(out, "PNG")
    return out.getvalue()


PNG_2048 = png(2048, 2048)
STEERING = ["\x1b[2J\x1b]0;owned\x07", "\r\n", "\u202e", "\u2066", "\x9b31m", "\u200f"]

# Scenario: what the hostile server does. people: "plain", "trickle" or "steering" (every name
# carries control and bidirectional characters); photo(i): the reply for photo i, None to trickle;
# token: True to trickle the token endpoint's reply.
SCENARIOS = {
    "100 tiny JPEGs declaring 4096 x 4096": ("plain", lambda i: TINY_4096, False),
    "100 progressive JPEGs declaring 4096 x 4096": ("plain", lambda i: PROGRESSIVE_4096, False),
    "100 PNGs of 2048 x 2048": ("plain", lambda i: PNG_2048, False),
    "names with ESC, CR, U+202E and others": ("steering", lambda i: SMALL, False),
    "ids with ESC, CR LF, U+202E, 10,000 characters": ("steering-ids", lambda i: SMALL, False),
    "people reply of 4 MiB of [": ("brackets", lambda i: SMALL, False),
    "people reply of 10^6 items": ("million", lambda i: SMALL, False),
    "people reply trickles (a byte per 10-20 s)": ("trickle", lambda i: SMALL, False),
    "people reply trickles from its status line": ("trickle-head", lambda i: SMALL, False),
    "first 3 photos trickle (a byte per 10-20 s)": ("plain", lambda i: None if i < 3 else SMALL, False),
    "token reply trickles (a byte per 10-20 s)": ("plain", lambda i: SMALL, True),
    # Photos are asked for one at a time, so this one takes 100 deadlines: run it with --only and a
    # short --deadline-ms.
    "all 100 photos trickle (a byte per 10-20 s)": ("plain", lambda i: None, False),
}
ONLY_WHEN_ASKED = {"all 100 photos trickle (a byte per 10-20 s)"}


def reply_bytes(status, content_type, body):
    return (b"HTTP/1.1 %d OK\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n" % (
        status, content_type.encode(), len(body))) + body


def serve(people_items, scenario, token_url):
    mode, photo, trickle_token = SCENARIOS[scenario]
    stop = threading.Event()
    armed = threading.Event()  # until it is set, every reply comes at once (a sign-in through it)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def trickle(self, data, from_head=False):
            """The reply's body (or, from_head, all of it) a byte every 10 to 20 s."""
            if not armed.is_set():
                self.wfile.write(data)
                return
            if not from_head:
                head = data.index(b"\r\n\r\n") + 4
                self.wfile.write(data[:head])
                data = data[head:]
            rng = random.Random(len(data))
            for b in data:
                self.wfile.write(bytes([b]))
                self.wfile.flush()
                if stop.wait(rng.uniform(10, 20)):
                    return
            self.close_connection = True

        def do_POST(self):  # the token endpoint: the local service's answer, trickled
            try:
                form = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                request = urllib.request.Request(token_url, data=form, headers={
                    "Content-Type": self.headers.get("Content-Type", ""),
                    "Authorization": self.headers.get("Authorization", "")})
                try:
                    with urllib.request.urlopen(request, timeout=30) as r:
                        status, body = r.status, r.read()
                except urllib.error.HTTPError as e:
                    status, body = e.code, e.read()
                self.trickle(reply_bytes(status, "application/json", body))
            except (BrokenPipeError, ConnectionResetError):
                pass

        def do_GET(self):
            try:
                if self.path.startswith("/people"):
                    items = people_items
                    if mode == "steering":
                        items = [dict(p, displayName=STEERING[i % len(STEERING)] + p["displayName"] +
                                      STEERING[(i + 1) % len(STEERING)]) for i, p in enumerate(items)]
                    if mode == "steering-ids":
                        items = [dict(p, id=("x" * 10000 if i == 3 else STEERING[i % len(STEERING)] + p["id"]))
                                 for i, p in enumerate(items)]
                    body = json.dumps({"items": items}).encode()
                    if mode == "brackets":  # within the app's 4 MiB cap for a reply
                        body = b"[" * (4 * 1024 * 1024 - 1)
                    if mode == "million":
                        body = b'{"items":[' + b",".join([b"{}"] * 10 ** 6) + b"]}"
                    data = reply_bytes(200, "application/json", body)
                    if mode.startswith("trickle"):
                        return self.trickle(data, mode == "trickle-head")
                    self.wfile.write(data)
                    return
                index = int(self.path.split("/")[2].split("?")[0])
                body = photo(index)
                if body is None:
                    return self.trickle(reply_bytes(200, "image/jpeg", SMALL))
                self.wfile.write(reply_bytes(200, "image/jpeg", body))
            except (BrokenPipeError, ConnectionResetError):
                pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, stop, armed


def measured(command, env, cwd):
    """Runs the command: its exit code, wall time in s, peak resident memory in MiB, output and errors.
    The peak is GNU time's of the command alone: a process forked from this one starts with this
    script's resident size (several hundred MB with the big replies made), and Linux keeps that
    peak across the exec, so wait4's figure would be this script's and not the app's."""
    peak_file = os.path.join(cwd, "peak-kb.txt")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file, *command], env=env, cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True)
    wall = time.perf_counter() - start
    with open(peak_file) as f:
        peak_kb = int(f.read().split()[-1])
    os.remove(peak_file)
    return proc.returncode, wall, peak_kb / 1024.0, proc.stdout, proc.stderr


def steering_left(text, marks_too=False):
    """How many control characters (newlines and tabs aside) or bidirectional embeddings, overrides
    and isolates the text kept, and with marks_too the directional marks (U+200E, U+200F, U+061C)
    as well: a name may keep those (right-to-left names need them), an identifier may not."""
    return sum(1 for c in text if (c not in "\n\t" and unicodedata.category(c) == "Cc") or
               "\u202a" <= c <= "\u202e" or "\u2066" <= c <= "\u2069" or
               (marks_too and c in "\u200e\u200f\u061c"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vantor")
    parser.add_argument("service")
    parser.add_argument("--deadline-ms", type=int, default=30000,
                        help="VANTOR_HTTP_DEADLINE_MS for the run; 0 leaves it unset (the app's default "
                             "deadline is 2 minutes)")
    parser.add_argument("--only", default="", help="run only the scenarios whose name contains this text")
    parser.add_argument("--keep", default="", help="a folder to copy each scenario's collage into, to look at")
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
        print("deadline %s; %d people\n" % ("%d ms" % args.deadline_ms if args.deadline_ms else "the default",
                                               len(people)))
        print("%-44s %4s %7s %8s %7s %8s  %s" % ("scenario", "exit", "wall s", "peak MB", "collage", "steering",
                                                 "last line"))
        for scenario in SCENARIOS:
            if args.only not in scenario or (scenario in ONLY_WHEN_ASKED and not args.only):
                continue
            items = []  # filled once the server's port is known
            server, stop, armed = serve(items, scenario, service.settings["TOKEN_URL"])
            base = "http://127.0.0.1:%d" % server.server_address[1]
            items.extend(dict(p, image={"url": "%s/photo/%d?sz=50" % (base, i)}) for i, p in enumerate(people))
            settings = dict(service.settings, PEOPLE_URL=base + "/people")
            if SCENARIOS[scenario][2]:
                settings["TOKEN_URL"] = base + "/token"
            config = box.path("hostile.conf")
            harness.write_config(config, settings)
            if SCENARIOS[scenario][2]:  # the kept sign-in belongs to its token endpoint: sign in through it
                result, _ = harness.run_interactive(box, "login", "--config", config)
                if result.returncode != 0:
                    raise RuntimeError("login through the hostile server failed:\n" + result.stderr.decode())
            armed.set()
            env = dict(box.env)
            env.pop("VANTOR_HTTP_DEADLINE_MS", None)
            if args.deadline_ms:
                env["VANTOR_HTTP_DEADLINE_MS"] = str(args.deadline_ms)
            out = box.path("hostile.png")
            if os.path.exists(out):
                os.remove(out)
            share = "1" if SCENARIOS[scenario][0] == "steering-ids" else "2"
            code, wall, peak, shared, err = measured([harness.VANTOR, "render", "--list", "100", "--share", share,
                                                      "--config", config, "--out", out], env, box.root)
            stop.set()
            if args.keep and os.path.exists(out):
                os.makedirs(args.keep, exist_ok=True)
                shutil.copy(out, os.path.join(args.keep, "%d.png" % list(SCENARIOS).index(scenario)))
            server.shutdown()
            server.server_close()
            text = shared.decode(errors="replace") + err.decode(errors="replace")
            lines = [l for l in err.decode(errors="replace").replace("\r", "\n").splitlines() if l.strip()]
            print("%-44s %4d %7.1f %8.1f %7s %8d  %s" % (
                scenario, code, wall, peak, "yes" if os.path.exists(out) else "no",
                steering_left(text, share == "1"), lines[-1] if lines else ""), flush=True)
    finally:
        box.close()


if __name__ == "__main__":
    main()
