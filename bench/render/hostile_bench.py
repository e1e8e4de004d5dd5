#!/usr/bin/env python3
"""The app against a hostile photo and people server: `vantor render --list 100` signed in at the
local service, with PEOPLE_URL pointing at a server of this script's own on 127.0.0.1 that answers
the local service's people, their photos replaced. Each scenario gives the exit code, the wall
time, the peak resident memory and the last line the app printed.

usage: hostile_bench.py VANTOR VANTOR_SERVICE [--deadline-ms N]"""
import argparse
import http.server
import io
import json
import os
import struct
import subprocess
import sys
import threading
import time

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

# Scenario: (people reply mode, photo reply for index i or None to trickle)
SCENARIOS = {
    "100 tiny JPEGs declaring 4096 x 4096": ("plain", lambda i: TINY_4096),
    "100 progressive JPEGs declaring 4096 x 4096": ("plain", lambda i: PROGRESSIVE_4096),
    "100 PNGs of 2048 x 2048": ("plain", lambda i: PNG_2048),
    "people reply trickles a byte a second": ("trickle", lambda i: SMALL),
    "first 3 photos trickle a byte a second": ("plain", lambda i: None if i < 3 else SMALL),
}


def serve(people_items, scenario):
    mode, photo = SCENARIOS[scenario]
    stop = threading.Event()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def trickle(self, body, content_type):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for b in body:
                if stop.wait(1.0):
                    return
                self.wfile.write(bytes([b]))
                self.wfile.flush()

        def do_GET(self):
            try:
                if self.path.startswith("/people"):
                    body = json.dumps({"items": people_items}).encode()
                    if mode == "trickle":
                        return self.trickle(body, "application/json")
                    self.send_response(200)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                index = int(self.path.split("/")[2].split("?")[0])
                data = photo(index)
                if data is None:
                    return self.trickle(SMALL, "image/jpeg")
                self.send_response(200)
                self.send_header("Content-Type", "image/jpeg")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
            except (BrokenPipeError, ConnectionResetError):
                pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, stop


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vantor")
    parser.add_argument("service")
    parser.add_argument("--deadline-ms", type=int, default=5000,
                        help="VANTOR_HTTP_DEADLINE_MS for the run (the default deadline is 2 minutes)")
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
        print("deadline %d ms; %d people\n" % (args.deadline_ms, len(people)))
        print("%-46s %6s %9s %9s  %s" % ("scenario", "exit", "wall s", "peak MB", "last line"))
        for scenario in SCENARIOS:
            items = []  # filled once the server's port is known
            server, stop = serve(items, scenario)
            base = "http://127.0.0.1:%d" % server.server_address[1]
            items.extend(dict(p, image={"url": "%s/photo/%d?sz=50" % (base, i)}) for i, p in enumerate(people))
            settings = dict(service.settings, PEOPLE_URL=base + "/people")
            config = box.path("hostile.conf")
            harness.write_config(config, settings)
            env = dict(box.env, VANTOR_HTTP_DEADLINE_MS=str(args.deadline_ms))
            start = time.perf_counter()
            proc = subprocess.Popen([harness.VANTOR, "render", "--list", "100", "--config", config, "--out",
                                     box.path("hostile.png")], env=env, cwd=box.root, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            err = proc.stderr.read().decode(errors="replace")
            _, status, usage = os.wait4(proc.pid, 0)
            wall = time.perf_counter() - start
            proc.stderr.close()
            stop.set()
            server.shutdown()
            server.server_close()
            lines = [l for l in err.replace("\r", "\n").splitlines() if l.strip()]
            print("%-46s %6d %9.1f %9.1f  %s" % (scenario, os.waitstatus_to_exitcode(status), wall,
                                                 usage.ru_maxrss / 1024.0, lines[-1] if lines else ""))
    finally:
        box.close()


if __name__ == "__main__":
    main()
