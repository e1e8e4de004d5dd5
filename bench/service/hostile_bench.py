#!/usr/bin/env python3
"""Hostile clients against a vantor-service executable, with the figures of docs/service.md:

  1. a normal client's latency (median and worst) while 500 slow connections are held,
  2. the time from SIGTERM to the process's exit with those connections still open,
  3. the service's peak memory while 16 hostile clients ask for the worst they can,
  4. what a consent page and a refresh cost after many of them.

    python3 bench/service/hostile_bench.py build/service/vantor-service [--quick]

Give an older build's executable to compare. Every wait is bounded, so a server that stalls
shows as time-outs rather than a hung run. Loopback only; ports are picked by the service.
"""
import argparse
import base64
import hashlib
import html
import http.client
import os
import random
import re
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SLOW_STARTS = [
    b"",                                                        # connected, nothing sent
    b"GET /ab",                                                 # in the request line
    b"GET /about HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a",   # in the headers
    b"POST /o/oauth2/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    b"Content-Length: 100000\r\n\r\ngrant_type=",                # in a form body
]


class Service:
    def __init__(self, binary, *args):
        self.dir = tempfile.mkdtemp(prefix="vantor-hostile-")
        self.config = os.path.join(self.dir, "app.ini")
        self.proc = subprocess.Popen([binary, "--quiet", "--write-app-config", self.config, *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        base = self.proc.stdout.readline().strip()
        self.port = int(base.rsplit(":", 1)[1])
        with open(self.config) as f:
            self.settings = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def rss_kib(self, field="VmRSS"):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def connection(port, timeout=10):
    return http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)


def sign_in(service, conn):
    """The browser's part and the exchange; gives the refresh token."""
    verifier = "v" * 43
    challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
    query = urllib.parse.urlencode({
        "response_type": "code", "client_id": service.settings["APP_ID"], "redirect_uri": "urn:ietf:wg:oauth:2.0:oob",
        "scope": service.settings["LOGIN_SCOPE"], "code_challenge": challenge, "code_challenge_method": "S256"})
    conn.request("GET", "/o/oauth2/auth?" + query)
    page = conn.getresponse().read().decode()
    reference = html.unescape(re.search(r'name="request" value="([^"]+)"', page).group(1))
    conn.request("POST", "/o/oauth2/approval", urllib.parse.urlencode({"request": reference, "decision": "allow"}),
                 {"Content-Type": "application/x-www-form-urlencoded", "Origin": "http://127.0.0.1:%d" % service.port})
    title = html.unescape(re.search(r"<title>([^<]*)</title>", conn.getresponse().read().decode()).group(1))
    code = urllib.parse.unquote(re.search(r"code=([^&]+)", title).group(1))
    conn.request("POST", "/o/oauth2/token", urllib.parse.urlencode({
        "grant_type": "authorization_code", "code": code, "client_id": service.settings["APP_ID"],
        "client_secret": service.settings["APP_SECRET"], "redirect_uri": "urn:ietf:wg:oauth:2.0:oob",
        "code_verifier": verifier}), {"Content-Type": "application/x-www-form-urlencoded"})
    import json
    return json.loads(conn.getresponse().read())["refresh_token"]


def refresh_form(service, token):
    return urllib.parse.urlencode({"grant_type": "refresh_token", "refresh_token": token,
                                   "client_id": service.settings["APP_ID"],
                                   "client_secret": service.settings["APP_SECRET"]})


def hold_slow(port, count):
    """Opens `count` slow connections; a thread trickles a byte into each every 2 s."""
    held = []
    for i in range(count):
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        s.sendall(SLOW_STARTS[i % len(SLOW_STARTS)])
        held.append((s, i % len(SLOW_STARTS)))
    stop = threading.Event()

    def trickle():
        while not stop.wait(2):
            for s, kind in held:
                if kind:
                    try:
                        s.send(b"a")
                    except OSError:
                        pass
    t = threading.Thread(target=trickle, daemon=True)
    t.start()
    return held, stop


def normal_client(port, rounds, timeout=10):
    """Each request on a fresh connection (connect included). Gives the times in ms and the failures."""
    times, failures = [], 0
    for _ in range(rounds):
        start = time.perf_counter()
        try:
            conn = connection(port, timeout)
            conn.request("GET", "/about")
            reply = conn.getresponse()
            reply.read()
            conn.close()
            ok = reply.status == 200
        except OSError:
            ok = False
        elapsed = (time.perf_counter() - start) * 1000
        if ok:
            times.append(elapsed)
        else:
            failures += 1
            times.append(timeout * 1000.0)
            if failures >= 3:
                break
    return times, failures


def slow_connections(binary, count, rounds):
    service = Service(binary)
    try:
        held, stop = hold_slow(service.port, count)
        time.sleep(0.5)
        times, failures = normal_client(service.port, rounds)
        start = time.perf_counter()
        service.proc.send_signal(signal.SIGTERM)
        try:
            service.proc.wait(timeout=30)
            term = time.perf_counter() - start
        except subprocess.TimeoutExpired:
            term = float("inf")
        stop.set()
        for s, _ in held:
            s.close()
        print("%d slow connections: normal client median %.2f ms, worst %.2f ms over %d requests, %d failed; "
              "SIGTERM to exit %.3f s" % (count, statistics.median(times), max(times), len(times), failures, term))
    finally:
        service.stop()


def make_folder(path, quick):
    """Big pictures: phone JPEGs, a 32-megapixel PNG and a 64-megapixel PNG."""
    from PIL import Image
    rng = random.Random(7)
    for i in range(4 if quick else 12):
        img = Image.new("RGB", (4000, 3000), (rng.randrange(256), rng.randrange(256), rng.randrange(256)))
        img.save(os.path.join(path, "phone_%02d.jpg" % i), quality=90)
    Image.new("RGB", (8000, 4000), (20, 120, 200)).save(os.path.join(path, "wide_32mp.png"))
    Image.new("RGB", (8192, 8192), (200, 120, 20)).save(os.path.join(path, "square_64mp.png"))


def hostile_memory(binary, seconds, quick):
    folder = tempfile.mkdtemp(prefix="vantor-hostile-folder-")
    make_folder(folder, quick)
    service = Service(binary, "--people", folder)
    stop = threading.Event()
    counts = [0] * 16
    try:
        conn = connection(service.port, 30)
        conn.request("GET", "/plus/v1/people/me/people/visible", headers={
            "Authorization": "Bearer none"})
        conn.getresponse().read()
        refresh = sign_in(service, conn)
        conn.request("POST", "/o/oauth2/token", refresh_form(service, refresh),
                     {"Content-Type": "application/x-www-form-urlencoded"})
        import json
        access = json.loads(conn.getresponse().read())["access_token"]
        conn.request("GET", "/plus/v1/people/me/people/visible", headers={"Authorization": "Bearer " + access})
        photos = [urllib.parse.urlsplit(p["image"]["url"]).path for p in json.loads(conn.getresponse().read())["items"]]
        ranges = "bytes=0-0" + "".join(",%d-%d" % (i, i + 100) for i in range(1, 1400))

        def client(n):
            rng = random.Random(n)
            c = connection(service.port, 60)
            while not stop.is_set():
                try:
                    kind = n % 4
                    if kind == 0:    # photos at sizes no one asked before, with many ranges
                        c.request("GET", "%s?sz=%d" % (rng.choice(photos), rng.randrange(600, 1025)),
                                  headers={"Range": ranges})
                    elif kind == 1:  # the biggest photos of the biggest pictures
                        c.request("GET", "%s?sz=%d" % (photos[-1 - rng.randrange(2)], rng.randrange(900, 1025)))
                    elif kind == 2:  # consent pages, never answered
                        c.request("GET", "/o/oauth2/auth?response_type=code&client_id=%s&redirect_uri=urn:ietf:wg:"
                                  "oauth:2.0:oob&scope=%s&code_challenge=%s&code_challenge_method=S256&state=%s" % (
                                      service.settings["APP_ID"], urllib.parse.quote(service.settings["LOGIN_SCOPE"]),
                                      "c" * 43, "s" * 2000))
                    else:            # refreshes and big forms
                        body = refresh_form(service, refresh) + "&pad=" + "p" * (12 * 1024)
                        c.request("POST", "/o/oauth2/token", body, {"Content-Type": "application/x-www-form-urlencoded"})
                    c.getresponse().read()
                    counts[n] += 1
                except (OSError, http.client.HTTPException):
                    c.close()
                    c = connection(service.port, 60)
        threads = [threading.Thread(target=client, args=(n,), daemon=True) for n in range(16)]
        for t in threads:
            t.start()
        peak = 0
        end = time.monotonic() + seconds
        while time.monotonic() < end and service.proc.poll() is None:
            peak = max(peak, service.rss_kib())
            time.sleep(0.05)
        hwm = service.rss_kib("VmHWM") if service.proc.poll() is None else 0
        stop.set()
        print("16 hostile clients for %d s: peak RSS %.0f MiB (VmHWM %.0f MiB), %d requests answered" % (
            seconds, peak / 1024, hwm / 1024, sum(counts)))
    finally:
        service.stop()
        shutil.rmtree(folder, ignore_errors=True)


def piled_state(binary, entries):
    service = Service(binary)
    try:
        conn = connection(service.port, 30)
        query = urllib.parse.urlencode({
            "response_type": "code", "client_id": service.settings["APP_ID"], "redirect_uri": "urn:ietf:wg:oauth:2.0:oob",
            "scope": service.settings["LOGIN_SCOPE"], "code_challenge": "c" * 43, "code_challenge_method": "S256"})
        times = []
        for _ in range(entries):
            start = time.perf_counter()
            conn.request("GET", "/o/oauth2/auth?" + query)
            conn.getresponse().read()
            times.append((time.perf_counter() - start) * 1000)
        window = min(1000, entries // 4)
        print("%d consent pages: median %.3f ms for the first %d, %.3f ms for the last %d; RSS %.0f MiB" % (
            entries, statistics.median(times[:window]), window, statistics.median(times[-window:]), window,
            service.rss_kib() / 1024))
        refresh = sign_in(service, conn)
        form = refresh_form(service, refresh)
        times = []
        for _ in range(entries):
            start = time.perf_counter()
            conn.request("POST", "/o/oauth2/token", form, {"Content-Type": "application/x-www-form-urlencoded"})
            conn.getresponse().read()
            times.append((time.perf_counter() - start) * 1000)
        print("%d refreshes: median %.3f ms for the first %d, %.3f ms for the last %d; RSS %.0f MiB" % (
            entries, statistics.median(times[:window]), window, statistics.median(times[-window:]), window,
            service.rss_kib() / 1024))
    finally:
        service.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--quick", action="store_true", help="smaller counts, for a check that it runs")
    parser.add_argument("--skip-memory", action="store_true",
                        help="leave out the memory scenario (an unbounded build can take gigabytes there)")
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    slow_connections(args.binary, 100 if args.quick else 500, 20 if args.quick else 200)
    if not args.skip_memory:
        hostile_memory(args.binary, 5 if args.quick else 20, args.quick)
    piled_state(args.binary, 2000 if args.quick else 20000)


if __name__ == "__main__":
    sys.exit(main())
