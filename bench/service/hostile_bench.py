#!/usr/bin/env python3
"""Hostile clients against a vantor-service executable, with the figures of docs/service.md:

  1. a normal client's latency (median, p99, worst) while 500 slow connections of each kind are
     held, beside 16 busy kept-alive clients, and after 1,600 idle connections opened at once
     (with the listen queue's length and its overflows),
  2. the time from SIGTERM to the process's exit with those connections still open,
  3. the service's peak memory while 16 hostile clients ask for the worst they can,
  4. what a consent page and a refresh cost after many of them,
  5. a normal client's latency while 64 clients ask for photo sizes no one asked before,
  6. the service's memory while 2,000 clients each ask for a 1024-pixel photo and never read it,
     and after they have gone,
  7. a normal client's answers while one other client holds more connections than the service takes.

    /usr/bin/python3 bench/service/hostile_bench.py build/service/vantor-service [--quick]

Give an older build's executable to compare. Every wait is bounded, so a server that stalls
shows as time-outs rather than a hung run. Loopback only; ports are picked by the service.
"""
import argparse
import base64
import hashlib
import html
import http.client
import multiprocessing
import os
import random
import re
import resource
import select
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
    b"Content-Length: 1000\r\n\r\ngrant_type=",                  # in a form body (within its limit)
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
        # The sign-in page's path, with the key of this start (only the configuration has it).
        self.sign_in_path = urllib.parse.urlsplit(self.settings["AUTH_URL"]).path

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
    conn.request("GET", service.sign_in_path + "?" + query)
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


class SlowClients:
    """Holds `count` slow connections of one kind: each trickles a byte every `interval` s, and one
    the service closes (its request deadline) is opened again at once, so `count` stay held."""

    def __init__(self, port, count, kind, interval):
        self.port, self.kind, self.interval = port, kind, interval
        self.held = [self.open() for _ in range(count)]
        self.reopened = 0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def open(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        s.sendall(SLOW_STARTS[self.kind])
        s.setblocking(False)
        return s

    def run(self):
        next_byte = time.monotonic() + self.interval
        while not self.stopping.is_set():
            poll = select.poll()
            for s in self.held:
                if s.fileno() >= 0:
                    poll.register(s, select.POLLIN)
            by_fd = {s.fileno(): s for s in self.held}
            for fd, _ in poll.poll(200):  # an answer (408, 400) or the end: the service let it go
                s = by_fd[fd]
                if self.stopping.is_set():
                    break
                try:
                    s.recv(65536)
                except OSError:
                    pass
                i = self.held.index(s)
                s.close()
                try:
                    self.held[i] = self.open()
                    self.reopened += 1
                except OSError:
                    pass
            if self.kind and time.monotonic() >= next_byte:
                next_byte += self.interval
                for s in self.held:
                    try:
                        s.send(b"a")
                    except OSError:
                        pass

    def close(self):
        self.stopping.set()
        self.thread.join()
        for s in self.held:
            s.close()


def normal_client(port, rounds, spacing=0.0, timeout=10):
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
        time.sleep(spacing)
    return times, failures


def p99(times):
    ordered = sorted(times)
    return ordered[min(len(ordered) - 1, int(len(ordered) * 0.99))]


def sigterm(service):
    start = time.perf_counter()
    service.proc.send_signal(signal.SIGTERM)
    try:
        service.proc.wait(timeout=30)
        return time.perf_counter() - start
    except subprocess.TimeoutExpired:
        return float("inf")


def latency_line(what, times, failures, term):
    return "%-44s median %6.2f ms, p99 %7.2f ms, worst %7.2f ms (%d requests, %d failed); SIGTERM to exit %.3f s" % (
        what, statistics.median(times), p99(times), max(times), len(times), failures, term)


SLOW_KINDS = ["idle (connected, nothing sent)", "slow request line", "slow headers", "slow form body"]


def slow_connections(binary, count, rounds, spacing, interval):
    """For each kind of slow client: `count` held while a normal client asks `rounds` times."""
    for kind, name in enumerate(SLOW_KINDS):
        service = Service(binary)
        try:
            slow = SlowClients(service.port, count, kind, interval)
            time.sleep(0.5)
            times, failures = normal_client(service.port, rounds, spacing)
            term = sigterm(service)
            slow.close()
            print(latency_line("%d %s:" % (count, name), times, failures, term) +
                  "; %d reopened after the service closed them" % slow.reopened)
        finally:
            service.stop()


def busy_client(port, stop, answered):
    """Asks as fast as it can on one kept-alive connection until `stop` is set."""
    c = connection(port, 30)
    while not stop.is_set():
        try:
            c.request("GET", "/tips")
            c.getresponse().read()
            with answered.get_lock():
                answered.value += 1
        except (OSError, http.client.HTTPException):
            c.close()
            c = connection(port, 30)


def busy_clients(binary, count, rounds, spacing):
    """`count` kept-alive clients asking as fast as they can, each a process of its own (so they
    take no time from the normal client's interpreter), and a normal client beside them."""
    service = Service(binary)
    stop = multiprocessing.Event()
    answered = multiprocessing.Value("l", 0)
    try:
        procs = [multiprocessing.Process(target=busy_client, args=(service.port, stop, answered), daemon=True)
                 for _ in range(count)]
        for p in procs:
            p.start()
        time.sleep(1.0)
        times, failures = normal_client(service.port, rounds, spacing)
        stop.set()
        for p in procs:
            p.join(10)
        term = sigterm(service)
        print(latency_line("%d busy kept-alive clients:" % count, times, failures, term) +
              "; they made %d requests" % answered.value)
    finally:
        service.stop()


def listen_overflows():
    """The machine's count of connections dropped for a full listen queue (TcpExt ListenOverflows)."""
    with open("/proc/net/netstat") as f:
        lines = [l.split() for l in f if l.startswith("TcpExt:")]
    return int(lines[1][lines[0].index("ListenOverflows")])


def listen_backlog(port):
    """The listen queue's length as the kernel has it (ss shows it as Send-Q of a listening socket)."""
    out = subprocess.run(["ss", "-Hltn", "sport = :%d" % port], capture_output=True, text=True).stdout.split()
    return int(out[2]) if len(out) > 2 else -1


def idle_burst(binary, count, rounds):
    """`count` idle connections opened at once, from many threads, then a normal client."""
    service = Service(binary)
    held, lock = [], threading.Lock()
    try:
        backlog = listen_backlog(service.port)
        overflows = listen_overflows()

        def opener(n):
            mine = []
            for _ in range(n):
                try:
                    mine.append(socket.create_connection(("127.0.0.1", service.port), timeout=10))
                except OSError:
                    pass
            with lock:
                held.extend(mine)
        start = time.perf_counter()
        openers = [threading.Thread(target=opener, args=(count // 32,)) for _ in range(32)]
        for t in openers:
            t.start()
        for t in openers:
            t.join()
        opened = time.perf_counter() - start
        times, failures = normal_client(service.port, rounds)
        overflowed = listen_overflows() - overflows
        term = sigterm(service)
        print(latency_line("%d idle connections opened at once:" % count, times, failures, term) +
              "; all open in %.2f s (%d held); listen backlog %d, %d listen overflows" % (
                  opened, len(held), backlog, overflowed))
    finally:
        for s in held:
            s.close()
        service.stop()


def sparse(path, size):
    with open(path, "wb") as f:
        f.truncate(size)


def make_folder(path, quick):
    """Big pictures: phone JPEGs, a 32-megapixel PNG, a 64-megapixel PNG and a 512 MiB file."""
    from PIL import Image
    rng = random.Random(7)
    for i in range(4 if quick else 12):
        img = Image.new("RGB", (4000, 3000), (rng.randrange(256), rng.randrange(256), rng.randrange(256)))
        img.save(os.path.join(path, "phone_%02d.jpg" % i), quality=90)
    Image.new("RGB", (8000, 4000), (20, 120, 200)).save(os.path.join(path, "wide_32mp.png"))
    Image.new("RGB", (8192, 8192), (200, 120, 20)).save(os.path.join(path, "square_64mp.png"))
    sparse(os.path.join(path, "huge_512mib.jpg"), 512 << 20)


def make_static(path):
    """The largest file --static serves (8 MiB) and a 512 MiB one."""
    with open(os.path.join(path, "big.jpg"), "wb") as f:
        f.write(os.urandom(8 << 20))
    sparse(os.path.join(path, "huge.jpg"), 512 << 20)


def hostile_memory(binary, seconds, quick):
    folder = tempfile.mkdtemp(prefix="vantor-hostile-folder-")
    make_folder(folder, quick)
    static = tempfile.mkdtemp(prefix="vantor-hostile-static-")
    make_static(static)
    service = Service(binary, "--people", folder, "--static", static)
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
                    elif kind == 1:  # the biggest photos of the biggest pictures, the biggest files
                        if rng.randrange(2):
                            c.request("GET", "%s?sz=%d" % (photos[-1 - rng.randrange(2)], rng.randrange(900, 1025)))
                        else:
                            c.request("GET", rng.choice(["/static/big.jpg", "/static/huge.jpg"]),
                                      headers={"Range": ranges})
                    elif kind == 2:  # consent pages, never answered
                        c.request("GET", service.sign_in_path + "?response_type=code&client_id=%s&redirect_uri=urn:ietf:wg:"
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
        shutil.rmtree(static, ignore_errors=True)


def noisy_folder(path, count):
    """`count` 2000 x 2000 JPEGs of colour noise (the worst to scale and to encode: about 2 MB at 1024
    pixels), kept at 1024 by the service."""
    from PIL import Image
    rng = random.Random(11)
    for i in range(count):
        Image.frombytes("RGB", (2000, 2000), rng.randbytes(2000 * 2000 * 3)).save(
            os.path.join(path, "noise_%02d.jpg" % i), quality=90)


def photo_paths(service):
    """The photo addresses of the feed (they need a sign-in to be known)."""
    import json
    conn = connection(service.port, 30)
    refresh = sign_in(service, conn)
    conn.request("POST", "/o/oauth2/token", refresh_form(service, refresh),
                 {"Content-Type": "application/x-www-form-urlencoded"})
    access = json.loads(conn.getresponse().read())["access_token"]
    conn.request("GET", "/plus/v1/people/me/people/visible", headers={"Authorization": "Bearer " + access})
    items = json.loads(conn.getresponse().read())["items"]
    conn.close()
    return [urllib.parse.urlsplit(p["image"]["url"]).path for p in items]


def new_size_client(port, paths, seed, stop, answered, refused):
    """Asks for photos at sizes from 600 to 1024, most of them not made before, until `stop`."""
    rng = random.Random(seed)
    c = connection(port, 60)
    while not stop.is_set():
        try:
            c.request("GET", "%s?sz=%d" % (rng.choice(paths), rng.randrange(600, 1025)))
            reply = c.getresponse()
            reply.read()
            counter = answered if reply.status == 200 else refused
            with counter.get_lock():
                counter.value += 1
        except (OSError, http.client.HTTPException):
            c.close()
            c = connection(port, 60)


def new_size_group(port, paths, first, count, stop, answered, refused):
    threads = [threading.Thread(target=new_size_client, args=(port, paths, first + n, stop, answered, refused))
               for n in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def new_sizes(binary, clients, rounds, spacing):
    """`clients` asking new photo sizes (16 a process), a normal client beside them."""
    folder = tempfile.mkdtemp(prefix="vantor-hostile-noise-")
    noisy_folder(folder, 8)
    service = Service(binary, "--people", folder)
    stop = multiprocessing.Event()
    answered, refused = multiprocessing.Value("l", 0), multiprocessing.Value("l", 0)
    try:
        paths = photo_paths(service)
        groups = [multiprocessing.Process(target=new_size_group, daemon=True, args=(
            service.port, paths, first, min(16, clients - first), stop, answered, refused))
            for first in range(0, clients, 16)]
        for g in groups:
            g.start()
        time.sleep(1.0)
        times, failures = normal_client(service.port, rounds, spacing)
        stop.set()
        for g in groups:
            g.join(70)
        term = sigterm(service)
        print(latency_line("%d clients asking new photo sizes:" % clients, times, failures, term) +
              "; %d photos made, %d refused" % (answered.value, refused.value))
    finally:
        service.stop()
        shutil.rmtree(folder, ignore_errors=True)


def unread_replies(binary, count):
    """`count` connections each ask for one 1024-pixel photo and never read; then they go."""
    folder = tempfile.mkdtemp(prefix="vantor-hostile-noise-")
    noisy_folder(folder, 8)
    service = Service(binary, "--people", folder)
    held = []
    try:
        paths = photo_paths(service)
        before = service.rss_kib()
        for i in range(count):
            s = socket.create_connection(("127.0.0.1", service.port), timeout=10)
            s.sendall(b"GET %s?sz=1024 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % paths[i % len(paths)].encode())
            held.append(s)
        peak, end = 0, time.monotonic() + 5
        while time.monotonic() < end:
            peak = max(peak, service.rss_kib())
            time.sleep(0.05)
        times, failures = normal_client(service.port, 20)
        for s in held:
            s.close()
        held = []
        time.sleep(3)
        after = service.rss_kib()
        print("%d clients that never read a 1024-pixel photo: RSS %.0f MiB before, peak %.0f MiB, %.0f MiB 3 s after "
              "they went (VmHWM %.0f MiB); a normal client meanwhile: median %.2f ms, %d failed" % (
                  count, before / 1024, peak / 1024, after / 1024, service.rss_kib("VmHWM") / 1024,
                  statistics.median(times), failures))
    finally:
        for s in held:
            s.close()
        service.stop()
        shutil.rmtree(folder, ignore_errors=True)


def crowd(binary, count, rounds, spacing):
    """One client (from 127.0.0.2) holds `count` connections, opening each again when it is let
    go, while a normal client asks."""
    service = Service(binary)
    held, stop = [], threading.Event()

    def opener():
        while not stop.is_set():
            try:
                s = socket.socket()
                s.bind(("127.0.0.2", 0))
                s.settimeout(10)
                s.connect(("127.0.0.1", service.port))
                held.append(s)
            except OSError:
                time.sleep(0.01)
            if len(held) >= count:
                # Drop what the service let go, so that the crowd stays at `count`.
                poll = select.poll()
                by_fd = {s.fileno(): s for s in held}
                for fd in by_fd:
                    poll.register(fd, select.POLLIN)
                for fd, _ in poll.poll(200):
                    held.remove(by_fd[fd])
                    by_fd[fd].close()
    try:
        t = threading.Thread(target=opener, daemon=True)
        t.start()
        while len(held) < count and t.is_alive():
            time.sleep(0.1)
        times, failures = normal_client(service.port, rounds, spacing)
        stop.set()
        t.join(30)
        term = sigterm(service)
        print(latency_line("one client holding %d connections:" % count, times, failures, term))
    finally:
        stop.set()
        for s in held:
            s.close()
        service.stop()


def piled_state(binary, pages, refreshes):
    service = Service(binary)
    try:
        conn = connection(service.port, 30)
        query = urllib.parse.urlencode({
            "response_type": "code", "client_id": service.settings["APP_ID"], "redirect_uri": "urn:ietf:wg:oauth:2.0:oob",
            "scope": service.settings["LOGIN_SCOPE"], "code_challenge": "c" * 43, "code_challenge_method": "S256"})
        rss_before = service.rss_kib()
        times = []
        for _ in range(pages):
            start = time.perf_counter()
            conn.request("GET", service.sign_in_path + "?" + query)
            conn.getresponse().read()
            times.append((time.perf_counter() - start) * 1000)
        window = min(1000, pages // 4)
        print("%d consent pages: median %.3f ms for the first %d, %.3f ms for the last %d; RSS %.0f MiB before, "
              "%.0f MiB after" % (pages, statistics.median(times[:window]), window, statistics.median(times[-window:]),
                                  window, rss_before / 1024, service.rss_kib() / 1024))
        refresh = sign_in(service, conn)
        form = refresh_form(service, refresh)
        times = []
        for _ in range(refreshes):
            start = time.perf_counter()
            conn.request("POST", "/o/oauth2/token", form, {"Content-Type": "application/x-www-form-urlencoded"})
            conn.getresponse().read()
            times.append((time.perf_counter() - start) * 1000)
        window = min(1000, refreshes // 4)
        print("%d refreshes: median %.3f ms for the first %d, %.3f ms for the last %d; RSS %.0f MiB" % (
            refreshes, statistics.median(times[:window]), window, statistics.median(times[-window:]), window,
            service.rss_kib() / 1024))
    finally:
        service.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--quick", action="store_true", help="smaller counts, for a check that it runs")
    parser.add_argument("--skip-memory", action="store_true",
                        help="leave out the memory scenario (an unbounded build can take gigabytes there)")
    parser.add_argument("--slow", type=int, default=500, help="slow connections held (default 500)")
    parser.add_argument("--trickle-seconds", type=float, default=4.0,
                        help="time between the bytes of a slow client (default 4)")
    parser.add_argument("--pages", type=int, default=57000, help="consent pages opened (default 57,000)")
    parser.add_argument("--refreshes", type=int, default=50000, help="refreshes made (default 50,000)")
    parser.add_argument("--only", default="", help="a comma-separated list of the cases to run: slow, busy, "
                        "burst, memory, state, sizes, unread, crowd (default: all)")
    args = parser.parse_args()
    only = set(filter(None, args.only.split(",")))
    run = lambda case: not only or case in only
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    slow = 100 if args.quick else args.slow
    # 300 requests 50 ms apart: the slow clients outlast the service's request deadline (10 s) and
    # come back while the normal client asks.
    rounds, spacing = (20, 0.0) if args.quick else (300, 0.05)
    if run("slow"):
        slow_connections(args.binary, slow, rounds, spacing, args.trickle_seconds)
    if run("busy"):
        busy_clients(args.binary, 16, rounds, spacing)
    if run("burst"):
        idle_burst(args.binary, 320 if args.quick else 1600, rounds)
    if run("memory") and not args.skip_memory:
        hostile_memory(args.binary, 5 if args.quick else 20, args.quick)
    if run("state"):
        piled_state(args.binary, 2000 if args.quick else args.pages, 2000 if args.quick else args.refreshes)
    if run("sizes"):
        new_sizes(args.binary, 16 if args.quick else 64, rounds, spacing)
    if run("unread") and not args.skip_memory:
        unread_replies(args.binary, 200 if args.quick else 2000)
    if run("crowd"):
        crowd(args.binary, 2100 if not args.quick else 2060, rounds, spacing)

if __name__ == "__main__":
    sys.exit(main())
