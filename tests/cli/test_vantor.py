#!/usr/bin/env python3
"""End-to-end tests of the `vantor` command line: the terminal sign-in through the real
consent page, renders in every layout, the refresh path, the share texts and the failures,
over real HTTP against `vantor-service` on 127.0.0.1 and the real keychain."""
import http.server
import io
import json
import os
import shutil
import re
import stat
import subprocess
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

from PIL import Image, ImageChops, ImageStat

import harness
from harness import (LocalService, Sandbox, difference_box, is_opaque, open_png, run, run_interactive,
                     write_config)

# The fault switches of vantor-service used here.
FAULT_PHOTO = "--fault-photo"          # INDEX:KIND, KIND one of 404 500 reset stall not-image oversized
FAULT_PEOPLE = "--fault-people"        # not-json | no-items | empty | server-error
FAULT_REFRESH = "--fault-refresh"      # invalid-grant

# Canvas heights at Top 100 with style 1 (130 + 60 rows of header and footer art), by layout.
TOP100_HEIGHTS = {1: 746 + 190, 2: 1521 + 190, 3: 424 + 190, 4: 1644 + 190}
# The side of photo 7's tile in the Tall layout, from the photo size table.
TALL_PHOTO7_SIDE = 75


def text(process):
    return process.stderr.decode(errors="replace")


def steepest_edges(image):
    """How steep a picture's edges are: the grey difference between neighbouring pixels (across
    and down) that 99.5 % of all neighbours stay within."""
    grey = image.convert("L")
    w, h = grey.size
    counts = [0] * 256
    for d in (ImageChops.difference(grey.crop((1, 0, w, h)), grey.crop((0, 0, w - 1, h))),
              ImageChops.difference(grey.crop((0, 1, w, h)), grey.crop((0, 0, w, h - 1)))):
        counts = [a + b for a, b in zip(counts, d.histogram())]
    total, seen = sum(counts), 0
    for step, count in enumerate(counts):
        seen += count
        if seen >= 0.995 * total:
            return step
    return 255


def detail_within(image, scale):
    """The mean difference of a picture from its own scale x scale squares' means: what it holds
    finer than a pixel of the picture `scale` times smaller."""
    w, h = image.size
    squares = image.resize((w // scale, h // scale), Image.BOX).resize((w, h), Image.NEAREST)
    return sum(ImageStat.Stat(ImageChops.difference(image, squares)).mean) / 3


class CliTest(unittest.TestCase):
    keyring = True

    def setUp(self):
        self.box = Sandbox(keyring=self.keyring)
        self.addCleanup(self.box.close)

    def service(self, *flags):
        return LocalService(self.box, *flags)

    def login(self, service):
        result, address = run_interactive(self.box, "login", "--config", service.config)
        self.assertEqual(result.returncode, 0, text(result))
        self.assertIn("Signed in", text(result))
        for word in ("Photos", "downloading", "Processing"):
            self.assertNotIn(word, text(result), "a login downloads nothing")
        return address

    def render(self, service, *args, out="collage.png", **kw):
        result = run(self.box, "render", "--config", service.config, "--out", out, *args, **kw)
        return result, self.box.path(out)

    def assertCollage(self, result, path, height=None):
        self.assertEqual(result.returncode, 0, text(result))
        self.assertIn(path, text(result), "says where the collage is")
        image = open_png(path)
        self.assertEqual(image.width, 411)
        if height is not None:
            self.assertEqual(image.height, height)
        self.assertTrue(is_opaque(image))
        return image

    def assertEndsWithMessage(self, result, *fragments):
        self.assertEqual(result.returncode, 1, text(result))
        for fragment in fragments:
            self.assertIn(fragment, text(result))
        self.assertFalse(os.path.exists(self.box.path("collage.png")), "no collage after a failed run")


class SignInAndRender(CliTest):
    def test_terminal_sign_in_then_every_layout_through_the_refresh_path(self):
        service = self.service()
        result, address = run_interactive(self.box, "render", "--config", service.config, "--list", "100",
                                          "--layout", "1", "--style", "1", "--out", "tall.png")
        self.assertTrue(address.startswith(service.settings["AUTH_URL"] + "?"), address)
        for field in ("code_challenge=", "code_challenge_method=S256", "state=", "redirect_uri="):
            self.assertIn(field, address)
        self.assertEqual(result.stdout, b"", "standard output carries only what was asked for")
        self.assertIn(address, text(result), "the sign-in address is on standard error")
        images = {1: self.assertCollage(result, self.box.path("tall.png"), TOP100_HEIGHTS[1])}

        # With the token kept in the keychain, no address is printed and nothing is read.
        for layout in (2, 3, 4):
            result, path = self.render(service, "--list", "100", "--layout", str(layout), out="l%d.png" % layout)
            images[layout] = self.assertCollage(result, path, TOP100_HEIGHTS[layout])
            self.assertNotIn(service.settings["AUTH_URL"], text(result), "the refresh path shows no sign-in address")

        # The choices persist as the user's presses do: no option now means layout 4, style 1.
        result, path = self.render(service, "--list", "100", out="again.png")
        self.assertIsNone(difference_box(self.assertCollage(result, path), images[4]))

    def test_login_then_logout(self):
        service = self.service()
        self.login(service)
        # A login signs in and keeps the token; it fetches no people, no photo and makes no collage.
        with open(service.log_path) as log:
            requests_heard = log.read()
        self.assertIn("/o/oauth2/token", requests_heard)
        self.assertNotIn("/plus/v1/people", requests_heard)
        self.assertNotIn("/photos/", requests_heard)
        self.assertEqual(os.listdir(self.box.root).count("collage.png"), 0)
        result = run(self.box, "logout", "--config", service.config)
        self.assertEqual(result.returncode, 0, text(result))
        self.assertIn("Signed Out", text(result))
        # The token is gone: the next render asks for a sign-in, and with no input it is denied.
        result, _ = self.render(service)
        self.assertIn("\n" + service.settings["AUTH_URL"] + "?", text(result))
        self.assertEqual(result.returncode, 1, text(result))
        result = run(self.box, "logout", "--config", service.config)
        self.assertEqual(result.returncode, 1)
        self.assertIn("You were already signed out!", text(result))

    def test_progress_is_a_line_per_tenth_or_a_bar_on_a_terminal(self):
        service = self.service()
        self.login(service)
        result, path = self.render(service)
        self.assertCollage(result, path)
        lines = [l for l in text(result).splitlines() if l.startswith("Photos:")]
        # Each line says what has been handled, as the bar does.
        self.assertEqual(lines, ["Photos: %d%% (%d/100)" % (t, t) for t in range(10, 101, 10)])

        # On a terminal the bar is redrawn in place for every photo.
        master, slave = os.openpty()
        proc = subprocess.Popen([harness.VANTOR, "render", "--config", service.config, "--out", path],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave,
                                env=self.box.env, cwd=self.box.root)
        os.close(slave)
        seen = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal closed with the process
                break
            if not chunk:
                break
            seen += chunk
        os.close(master)
        self.assertEqual(proc.wait(timeout=harness.TIMEOUT), 0, seen)
        self.assertEqual(seen.count(b"\rPhotos ["), 100)
        self.assertIn(b"] 100/100", seen)
        self.assertNotIn(b"Photos: ", seen)

    def test_a_kept_sign_in_stays_with_its_provider(self):
        # A refresh token is good only where it was issued: another provider never sees it.
        first, second = self.service(), self.service()
        self.login(first)
        result, _ = self.render(second, "--list", "10")
        self.assertIn(second.settings["AUTH_URL"] + "?", text(result), "the second provider asks for a sign-in")
        self.assertNotIn("Sign-in Expired", text(result))
        with open(second.log_path) as log:
            self.assertNotIn("/o/oauth2/token", log.read(), "no token of the first was offered to the second")
        result, path = self.render(first, "--list", "10")
        self.assertCollage(result, path)
        self.assertNotIn(first.settings["AUTH_URL"], text(result), "the first still refreshes")

    def test_a_plain_refresh_token_serves_the_configuration_in_use(self):
        # A settings file from before the keychain holds the refresh token in the clear. With
        # --config it moves to that configuration's keychain entry and signs in there: no sign-in
        # address (standard input is empty, so one would end the run), and the clear copy is gone.
        service = self.service()
        refresh = harness.tokens_directly(service.settings)["refresh_token"]
        settings = os.path.join(self.box.dirs["config"], "vantor", "settings.json")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            json.dump({"refresh": refresh}, f)
        for out in ("moved.png", "kept.png"):  # the second render finds it in the keychain
            with self.subTest(out=out):
                result, path = self.render(service, "--list", "10", out=out)
                self.assertCollage(result, path)
                self.assertNotIn(service.settings["AUTH_URL"], text(result))
                with open(settings) as f:
                    self.assertNotIn(refresh, f.read())

    def test_denied_consent_ends_with_a_message(self):
        service = self.service()
        result, _ = run_interactive(self.box, "render", "--config", service.config, allow=False)
        self.assertEndsWithMessage(result)

    def test_style_with_filters_changes_the_photos(self):
        service = self.service()
        self.login(service)
        bodies = {}
        for style, band in ((1, 130), (5, 25), (7, 60)):
            result, path = self.render(service, "--list", "25", "--layout", "1", "--style", str(style),
                                       out="s%d.png" % style)
            image = self.assertCollage(result, path)
            bodies[style] = image.crop((0, band, 411, band + 411)).convert("RGB")  # Tall body at Top 25
        # Without filters the body is drawn the same whatever the art around it ...
        self.assertIsNone(difference_box(bodies[1], bodies[5]))
        # ... and contrast and sepia change it.
        self.assertIsNotNone(difference_box(bodies[1], bodies[7]))

    def test_embedded_default_needs_no_configuration(self):
        # No --config, no VANTOR_CONFIG, no file: the local service runs in-process.
        for attempt in range(2):
            result = run(self.box, "render", "--list", "10", "--out", "embedded.png")
            self.assertCollage(result, self.box.path("embedded.png"), 289 + 190)
            self.assertEqual(result.stdout, b"", "the local consent is given without asking")
            if attempt == 0:
                # A service of one's own between the two (the README's example) signs in on its own:
                # the embedded default's token is neither sent to it nor lost.
                service = self.service()
                result, address = run_interactive(self.box, "render", "--config", service.config, "--list", "10",
                                                  "--out", "team.png")
                self.assertTrue(address.startswith(service.settings["AUTH_URL"] + "?"), address)
                self.assertCollage(result, self.box.path("team.png"), 289 + 190)
        self.assertTrue(any("local-service" in f for f in self.box.files("data")), self.box.files("data"))

    def test_a_configuration_of_the_pages_alone_keeps_the_embedded_provider(self):
        # MAKER_URL (and TIPS_URL, STORE_URL) without a provider: the embedded service serves, and
        # the share text's trailer names the configured page.
        pages = self.box.path("pages.conf")
        write_config(pages, {"MAKER_URL": "https://maker.example.com/vantor",
                             "STORE_URL": "https://store.example.com/apps/vantor"})
        result = run(self.box, "render", "--config", pages, "--list", "10", "--share", "3", "--out", "pages.png")
        self.assertCollage(result, self.box.path("pages.png"), 289 + 190)
        self.assertTrue(result.stdout.endswith(b"Android and Windows at https://maker.example.com/vantor! "
                                               b"#Vantor+ #Halvern #MyTop10"), result.stdout)
        # A provider half given is still refused, and says how a provider is named.
        write_config(pages, {"APP_ID": "x", "MAKER_URL": "https://maker.example.com/vantor"})
        result = run(self.box, "render", "--config", pages, "--list", "10", "--out", "half.png")
        self.assertEqual(result.returncode, 1, text(result))
        self.assertIn("missing keys APP_SECRET", text(result))
        self.assertIn("with none of them the embedded service serves", text(result))

    def test_an_unreadable_state_of_the_embedded_service_is_set_aside_once(self):
        # A state file that is not one (garbage, or a folder in its place) is kept aside under a
        # name that says so; the service starts afresh; the user is told once.
        state = os.path.join(self.box.dirs["data"], "vantor", "local-service-state.json")
        for kind in ("garbage", "folder"):
            with self.subTest(kind):
                result = run(self.box, "render", "--list", "10", "--out", "first.png")
                self.assertCollage(result, self.box.path("first.png"))
                os.remove(state)
                if kind == "folder":
                    os.mkdir(state)
                else:
                    with open(state, "wb") as f:
                        f.write(b"\x00{ not a state file")
                result = run(self.box, "render", "--list", "10", "--out", "aside.png")
                self.assertCollage(result, self.box.path("aside.png"))
                aside = [f for f in os.listdir(os.path.dirname(state)) if ".unreadable-" in f]
                self.assertEqual(len(aside), 1, aside)
                self.assertIn(os.path.join(os.path.dirname(state), aside[0]), text(result))
                self.assertTrue(os.path.isfile(state))
                result = run(self.box, "render", "--list", "10", "--out", "again.png")
                self.assertCollage(result, self.box.path("again.png"))
                self.assertNotIn("unreadable", text(result))
                self.assertNotIn("could not be read", text(result))
                shutil.rmtree(os.path.join(os.path.dirname(state), aside[0]), ignore_errors=True)
                if os.path.exists(os.path.join(os.path.dirname(state), aside[0])):
                    os.remove(os.path.join(os.path.dirname(state), aside[0]))

    def test_runs_at_once_on_the_embedded_default_lose_no_sign_in(self):
        # Four users' runs start together, each with its own keychain, on one local service state file:
        # every sign-in is still known afterwards, so each user's next run refreshes it.
        boxes = [self.box]
        for _ in range(3):
            box = Sandbox()
            self.addCleanup(box.close)
            box.env["XDG_DATA_HOME"] = self.box.dirs["data"]
            boxes.append(box)
        runs = [subprocess.Popen([harness.VANTOR, "render", "--list", "10", "--out", "first.png"],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 env=box.env, cwd=box.root) for box in boxes]
        for proc in runs:
            _, err = proc.communicate(timeout=harness.TIMEOUT)
            self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))
        for index, box in enumerate(boxes):
            result = run(box, "render", "--list", "10", "--out", "again.png")
            self.assertNotIn("Sign-in Expired", text(result), "the sign-in of run %d was lost" % index)
            self.assertCollage(result, box.path("again.png"), 289 + 190)


    def test_renders_at_once_against_a_rotating_provider_keep_the_sign_in(self):
        # Eight renders start together on one kept sign-in, at a provider that answers every
        # refresh with a new token and ends the grant when a retired one comes back: each run
        # refreshes in turn, with the token the one before it kept, so all succeed, the sign-in
        # stays, and the keychain is used without complaint.
        service = self.service("--rotate-refresh-tokens")
        self.login(service)
        for round in range(2):
            runs = [subprocess.Popen([harness.VANTOR, "render", "--config", service.config, "--list", "10",
                                      "--out", "crowd%d.png" % k], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=self.box.env,
                                     cwd=self.box.root) for k in range(8)]
            for k, proc in enumerate(runs):
                _, err = proc.communicate(timeout=harness.TIMEOUT)
                err = err.decode(errors="replace")
                self.assertEqual(proc.returncode, 0, "round %d, run %d: %s" % (round, k, err))
                self.assertNotIn("CRITICAL", err)
                self.assertNotIn("WARNING", err)
        result, path = self.render(service, "--list", "10")
        self.assertNotIn(service.settings["AUTH_URL"], text(result), "the sign-in was kept")
        self.assertCollage(result, path)

    def test_sign_outs_at_once_remove_the_sign_in_without_complaint(self):
        # Eight sign-outs start together on one kept sign-in: each removes the keychain's item in
        # turn (two removals of one item at once made libsecret answer one of them twice, a
        # GLib-GIO-CRITICAL on standard error), and the sign-in is gone afterwards.
        service = self.service()
        for round in range(12):
            self.login(service)
            runs = [subprocess.Popen([harness.VANTOR, "logout", "--config", service.config],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     env=self.box.env, cwd=self.box.root) for _ in range(8)]
            signed_out = 0
            for k, proc in enumerate(runs):
                _, err = proc.communicate(timeout=harness.TIMEOUT)
                err = err.decode(errors="replace")
                self.assertIn(proc.returncode, (0, 1), "round %d, sign-out %d: %s" % (round, k, err))
                signed_out += "Signed Out" in err
                self.assertNotIn("CRITICAL", err, "round %d, sign-out %d" % (round, k))
                self.assertNotIn("WARNING", err, "round %d, sign-out %d" % (round, k))
            self.assertGreaterEqual(signed_out, 1, "round %d: no sign-out found the sign-in" % round)
        result = run(self.box, "logout", "--config", service.config)
        self.assertEqual(result.returncode, 1, text(result))
        self.assertIn("You were already signed out!", text(result))


class Share(CliTest):
    def expected(self, people, size, fmt, maker):
        count = min(size, len(people))
        message = "These are my Top %d followers and friends on Google+! \n\n" % count
        if fmt in (1, 2):
            for k, person in enumerate(people[:count], 1):
                message += "%d.) +%s\n" % (k, person["id"]) if fmt == 1 else "%d.) %s\n" % (k, person["displayName"])
            message += "\n"
        # An address only this machine can open (the local service's) is never shared.
        host = urllib.parse.urlsplit(maker).hostname or ""
        at = "" if host in ("127.0.0.1", "localhost", "::1") else " at " + maker
        message += ("This was posted from Vantor+ on Android. It is available on Android and Windows%s"
                    "! #Vantor+ #Halvern #MyTop%d" % (at, size))
        return message.encode()

    def test_share_text_of_each_format(self):
        service = self.service()
        self.login(service)
        people = service.people()
        maker = service.settings["MAKER_URL"]
        for size, fmt in ((100, 1), (25, 2), (10, 3)):
            with self.subTest(size=size, format=fmt):
                share_path = self.box.path("share%d.txt" % fmt)
                result, path = self.render(service, "--list", str(size), "--share", str(fmt),
                                           "--share-out", share_path)
                self.assertCollage(result, path)
                with open(share_path, "rb") as f:
                    self.assertEqual(f.read(), self.expected(people, size, fmt, maker))
        # Without --share-out the text alone goes to standard output.
        result, path = self.render(service, "--list", "10", "--share", "2")
        self.assertCollage(result, path)
        self.assertEqual(result.stdout, self.expected(people, 10, 2, maker))
        self.assertNotIn(b"127.0.0.1", result.stdout, "the local service's address is not shared")
        # A maker's page that others can open is named in the trailer.
        write_config(service.config, dict(service.settings, MAKER_URL="https://maker.example.com/vantor"))
        result, path = self.render(service, "--list", "10", "--share", "3")
        self.assertCollage(result, path)
        self.assertEqual(result.stdout, self.expected(people, 10, 3, "https://maker.example.com/vantor"))

    def test_standard_output_holds_only_the_text_even_through_a_sign_in(self):
        # `vantor render --share 2 > people.txt`: the sign-in address and prompt stay out of the file.
        service = self.service()
        result, address = run_interactive(self.box, "render", "--config", service.config, "--list", "10",
                                          "--share", "2")
        self.assertCollage(result, self.box.path("collage.png"))
        self.assertIn(address, text(result))
        self.assertEqual(result.stdout, self.expected(service.people(), 10, 2, service.settings["MAKER_URL"]))

    def test_names_that_would_steer_a_terminal_are_shared_clean(self):
        # A folder whose people.json gives names with escape sequences, carriage returns and
        # right-to-left overrides: the service hands them on as they are, the app must not.
        folder = self.box.path("people")
        os.mkdir(folder)
        names = {"a.png": "\x1b[2J\x1b]0;owned\x07Ann", "b.png": "Eve\r\nroot", "c.png": "evil\u202egnp.exe\u2066"}
        clean = {"a.png": "\ufffd[2J\ufffd]0;owned\ufffdAnn", "b.png": "Eve  root", "c.png": "evil\ufffdgnp.exe\ufffd"}
        for k, name in enumerate(sorted(names)):
            Image.new("RGB", (64, 64), (40 * k, 90, 160)).save(os.path.join(folder, name))
        with open(os.path.join(folder, "people.json"), "w") as f:
            json.dump([{"file": n, "name": names[n]} for n in sorted(names)], f)
        service = self.service("--people", folder)
        self.login(service)
        self.assertEqual([p["displayName"] for p in service.people()], [names[n] for n in sorted(names)])
        result, path = self.render(service, "--list", "10", "--share", "2")
        self.assertCollage(result, path)
        shared = result.stdout.decode()
        for k, name in enumerate(sorted(names), 1):
            self.assertIn("%d.) %s\n" % (k, clean[name]), shared)
        for steering in ("\x1b", "\r", "\x07", "\u202e", "\u2066"):
            self.assertNotIn(steering, shared + text(result))

    def test_ids_that_would_steer_a_terminal_are_shared_clean(self):
        # A feed whose profile ids carry escape sequences, a forged line and a right-to-left
        # override, and one 10,000 characters long: the list by id on standard output is clean.
        service = self.service()
        self.login(service)
        ids = ["\x1b[2J\x1b[31mred", "1\r\n2.) +forged", "evil\u202egnp", "x" * 10000, "117493276123456789012"]
        shown = ["\ufffd[2J\ufffd[31mred", "1  2.) +forged", "evil\ufffdgnp", "x" * 63 + "\u2026",
                 "117493276123456789012"]
        items = [dict(person, id=ids[k]) for k, person in enumerate(service.people()[:len(ids)])]
        feed = FeedServer(json.dumps({"items": items}).encode())
        self.addCleanup(feed.close)
        service.config = self.box.path("feed.conf")
        write_config(service.config, dict(service.settings, PEOPLE_URL=feed.base + "/people"))
        result, path = self.render(service, "--list", "10", "--share", "1")
        self.assertCollage(result, path)
        shared = result.stdout.decode()
        self.assertEqual(shared.count("\n"), len(ids) + 3, shared)  # no line forged
        for k, clean in enumerate(shown, 1):
            self.assertIn("%d.) +%s\n" % (k, clean), shared)
        for steering in ("\x1b", "\r", "\u202e"):
            self.assertNotIn(steering, shared + text(result))


class FeedServer:
    """A people endpoint of the test's own on 127.0.0.1: answers /people with `body`, and every
    other address with a photo that trickles (a byte every 40 ms, never whole), counting those."""

    def __init__(self, body=b""):
        feed = self
        self.body = body
        self.photo_requests = 0

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path.startswith("/people"):
                    self.send_response(200)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(feed.body)))
                    self.end_headers()
                    self.wfile.write(feed.body)
                    return
                feed.photo_requests += 1
                self.send_response(200)
                self.send_header("Content-Type", "image/jpeg")
                self.send_header("Content-Length", "100000")
                self.end_headers()
                try:
                    for _ in range(100000):
                        self.wfile.write(b"x")
                        self.wfile.flush()
                        time.sleep(0.04)
                except (BrokenPipeError, ConnectionResetError):
                    self.close_connection = True

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Scale(CliTest):
    def test_twice_and_three_times_the_pixels_with_every_tile_at_its_scaled_place(self):
        service = self.service()
        self.login(service)
        one, path = self.render(service, "--list", "10", "--layout", "1", "--style", "3", out="one.png")
        small = self.assertCollage(one, path)
        with open(path, "rb") as f:
            default = f.read()
        result, path = self.render(service, "--list", "10", "--layout", "1", "--style", "3", "--scale", "1",
                                   out="scale1.png")
        self.assertCollage(result, path)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), default, "--scale 1 is the collage as it was")
        for scale in (2, 3):
            with self.subTest(scale=scale):
                heard = os.path.getsize(service.log_path)
                result, path = self.render(service, "--list", "10", "--layout", "1", "--style", "3", "--scale",
                                           str(scale), out="scale%d.png" % scale)
                self.assertEqual(result.returncode, 0, text(result))
                # Each photo of the 100 fetched asked at its tile's scaled side (Tall: one of 200, four
                # of 98, ten of 75, the rest 38).
                with open(service.log_path) as log:
                    log.seek(heard)
                    asked = sorted(int(s) for s in re.findall(r"^GET /photos/\S*\?sz=(\d+) 200$", log.read(), re.M))
                self.assertEqual(asked, sorted([200 * scale] + [98 * scale] * 4 + [75 * scale] * 10 + [38 * scale] * 85))
                image = open_png(path)
                self.assertEqual(image.size, (411 * scale, small.height * scale))
                self.assertTrue(is_opaque(image))
                # Each tile sits at its scaled place: shrunk back, the collage is the 1x one, near enough.
                back = image.resize(small.size, Image.BOX).convert("RGB")
                mean = sum(ImageStat.Stat(ImageChops.difference(back, small.convert("RGB"))).mean) / 3
                self.assertLess(mean, 4)
        result = run(self.box, "render", "--scale", "4")
        self.assertEqual(result.returncode, 2)
        self.assertIn("--scale takes 1, 2 or 3", text(result))

    def test_the_art_of_a_larger_scale_is_drawn_at_that_scale_not_enlarged(self):
        """The header band of a 2x and a 3x collage against the 1x one's enlarged: the same art
        (shrunk back it is the 1x band), with edges as steep as the 1x one's (an enlargement
        spreads each edge over `scale` pixels) and detail inside each 1x pixel (the app's old
        enlargement by area averaging made every scale x scale square one colour)."""
        service = self.service()
        self.login(service)
        for style, header in ((1, 130), (9, 150)):
            one, path = self.render(service, "--list", "10", "--layout", "3", "--style", str(style),
                                    out="art%d-1.png" % style)
            band = self.assertCollage(one, path).convert("RGB").crop((0, 0, 411, header))
            for scale in (2, 3):
                with self.subTest(style=style, scale=scale):
                    result, path = self.render(service, "--list", "10", "--layout", "3", "--style", str(style),
                                               "--scale", str(scale), out="art%d-%d.png" % (style, scale))
                    self.assertEqual(result.returncode, 0, text(result))
                    drawn = open_png(path).convert("RGB").crop((0, 0, 411 * scale, header * scale))
                    enlarged = band.resize(drawn.size, Image.BICUBIC)
                    back = drawn.resize(band.size, Image.BOX)
                    self.assertLess(sum(ImageStat.Stat(ImageChops.difference(back, band)).mean) / 3, 6)
                    self.assertGreater(steepest_edges(drawn), 1.4 * steepest_edges(enlarged))
                    self.assertGreater(detail_within(drawn, scale), 0.5)
                    self.assertEqual(detail_within(band.resize(drawn.size, Image.NEAREST), scale), 0)


class HiddenPeople(CliTest):
    def share(self, service, *args):
        share_path = self.box.path("share.txt")
        result, path = self.render(service, "--list", "10", "--layout", "3", "--share", "1", "--share-out",
                                   share_path, *args)
        self.assertCollage(result, path)
        with open(share_path) as f:
            ids = [line.split("+", 1)[1] for line in f.read().splitlines() if ".) +" in line]
        with open(path, "rb") as f:
            return ids, f.read()

    def hidden(self, *config):
        result = run(self.box, "hidden", *config)
        self.assertEqual(result.returncode, 0, text(result))
        return [tuple(line.split("\t")) for line in result.stdout.decode().splitlines()]

    def test_hidden_people_leave_their_places_to_the_next_and_come_back(self):
        service = self.service()
        self.login(service)
        people = [p["id"] for p in service.people()]
        shown, before = self.share(service)
        self.assertEqual(shown, people[:10])

        result = run(self.box, "hide", people[1], people[4], "--config", service.config)
        self.assertEqual(result.returncode, 0, text(result))
        self.assertEqual(self.hidden("--config", service.config), [(people[1], ""), (people[4], "")])
        # Another account (another service's client) has its own set.
        other = self.service()
        self.assertEqual(self.hidden("--config", other.config), [])

        shown, after = self.share(service)
        self.assertEqual(shown, [people[0]] + people[2:4] + people[5:12])
        self.assertNotEqual(after, before)
        names = {p["id"]: p["displayName"] for p in service.people()}
        self.assertEqual(self.hidden("--config", service.config),
                         [(people[1], names[people[1]]), (people[4], names[people[4]])], "names learnt by the render")

        result = run(self.box, "unhide", people[1], "--config", service.config)
        self.assertEqual(result.returncode, 0, text(result))
        shown, _ = self.share(service)
        self.assertEqual(shown, people[:4] + people[5:11])

        result = run(self.box, "unhide", "--all", "--config", service.config)
        self.assertEqual(result.returncode, 0, text(result))
        self.assertEqual(self.hidden("--config", service.config), [])
        shown, restored = self.share(service)
        self.assertEqual(shown, people[:10])
        self.assertEqual(restored, before, "the collage is the one before anyone was hidden")

    def test_what_the_commands_refuse(self):
        for args, code, says in ((["hide"], 2, "at least one"), (["unhide"], 2, "or --all"),
                                 (["unhide", "1", "--all"], 2, "not both"), (["hide", "a b"], 2, "not a profile"),
                                 (["hidden", "1"], 2, "unknown option"), (["unhide", "12"], 1, "12 is not hidden")):
            with self.subTest(args=args):
                result = run(self.box, *args)
                self.assertEqual(result.returncode, code, text(result))
                self.assertIn(says, text(result))
        self.assertEqual(self.hidden(), [])
        # A second hide of one person keeps one entry; the settings file keeps the other choices.
        for _ in range(2):
            self.assertEqual(run(self.box, "hide", "42").returncode, 0)
        self.assertEqual(self.hidden(), [("42", "")])
        with open(os.path.join(self.box.dirs["config"], "vantor", "settings.json")) as f:
            self.assertEqual(json.load(f), {"hidden": json.dumps([{"id": "42", "name": ""}], separators=(",", ":"))})


class PeopleFolder(CliTest):
    """`vantor render --people DIR`: the embedded service serves the folder and consents by itself."""

    def folder(self, name="team", count=3):
        folder = self.box.path(name)
        os.mkdir(folder)
        for k in range(count):
            Image.new("RGB", (300, 200), (60 * k, 120, 200 - 50 * k)).save(os.path.join(folder, "p%d.jpg" % k))
        return folder

    def test_one_step_renders_the_folder_in_its_order_with_its_names(self):
        folder = self.folder()
        with open(os.path.join(folder, "people.json"), "w") as f:
            json.dump([{"file": "p2.jpg", "name": "Grace Hopper"}, {"file": "p0.jpg", "name": "Ada Lovelace"}], f)
        # Standard input closed (not even /dev/null): nothing may be read from it.
        result = run(self.box, "render", "--people", folder, "--list", "10", "--share", "2",
                     closed_stdin=True)
        self.assertCollage(result, self.box.path("collage.png"))
        self.assertNotIn("http", text(result).replace(self.box.path("collage.png"), ""), "no sign-in address")
        shared = result.stdout.decode()
        self.assertIn("Top 3 followers", shared)
        self.assertIn("1.) Grace Hopper\n2.) Ada Lovelace\n3.) p1\n", shared)

        # The other options work with it, and the collage shows the folder's photos, not the demo's.
        result = run(self.box, "render", "--people", folder, "--list", "25", "--layout", "4", "--style", "3",
                     "--out", "team.jpg")
        self.assertEqual(result.returncode, 0, text(result))
        demo = run(self.box, "render", "--list", "25", "--layout", "4", "--style", "3", "--out", "demo.jpg")
        self.assertEqual(demo.returncode, 0, text(demo))
        with Image.open(self.box.path("team.jpg")) as team, Image.open(self.box.path("demo.jpg")) as shown:
            self.assertEqual(team.width, 411)
            self.assertIsNotNone(difference_box(team.convert("RGB"), shown.convert("RGB")))

    def test_the_progress_is_a_percentage_of_the_photos_of_the_run(self):
        # Seven people, not a hundred: the figure is 100 x handled / total, as on the screen.
        result = run(self.box, "render", "--people", self.folder(count=7), "--list", "10")
        self.assertCollage(result, self.box.path("collage.png"))
        lines = [l for l in text(result).splitlines() if l.startswith("Photos:")]
        self.assertEqual(lines, ["Photos: %d%% (%d/7)" % (100 * k // 7, k) for k in range(1, 8)])

    def test_hidden_people_of_a_folder_go_by_the_folder_names(self):
        folder = self.folder()
        with open(os.path.join(folder, "people.json"), "w") as f:
            json.dump([{"file": "p1.jpg", "name": "Grace Hopper"}, {"file": "p0.jpg", "name": "Ada Lovelace"}], f)
        result = run(self.box, "render", "--people", folder, "--list", "10", "--share", "1")
        self.assertEqual(result.returncode, 0, text(result))
        ids = [line.split("+", 1)[1] for line in result.stdout.decode().splitlines() if line[:1].isdigit()]
        self.assertEqual(len(ids), 3, result.stdout)
        result = run(self.box, "hide", ids[0])
        self.assertEqual(result.returncode, 0, text(result))
        # The next render of the folder leaves Grace out, and learns her name from the folder.
        result = run(self.box, "render", "--people", folder, "--list", "10", "--share", "2")
        self.assertEqual(result.returncode, 0, text(result))
        self.assertIn("1.) Ada Lovelace\n2.) p2\n", result.stdout.decode())
        self.assertNotIn("Grace Hopper", result.stdout.decode())
        hidden = run(self.box, "hidden")
        self.assertEqual(hidden.stdout.decode(), "%s\tGrace Hopper\n" % ids[0])

    def test_a_folder_that_cannot_be_used_stops_before_any_work(self):
        empty = self.folder("empty", 0)
        with open(os.path.join(empty, "notes.txt"), "w") as f:
            f.write("no pictures here")
        malformed = self.folder("malformed")
        with open(os.path.join(malformed, "people.json"), "w") as f:
            f.write('[{"file": ')
        cases = [(self.box.path("absent"), "not a folder"), (empty, "no readable JPEG or PNG"),
                 (malformed, "people.json: not valid JSON at line 1, column 11: unexpected end of input")]
        for folder, why in cases:
            with self.subTest(folder=folder):
                result = run(self.box, "render", "--people", folder)
                self.assertEqual(result.returncode, 1, text(result))
                self.assertIn("vantor: the people folder cannot be used: ", text(result))
                self.assertIn(why, text(result))
                self.assertNotIn("json.exception", text(result))
                self.assertNotIn("Photos", text(result))
                self.assertFalse(os.path.exists(self.box.path("collage.png")))
        for args in (["render", "--people", empty, "--config", "x.conf"], ["render", "--people", ""],
                     ["login", "--people", empty]):
            with self.subTest(args=args):
                result = run(self.box, *args)
                self.assertEqual(result.returncode, 2, text(result))
                self.assertIn("usage: vantor render", text(result))


class TrickleProxy:
    """Passes the app's token, people and photo requests on to the local service, and trickles the
    answer of one of them ("token", "people" or "photo", the first person's) back in small pieces
    over about `seconds`: never silent for long, but far from whole by the app's deadline."""

    def __init__(self, settings, seconds=8.0):
        proxy = self
        self.trickled = None
        self.photo = None  # the first person's real photo address, without its size

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def answer(self, kind, url, body=None):
                headers = {k: v for k, v in self.headers.items() if k in ("Authorization", "Content-Type")}
                try:
                    with urllib.request.urlopen(urllib.request.Request(url, body, headers), timeout=30) as r:
                        status, data, content_type = r.status, r.read(), r.headers["Content-Type"]
                except urllib.error.HTTPError as e:
                    status, data, content_type = e.code, e.read(), e.headers["Content-Type"]
                if kind == "people":
                    feed = json.loads(data)
                    first = feed["items"][0]["image"]
                    proxy.photo, _, size = first["url"].partition("?")
                    first["url"] = proxy.base + "/photo?" + size
                    data = json.dumps(feed).encode()
                reply = b"HTTP/1.1 %d X\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n" % (
                    status, content_type.encode(), len(data)) + data
                pieces = 200 if kind == proxy.trickled else 1
                step = -(-len(reply) // pieces)
                try:
                    for at in range(0, len(reply), step):
                        self.wfile.write(reply[at:at + step])
                        self.wfile.flush()
                        if pieces > 1:
                            time.sleep(seconds / pieces)
                except (BrokenPipeError, ConnectionResetError):
                    self.close_connection = True

            def do_GET(self):
                path, _, query = self.path.partition("?")
                if path == "/people":
                    self.answer("people", settings["PEOPLE_URL"] + "?" + query)
                else:
                    self.answer("photo", proxy.photo + "?" + query)

            def do_POST(self):
                self.answer("token", settings["TOKEN_URL"], self.rfile.read(int(self.headers["Content-Length"])))

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Failures(CliTest):
    def test_replies_that_trickle_end_at_the_whole_reply_deadline(self):
        # Each reply comes whole after about 8 s, a piece every 40 ms: the silence time-out (5 s)
        # never falls due, so only the deadline for a whole reply (1.5 s) can end the wait.
        slow = {"VANTOR_HTTP_TIMEOUT_MS": "5000", "VANTOR_HTTP_DEADLINE_MS": "1500"}
        for trickled in ("token", "people", "photo"):
            with self.subTest(trickled):
                service = self.service()
                proxy = TrickleProxy(service.settings)
                self.addCleanup(proxy.close)
                # Signed in through the proxy, which passes everything on at once until now.
                service.config = self.box.path("trickle.conf")
                write_config(service.config, dict(service.settings, TOKEN_URL=proxy.base + "/token",
                                                  PEOPLE_URL=proxy.base + "/people"))
                self.login(service)
                proxy.trickled = trickled
                result, path = self.render(service, "--list", "10", extra_env=slow)
                self.assertNotIn(service.settings["AUTH_URL"], text(result), "the kept sign-in was used")
                if trickled == "photo":
                    # The first photo takes the whole download's deadline: it and every photo
                    # after it are blank.
                    self.assertCollage(result, path)
                    self.assertIn("%d photos could not be loaded" % len(service.people()), text(result))
                    os.remove(path)
                else:
                    self.assertEndsWithMessage(result, "Connection Problem")

    def test_a_download_ends_at_its_deadline_when_every_photo_trickles(self):
        # Every photo trickles, never silent for long: the whole download's deadline (1.5 s) ends
        # the photo on its way, the others fail without a request, and the collage is made with
        # the failures told.
        service = self.service()
        self.login(service)
        feed = FeedServer()
        self.addCleanup(feed.close)
        people = service.people()[:10]
        items = [dict(p, image={"url": "%s/photo/%d?sz=50" % (feed.base, k)}) for k, p in enumerate(people)]
        feed.body = json.dumps({"items": items}).encode()
        service.config = self.box.path("trickle.conf")
        write_config(service.config, dict(service.settings, PEOPLE_URL=feed.base + "/people"))
        result, path = self.render(service, "--list", "10",
                                   extra_env={"VANTOR_HTTP_TIMEOUT_MS": "5000", "VANTOR_HTTP_DEADLINE_MS": "1500"})
        self.assertCollage(result, path)
        self.assertIn("%d photos could not be loaded" % len(people), text(result))
        self.assertEqual(feed.photo_requests, 1)

    def signed_in_service(self, *flags):
        service = self.service(*flags)
        self.login(service)
        return service

    def test_runs_that_end_with_a_message(self):
        cases = [
            ("no people", (FAULT_PEOPLE, "empty"), ["No Followers Found!"]),
            ("reply not JSON", (FAULT_PEOPLE, "not-json"), []),
            ("reply without items", (FAULT_PEOPLE, "no-items"), []),
            # The server was reached: its own failure is not a connection problem.
            ("server error", (FAULT_PEOPLE, "server-error"), ["Google Is Having Trouble"]),
        ]
        for name, flags, fragments in cases:
            with self.subTest(name):
                service = self.signed_in_service(*flags)
                result, _ = self.render(service)
                self.assertEndsWithMessage(result, *fragments)
                self.assertGreater(len(text(result).strip()), 0)

    def test_a_message_that_asks_for_the_screen_is_followed_by_what_to_type(self):
        # The screen's text stays as it is; the next line says what to type instead.
        def lines_after(result, header):
            lines = text(result).splitlines()
            at = lines.index(header)
            return lines[at + 1:at + 3]

        # The welcome of a first run: the lists at the top of the screen, and the tips' page.
        result = run(self.box, "render", "--list", "10", "--out", "first.png")
        self.assertEqual(result.returncode, 0, text(result))
        said, hint = lines_after(result, "Welcome to Vantor+ 1.3")
        self.assertTrue(said.startswith("  Click any list at the top of the screen"), said)
        self.assertTrue(hint.startswith("  On the command line: `vantor render --list N` makes the collage of your "
                                        "Top N (10, 25, 50 or 100); `vantor --help` lists the rest. The tips: file:///"),
                        hint)
        self.assertTrue(os.path.isfile(urllib.parse.unquote(hint.split("file://", 1)[1])), hint)

        cases = [
            ("no people", (FAULT_PEOPLE, "empty"), "No Followers Found!",
             "sign out of Google from the 'More..' list", "run `vantor logout`, then `vantor render` again."),
            ("server error", (FAULT_PEOPLE, "server-error"), "Google Is Having Trouble",
             "by clicking any of the 'Top' buttons.", "run the same `vantor render` again."),
        ]
        for name, flags, header, screen_words, typed in cases:
            with self.subTest(name):
                service = self.signed_in_service(*flags)
                result, _ = self.render(service)
                self.assertEndsWithMessage(result, header)
                said, hint = lines_after(result, header)
                self.assertIn(screen_words, said, "the screen's text as it is")
                self.assertEqual(hint, "  On the command line: " + typed)
        # Signed out: a 'Top' button on the screen, a command here.
        service = self.signed_in_service()
        result = run(self.box, "logout", "--config", service.config)
        self.assertEqual(result.returncode, 0, text(result))
        said, hint = lines_after(result, "Signed Out")
        self.assertIn("Click any of the 'Top' buttons to sign in again!", said)
        self.assertEqual(hint, "  On the command line: `vantor login` (or the next `vantor render`) signs in again.")

    def test_refused_refresh_forgets_the_token(self):
        service = self.signed_in_service(FAULT_REFRESH, "invalid-grant")
        result, _ = self.render(service)
        self.assertEndsWithMessage(result)
        self.assertNotIn(service.settings["AUTH_URL"], text(result), "the first run tried the refresh")
        result, _ = self.render(service)
        self.assertIn(service.settings["AUTH_URL"] + "?", text(result), "the next run signs in anew")

    def test_a_bad_photo_leaves_one_failure_tile(self):
        good = self.signed_in_service()
        result, path = self.render(good, "--list", "25", "--layout", "1", out="good.png")
        baseline = self.assertCollage(result, path)
        self.assertNotIn("could not be loaded", text(result))
        cases = [("photo 7 fails", "7:500", {}),
                 ("photo 7 never finishes", "7:stall", {"VANTOR_HTTP_TIMEOUT_MS": "1500"}),
                 ("photo 7 is oversized", "7:oversized", {}),
                 ("photo 7 is not an image", "7:not-image", {})]
        for name, fault, env in cases:
            with self.subTest(name):
                service = self.service(FAULT_PHOTO, fault)
                self.login(service)
                result, path = self.render(service, "--list", "25", out="bad.png", extra_env=env)
                image = self.assertCollage(result, path, baseline.height)
                self.assertIn("1 photo could not be loaded", text(result), "the user is told, exit 0 all the same")
                box = difference_box(baseline, image)
                self.assertIsNotNone(box, "photo 7 is missing from the collage")
                self.assertLessEqual(box[2] - box[0], TALL_PHOTO7_SIDE)
                self.assertLessEqual(box[3] - box[1], TALL_PHOTO7_SIDE)

    def test_misconfigured_endpoints(self):
        service = self.service()
        cases = [("TOKEN_URL", "http://example.com/o/oauth2/token"),
                 ("PEOPLE_URL", "ftp://127.0.0.1/plus/v1/people/me/people/visible"),
                 ("AUTH_URL", None)]
        for key, value in cases:
            with self.subTest(key):
                settings = dict(service.settings)
                if value is None:
                    del settings[key]
                else:
                    settings[key] = value
                path = self.box.path("bad-%s.conf" % key)
                write_config(path, settings)
                result = run(self.box, "render", "--config", path)
                self.assertEqual(result.returncode, 1, text(result))
                self.assertIn(key, text(result))
                # The same through the environment variable.
                result = run(self.box, "render", extra_env={"VANTOR_CONFIG": path})
                self.assertEqual(result.returncode, 1, text(result))
                self.assertIn(key, text(result))
        # A refused address says what is allowed.
        settings = dict(service.settings, AUTH_URL="htp://127.0.0.1/o/oauth2/auth")
        write_config(self.box.path("typo.conf"), settings)
        result = run(self.box, "render", "--config", self.box.path("typo.conf"))
        self.assertEqual(result.returncode, 1, text(result))
        self.assertIn("AUTH_URL must be an https address, or http on a loopback host", text(result))

    def test_corrupt_settings_file_is_kept_aside(self):
        service = self.signed_in_service()
        result, path = self.render(service, "--style", "5")
        self.assertCollage(result, path)
        # The settings, not the refresh lock beside them (empty: nothing to read in it).
        settings = [f for f in self.box.files("config") if "vantor" in f and not f.endswith("refresh.lock")]
        self.assertTrue(settings, self.box.files("config"))
        garbage = b"\x00\xff{ this is not a settings file"
        for f in settings:
            with open(f, "wb") as out:
                out.write(garbage)
        result, path = self.render(service, out="after.png")
        self.assertCollage(result, path)
        def content(f):
            with open(f, "rb") as data:
                return data.read()
        kept = [f for f in self.box.files("config") if content(f) == garbage]
        self.assertTrue(kept, "the unreadable file is kept for the user")
        self.assertIn(kept[0], text(result), "and the user is told where")

    def test_bad_arguments(self):
        # One past the highest style, as the help gives it.
        usage = run(self.box, "render", "--help").stdout.decode()
        styles = int(re.search(r"--style N +the look, 1 to (\d+)", usage).group(1))
        cases = [["draw"], ["render", "--list", "20"], ["render", "--style", str(styles + 1)],
                 ["render", "--layout", "0"], ["render", "--share", "4"],
                 ["render", "--share-out", "x.txt"], ["render", "--out"], ["login", "--list", "10"],
                 ["render", "--bogus"]]
        for args in cases:
            with self.subTest(args=args):
                result = run(self.box, *args)
                self.assertEqual(result.returncode, 2, text(result))
                self.assertIn("usage: vantor render", text(result))
        result = run(self.box, "--help")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"usage: vantor render"), result.stdout)


class Help(CliTest):
    def test_every_command_prints_its_own_usage(self):
        for command in ("render", "login", "logout", "hide", "unhide", "hidden"):
            for words in ([command, "--help"], [command, "-h"], ["help", command], [command, "--list", "10", "--help"]):
                if command != "render" and "--list" in words:
                    continue
                with self.subTest(words=words):
                    result = run(self.box, *words)
                    self.assertEqual(result.returncode, 0, text(result))
                    self.assertEqual(result.stderr, b"")
                    self.assertTrue(result.stdout.startswith(("usage: vantor %s" % command).encode()), result.stdout)
        self.assertEqual(os.listdir(self.box.root).count("collage.png"), 0, "--help does nothing else")
        usage = run(self.box, "render", "--help").stdout.decode()
        for n, word in ((1, "banner, white"), (2, "banner, black"), (3, "photos only, white"), (7, "sketch, grey"),
                        (8, "outline"), (9, "wanted poster"), (10, "keep-calm poster"), (11, "warm tint")):
            self.assertRegex(usage, r"\b%d %s" % (n, word))
        for n, word in ((1, "tall"), (2, "showcase"), (3, "small"), (4, "big")):
            self.assertRegex(usage, r"\b%d %s " % (n, word))
        for default in ("default 100", "default collage.png", "the last run's, 1 at first", "kept for the next run"):
            self.assertIn(default, usage)


    def test_no_command_without_a_display_says_how_to_render(self):
        no_display = {"DISPLAY": "", "WAYLAND_DISPLAY": "", "QT_QPA_PLATFORM": ""}
        for words in ([], ["--config", "vantor.conf"], ["--config=vantor.conf"]):
            with self.subTest(words=words):
                result = run(self.box, *words, extra_env=no_display)
                self.assertEqual(result.returncode, 2, text(result))
                self.assertIn(b"no display to open the screen on", result.stderr)
                self.assertIn(b"vantor render", result.stderr)
        self.assertIn(b"no command: opens the app's screen", run(self.box, "--help").stdout)

    def test_no_command_without_the_screen_says_how_to_build_it(self):
        # A display, but no vantor-screen beside this vantor (a headless first run built none):
        # the way on is named, and the way to a collage without it.
        copied = self.box.path("elsewhere", "bin")
        os.makedirs(copied)
        shutil.copy2(harness.VANTOR, copied)
        result = subprocess.run([os.path.join(copied, "vantor")], capture_output=True, timeout=harness.TIMEOUT,
                                env=dict(self.box.env, DISPLAY=":99"), cwd=self.box.root)
        self.assertEqual(result.returncode, 1, text(result))
        self.assertIn(b"the screen (vantor-screen) is not built", result.stderr)
        self.assertIn(b"build it with `bash scripts/run.sh` where a display is available", result.stderr)
        self.assertIn(b"`vantor render` makes a collage without it", result.stderr)


class Output(CliTest):
    """--out: the format by extension, standard output, special files, and the check before any download."""

    def embedded(self, *args):
        return run(self.box, "render", "--list", "10", *args)

    def test_the_extension_picks_the_format(self):
        self.assertEqual(self.embedded("--out", "c.png").returncode, 0)
        png = open_png(self.box.path("c.png")).convert("RGB")
        for name in ("c.jpg", "C.JPEG", "no-extension"):
            with self.subTest(name):
                result = self.embedded("--out", name)
                self.assertEqual(result.returncode, 0, text(result))
                with open(self.box.path(name), "rb") as f:
                    head = f.read(8)
                image = open_png(self.box.path(name))
                self.assertEqual(image.size, png.size)
                if name == "no-extension":
                    self.assertEqual(head, b"\x89PNG\r\n\x1a\n")
                    continue
                self.assertEqual(head[:3], b"\xff\xd8\xff", "a JPEG")
                # A good quality: the portraits' letters and edges survive (mean error of a few levels).
                error = ImageStat.Stat(ImageChops.difference(png, image.convert("RGB"))).mean
                self.assertLess(max(error), 2.5, error)
        result = self.embedded("--out", "c.gif")
        self.assertEqual(result.returncode, 2)
        self.assertIn(".gif", text(result))
        self.assertIn("JPEG (.jpg, .jpeg)", text(result))
        self.assertFalse(os.path.exists(self.box.path("c.gif")))

    def test_standard_output_gets_the_picture_and_nothing_else(self):
        self.assertEqual(self.embedded("--out", "file.png").returncode, 0)
        for target in ("-", "/dev/stdout"):
            with self.subTest(target):
                result = self.embedded("--out", target)
                self.assertEqual(result.returncode, 0, text(result))
                self.assertIn("Collage written to standard output", text(result))
                with Image.open(io.BytesIO(result.stdout)) as image:
                    self.assertEqual(image.format, "PNG")
                    self.assertIsNone(difference_box(image, open_png(self.box.path("file.png"))))
        for share_out in (None, "-", "/dev/stdout"):
            with self.subTest(share_out=share_out):
                extra = ("--share-out", share_out) if share_out else ()
                result = self.embedded("--out", "-", "--share", "2", *extra)
                self.assertEqual(result.returncode, 2)
                self.assertIn("--share-out", text(result))
        # `--share-out -` is standard output too, as `--out -` is: no file named "-".
        for words in (["--share-out", "-"], ["--share-out=-"]):
            with self.subTest(words=words):
                result = self.embedded("--out", "file.png", "--share", "3", *words)
                self.assertEqual(result.returncode, 0, text(result))
                self.assertTrue(result.stdout.startswith(b"These are my Top 10 followers"), result.stdout)
                self.assertFalse(os.path.exists(self.box.path("-")))

    def test_a_file_name_is_kept_byte_for_byte(self):
        # "café.png" in Latin-1: not UTF-8, written and reported under exactly these bytes.
        name = b"caf\xe9.png"
        result = self.embedded("--out", name)
        self.assertEqual(result.returncode, 0, text(result))
        self.assertIn(name, os.listdir(os.fsencode(self.box.root)))
        self.assertEqual(open_png(os.path.join(os.fsencode(self.box.root), name)).width, 411)
        self.assertIn(b"Collage written to " + os.path.join(os.fsencode(self.box.root), name), result.stderr)
        self.assertEqual([n for n in os.listdir(os.fsencode(self.box.root)) if n.startswith(b"caf")], [name])

    def test_special_files_are_written_in_place(self):
        fifo = self.box.path("pipe")
        os.mkfifo(fifo)
        got = []
        reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
        reader.start()
        result = self.embedded("--out", fifo)
        reader.join(timeout=harness.TIMEOUT)
        self.assertEqual(result.returncode, 0, text(result))
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode), "the FIFO is still a FIFO")
        self.assertTrue(got and got[0].startswith(b"\x89PNG"), "its reader got the collage")

        # A device that refuses every write: the same device as /dev/full, made in the sandbox.
        full = self.box.path("full")
        try:
            os.mknod(full, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
            open(full, "wb").close()
        except OSError:
            self.skipTest("no character device can be made here")
        result = self.embedded("--out", full)
        self.assertEqual(result.returncode, 1, text(result))
        self.assertIn("No space left on device", text(result))
        self.assertNotIn("Collage written", text(result))
        self.assertTrue(stat.S_ISCHR(os.stat(full).st_mode), "the device is still a device")

    def test_a_name_of_an_open_descriptor_writes_to_it_and_other_names_under_dev_are_files(self):
        # `--out /dev/fd/N` (as a shell's `>(...)` gives) is the descriptor the caller opened; a new
        # name under /dev/shm is an ordinary file, replaced atomically like any other.
        for name in ("/dev/fd/%d", "/proc/self/fd/%d"):
            with self.subTest(name):
                read_end, write_end = os.pipe()
                with open(read_end, "rb") as reader:
                    proc = subprocess.Popen([harness.VANTOR, "render", "--list", "10", "--out", name % write_end],
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE, env=self.box.env, cwd=self.box.root,
                                            pass_fds=(write_end,))
                    os.close(write_end)
                    got = reader.read()
                    self.assertEqual(proc.wait(timeout=harness.TIMEOUT), 0, proc.stderr.read())
                    proc.stderr.close()
                self.assertTrue(got.startswith(b"\x89PNG"), got[:16])
        if not os.path.isdir("/dev/shm"):
            return
        shm = "/dev/shm/%s.png" % os.path.basename(self.box.root)
        self.addCleanup(lambda: os.path.exists(shm) and os.remove(shm))
        for attempt in range(2):  # created, then replaced
            before = os.stat(shm).st_ino if os.path.exists(shm) else None
            result = self.embedded("--out", shm)
            self.assertEqual(result.returncode, 0, text(result))
            self.assertTrue(stat.S_ISREG(os.stat(shm).st_mode))
            self.assertNotEqual(os.stat(shm).st_ino, before, "a new file took its place")
            self.assertEqual(open_png(shm).width, 411)

    def test_an_unwritable_collage_is_refused_before_any_download(self):
        service = self.service()
        os.mkdir(self.box.path("folder"))
        for target in ("missing/c.png", "folder"):
            with self.subTest(target):
                result = run(self.box, "render", "--config", service.config, "--out", target)
                self.assertEqual(result.returncode, 1, text(result))
                self.assertIn(self.box.path(target), text(result))
                self.assertNotIn(service.settings["AUTH_URL"], text(result), "no sign-in was started")
        with open(service.log_path) as log:
            self.assertNotRegex(log.read(), r"(GET|POST) /", "the service heard nothing")


class NoKeychain(CliTest):
    keyring = False  # no session bus at all

    def test_sign_in_is_not_kept_without_a_keychain(self):
        service = self.service()
        for attempt in range(2):
            # Every run signs in anew: the token is kept nowhere, not even in a plain file.
            result, address = run_interactive(self.box, "render", "--config", service.config, "--list", "10")
            self.assertCollage(result, self.box.path("collage.png"))
            self.assertTrue(address.startswith(service.settings["AUTH_URL"]))
            self.assertIn("Sign-in Not Saved", text(result), "the user is told")
        for f in self.box.files("config") + self.box.files("data"):
            with open(f, "rb") as content:
                self.assertNotIn(b"refresh", content.read().lower(), f)

    def test_the_embedded_default_signs_in_silently_without_a_keychain(self):
        # Its consent is the app's own: a sign-in that is not kept asks nothing of the user.
        for attempt in range(2):
            result = run(self.box, "render", "--list", "10")
            self.assertCollage(result, self.box.path("collage.png"))
            self.assertNotIn("Sign-in Not Saved", text(result))

    def test_no_secret_service_on_the_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=self.box.env, text=True)
        self.addCleanup(lambda: (bus.terminate(), bus.wait(timeout=30), bus.stdout.close()))
        address = bus.stdout.readline().strip()
        service = self.service()
        result, _ = run_interactive(self.box, "render", "--config", service.config, "--list", "10",
                                    extra_env={"DBUS_SESSION_BUS_ADDRESS": address})
        self.assertCollage(result, self.box.path("collage.png"))
        self.assertIn("Sign-in Not Saved", text(result))


if __name__ == "__main__":
    unittest.main()
